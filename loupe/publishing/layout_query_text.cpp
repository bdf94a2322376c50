/*
 * Builds the SQL and host command texts by joining constant fragments around the caller's library
 * and file names; nothing here runs them. A list of pieces goes through Select, which turns each
 * into a fixed-width expression and joins them into one line column, and TableStatement can wrap
 * that select so that its rows land in a work table. Because the fragments open and close each
 * other's brackets and quotes, their order in the joins matters as much as their wording. No state
 * is kept between calls.
 */
#include "loupe/publishing/layout_query_text.h"

#include "loupe/generation/generation_records.h"

#include "keel/ftp/remote_command_text.h"
#include "platform/errors.h"

#include <initializer_list>

namespace loupe {
namespace {

// One column of a select: the expression is pasted into the SQL unquoted, so it has to be a
// constant column name or expression, never a caller's text.
struct Piece {
    const char* expression;
    int width;
};

// clang-format off
constexpr const char* SelectHead      = "SELECT CAST(";
constexpr const char* PieceJoin       = "||";
constexpr const char* PieceHead       = "SUBSTR(COALESCE(CAST(";
constexpr const char* PieceCast       = " AS VARCHAR(";
// Closes VARCHAR, CAST and COALESCE in turn, then opens the blank literal that PieceCut closes;
// changing one of the two without the other unbalances the quotes.
constexpr const char* PieceNullToText = ")), '')||'";
constexpr const char* PieceCut        = "', 1, ";
constexpr const char* PieceTail       = ")";
constexpr const char* LineCast        = " AS CHAR(";
// The two brackets close CHAR( from LineCast and CAST( from SelectHead.
constexpr const char* LineName        = ")) AS LAYOUT_LINE FROM ";
constexpr const char* FieldSource     = "QSYS2.SYSCOLUMNS";
constexpr const char* KeySource       = "QSYS2.SYSPARTITIONINDEXES";
constexpr const char* TextSource      = "QSYS2.SYSTABLES";
constexpr const char* ColumnLibrary   = " WHERE SYSTEM_TABLE_SCHEMA = '";
constexpr const char* ColumnFile      = "' AND SYSTEM_TABLE_NAME = '";
constexpr const char* IndexLibrary    = " WHERE TABLE_SCHEMA = '";
constexpr const char* IndexFile       = "' AND TABLE_NAME = '";
constexpr const char* LiteralTail     = "'";
// Continues a WHERE clause that is already there, so it can only follow the library and file
// conditions.
constexpr const char* KeyCondition    = " AND INDEX_TYPE IN ('";
constexpr const char* KeyListJoin     = "', '";
constexpr const char* KeyListTail     = "')";
constexpr const char* TableHead       = "CREATE TABLE ";
constexpr const char* TableJoin       = " AS (";
constexpr const char* TableTail       = ") WITH DATA";
constexpr const char* DescribeHead    = "DSPFD FILE(";
constexpr const char* DescribeMiddle  = ") TYPE(*RCDFMT) OUTPUT(*OUTFILE) OUTFILE(";
constexpr const char* DescribeTail    = ")";
// clang-format on

// The digits of a number, else the length: a binary integer's LENGTH counts its bytes.
constexpr const char* LengthExpression = "COALESCE(NUMERIC_PRECISION, LENGTH)";

QString Latin(const char* text)
{
    return QString::fromLatin1(text);
}

// One value cut or padded with blanks to its width.
QString PieceText(const Piece& piece)
{
    // As many blanks as the width are appended, so even an empty value fills its piece: with width
    // 6, '12' becomes '12' and six blanks, cut to '12' and four. A null turns into the empty text
    // first, since joining a null would make the whole line null. A longer value loses its end.
    return Latin(PieceHead) + Latin(piece.expression) + Latin(PieceCast)
        + QString::number(LayoutQueryText::ValueCastLength) + Latin(PieceNullToText) + QString(piece.width, u' ')
        + Latin(PieceCut) + QString::number(piece.width) + Latin(PieceTail);
}

// Joins the pieces without a separator, so a reader can only find a value by its offset, the sum
// of the widths before it. Changing the order or a width here means changing whatever cuts the
// lines apart.
QString Select(std::initializer_list<Piece> pieces, const QString& sourceAndCondition)
{
    QString text = Latin(SelectHead);
    int width = 0;
    bool first = true;
    for (const Piece& piece : pieces) {
        if (!first)
            text += Latin(PieceJoin);
        first = false;
        text += PieceText(piece);
        width += piece.width;
    }
    return text + Latin(LineCast) + QString::number(width) + Latin(LineName) + sourceAndCondition;
}

QString TableStatement(const char* table, const QString& select)
{
    return Latin(TableHead) + Latin(table) + Latin(TableJoin) + select + Latin(TableTail);
}

// Shared by the field and the text query, so their catalogue views must both have the
// SYSTEM_TABLE_ columns; the key query filters on other column names and builds its own condition.
QString ColumnRestriction(const QString& library, const QString& file)
{
    return Latin(ColumnLibrary) + LayoutQueryText::Quoted(library) + Latin(ColumnFile) + LayoutQueryText::Quoted(file)
        + Latin(LiteralTail);
}

} // namespace

QString LayoutQueryText::Quoted(const QString& text)
{
    return keel::RemoteCommandText::DoubleQuotes(text.isNull() ? QString() : text);
}

QString LayoutQueryText::RemoteCommand(const QString& command)
{
    return keel::RemoteCommandText::Prefix(command);
}

QString LayoutQueryText::RunSqlCommand(const QString& statement)
{
    if (statement.isNull())
        throw platform::ArgumentNullError(QStringLiteral("statement"));
    return keel::RemoteCommandText::WrapQuoted(statement);
}

QString LayoutQueryText::FieldQuery(const QString& library, const QString& file)
{
    // The select has no ORDER BY, so the ordinal in front of each line is what tells the file's
    // order. The seven widths add up to FieldLineWidth, 181.
    return Select(
        {
            {"ORDINAL_POSITION", OrdinalWidth},
            {"SYSTEM_COLUMN_NAME", NameWidth},
            {"DATA_TYPE", TypeWidth},
            {LengthExpression, LengthWidth},
            {"NUMERIC_SCALE", DecimalsWidth},
            {"COLUMN_TEXT", TextWidth},
            {"COLUMN_HEADING", HeadingWidth},
        },
        Latin(FieldSource) + ColumnRestriction(library, file));
}

QString LayoutQueryText::FieldTableStatement(const QString& library, const QString& file)
{
    return TableStatement(FieldTableName, FieldQuery(library, file));
}

QString LayoutQueryText::KeyQuery(const QString& library, const QString& file)
{
    // Asks for both attributes at once and puts the attribute's name in the first piece, so the
    // choice between preferred and fallback is left to the code that reads the rows.
    return Select({{"INDEX_TYPE", KeyNameWidth}, {"COLUMN_NAMES", KeyValueWidth}},
        Latin(KeySource) + Latin(IndexLibrary) + Quoted(library) + Latin(IndexFile) + Quoted(file) + Latin(LiteralTail)
            + Latin(KeyCondition) + Latin(PreferredKeyAttribute) + Latin(KeyListJoin) + Latin(FallbackKeyAttribute)
            + Latin(KeyListTail));
}

QString LayoutQueryText::KeyTableStatement(const QString& library, const QString& file)
{
    return TableStatement(KeyTableName, KeyQuery(library, file));
}

QString LayoutQueryText::DescriptionCommand(const QString& library, const QString& file)
{
    return Latin(DescribeHead) + library + GenerationTable::QualifierSeparator() + file + Latin(DescribeMiddle)
        + Latin(DescriptionFileName) + Latin(DescribeTail);
}

QString LayoutQueryText::DescriptionSelect()
{
    // The output file of DSPFD TYPE(*RCDFMT): RFNAME the record format, RFTXT the file's text.
    return Select({{"RFNAME", FormatWidth}, {"RFTXT", DescriptionWidth}}, Latin(DescriptionFileName));
}

QString LayoutQueryText::DescriptionTableStatement()
{
    return TableStatement(DescriptionTableName, DescriptionSelect());
}

QString LayoutQueryText::TextQuery(const QString& library, const QString& file)
{
    return Select({{"TABLE_TEXT", DescriptionWidth}}, Latin(TextSource) + ColumnRestriction(library, file));
}

} // namespace loupe
