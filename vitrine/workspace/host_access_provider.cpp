/*
 * Supplies host channels for a terminal session, passing the choice between the data connection
 * and FTP to the shared chooser. The session's host is read again at each call, so an answer holds
 * for that moment only. Once the session is destroyed, the two queries carry on with an empty
 * host, while opening a channel throws.
 */
#include "vitrine/workspace/host_access_provider.h"

#include "ledger/data_connection.h"
#include "loupe/model/ftp_host_channel.h"
#include "platform/errors.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/data_connection_access.h"

namespace vitrine {

// A null panel becomes a null connection, which the other constructor accepts.
HostAccessProvider::HostAccessProvider(TerminalSessionViewModel* session, DataAccessViewModel* dataAccess, int ftpPort)
    : HostAccessProvider(session,
        dataAccess ? DataConnectionAccessOf(dataAccess)->Connection() : std::shared_ptr<ledger::DataConnection>(),
        ftpPort)
{
}

HostAccessProvider::HostAccessProvider(
    TerminalSessionViewModel* session, std::shared_ptr<ledger::DataConnection> connection, int ftpPort)
    : m_session(session)
    , m_connection(std::move(connection))
    , m_ftpPort(ftpPort)
{
    platform::ThrowIfNull(session, "session");
}

QString HostAccessProvider::SessionHost() const
{
    return m_session ? m_session->Host() : QString();
}

bool HostAccessProvider::IsDataConnectionAvailable() const
{
    return loupe::SourceReachingHost(m_connection.get(), SessionHost()) != nullptr;
}

bool HostAccessProvider::ServesWithoutLogin(HostAccessNeed need) const
{
    return loupe::ServesWithoutLogin(m_connection.get(), SessionHost(), need);
}

// The login is taken by value because a coroutine can outlive its caller's arguments.
QCoro::Task<std::unique_ptr<loupe::IHostChannel>> HostAccessProvider::GetHostChannelAsync(
    QString user, QString password, HostAccessNeed need, platform::CancellationToken token)
{
    if (!m_session)
        throw platform::ObjectDisposedError(QStringLiteral("The session is gone."));
    std::unique_ptr<loupe::IHostChannel> channel = co_await loupe::OpenHostChannelAsync(
        m_connection, SessionHost(), m_ftpPort, std::move(user), std::move(password), need, std::move(token));
    co_return channel;
}

QCoro::Task<std::unique_ptr<loupe::IHostChannel>> HostAccessProvider::OpenFtpChannelAsync(
    QString user, QString password, platform::CancellationToken token)
{
    if (!m_session)
        throw platform::ObjectDisposedError(QStringLiteral("The session is gone."));
    // This copy lives in the coroutine, so the host's name stays valid during the wait even if the
    // session goes away.
    const QString host = m_session->Host();
    std::unique_ptr<loupe::IHostChannel> channel = co_await loupe::FtpHostChannel::OpenAsync(
        host, m_ftpPort, std::move(user), std::move(password), std::move(token));
    co_return channel;
}

} // namespace vitrine
