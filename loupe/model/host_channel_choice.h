#pragma once
// Which channel reaches a host for one operation: the SQL channel of the application's open
// data connection when that connection is open to the host (the one answer of
// DataConnection::ReachesHost), else an FTP channel of its own to the host, logged in with the
// user and password given. The workspace, its checks, the source generator's layout reader and
// the agents choose through here.
//
// A read-only connection (the desktop opens no other) serves queries alone. Host commands need
// the FTP channel then, and so do the queries that read what such a command left in the job
// (its job log, its QTEMP): an operation asks for Commands and keeps to that channel.
//
//   auto channel = co_await loupe::OpenHostChannelAsync(connection, host, 21, user, password,
//       loupe::HostAccessNeed::Queries, token);
//   ... co_await channel->DisposeAsync();

#include "loupe/loupe_export.h"
#include "loupe/model/host_channel.h"

#include "ledger/data_connection.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace loupe {

enum class HostAccessNeed {
    Queries,  // only queries that stand alone
    Commands, // host commands, and queries of their job
};

// The connection's open source when it reaches the host, else null (also for a null connection).
LOUPE_EXPORT std::shared_ptr<ledger::IDataSource> SourceReachingHost(
    const ledger::DataConnection* connection, const QString& host);
// The SQL channel serves the need on this host without an FTP login: queries over any open
// connection to it, commands over a writable one only.
LOUPE_EXPORT bool ServesWithoutLogin(
    const ledger::DataConnection* connection, const QString& host, HostAccessNeed need);
// A channel for one operation; the caller disposes it. User and password serve the FTP channel
// only, on the host's ftpPort. Failures: HostChannelException, socket and I/O errors, cancellation.
LOUPE_EXPORT QCoro::Task<std::unique_ptr<IHostChannel>> OpenHostChannelAsync(
    std::shared_ptr<ledger::DataConnection> connection, QString host, int ftpPort, QString user, QString password,
    HostAccessNeed need, platform::CancellationToken token);

// How a feature reaches its session's host, asked anew for every operation: the application
// makes one per session over the chooser above, tests make their own.
class LOUPE_EXPORT IHostAccess {
public:
    static constexpr int StandardFtpPort = 21;

    virtual ~IHostAccess() = default;
    // The port its FTP channels connect to: a failed connection names it.
    virtual int Port() const { return StandardFtpPort; }
    // A data connection to the session's host is open: queries go over it.
    virtual bool IsDataConnectionAvailable() const = 0;
    // The operation needs no FTP login: the data connection carries all it needs.
    virtual bool ServesWithoutLogin(HostAccessNeed need) const = 0;
    // A channel for one operation; the caller disposes it. User and password serve the FTP
    // channel only. Failures: HostChannelException, socket and I/O errors, cancellation.
    virtual QCoro::Task<std::unique_ptr<IHostChannel>> GetHostChannelAsync(
        QString user, QString password, HostAccessNeed need, platform::CancellationToken token)
        = 0;
};

} // namespace loupe
