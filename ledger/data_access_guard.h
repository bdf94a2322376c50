#pragma once
// Stands between a connection request and the connector that would open it: refuses the
// request when the build's switches forbid it, when it is invalid, or when no connector
// serves its provider kind, and otherwise hands it to that connector. One guard is made at
// start-up and held for the process; it may be used from any thread.

#include "ledger/data_feature_switches.h"
#include "ledger/data_source.h"
#include "ledger/ledger_export.h"

#include <QHash>
#include <QReadWriteLock>

#include <memory>

namespace ledger {

class LEDGER_EXPORT DataAccessGuard {
public:
    explicit DataAccessGuard(DataFeatureSwitches switches);
    DataAccessGuard(const DataAccessGuard&) = delete;
    DataAccessGuard& operator=(const DataAccessGuard&) = delete;

    const DataFeatureSwitches& Switches() const { return m_switches; }

    // Adds or replaces the connector of a provider kind. Nothing in this build registers one;
    // a build that ships a database client does so at start-up. A null connector is an
    // ArgumentNullError.
    void RegisterConnector(DataProviderKind kind, std::shared_ptr<IDataSourceConnector> connector);

    // Data access is on, a connector serves the kind, and the alternate provider is on when
    // the kind needs it.
    bool IsAllowed(DataProviderKind kind) const;

    // Checks the request and returns the connector's operation. Every refusal is thrown by
    // this call itself, before anything starts, in this order: an absent request
    // (ArgumentNullError), data access off, an invalid request, no connector for the kind, the
    // alternate kind without its switch, and a request for a writable connection while write
    // access is off (DataAccessException each). A failure of the connector surfaces when the
    // task is awaited.
    QCoro::Task<std::shared_ptr<IDataSource>> Authorize(
        const DataAccessRequest* request, platform::CancellationToken token) const;
    QCoro::Task<std::shared_ptr<IDataSource>> Authorize(
        const DataAccessRequest& request, platform::CancellationToken token) const
    {
        return Authorize(&request, std::move(token));
    }

private:
    std::shared_ptr<IDataSourceConnector> ConnectorFor(DataProviderKind kind) const;

    const DataFeatureSwitches m_switches;
    mutable QReadWriteLock m_lock;
    QHash<qint32, std::shared_ptr<IDataSourceConnector>> m_connectors;
};

} // namespace ledger
