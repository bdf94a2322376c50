#pragma once
// How the data-model workspace reaches its session's host, decided anew for every host
// operation: through the SQL channel of the data access panel's open connection when that
// connection is to the session's own host (the names compared ignoring case), else over an FTP
// channel of its own to the session's host on port 21 with the user and password given.
//
// A read-only connection (the desktop opens no other) serves queries alone: the catalogue, the
// model's queries. Host commands (object checks, work aliases, the operations) need the FTP
// channel then, and so do the queries that read what such a command left in the job (its job
// log, its QTEMP): an operation asks for Commands and keeps to that channel. The agents panel
// makes one provider of its own.
//
//   auto channel = co_await provider.GetHostChannelAsync(user, password, HostAccessNeed::Queries, token);
//   ... co_await channel->DisposeAsync();

#include "loupe/model/host_channel.h"
#include "platform/cancellation.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

namespace vitrine {

enum class HostAccessNeed {
    Queries,  // only queries that stand alone
    Commands, // host commands, and queries of their job
};

class VITRINE_EXPORT IHostAccessProvider {
public:
    virtual ~IHostAccessProvider() = default;
    // A data connection to the session's host is open: queries go over it.
    virtual bool IsDataConnectionAvailable() const = 0;
    // The operation needs no FTP login: the data connection carries all it needs.
    virtual bool ServesWithoutLogin(HostAccessNeed need) const = 0;
    // A channel for one operation; the caller disposes it. User and password serve the FTP
    // channel only. Failures: HostChannelException, socket and I/O errors, cancellation.
    virtual QCoro::Task<std::unique_ptr<loupe::IHostChannel>> GetHostChannelAsync(
        QString user, QString password, HostAccessNeed need, platform::CancellationToken token)
        = 0;
};

class VITRINE_EXPORT HostAccessProvider : public IHostAccessProvider {
public:
    static constexpr int FtpPort = 21;

    // A null session is an ArgumentNullError; without the data access panel every channel is
    // FTP. Both belong to the caller and must outlive the provider.
    HostAccessProvider(
        TerminalSessionViewModel* session, DataAccessViewModel* dataAccess = nullptr, int ftpPort = FtpPort);

    bool IsDataConnectionAvailable() const override;
    bool ServesWithoutLogin(HostAccessNeed need) const override;
    QCoro::Task<std::unique_ptr<loupe::IHostChannel>> GetHostChannelAsync(
        QString user, QString password, HostAccessNeed need, platform::CancellationToken token) override;
    // Connects to the session's host on the FTP port and logs in.
    QCoro::Task<std::unique_ptr<loupe::IHostChannel>> OpenFtpChannelAsync(
        QString user, QString password, platform::CancellationToken token);

    int Port() const { return m_ftpPort; }
    // Where the host's FTP server listens from the next channel on (a loopback host in tests).
    void SetPort(int ftpPort) { m_ftpPort = ftpPort; }

private:
    QPointer<TerminalSessionViewModel> m_session;
    QPointer<DataAccessViewModel> m_dataAccess;
    int m_ftpPort;
};

} // namespace vitrine
