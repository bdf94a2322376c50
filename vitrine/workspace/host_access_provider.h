#pragma once
// How the data-model workspace reaches its session's host, decided anew for every host
// operation by the one chooser below the UI (loupe/model/host_channel_choice.h): through the
// SQL channel of the application's data connection when it is open to the session's own host,
// else over an FTP channel of its own to the session's host on its FTP port (21 unless set)
// with the user and password given; a failed connection names that port. An operation that
// runs host commands asks for Commands and keeps to the channel it got. The agents panel makes
// one provider of its own.
//
//   auto channel = co_await provider.GetHostChannelAsync(user, password, HostAccessNeed::Queries, token);
//   ... co_await channel->DisposeAsync();

#include "loupe/model/host_channel.h"
#include "loupe/model/host_channel_choice.h"
#include "platform/cancellation.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

namespace ledger {
class DataConnection;
}

namespace vitrine {

class DataAccessViewModel;
class TerminalSessionViewModel;

using HostAccessNeed = loupe::HostAccessNeed;

// The interface lives below the UI with the host work that takes it.
using IHostAccessProvider = loupe::IHostAccess;

class VITRINE_EXPORT HostAccessProvider : public IHostAccessProvider {
public:
    static constexpr int FtpPort = StandardFtpPort;

    // A null session is an ArgumentNullError; without the data access panel every channel is
    // FTP. The session belongs to the caller and must outlive the provider; the panel's
    // connection is the application's, shared.
    HostAccessProvider(
        TerminalSessionViewModel* session, DataAccessViewModel* dataAccess = nullptr, int ftpPort = FtpPort);
    // The same over the connection itself.
    HostAccessProvider(
        TerminalSessionViewModel* session, std::shared_ptr<ledger::DataConnection> connection, int ftpPort = FtpPort);

    bool IsDataConnectionAvailable() const override;
    bool ServesWithoutLogin(HostAccessNeed need) const override;
    QCoro::Task<std::unique_ptr<loupe::IHostChannel>> GetHostChannelAsync(
        QString user, QString password, HostAccessNeed need, platform::CancellationToken token) override;
    // Connects to the session's host on the FTP port and logs in.
    QCoro::Task<std::unique_ptr<loupe::IHostChannel>> OpenFtpChannelAsync(
        QString user, QString password, platform::CancellationToken token);

    const std::shared_ptr<ledger::DataConnection>& Connection() const { return m_connection; }
    int Port() const override { return m_ftpPort; }
    // Where the host's FTP server listens from the next channel on (a loopback host in tests).
    void SetPort(int ftpPort) { m_ftpPort = ftpPort; }

private:
    QString SessionHost() const;

    QPointer<TerminalSessionViewModel> m_session;
    std::shared_ptr<ledger::DataConnection> m_connection;
    int m_ftpPort;
};

} // namespace vitrine
