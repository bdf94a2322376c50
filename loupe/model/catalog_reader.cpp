/*
 * Joins the host's rows about tables, fields and keys by file name into one sorted catalogue per
 * library. ReadCatalogAsync awaits its queries one after the other, BuildTables groups and orders
 * the rows, and MergeKeySets combines the two sources of unique keys. Rows with too few columns or
 * without a needed name are skipped rather than failing the read. The cache is filled only as the
 * last step, so an exception on the way leaves it unchanged.
 */
#include "loupe/model/catalog_reader.h"

#include "loupe/model/host_query_templates.h"
#include "loupe/model/model_names.h"
#include "loupe/model/sql_type_codes.h"

#include "platform/text.h"

#include <QHash>

#include <algorithm>

namespace loupe {
namespace {

// Rows grouped by a file name ignoring case, the groups in order of first appearance.
template <typename T>
class ByFile {
public:
    // Adds an empty value for a new file. The reference points into a list that may move when
    // another file is added, so use it before the next such call.
    T& operator[](const QString& file)
    {
        const QString key = platform::ToUpperInvariant(file);
        auto it = m_index.constFind(key);
        if (it == m_index.constEnd()) {
            // The size before the append is the index of the value about to be added: the first
            // file gets 0, the second 1.
            it = m_index.insert(key, m_values.size());
            m_values.append(T());
        }
        return m_values[*it];
    }
    // Unlike the operator, this adds nothing for an unknown file, so lookups leave the groups as
    // they are.
    const T* Find(const QString& file) const
    {
        const auto it = m_index.constFind(platform::ToUpperInvariant(file));
        return it == m_index.constEnd() ? nullptr : &m_values[*it];
    }
    bool Contains(const QString& file) const { return Find(file) != nullptr; }

private:
    QHash<QString, qsizetype> m_index;
    QList<T> m_values;
};

// Order counts and case does not: (ID, SEQ) equals (id, seq) but not (SEQ, ID).
bool SameNames(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!platform::EqualsOrdinalIgnoreCase(a[i], b[i]))
            return false;
    }
    return true;
}

} // namespace

CatalogReader::CatalogReader(IHostChannel* channel)
    : m_channel(channel)
{
    platform::ThrowIfNull(channel, "channel");
}

QString CatalogReader::Normalize(const QString& library)
{
    return ModelNames::Normalize(library);
}

