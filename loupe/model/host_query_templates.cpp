/*
 * Builds the query templates for catalogue data, job messages, listings, source members and a
 * model's rows, and turns the rows of some of them back into ordered text lines. Names from
 * outside are checked and then put into the text through QuoteName, which the builders rely on.
 * JobMessageLines, ListingMessageLines and MemberLines read columns by position, so each depends
 * on the column order of the template it belongs to. The member query reads through an alias, so
 * CreateAliasStatement has to be run before it.
 */
#include "loupe/model/host_query_templates.h"

#include "loupe/model/host_name_roles.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_checker.h"
#include "loupe/model/model_names.h"
#include "loupe/model/model_query_text.h"

#include "platform/decimal.h"
#include "platform/text.h"

#include <QSet>

#include <algorithm>

namespace loupe {
namespace {

// clang-format off
constexpr const char* UserInfoView        = "QSYS2.USER_INFO";
constexpr const char* UserNameColumn      = "AUTHORIZATION_NAME";
constexpr const char* SpecialAuthorities  = "SPECIAL_AUTHORITIES";
// Ends inside an open quote, as do the other conditions of this shape. The quoted name must
// follow, and then either a closing quote or a piece that begins with one.
constexpr const char* UserNameEquals      = "AUTHORIZATION_NAME = '";
constexpr const char* TablesView          = "QSYS2.SYSTABLES";
constexpr const char* SystemTableName     = "SYSTEM_TABLE_NAME";
constexpr const char* TableText           = "TABLE_TEXT";
constexpr const char* SchemaEquals        = "SYSTEM_TABLE_SCHEMA = '";
// Keeps SQL tables and physical files that hold data; views, logical files and source files are
// left out.
constexpr const char* DataTablesOnly      = "' AND TABLE_TYPE IN ('P','T') AND FILE_TYPE = 'D'";
constexpr const char* ColumnsView         = "QSYS2.SYSCOLUMNS";
constexpr const char* SystemColumnName    = "SYSTEM_COLUMN_NAME";
constexpr const char* DataType            = "DATA_TYPE";
constexpr const char* Length              = "LENGTH";
constexpr const char* NumericScale        = "NUMERIC_SCALE";
constexpr const char* OrdinalPosition     = "ORDINAL_POSITION";
constexpr const char* ColumnText          = "COLUMN_TEXT";
constexpr const char* NumericPrecision    = "NUMERIC_PRECISION";
constexpr const char* IndexesView         = "QSYS2.SYSPARTITIONINDEXES";
constexpr const char* IndexTableName      = "TABLE_NAME";
constexpr const char* IndexColumnNames    = "COLUMN_NAMES";
// UNIQUE is a reserved word in SQL, so as a column name it has to stand in double quotes.
constexpr const char* IndexUniqueRule     = "\"UNIQUE\"";
constexpr const char* IndexSchemaEquals   = "TABLE_SCHEMA = '";
constexpr const char* FileAccessPaths     = "' AND INDEX_TYPE IN ('PHYSICAL', 'CONSTRAINT')";
// Joined on schema and name together, because a constraint name is unique only within its schema.
constexpr const char* ConstraintsJoin     = "QSYS2.SYSCST C JOIN QSYS2.SYSKEYCST K ON C.CONSTRAINT_SCHEMA = "
                                            "K.CONSTRAINT_SCHEMA AND C.CONSTRAINT_NAME = K.CONSTRAINT_NAME";
constexpr const char* ConstraintTable     = "C.SYSTEM_TABLE_NAME";
constexpr const char* ConstraintName      = "C.CONSTRAINT_NAME";
constexpr const char* ConstraintColumn    = "K.COLUMN_NAME";
constexpr const char* ConstraintPosition  = "K.ORDINAL_POSITION";
constexpr const char* ConstraintSchema    = "C.SYSTEM_TABLE_SCHEMA = '";
constexpr const char* UniqueConstraints   = "' AND C.CONSTRAINT_TYPE IN ('PRIMARY KEY','UNIQUE')";
// The asterisk means the job that runs the query, so only messages of that same job are found.
constexpr const char* JobLogFunction      = "TABLE(QSYS2.JOBLOG_INFO('*')) J";
constexpr const char* MessageId           = "MESSAGE_ID";
constexpr const char* MessageText         = "MESSAGE_TEXT";
constexpr const char* FailureMessagesOnly = "MESSAGE_TYPE IN ('ESCAPE','DIAGNOSTIC')";
constexpr const char* ListingHead         = "(SELECT D.* FROM TABLE(SYSTOOLS.SPOOLED_FILE_DATA(JOB_NAME => '*', "
                                            "SPOOLED_FILE_NAME => '";
// The EXISTS part reads the same spooled file again and lets its lines through only if one of them
// contains the file name. A listing of the same name about another file thus gives no rows.
constexpr const char* ListingGuard        = "')) D WHERE EXISTS (SELECT 1 FROM TABLE(SYSTOOLS.SPOOLED_FILE_DATA("
                                            "JOB_NAME => '*', SPOOLED_FILE_NAME => '";
constexpr const char* ListingNamesFile    = "')) H WHERE H.SPOOLED_DATA LIKE '%";
constexpr const char* ListingTail         = "%')) L";
constexpr const char* SpooledData         = "SPOOLED_DATA";
constexpr const char* ListingLinesOnly    = "SPOOLED_DATA IS NOT NULL";
constexpr const char* SequenceColumn      = "TRIM(CAST(CAST(SRCSEQ AS DECIMAL(6, 2)) AS CHAR(12)))";
constexpr const char* SourceHead          = "CAST(CONCAT('";
constexpr const char* SourceData          = "',RTRIM(SUBSTRING(SRCDTA, 1, ";
constexpr const char* SourceClose         = "))) AS ";
constexpr const char* SourceType          = "VARCHAR(";
constexpr const char* SourceTail          = "))";
constexpr int SourceDataLength            = 100;
constexpr const char* ModelQueryTail      = ") AS MODELQ";
// The pieces form a one-row query over SYSDUMMY1 whose two columns are each a count of their own,
// so both numbers arrive in a single row.
constexpr const char* CountsHead          = "(SELECT (SELECT COUNT(*) FROM (";
constexpr const char* CountsSelected      = ") AS Q1) AS ROWSEL,";
constexpr const char* CountsAllHead       = "(SELECT COUNT(*) FROM (";
constexpr const char* CountsTail          = ") AS Q2) AS ROWALL FROM SYSIBM.SYSDUMMY1) AS RCNTS";
constexpr const char* SelectedCount       = "ROWSEL";
constexpr const char* AllCount            = "ROWALL";
constexpr const char* DropAliasHead       = "DROP ALIAS ";
constexpr const char* CreateAliasHead     = "CREATE ALIAS ";
constexpr const char* AliasFor            = " FOR ";
constexpr const char* QualifierSeparator  = ".";
// Room for any 32-bit integer: ten digits and a sign.
constexpr int CountWidth                  = 11;
// clang-format on

QString Text(const char* text)
{
    return QString::fromLatin1(text);
}

TemplateColumn Column(const char* name, int width)
{
    return TemplateColumn(Text(name), width);
}

// A decimal integer with blanks and a sign allowed; 0 otherwise.
qint64 ParsePosition(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// A decimal number with sign, point and group separators; 0 otherwise.
platform::Decimal ParseSequence(const QString& text)
{
    QString plain = text.trimmed();
    plain.remove(u',');
    return platform::Decimal::TryParse(plain).value_or(platform::Decimal(0));
}

// Measures how much real text a line holds, ignoring blanks and punctuation.
int LettersAndDigits(const QString& text)
{
    return int(std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); }));
}

} // namespace

