/*
 * Picks between the open data connection and a new FTP login for reaching a host. The three
 * functions build on each other: the source lookup answers whether the connection reaches the
 * host, the login test adds the read-only rule, and the opener acts on that test. Asking
 * beforehand whether a login is needed thus follows the same rule as the opening.
 */
#include "loupe/model/host_channel_choice.h"

#include "loupe/model/ftp_host_channel.h"
#include "loupe/model/sql_host_channel.h"

namespace loupe {

std::shared_ptr<ledger::IDataSource> SourceReachingHost(const ledger::DataConnection* connection, const QString& host)
{
    return connection && connection->ReachesHost(host) ? connection->DataSource() : nullptr;
}

bool ServesWithoutLogin(const ledger::DataConnection* connection, const QString& host, HostAccessNeed need)
{
    const std::shared_ptr<ledger::IDataSource> source = SourceReachingHost(connection, host);
    // Queries accept a read-only source; commands need a writable one.
    return source && (need == HostAccessNeed::Queries || !source->IsReadOnly());
}

QCoro::Task<std::unique_ptr<IHostChannel>> OpenHostChannelAsync(std::shared_ptr<ledger::DataConnection> connection,
    QString host, int ftpPort, QString user, QString password, HostAccessNeed need, platform::CancellationToken token)
{
    if (ServesWithoutLogin(connection.get(), host, need)) {
        // The channel takes host and user from the connection; the user and password passed in go
        // unused on this path.
        std::unique_ptr<IHostChannel> channel
            = std::make_unique<SqlHostChannel>(connection->DataSource(), connection->Host(), connection->User());
        co_return channel;
    }
    std::unique_ptr<IHostChannel> channel = co_await FtpHostChannel::OpenAsync(
        std::move(host), ftpPort, std::move(user), std::move(password), std::move(token));
    co_return channel;
}

} // namespace loupe
