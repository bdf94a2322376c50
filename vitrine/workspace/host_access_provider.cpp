#include "vitrine/workspace/host_access_provider.h"

#include "loupe/model/ftp_host_channel.h"
#include "loupe/model/sql_host_channel.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/terminal/terminal_session_view_model.h"

namespace vitrine {

HostAccessProvider::HostAccessProvider(TerminalSessionViewModel* session, DataAccessViewModel* dataAccess, int ftpPort)
    : m_session(session)
    , m_dataAccess(dataAccess)
    , m_ftpPort(ftpPort)
{
    platform::ThrowIfNull(session, "session");
}

bool HostAccessProvider::IsDataConnectionAvailable() const
{
    if (!m_dataAccess || !m_session || !m_dataAccess->DataSource())
        return false;
    // The SQL channel serves the session's own host only: a connection to another host would
    // read (and change) another system's files.
    const QString sessionHost = m_session->Host().trimmed();
    return !sessionHost.isEmpty()
        && platform::EqualsOrdinalIgnoreCase(m_dataAccess->GetConnectionHost().trimmed(), sessionHost);
}

bool HostAccessProvider::ServesWithoutLogin(HostAccessNeed need) const
{
    if (!IsDataConnectionAvailable())
        return false;
    return need == HostAccessNeed::Queries || !m_dataAccess->DataSource()->IsReadOnly();
}

QCoro::Task<std::unique_ptr<loupe::IHostChannel>> HostAccessProvider::GetHostChannelAsync(
    QString user, QString password, HostAccessNeed need, platform::CancellationToken token)
{
    if (ServesWithoutLogin(need)) {
        std::unique_ptr<loupe::IHostChannel> channel = std::make_unique<loupe::SqlHostChannel>(
            m_dataAccess->DataSource(), m_dataAccess->GetConnectionHost(), m_dataAccess->GetConnectionUser());
        co_return channel;
    }
    std::unique_ptr<loupe::IHostChannel> channel
        = co_await OpenFtpChannelAsync(std::move(user), std::move(password), std::move(token));
    co_return channel;
}

QCoro::Task<std::unique_ptr<loupe::IHostChannel>> HostAccessProvider::OpenFtpChannelAsync(
    QString user, QString password, platform::CancellationToken token)
{
    if (!m_session)
        throw platform::ObjectDisposedError(QStringLiteral("The session is gone."));
    const QString host = m_session->Host();
    std::unique_ptr<loupe::IHostChannel> channel = co_await loupe::FtpHostChannel::OpenAsync(
        host, m_ftpPort, std::move(user), std::move(password), std::move(token));
    co_return channel;
}

} // namespace vitrine