// An apostrophe is doubled so that it stays inside an SQL literal: O'NEIL becomes O''NEIL. The
// caller adds the quotes around it.
QString HostQueryTemplates::QuoteName(const QString& value)
{
    return ModelNames::Normalize(value).replace(QStringLiteral("'"), QStringLiteral("''"));
}

// Matches the prefix, one capital letter and four digits as a whole word, so the same characters
// inside a longer word don't count. The expression is built on first use and then shared.
const QRegularExpression& HostQueryTemplates::MessageIdPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b") + Text(MessageIdPrefix) + QStringLiteral("[A-Z][0-9]{4}\\b"));
    return pattern;
}

// CheckExemptionAsync takes the authorities from the second column, so the order of the two must
// stay.
HostQueryTemplate HostQueryTemplates::UserAuthorities(const QString& userProfile)
{
    HostNameRoles::Require(userProfile, HostNameRoles::UserProfileRoleKey);
    return HostQueryTemplate(Text(UserAuthoritiesTable), Text(UserInfoView),
        {Column(UserNameColumn, 10), Column(SpecialAuthorities, 120)},
        Text(UserNameEquals) + QuoteName(userProfile) + u'\'');
}

HostQueryTemplate HostQueryTemplates::LibraryTables(const QString& library)
{
    HostTextRules::RequireName(library, HostTextRole::Library);
    return HostQueryTemplate(Text(LibraryTablesTable), Text(TablesView),
        {Column(SystemTableName, 10), Column(TableText, 50)},
        Text(SchemaEquals) + QuoteName(library) + Text(DataTablesOnly));
}

