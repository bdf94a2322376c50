/*
 * Decides whether a connection request may go ahead and passes it to the connector registered for
 * its provider kind. Authorize runs the checks in the caller's own frame and only then enters the
 * coroutine ConnectThrough. The connector table is shared between threads under a read-write lock,
 * while the switches never change after construction.
 */
#include "ledger/data_access_guard.h"

#include "ledger/data_access_exception.h"

namespace ledger {
namespace {

// Keeps the connector alive for as long as its operation runs.
QCoro::Task<std::shared_ptr<IDataSource>> ConnectThrough(
    std::shared_ptr<IDataSourceConnector> connector, DataAccessRequest request, platform::CancellationToken token)
{
    // The parameters are taken by value and so live in the coroutine's frame; references could
    // dangle once Authorize has returned.
    auto source = co_await connector->ConnectAsync(std::move(request), std::move(token));
    co_return source;
}

[[noreturn]] void Refuse(const QString& message)
{
    throw DataAccessException(message, QString(), 0, QString());
}

} // namespace

DataAccessGuard::DataAccessGuard(DataFeatureSwitches switches)
    : m_switches(switches)
{
}

void DataAccessGuard::RegisterConnector(DataProviderKind kind, std::shared_ptr<IDataSourceConnector> connector)
{
    // With null kept out of the table, a null result from ConnectorFor can only mean that the kind
    // has no connector.
    platform::ThrowIfNull(connector, "connector");
    QWriteLocker lock(&m_lock);
    m_connectors.insert(static_cast<qint32>(kind), std::move(connector));
}

std::shared_ptr<IDataSourceConnector> DataAccessGuard::ConnectorFor(DataProviderKind kind) const
{
    QReadLocker lock(&m_lock);
    // The shared pointer is copied under the lock, so a connector replaced afterwards stays alive
    // for whoever already fetched it.
    return m_connectors.value(static_cast<qint32>(kind));
}

bool DataAccessGuard::IsAllowed(DataProviderKind kind) const
{
    if (!m_switches.DataAccess() || !ConnectorFor(kind))
        return false;
    return kind != DataProviderKind::OdbcDsn || m_switches.AlternateProvider();
}

QCoro::Task<std::shared_ptr<IDataSource>> DataAccessGuard::Authorize(
    const DataAccessRequest* requested, platform::CancellationToken token) const
{
    // Not a coroutine: the refusals must reach the caller at the call, not at the await.
    platform::ThrowIfNull(requested, "request");
    const DataAccessRequest& request = *requested;
    if (!m_switches.DataAccess())
        Refuse(QStringLiteral("SQL access to the host database is not available in this build."));
    if (const std::optional<QString> problem = request.Validate())
        Refuse(*problem);
    const QString kindName = DataProviderKindName(request.Provider());
    std::shared_ptr<IDataSourceConnector> connector = ConnectorFor(request.Provider());
    if (!connector)
        Refuse(QStringLiteral("No database connector is registered for ") + kindName + u'.');
    // Data access and the connector were checked above and connectors are never removed, so only
    // OdbcDsn without the alternate provider switch fails here.
    if (!IsAllowed(request.Provider()))
        Refuse(QStringLiteral("The provider ") + kindName + QStringLiteral(" is switched off in this build setup."));
    // The switch, not the caller, decides whether a connection may change data.
    if (!request.IsReadOnly() && !m_switches.WriteAccess())
        Refuse(QStringLiteral("Write access to the host database is not available in this build."));
    return ConnectThrough(std::move(connector), request, std::move(token));
}

} // namespace ledger