int CatalogReader::ParseInt(const QString& text)
{
    bool ok = false;
    // A number outside the range of int fails here too and becomes 0, so callers cannot tell it
    // from a real zero.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void CatalogReader::ClearCache()
{
    m_cache.clear();
}

QCoro::Task<std::optional<HostQueryRows>> CatalogReader::TryRunQueryAsync(
    HostQueryTemplate query, platform::CancellationToken token)
{
    std::optional<HostQueryRows> rows;
    try {
        rows = co_await m_channel->RunQueryAsync(std::move(query), token);
    } catch (const HostChannelException&) {
        // Only a HostChannelException counts as a refusal; an exception of another type ends the
        // whole read.
        rows.reset();
    }
    co_return rows;
}

QCoro::Task<TableCatalog> CatalogReader::ReadCatalogAsync(
    QString library, ProgressSink progress, platform::CancellationToken token)
{
    // The normalized name is both the cache key and the query argument, so " mylib " and "MYLIB"
    // share one entry.
    const QString key = Normalize(library);
    if (const auto cached = m_cache.find(key); cached != m_cache.end())
        // A copy: QCoro moves from a named lvalue that is co_returned.
        co_return TableCatalog(cached->second);
    // The sink may be empty. Capturing it by reference holds across the awaits, because progress
    // is a by-value parameter kept in the coroutine's frame.
    const auto report = [&progress](int step) {
        if (progress)
            progress(platform::LocalizedMessage::Create(QString::fromLatin1(ProgressKey), {step, StepCount}));
    };
    // Each step is reported before its query starts, so step 4 of 4 means the last query is
    // beginning, not that the read is done.
    report(1);
    const HostQueryRows tables = co_await m_channel->RunQueryAsync(HostQueryTemplates::LibraryTables(key), token);
    report(2);
    const HostQueryRows fields = co_await m_channel->RunQueryAsync(HostQueryTemplates::LibraryFields(key), token);
    report(3);
    const std::optional<HostQueryRows> keys = co_await TryRunQueryAsync(HostQueryTemplates::LibraryKeys(key), token);
    report(4);
    const std::optional<HostQueryRows> uniqueKeys
        = co_await TryRunQueryAsync(HostQueryTemplates::LibraryUniqueKeys(key), token);

    // A refused keys query leaves the catalogue not knowing its keys: a table without keys
    // there may have some.
    const TableCatalog catalog = TableCatalog(
        key, BuildTables(tables, fields, keys.value_or(HostQueryRows()), uniqueKeys.value_or(HostQueryRows())))
                                     .WithKeysKnown(keys.has_value() && uniqueKeys.has_value());
    // Another read of the same library may have finished while this one was suspended; the later
    // one then replaces its entry.
    m_cache.insert_or_assign(key, catalog);
    co_return catalog;
}

std::optional<QList<TableDefinition::KeySet>> CatalogReader::MergeKeySets(
    const std::optional<QStringList>& uniqueKey, const QList<TableDefinition::KeySet>& keySets)
{
    QList<TableDefinition::KeySet> merged = keySets;
    // With the constraint key (ID), a unique key (id) adds nothing, while (ID, SEQ) is appended as
    // a second key.
    if (uniqueKey && std::none_of(merged.cbegin(), merged.cend(), [&](const QStringList& key) {
            return SameNames(key, *uniqueKey);
        }))
        merged.append(*uniqueKey);
    if (merged.isEmpty())
        return std::nullopt;
    return merged;
}

QList<TableDefinition> CatalogReader::BuildTables(const HostQueryRows& tables, const HostQueryRows& fields,
    const HostQueryRows& keys, const HostQueryRows& uniqueKeys)
{
    ByFile<QList<FieldDefinition>> fieldsByFile;
    for (const HostQueryRow& row : fields) {
        // Seven columns are required; the eighth, used below for binary fields, is optional and
        // counts as 0 when absent.
        if (row.size() < 7 || row[0].isEmpty() || row[1].isEmpty())
            continue;
        const QString type = SqlTypeCodes::ToDdsType(row[2]);
        int length = ParseInt(row[3]);
        // A binary integer's LENGTH counts its bytes; DDS counts the digits its size holds
        // (an SQL INTEGER's precision of 10 is 9 in DDS), never more than the precision.
        if (type == QLatin1String("B"))
            length = SqlTypeCodes::BinaryDigits(length, row.size() > 7 ? ParseInt(row[7]) : 0);
        fieldsByFile[row[0]].append(FieldDefinition(row[1], type, length, ParseInt(row[4]), row[6], ParseInt(row[5])));
    }

    ByFile<QStringList> keyFieldsByFile;
    ByFile<std::optional<QStringList>> uniqueByFile;
    for (const HostQueryRow& row : keys) {
        // The first usable row of a file wins. Later rows for it are skipped entirely, so they
        // cannot mark the file as unique either.
        if (row.size() < 2 || row[0].isEmpty() || row[1].isEmpty() || keyFieldsByFile.Contains(row[0]))
            continue;
        QStringList names;
        for (const QString& name : row[1].split(u',')) {
            if (!name.trimmed().isEmpty())
                names.append(name.trimmed());
        }
        keyFieldsByFile[row[0]] = names;
        // Without a third column the names still serve as the table's key fields, but they are not
        // recorded as a unique key.
        if (row.size() >= 3
            && platform::EqualsOrdinalIgnoreCase(row[2], QString::fromLatin1(HostQueryTemplates::UniqueKeyKind)))
            uniqueByFile[row[0]] = names;
    }

    struct KeyPart {
        int position;
        QString field;
    };
    struct Constraint {
        QString name;
        QList<KeyPart> parts;
    };
    ByFile<QList<Constraint>> constraintsByFile;
    for (const HostQueryRow& row : uniqueKeys) {
        if (row.size() < 4 || row[0].isEmpty() || row[2].isEmpty())
            continue;
        QList<Constraint>& constraints = constraintsByFile[row[0]];
        // Each row carries one field of a constraint, so rows with the same file and constraint
        // name gather in one entry. The constraint name is compared exactly, unlike the file name.
        auto it = std::find_if(
            constraints.begin(), constraints.end(), [&](const Constraint& c) { return c.name == row[1]; });
        if (it == constraints.end()) {
            constraints.append({row[1], {}});
            // The append may have moved the list's storage, so the iterator is taken afresh.
            it = constraints.end() - 1;
        }
        it->parts.append({ParseInt(row[3]), row[2]});
    }

    QList<TableDefinition> result;
    // The table rows decide what appears: fields and keys of a file not listed here are dropped,
    // and a listed table without field rows is kept with no fields.
    for (const HostQueryRow& row : tables) {
        if (row.size() < 2 || row[0].isEmpty())
            continue;
        QList<FieldDefinition> tableFields;
        if (const auto* found = fieldsByFile.Find(row[0])) {
            tableFields = *found;
            // The stable sort keeps fields with equal positions in the order the query returned
            // them.
            std::stable_sort(tableFields.begin(), tableFields.end(),
                [](const FieldDefinition& a, const FieldDefinition& b) { return a.Position() < b.Position(); });
        }
        std::optional<QStringList> keyFields;
        if (const auto* found = keyFieldsByFile.Find(row[0]))
            keyFields = *found;
        QList<TableDefinition::KeySet> keySets;
        if (const auto* found = constraintsByFile.Find(row[0])) {
            // Copied because the groups are read through a const pointer and the parts need
            // sorting. Parts (2, SEQ) and (1, ID) become the key (ID, SEQ).
            for (Constraint constraint : *found) {
                std::stable_sort(constraint.parts.begin(), constraint.parts.end(),
                    [](const KeyPart& a, const KeyPart& b) { return a.position < b.position; });
                QStringList names;
                for (const KeyPart& part : std::as_const(constraint.parts))
                    names.append(part.field);
                keySets.append(names);
            }
        }
        // Null when the file has no unique access path; that is passed on as an empty optional.
        const auto* unique = uniqueByFile.Find(row[0]);
        result.append(TableDefinition(
            row[0], row[1], tableFields, keyFields, MergeKeySets(unique ? *unique : std::nullopt, keySets)));
    }
    std::stable_sort(result.begin(), result.end(),
        [](const TableDefinition& a, const TableDefinition& b) { return a.Name() < b.Name(); });
    return result;
}

} // namespace loupe