// The condition names only the library, so columns of views and other files that LibraryTables
// leaves out come back as well. The system table name in the first column is what ties a row to
// its table.
HostQueryTemplate HostQueryTemplates::LibraryFields(const QString& library)
{
    HostTextRules::RequireName(library, HostTextRole::Library);
    return HostQueryTemplate(Text(LibraryFieldsTable), Text(ColumnsView),
        {Column(SystemTableName, 10), Column(SystemColumnName, 10), Column(DataType, 20), Column(Length, 11),
            Column(NumericScale, 11), Column(OrdinalPosition, 11), Column(ColumnText, 50),
            Column(NumericPrecision, 11)},
        Text(SchemaEquals) + QuoteName(library) + u'\'');
}

HostQueryTemplate HostQueryTemplates::LibraryKeys(const QString& library)
{
    HostTextRules::RequireName(library, HostTextRole::Library);
    return HostQueryTemplate(Text(LibraryKeysTable), Text(IndexesView),
        {Column(IndexTableName, 10), Column(IndexColumnNames, 256), Column(IndexUniqueRule, 24)},
        Text(IndexSchemaEquals) + QuoteName(library) + Text(FileAccessPaths));
}

// Gives one row for each column of a key; rows with the same table and constraint name belong
// together, and the position puts them in order.
HostQueryTemplate HostQueryTemplates::LibraryUniqueKeys(const QString& library)
{
    HostTextRules::RequireName(library, HostTextRole::Library);
    return HostQueryTemplate(Text(UniqueKeysTable), Text(ConstraintsJoin),
        {Column(ConstraintTable, 10), Column(ConstraintName, 128), Column(ConstraintColumn, 10),
            Column(ConstraintPosition, 11)},
        Text(ConstraintSchema) + QuoteName(library) + Text(UniqueConstraints));
}

// JobMessageLines expects exactly this order: position, identifier, text.
HostQueryTemplate HostQueryTemplates::JobMessages()
{
    return HostQueryTemplate(Text(JobMessagesTable), Text(JobLogFunction),
        {Column(OrdinalPosition, 11), Column(MessageId, 10), Column(MessageText, 200)}, Text(FailureMessagesOnly));
}

// The listing name goes in twice, once to read the lines and once in the guard, and both must name
// the same spooled file. The file name is what the guard looks for.
HostQueryTemplate HostQueryTemplates::ListingTemplate(const QString& fileName, const QString& listingName)
{
    HostTextRules::RequireName(fileName, HostTextRole::FileName);
    // FileListing stands for a listing named after the file itself. It is replaced by the file
    // name, which was checked above, so only other names need the listing check.
    const bool ownListing = ModelNames::Normalize(listingName) == QLatin1String(FileListing);
    if (!ownListing)
        HostNameRoles::Require(listingName, HostNameRoles::ListingRoleKey);
    const QString listing = QuoteName(ownListing ? fileName : listingName);
    return HostQueryTemplate(Text(ListingTable),
        Text(ListingHead) + listing + Text(ListingGuard) + listing + Text(ListingNamesFile) + QuoteName(fileName)
            + Text(ListingTail),
        {Column(OrdinalPosition, 11), Column(SpooledData, 200)}, Text(ListingLinesOnly));
}

