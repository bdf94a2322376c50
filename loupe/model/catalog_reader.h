#pragma once
// Reads the host's SQL catalogue of one library into a TableCatalog: every data table with its
// text, its fields in order, its key fields and its keys. Four queries in turn on one channel:
// tables, fields, key access paths and unique constraints. The keys are optional (a host may
// not offer their views): a refused keys query leaves the catalogue without them, marked as
// not knowing its keys; a refused tables or fields query fails the read. Each read catalogue is
// kept per library for the life of the reader; a failed read keeps nothing.

#include "loupe/loupe_export.h"
#include "loupe/model/host_channel.h"
#include "loupe/model/table_definition.h"
#include "platform/localized_message.h"

#include <QString>

#include <map>

namespace loupe {

class LOUPE_EXPORT ICatalogReader {
public:
    virtual ~ICatalogReader() = default;
    virtual QCoro::Task<TableCatalog> ReadCatalogAsync(
        QString library, ProgressSink progress, platform::CancellationToken token)
        = 0;
    virtual void ClearCache() = 0;
};

class LOUPE_EXPORT CatalogReader : public ICatalogReader {
public:
    // {0} the step, {1} the number of steps.
    static constexpr const char* ProgressKey = "Model.Catalog.Progress";
    static constexpr int StepCount = 4;

    // The channel is the caller's; a null one is an ArgumentNullError.
    explicit CatalogReader(IHostChannel* channel);

    // A cached catalogue comes back at once, without a query or a progress report.
    QCoro::Task<TableCatalog> ReadCatalogAsync(
        QString library, ProgressSink progress, platform::CancellationToken token) override;
    void ClearCache() override;

    // Trimmed and upper-cased; null gives the empty text.
    static QString Normalize(const QString& library);
    // A decimal integer with blanks and a sign allowed; 0 otherwise.
    static int ParseInt(const QString& text);
    // The tables in case-sensitive name order, built from the four row sets.
    static QList<TableDefinition> BuildTables(const HostQueryRows& tables, const HostQueryRows& fields,
        const HostQueryRows& keys, const HostQueryRows& uniqueKeys);
    // The file's constraint keys, then its unique access path unless a key of the same names
    // in the same order is there; none when there are no keys.
    static std::optional<QList<TableDefinition::KeySet>> MergeKeySets(
        const std::optional<QStringList>& uniqueKey, const QList<TableDefinition::KeySet>& keySets);

private:
    // The rows, or none when the host refuses the query.
    QCoro::Task<std::optional<HostQueryRows>> TryRunQueryAsync(
        HostQueryTemplate query, platform::CancellationToken token);

    IHostChannel* m_channel;
    std::map<QString, TableCatalog> m_cache;
};

} // namespace loupe
