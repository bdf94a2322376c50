/*
 * Answers layout selects and DSPFD by matching their text against fixed patterns instead of
 * running SQL. A select is split into output pieces and conditions, its source is turned into rows
 * of named text values, and the rows that pass become fixed-width records of a new file in the
 * session's QTEMP. DSPFD leaves its row in the job's outfiles, where a later select from QTEMP
 * finds it, so DSPFD has to come first. Refusals are ordinary replies carrying a message id, while
 * a statement of another shape gets no reply at all.
 */
#include "testing/ftphost/layout_host.h"

#include "testing/ftphost/ftp_host_state.h"

#include <QRegularExpression>

namespace ftphost {
namespace {

using Reply = RemoteCommandReply;

// Makes a match cover the whole text: without it, LIB/FILE would also be found inside a longer
// value.
QRegularExpression Anchored(const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// For names of libraries, files and sources only; the values of a WHERE are compared with their
// case in Matches.
bool Same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Takes the inside of a literal, without its outer quotes: it''s becomes it's.
QString Unescaped(QString text)
{
    return text.replace(QStringLiteral("''"), QStringLiteral("'"));
}

// No value becomes a null text, which Evaluate and Matches treat as SQL's null, not as an empty
// string.
QString Number(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QString();
}

// One output column of the record: the value of expression is cut to castLength, blanks is
// appended, and the result is cut or padded to width.
struct Piece {
    QString expression;
    int castLength = 0;
    QString blanks;
    int width = 0;
};

struct Condition {
    QString column;
    QStringList values; // one for =, several for IN
};

// When refusal is set it is the answer to the client, and rows is not to be used.
struct Rows {
    QList<HostRow> rows;
    std::optional<Reply> refusal;
};

// The pieces of SUBSTR(COALESCE(CAST(e AS VARCHAR(n)), '')||'   ', 1, w) joined by ||.
std::optional<QList<Piece>> ParsePieces(const QString& text)
{
    // The lazy first group lets an expression hold commas and parentheses, as COALESCE(A, B) does,
    // yet end at the first AS VARCHAR that completes the piece.
    static const QRegularExpression piece(
        QStringLiteral("SUBSTR\\(COALESCE\\(CAST\\((.+?) AS VARCHAR\\((\\d+)\\)\\), ''\\)\\|\\|'( *)', 1, (\\d+)\\)"));
    QList<Piece> pieces;
    qsizetype at = 0;
    // Each match has to start exactly at the offset, so stray text between pieces fails the parse
    // instead of being skipped. The only way out with a result is the end of the text right after
    // a piece; an empty text or a trailing || gives none.
    for (;;) {
        const auto match
            = piece.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return std::nullopt;
        pieces.append({match.captured(1), match.captured(2).toInt(), match.captured(3), match.captured(4).toInt()});
        at = match.capturedEnd();
        if (at == text.size())
            return pieces;
        if (text.mid(at, 2) != QLatin1String("||"))
            return std::nullopt;
        at += 2;
    }
}

// COL = 'x' and COL IN ('a', 'b'), joined by AND.
std::optional<QList<Condition>> ParseConditions(const QString& text)
{
    // Inside a literal a quote counts only when doubled, so the literal ends at the first single
    // one.
    static const QRegularExpression equals(QStringLiteral("(\\w+) = '((?:[^']|'')*)'"));
    static const QRegularExpression among(QStringLiteral("(\\w+) IN \\(((?:'(?:[^']|'')*'(?:, )?)+)\\)"));
    static const QRegularExpression literal(QStringLiteral("'((?:[^']|'')*)'"));
    QList<Condition> conditions;
    qsizetype at = 0;
    // A column name is followed either by an equals sign or by IN, so at most one of the two
    // patterns fits at an offset, and the order of trying them does not matter.
    for (;;) {
        const auto anchor = QRegularExpression::AnchorAtOffsetMatchOption;
        if (const auto match = equals.match(text, at, QRegularExpression::NormalMatch, anchor); match.hasMatch()) {
            conditions.append({match.captured(1), {Unescaped(match.captured(2))}});
            at = match.capturedEnd();
        } else if (const auto list = among.match(text, at, QRegularExpression::NormalMatch, anchor); list.hasMatch()) {
            Condition condition{list.captured(1), {}};
            // The list was already checked as a whole, so this only picks out its literals: 'a',
            // 'b' gives the values a and b.
            for (auto it = literal.globalMatch(list.captured(2)); it.hasNext();)
                condition.values.append(Unescaped(it.next().captured(1)));
            conditions.append(condition);
            at = list.capturedEnd();
        } else {
            return std::nullopt;
        }
        if (at == text.size())
            return conditions;
        if (text.mid(at, 5) != QLatin1String(" AND "))
            return std::nullopt;
        at += 5;
    }
}

// Turns a source into rows keyed by column name, with numbers as text. The catalogue views are
// named with a dot and the work files with a slash, and a source of any other name is refused as
// not found.
Rows SourceRows(RemoteCommandContext& context, const QString& source)
{
    const WorkspaceHost& host = context.state.workspace;
    const ibmi::HostCatalogue& catalogue = host.catalogue;
    Rows rows;
    if (Same(source, QStringLiteral("QSYS2.SYSCOLUMNS"))) {
        if (host.refuseColumns) {
            rows.refusal = RefuseStatement(
                context, "SQL0551", QStringLiteral("Not authorized to object SYSCOLUMNS in QSYS2 type *FILE."));
            return rows;
        }
        // An empty text or heading is handed on as null, so that a COALESCE over it moves on to
        // its second column.
        for (const ibmi::HostCatalogueColumn& column : catalogue.columns)
            rows.rows.append({{QStringLiteral("SYSTEM_TABLE_SCHEMA"), column.library},
                {QStringLiteral("SYSTEM_TABLE_NAME"), column.table},
                {QStringLiteral("SYSTEM_COLUMN_NAME"), column.name},
                {QStringLiteral("ORDINAL_POSITION"), QString::number(column.position)},
                {QStringLiteral("DATA_TYPE"), column.dataType},
                {QStringLiteral("LENGTH"), QString::number(column.length)},
                {QStringLiteral("NUMERIC_PRECISION"), Number(column.precision)},
                {QStringLiteral("NUMERIC_SCALE"), Number(column.scale)},
                {QStringLiteral("COLUMN_TEXT"), column.text.isEmpty() ? QString() : column.text},
                {QStringLiteral("COLUMN_HEADING"), column.heading.isEmpty() ? QString() : column.heading}});
    } else if (Same(source, QStringLiteral("QSYS2.SYSPARTITIONINDEXES"))) {
        if (host.refuseKeyAccessPaths) {
            rows.refusal = RefuseStatement(
                context, "SQL0204", QStringLiteral("SYSPARTITIONINDEXES in QSYS2 type *FILE not found."));
            return rows;
        }
        for (const ibmi::HostCatalogueIndex& index : catalogue.indexes)
            rows.rows.append({{QStringLiteral("TABLE_SCHEMA"), index.library},
                {QStringLiteral("TABLE_NAME"), index.table}, {QStringLiteral("INDEX_TYPE"), index.indexType},
                {QStringLiteral("COLUMN_NAMES"), index.columnNames}});
    } else if (Same(source, QStringLiteral("QSYS2.SYSTABLES"))) {
        for (const ibmi::HostCatalogueTable& table : catalogue.tables)
            rows.rows.append({{QStringLiteral("SYSTEM_TABLE_SCHEMA"), table.library},
                {QStringLiteral("SYSTEM_TABLE_NAME"), table.name},
                {QStringLiteral("TABLE_TEXT"), table.text.isEmpty() ? QString() : table.text}});
    } else if (source.startsWith(QLatin1String("QTEMP/"), Qt::CaseInsensitive)) {
        // Drops the six characters of QTEMP/ and folds the rest to upper case, the form under
        // which DescribeFile stores its output.
        const QString name = source.mid(6).toUpper();
        // Reads the job's outfiles, not the QTEMP library. RunLayoutSql stores its tables in the
        // library alone, so they do not become sources by being created.
        const auto found = context.job.outfiles.constFind(name);
        if (found == context.job.outfiles.constEnd()) {
            rows.refusal
                = RefuseStatement(context, "SQL0204", QStringLiteral("%1 in QTEMP type *FILE not found.").arg(name));
            return rows;
        }
        rows.rows = *found;
    } else {
        rows.refusal = RefuseStatement(context, "SQL0204", QStringLiteral("%1 type *FILE not found.").arg(source));
    }
    return rows;
}

// A column, or COALESCE of columns; none for a column the source does not have.
std::optional<QString> Evaluate(const HostRow& row, const QString& expression)
{
    // Both arguments are plain names, so the calls below go one level deep at most.
    static const QRegularExpression coalesce(Anchored(QStringLiteral("COALESCE\\((\\w+), (\\w+)\\)")));
    if (const auto match = coalesce.match(expression); match.hasMatch()) {
        const std::optional<QString> first = Evaluate(row, match.captured(1));
        // Three results are kept apart: no value for an unknown column, a null text for SQL's
        // null, and a text. Only the null goes on to the second column; an unknown first column
        // ends the evaluation.
        if (!first || !first->isNull())
            return first;
        return Evaluate(row, match.captured(2));
    }
    const auto found = row.constFind(expression);
    if (found == row.constEnd())
        return std::nullopt;
    return *found;
}

// Conditions are joined by AND, so an empty list lets every row through. A null equals nothing, as
// in SQL, and therefore fails its condition.
bool Matches(const HostRow& row, const QList<Condition>& conditions)
{
    for (const Condition& condition : conditions) {
        const QString value = row.value(condition.column);
        if (value.isNull() || !condition.values.contains(value))
            return false;
    }
    return true;
}

} // namespace

// Returns none only when the statement is not of the layout shape, so that the caller can treat it
// as something else. Once the shape fits, every outcome is a reply, and the file is added only
// after all records are built, so a refusal leaves QTEMP as it was.
std::optional<RemoteCommandReply> RunLayoutSql(RemoteCommandContext& context, const QString& statement)
{
    static const QRegularExpression layout(Anchored(
        QStringLiteral("CREATE TABLE QTEMP/(\\w+) AS \\(SELECT CAST\\((.+) AS CHAR\\((\\d+)\\)\\) AS LAYOUT_LINE FROM "
                       "([\\w./]+)(?: WHERE (.+))?\\) WITH DATA")));
    const auto match = layout.match(statement);
    if (!match.hasMatch())
        return std::nullopt;
    const QString table = match.captured(1).toUpper();
    const std::optional<QList<Piece>> pieces = ParsePieces(match.captured(2));
    const int lineWidth = match.captured(3).toInt();
    // No WHERE gives an empty list, which selects all rows; a WHERE that cannot be parsed gives
    // none and is refused below.
    const std::optional<QList<Condition>> conditions
        = match.captured(5).isEmpty() ? QList<Condition>() : ParseConditions(match.captured(5));
    if (!pieces || !conditions)
        return RefuseStatement(context, "SQL0104", QStringLiteral("Token not valid: %1").arg(statement.left(60)));
    const Rows source = SourceRows(context, match.captured(4));
    if (source.refusal)
        return *source.refusal;
    // The name of a DSPFD output is taken as well, because DescribeFile adds a file for it to the
    // same library.
    if (context.qtemp.FindDatabaseFile(QStringLiteral("QTEMP"), table))
        return RefuseStatement(context, "SQL0601", QStringLiteral("%1 in QTEMP type *FILE already exists.").arg(table));

    QStringList records;
    for (const HostRow& row : source.rows) {
        if (!Matches(row, *conditions))
            continue;
        QString record;
        for (const Piece& piece : *pieces) {
            const std::optional<QString> value = Evaluate(row, piece.expression);
            if (!value)
                return RefuseStatement(context, "SQL0206",
                    QStringLiteral("Column or global variable %1 not found.").arg(piece.expression));
            // For the value CUSNAM with castLength 4, three blanks and width 6: CUSN, then CUSN
            // with three blanks, then cut to CUSN with two. A null value comes out as blanks only.
            record += (value->left(piece.castLength) + piece.blanks).left(piece.width).leftJustified(piece.width, u' ');
        }
        // Every record has to be exactly lineWidth long, the width the file is created with,
        // whatever the widths of the pieces add up to.
        records.append(record.left(lineWidth).leftJustified(lineWidth, u' '));
    }
    ibmi::HostDatabaseFile& created = context.qtemp.AddDatabaseFile(QStringLiteral("QTEMP"), table, lineWidth);
    // The single member carries the file's own name, and it exists even when no row was selected.
    created.members = {ibmi::HostDataMember{table, records}};
    return Reply{
        250, {QStringLiteral("SQL7985: Table %1 created in QTEMP; %2 rows inserted.").arg(table).arg(records.size())}};
}

namespace {

// Checks go from the parameters over the refusal switch and the output library to the file itself,
// so the first that fails decides the message. Nothing is stored until all have passed.
QCoro::Task<Reply> DescribeFile(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    static const QRegularExpression qualified(Anchored(QStringLiteral("(\\w+)/(\\w+)")));
    const auto file = qualified.match(command.Parameter(QStringLiteral("FILE")));
    const auto outfile = qualified.match(command.Parameter(QStringLiteral("OUTFILE")));
    if (!file.hasMatch() || !outfile.hasMatch() || command.Parameter(QStringLiteral("TYPE")) != QLatin1String("*RCDFMT")
        || command.Parameter(QStringLiteral("OUTPUT")) != QLatin1String("*OUTFILE"))
        co_return Reply::Failed(QStringLiteral("CPD0071"), QStringLiteral("Parameters of DSPFD not valid here."));
    const QString library = file.captured(1);
    const QString name = file.captured(2);
    if (context.state.workspace.refuseDescribe)
        co_return Reply::Failed(
            QStringLiteral("CPF9820"), QStringLiteral("Not authorized to use library %1.").arg(library));
    if (!Same(outfile.captured(1), QStringLiteral("QTEMP")))
        co_return Reply::Failed(
            QStringLiteral("CPF9810"), QStringLiteral("Library %1 not found.").arg(outfile.captured(1)));
    const ibmi::HostCatalogueTable* table = nullptr;
    for (const ibmi::HostCatalogueTable& each : context.state.workspace.catalogue.tables) {
        if (Same(each.library, library) && Same(each.name, name))
            table = &each;
    }
    // The file has to be in both places: the catalogue supplies its text and format name, the
    // shared library shows that it exists.
    if (table == nullptr || !context.library.FindDatabaseFile(library, name))
        co_return Reply::Failed(
            QStringLiteral("CPF3012"), QStringLiteral("File %1 in library %2 not found.").arg(name, library));
    const QString output = outfile.captured(2).toUpper();
    // A table without a record format of its own reports its name in upper case as the format.
    const QString format = table->recordFormat.isEmpty() ? table->name.toUpper() : table->recordFormat;
    // Inserting under the same name replaces the earlier row, so DSPFD can be repeated into one
    // output file, unlike CREATE TABLE, which refuses a name in use.
    context.job.outfiles.insert(output,
        {{{QStringLiteral("RFFILE"), name}, {QStringLiteral("RFLIB"), library}, {QStringLiteral("RFNAME"), format},
            {QStringLiteral("RFTXT"), table->text}, {QStringLiteral("RFFTXT"), QStringLiteral("")}}});
    // This file only makes the name exist in QTEMP; the row itself stays in the job's outfiles.
    // The test keeps a repeated DSPFD from adding the file twice.
    if (!context.qtemp.FindDatabaseFile(QStringLiteral("QTEMP"), output))
        context.qtemp.AddDatabaseFile(QStringLiteral("QTEMP"), output, 0);
    co_return Reply{250, {QStringLiteral("CPC3203: 1 record format of file %1 in %2 written.").arg(name, library)}};
}

} // namespace

// Only DSPFD is registered by name here; layout selects are reached by calling RunLayoutSql.
void RegisterLayoutCommands(RemoteCommandRegistry& registry)
{
    registry.Register(QStringLiteral("DSPFD"), DescribeFile);
}

} // namespace ftphost