// Reads whichever member the alias currently points to. The text column becomes
// CAST(CONCAT('marker',RTRIM(SUBSTRING(SRCDTA, 1, 100))) AS VARCHAR(101)), 100 characters of
// source and one for the marker. Having the marker in front keeps a line's indentation when
// SplitLine trims the value.
HostQueryTemplate HostQueryTemplates::MemberTemplate()
{
    const QString source = Text(SourceHead) + Text(SourceMarker) + Text(SourceData) + QString::number(SourceDataLength)
        + Text(SourceClose) + Text(SourceType) + QString::number(SourceDataLength + 1) + Text(SourceTail);
    return HostQueryTemplate(Text(MemberTable), Text(WorkAlias),
        {Column(SequenceColumn, 12), TemplateColumn(source, SourceDataLength + 1)}, QString());
}

// Values for ListingTemplate's listingName; the first is the one it replaces with the file name.
const QStringList& HostQueryTemplates::ListingNames()
{
    static const QStringList names{Text(FileListing), QStringLiteral("QSYSPRT")};
    return names;
}

// Relations are compared by address, not by content, so this works only while the join steps refer
// to the same objects as the model's relation list. The result keeps the order of that list.
QList<RelationLinkPtr> HostQueryTemplates::LeftOutRelations(const WorkspaceModel& model)
{
    QSet<const RelationLink*> joined;
    for (const RelationSummary& step : model.JoinSteps())
        joined.insert(step.Relation().get());
    QList<RelationLinkPtr> leftOut;
    for (const RelationLinkPtr& relation : model.Relations()) {
        if (!joined.contains(relation.get()))
            leftOut.append(relation);
    }
    return leftOut;
}

// A relation outside the join would silently have no effect on the rows, so the query is refused
// instead. The message names the two ends of the first such relation only.
void HostQueryTemplates::RequireWholeJoin(const WorkspaceModel& model)
{
    const QList<RelationLinkPtr> leftOut = LeftOutRelations(model);
    if (!leftOut.isEmpty())
        throw HostTextError(platform::LocalizedMessage::Create(QString::fromLatin1(ModelChecker::RedundantRelationKey),
            {leftOut.front()->From()->Name(), leftOut.front()->To()->Name()}));
}

// The model's query becomes a derived table, and the template selects from it by column name. Each
// normalised effective name therefore has to match a column that the inner query returns.
HostQueryTemplate HostQueryTemplates::FromModel(const WorkspaceModel& model, int rowLimit)
{
    RequireWholeJoin(model);
    const QString query = ModelQueryText::ForTemplate(model, rowLimit);
    QList<TemplateColumn> columns;
    for (const ModelEntryPtr& entry : model.IncludedFields())
        columns.append(TemplateColumn(ModelNames::Normalize(entry->EffectiveName()), ColumnWidth(entry->Field())));
    return HostQueryTemplate(Text(ModelTable), u'(' + query + Text(ModelQueryTail), columns, QString());
}

// The margin is added before the limits apply, so even a very short or very long field ends up
// between the minimum and the maximum.
int HostQueryTemplates::ColumnWidth(const FieldDefinition& field)
{
    return std::clamp(field.Length() + ColumnWidthMargin, MinColumnWidth, MaxColumnWidth);
}

// ROWSEL counts the rows of the model as it is, ROWALL those of the same model without its group
// lists. Both use a row limit argument of 0.
HostQueryTemplate HostQueryTemplates::RowCounts(const WorkspaceModel& model)
{
    RequireWholeJoin(model);
    const QString selected = ModelQueryText::ForTemplate(model, 0);
    const QString all = ModelQueryText::ForTemplate(model.WithGroupLists(QList<EntryGroupList>{}), 0);
    return HostQueryTemplate(Text(RowCountsTable),
        Text(CountsHead) + selected + Text(CountsSelected) + Text(CountsAllHead) + all + Text(CountsTail),
        {Column(SelectedCount, CountWidth), Column(AllCount, CountWidth)}, QString());
}

