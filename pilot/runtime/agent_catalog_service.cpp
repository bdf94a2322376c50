/*
 * Turns rows of the IBM i catalogue views into the agent editor's tables and columns. Static
 * methods build one query template per view, the channel runs them, and the load joins the rows by
 * upper-cased table name into entries, which convert to the agent's own types on request. Rows are
 * read by cell position, so the column order of each template and the cell numbers in the loading
 * code must change together. Finished catalogues are kept in a cache keyed by the normalised
 * library name.
 */
#include "pilot/runtime/agent_catalog_service.h"

#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "platform/errors.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace pilot {
namespace {

using loupe::HostQueryTemplate;
using loupe::HostQueryTemplates;
using loupe::TemplateColumn;

// clang-format off
constexpr const char* LibrariesTable = "QTEMP/LPAGLIB";
// QTEMP is the library each IBM i job has to itself, so two jobs can use the same names without
// meeting.
constexpr const char* TablesTable    = "QTEMP/LPAGTAB";
constexpr const char* ColumnsTable   = "QTEMP/LPAGCOL";
constexpr const char* CountsTable    = "QTEMP/LPAGCNT";
constexpr const char* SchemasView    = "QSYS2.SYSSCHEMAS";
constexpr const char* TablesView     = "QSYS2.SYSTABLES";
constexpr const char* ColumnsView    = "QSYS2.SYSCOLUMNS";
constexpr const char* StatisticsView = "QSYS2.SYSTABLESTAT";
// Leaves out every library whose name starts with Q or SYS, whoever made it.
constexpr const char* UserLibraries  = "SYSTEM_SCHEMA_NAME NOT LIKE 'Q%' AND SYSTEM_SCHEMA_NAME NOT LIKE 'SYS%'";
// Ends inside an open quote: the caller adds the quoted library name and then the closing quote,
// which DataFilesOnly brings along as its first character. For SALES the tables query reads
// SYSTEM_TABLE_SCHEMA = 'SALES' AND FILE_TYPE = 'D'.
constexpr const char* SchemaEquals   = "SYSTEM_TABLE_SCHEMA = '";
constexpr const char* DataFilesOnly  = "' AND FILE_TYPE = 'D'";
// clang-format on

QString Text(const char* text)
{
    return QString::fromLatin1(text);
}

TemplateColumn Column(const char* name, int width)
{
    return TemplateColumn(Text(name), width);
}

// The fourteen data type names of the catalogue and their letters.
struct TypeLetter {
    const char* name;
    const char* code;
};
constexpr TypeLetter TypeLetters[] = {
    {"CHAR", "A"},
    {"VARCHAR", "A"},
    {"CLOB", "A"},
    {"GRAPHIC", "G"},
    {"VARGRAPHIC", "G"},
    {"DECIMAL", "P"},
    {"NUMERIC", "S"},
    {"INTEGER", "B"},
    {"SMALLINT", "B"},
    {"BIGINT", "B"},
    {"FLOAT", "F"},
    {"DATE", "L"},
    {"TIME", "T"},
    {"TIMESTMP", "Z"},
};
constexpr const char* DefaultTypeCode = "A";

// A row shorter than expected gives an empty text instead of an access out of range. Trimming here
// lets names from different queries match whatever blanks surround them.
QString Cell(const loupe::HostQueryRow& row, qsizetype index)
{
    return index < row.size() ? row[index].trimmed() : QStringLiteral("");
}

// Text that is no number counts as 0, so a column without a readable position sorts first and one
// without a readable scale has no decimals. The C locale keeps the result independent of the
// user's settings.
qint32 ParseInt(const QString& text)
{
    bool ok = false;
    const qint32 value = QLocale::c().toInt(text.trimmed(), &ok);
    return ok ? value : 0;
}

// Unlike ParseInt, failure stays visible: a count that cannot be read is absent, not an empty
// table with 0 rows.
std::optional<qint64> ParseCount(const QString& text)
{
    bool ok = false;
    const qint64 value = QLocale::c().toLongLong(text.trimmed(), &ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The form in which names are compared, hashed and sorted; the names handed out keep their own
// spelling.
QString Key(const QString& name)
{
    return name.toUpper();
}

} // namespace

AgentCatalogColumn::AgentCatalogColumn(
    QString name, QString typeCode, qint32 length, qint32 scale, QString description, qint32 position, bool isKey)
    : m_name(std::move(name))
    , m_typeCode(std::move(typeCode))
    , m_length(length)
    , m_scale(scale)
    , m_description(std::move(description))
    , m_position(position)
    , m_isKey(isKey)
{
}

// A scale of 0 is left out along with its separator, so length 30 and scale 0 show the length
// alone.
QString AgentCatalogColumn::TypeText() const
{
    QString text = QString::number(m_length);
    if (m_scale > 0)
        text += AgentColumn::ScaleSeparator + QString::number(m_scale);
    return text + AgentColumn::TypeSeparator + m_typeCode;
}

AgentColumnKind AgentCatalogColumn::GuessKind() const
{
    // A date, a time or a timestamp is a date to the prompt (the agent's kinds name 8 a code).
    if (m_typeCode == u"L" || m_typeCode == u"T" || m_typeCode == u"Z")
        return AgentColumnKind::Date;
    // Tested before the year: a column of length 4 and scale 2 is an amount even when its name
    // holds ANO.
    if (m_scale > 0)
        return AgentColumnKind::Amount;
    // The length must be exactly 4, and the name is matched anywhere and in any case: ANOFAB and
    // fab_ano both pass. The type letter plays no part.
    if (m_length == 4 && m_name.toUpper().contains(QLatin1String(AgentCatalogService::YearNamePart)))
        return AgentColumnKind::Year;
    return AgentColumnKind::None;
}

// The position is not passed on; the order of the columns in the table's list carries it.
AgentColumn AgentCatalogColumn::ToAgentColumn() const
{
    return AgentColumn(m_name, m_typeCode, m_length, m_scale, m_isKey, true, m_description, DescriptionSource::None,
        GuessKind(), std::nullopt, false);
}

AgentCatalogEntry::AgentCatalogEntry(QString schema, QString name, qint32 kind, QString description,
    std::optional<qint64> rowCount, QList<AgentCatalogColumn> columns, std::optional<QStringList> keyColumns,
    QString unavailableReason)
    : m_schema(std::move(schema))
    , m_name(std::move(name))
    , m_kind(kind)
    , m_description(std::move(description))
    , m_rowCount(rowCount)
    , m_columns(std::move(columns))
    , m_keyColumns(std::move(keyColumns))
    , m_unavailableReason(std::move(unavailableReason))
{
}

QString AgentCatalogEntry::QualifiedName() const
{
    return m_schema + AgentTable::QualifiedSeparator + m_name;
}

// Casts the stored number straight to AgentTableKind, so 0 and 1 must keep their meaning in that
// enum. An empty key list is passed as absent. Entries built by LoadLibraryAsync have no key list
// of their own; their keys travel as the key flag of each column.
AgentTable AgentCatalogEntry::ToAgentTable(qint32 paletteIndex) const
{
    QList<AgentColumn> columns;
    for (const AgentCatalogColumn& column : m_columns)
        columns.append(column.ToAgentColumn());
    const QStringList keys = KeyColumns();
    return AgentTable(m_schema, m_name, AgentTableKind(m_kind), QStringLiteral(""), m_description, paletteIndex,
        columns, keys.isEmpty() ? std::nullopt : std::optional<QList<QString>>(keys), QStringLiteral(""));
}

AgentCatalogService::AgentCatalogService(std::shared_ptr<loupe::IHostChannel> channel)
    : m_channel(std::move(channel))
{
    // Checks the member, because the parameter has already been moved from and would be null here.
    platform::ThrowIfNull(m_channel, "channel");
}

// Matches the whole name first, ignoring case and outer blanks, so " varchar" gives A. A name
// outside the table gives its own first letter, as DOUBLE gives D, and a blank name gives A.
QString AgentCatalogService::TypeCode(const QString& typeName)
{
    const QString upper = typeName.trimmed().toUpper();
    if (upper.isEmpty())
        return Text(DefaultTypeCode);
    for (const TypeLetter& entry : TypeLetters) {
        if (upper == QLatin1String(entry.name))
            return Text(entry.code);
    }
    return upper.left(1);
}

HostQueryTemplate AgentCatalogService::LibrariesTemplate()
{
    return HostQueryTemplate(Text(LibrariesTable), Text(SchemasView),
        {Column("SYSTEM_SCHEMA_NAME", 10), Column("SCHEMA_TEXT", 50)}, Text(UserLibraries));
}

// LoadLibraryAsync reads these cells as 0 name, 1 type and 2 text. QuoteName must stay around the
// library, as the name lands inside a quoted literal.
HostQueryTemplate AgentCatalogService::TablesTemplate(const QString& library)
{
    return HostQueryTemplate(Text(TablesTable), Text(TablesView),
        {Column("SYSTEM_TABLE_NAME", 10), Column("TABLE_TYPE", 2), Column("TABLE_TEXT", 50)},
        Text(SchemaEquals) + HostQueryTemplates::QuoteName(library) + Text(DataFilesOnly));
}

// Cells 0 to 7 in the order listed: table, column, type, length, scale, position, heading, text. A
// new column belongs at the end, or the numbers used in LoadLibraryAsync shift.
HostQueryTemplate AgentCatalogService::ColumnsTemplate(const QString& library)
{
    return HostQueryTemplate(Text(ColumnsTable), Text(ColumnsView),
        {Column("SYSTEM_TABLE_NAME", 10), Column("SYSTEM_COLUMN_NAME", 10), Column("DATA_TYPE", 20),
            Column("LENGTH", 11), Column("NUMERIC_SCALE", 11), Column("ORDINAL_POSITION", 11),
            Column("COLUMN_HEADING", 60), Column("COLUMN_TEXT", 50)},
        Text(SchemaEquals) + HostQueryTemplates::QuoteName(library) + u'\'');
}

HostQueryTemplate AgentCatalogService::RowCountsTemplate(const QString& library)
{
    return HostQueryTemplate(Text(CountsTable), Text(StatisticsView),
        {Column("SYSTEM_TABLE_NAME", 10), Column("NUMBER_ROWS", 20)},
        Text(SchemaEquals) + HostQueryTemplates::QuoteName(library) + u'\'');
}

// Asks the host each time; the cache holds only loaded catalogues. Blank names are dropped, and of
// names differing only in case the first one read stays.
QCoro::Task<QStringList> AgentCatalogService::ListLibrariesAsync(platform::CancellationToken token)
{
    const loupe::HostQueryRows rows = co_await m_channel->RunQueryAsync(LibrariesTemplate(), token);
    QStringList names;
    for (const loupe::HostQueryRow& row : rows) {
        const QString name = Cell(row, 0);
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return Key(a) < Key(b); });
    co_return names;
}

QCoro::Task<AgentCatalog> AgentCatalogService::LoadLibraryAsync(
    QString libraryIn, loupe::ProgressSink progress, platform::CancellationToken token)
{
    // Normalised before the cache lookup, so " sales " and "SALES" share one entry. Null becomes
    // an empty text, which then goes to the name check.
    const QString library = (libraryIn.isNull() ? QStringLiteral("") : libraryIn).trimmed().toUpper();
    // A hit returns at once: no query runs and no progress is reported.
    if (const auto cached = m_cache.constFind(library); cached != m_cache.cend())
        co_return cached.value();
    // Before any query: a library that is no object name would change what the query reads.
    const platform::LocalizedMessage refused
        = loupe::HostTextRules::CheckName(library, loupe::HostTextRules::RoleLabel(loupe::HostTextRole::Library));
    if (!refused.IsEmpty())
        throw loupe::HostChannelException(refused, library);

    // Capturing by reference holds across each co_await, because progress is a by-value parameter
    // and lives in the coroutine's frame. An empty sink is skipped.
    const auto step = [&progress](qint32 number) {
        if (progress)
            progress(platform::LocalizedMessage::Create(QString::fromLatin1(StepKey), {number, StepCount}));
    };
    step(1);
    // Tables and columns are required: an exception from either query leaves the method before
    // anything is cached.
    const loupe::HostQueryRows tables = co_await m_channel->RunQueryAsync(TablesTemplate(library), token);
    step(2);
    const loupe::HostQueryRows columns = co_await m_channel->RunQueryAsync(ColumnsTemplate(library), token);
    // The optional two: a refused query leaves its part out; a cancel or a broken connection
    // still ends the load.
    step(3);
    bool keysRead = true;
    loupe::HostQueryRows keys;
    try {
        keys = co_await m_channel->RunQueryAsync(HostQueryTemplates::LibraryKeys(library), token);
    } catch (const loupe::HostChannelException&) {
        // The key rows stay empty, so no column is marked as a key, and the catalogue is flagged
        // partial below.
        keysRead = false;
    }
    step(4);
    bool countsRead = true;
    loupe::HostQueryRows counts;
    try {
        counts = co_await m_channel->RunQueryAsync(RowCountsTemplate(library), token);
    } catch (const loupe::HostChannelException&) {
        countsRead = false;
    }

    // Grouped once, so each table finds its columns with one lookup instead of a pass over all
    // rows of the library.
    QHash<QString, QList<loupe::HostQueryRow>> columnsByTable;
    for (const loupe::HostQueryRow& row : columns)
        columnsByTable[Key(Cell(row, 0))].append(row);
    QHash<QString, std::optional<qint64>> rowCounts;
    for (const loupe::HostQueryRow& row : counts) {
        // The first row for a table wins; later ones with the same name are ignored.
        if (!rowCounts.contains(Key(Cell(row, 0))))
            rowCounts.insert(Key(Cell(row, 0)), ParseCount(Cell(row, 1)));
    }
    QHash<QString, QSet<QString>> keySets;
    for (const loupe::HostQueryRow& row : keys) {
        // A cell holds key columns separated by commas: "ORDNO, LINE" adds ORDNO and LINE. Several
        // rows for one table add up to one set, so the order of the key parts is not kept.
        for (const QString& part : Cell(row, 1).split(u','))
            keySets[Key(Cell(row, 0))].insert(Key(part.trimmed()));
    }

    QList<AgentCatalogEntry> entries;
    for (const loupe::HostQueryRow& row : tables) {
        const QString name = Cell(row, 0);
        if (name.isEmpty())
            continue;
        // Any type starting with L, in either case, is a logical file; all others, blank included,
        // are 0.
        const qint32 kind = Cell(row, 1).toUpper().startsWith(u'L') ? 1 : 0;
        QList<loupe::HostQueryRow> fields = columnsByTable.value(Key(name));
        // Stable, so columns with equal positions, such as unreadable ones that all count as 0,
        // keep the order the host sent.
        std::stable_sort(fields.begin(), fields.end(), [](const loupe::HostQueryRow& a, const loupe::HostQueryRow& b) {
            return ParseInt(Cell(a, 5)) < ParseInt(Cell(b, 5));
        });
        const QSet<QString> keySet = keySets.value(Key(name));
        QList<AgentCatalogColumn> entryColumns;
        for (const loupe::HostQueryRow& field : fields) {
            const QString heading = Cell(field, 6);
            // The heading serves as the description, and the column text stands in when the
            // heading is blank.
            entryColumns.append(AgentCatalogColumn(Cell(field, 1), TypeCode(Cell(field, 2)), ParseInt(Cell(field, 3)),
                ParseInt(Cell(field, 4)), heading.isEmpty() ? Cell(field, 7) : heading, ParseInt(Cell(field, 5)),
                keySet.contains(Key(Cell(field, 1)))));
        }
        // A table without columns stays in the list, but its reason makes IsAvailable false.
        const QString reason
            = entryColumns.isEmpty() ? QString::fromLatin1(AgentCatalogEntry::NoColumnsKey) : QStringLiteral("");
        // A table missing from the counts gets an absent row count, the default value of the hash.
        entries.append(AgentCatalogEntry(
            library, name, kind, Cell(row, 2), rowCounts.value(Key(name)), entryColumns, std::nullopt, reason));
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const AgentCatalogEntry& a, const AgentCatalogEntry& b) { return Key(a.Name()) < Key(b.Name()); });
    const AgentCatalog catalog{library, entries, !(keysRead && countsRead)};
    // A partial catalogue is cached too, so later loads return it without trying the keys or
    // counts again until ClearCache is called.
    m_cache.insert(library, catalog);
    co_return catalog;
}

} // namespace pilot