// Returns the messages with the highest positions first, so the latest entries of the job log
// survive the limit. With positions 9, 15 and 12 and a maximum of 2, the lines of 15 and 12 are
// returned.
QStringList HostQueryTemplates::JobMessageLines(const HostQueryRows& rows, int maximum)
{
    const QString table = Text(JobMessagesTable);
    // The part after the slash: in QTEMP/W the slash is at 5, so the text from 6 on, W, remains.
    // Without a slash the search gives -1 and the whole name is kept.
    const QString own = table.mid(table.indexOf(u'/') + 1);
    struct Line {
        qint64 position;
        QString text;
    };
    QList<Line> lines;
    for (const HostQueryRow& row : rows) {
        // Messages that mention the work table stem from running this query and say nothing about
        // the failure being looked for.
        if (row.size() < 3 || row[1].isEmpty() || platform::EqualsOrdinalIgnoreCase(row[1], Text(SkippedMessageId))
            || row[2].contains(own, Qt::CaseInsensitive))
            continue;
        lines.append({ParsePosition(row[0]), platform::TrimEnd(row[1] + QChar(MessageSeparator) + row[2])});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.position > b.position; });
    QStringList texts;
    for (const Line& line : std::as_const(lines)) {
        // A maximum of zero or less still allows one line.
        if (texts.size() >= std::max(1, maximum))
            break;
        texts.append(line.text);
    }
    return texts;
}

// Keeps the lines that carry a message identifier and some text besides, each text once, in the
// order of the listing.
QStringList HostQueryTemplates::ListingMessageLines(const HostQueryRows& rows, int maximum)
{
    struct Line {
        qint64 position;
        QString text;
    };
    QList<Line> lines;
    QSet<QString> taken;
    for (const HostQueryRow& row : rows) {
        if (row.size() < 2 || !MessageIdPattern().match(row[1]).hasMatch())
            continue;
        const QString text = row[1].trimmed();
        // All identifiers are taken out before counting, so a line made up of little but
        // identifiers is dropped even when it is long.
        QString rest = text;
        rest.remove(MessageIdPattern());
        if (LettersAndDigits(rest) < MinListingCharacters || taken.contains(text))
            continue;
        taken.insert(text);
        lines.append({ParsePosition(row[0]), text});
    }
    // Ascending, unlike the job messages, so here the limit cuts off the end of the listing. Equal
    // positions keep the order of the rows.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.position < b.position; });
    QStringList texts;
    for (const Line& line : std::as_const(lines)) {
        if (texts.size() >= std::max(1, maximum))
            break;
        texts.append(line.text);
    }
    return texts;
}

// Puts a member's lines in sequence order and removes the marker that MemberTemplate added.
QStringList HostQueryTemplates::MemberLines(const HostQueryRows& rows)
{
    struct Line {
        platform::Decimal sequence;
        QString text;
    };
    const qsizetype marker = Text(SourceMarker).size();
    QList<Line> lines;
    for (const HostQueryRow& row : rows) {
        // A blank source line still has its marker and so isn't empty here; it is kept as an empty
        // text, and the member keeps its line structure.
        if (row.size() < 2 || row[1].isEmpty())
            continue;
        lines.append({ParseSequence(row[0]), row[1].mid(marker)});
    }
    // The sort is stable, so lines with equal or unreadable sequence numbers stay in the order the
    // rows came.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.sequence < b.sequence; });
    QStringList texts;
    for (const Line& line : std::as_const(lines))
        texts.append(line.text);
    return texts;
}

// CREATE ALIAS fails while an alias of that name exists, so an old one has to be dropped before
// the next member can be addressed.
QString HostQueryTemplates::DropAliasStatement()
{
    return Text(DropAliasHead) + Text(WorkAlias);
}

// An SQL table reference can't name a member, so the alias stands for library, file and member
// together. The names appear here as bare identifiers, not inside quotes, where doubling an
// apostrophe does nothing; the three checks must therefore come before the text is built.
QString HostQueryTemplates::CreateAliasStatement(const QString& library, const QString& file, const QString& member)
{
    HostTextRules::RequireName(library, HostTextRole::Library);
    HostTextRules::RequireName(file, HostTextRole::SourceFile);
    HostNameRoles::Require(member, HostNameRoles::MemberRoleKey);
    return Text(CreateAliasHead) + Text(WorkAlias) + Text(AliasFor) + QuoteName(library) + Text(QualifierSeparator)
        + QuoteName(file) + u'(' + QuoteName(member) + u')';
}

} // namespace loupe
