#pragma once
// The application's one data connection: the read-only wrapper over the source the guard
// opened, with the profile, host and user it was opened for. The data access panel edits it;
// the workspace, the source generator and the agents read it, each through the one answer of
// ReachesHost to "may I use it for this host". It lives on the thread that made it (the UI
// thread), and every member is called there.
//
//   co_await connection->ConnectAsync(request, profile.Name(), token);
//   if (connection->ReachesHost(session->Host()))
//       auto rows = co_await connection->Source()->QueryAsync(statement, token);
//
// The request's password serves the one sign-in: the connection does not keep it.

#include "ledger/data_access_guard.h"
#include "ledger/data_access_request.h"
#include "ledger/data_source.h"
#include "ledger/ledger_export.h"
#include "ledger/read_only_data_source.h"

#include "platform/cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace ledger {

class LEDGER_EXPORT DataConnection : public QObject {
    Q_OBJECT

public:
    static constexpr const char* CancelledText = "The sign-in was cancelled.";

    // A null guard is an ArgumentNullError.
    explicit DataConnection(std::shared_ptr<DataAccessGuard> guard, QObject* parent = nullptr);
    ~DataConnection() override;

    const std::shared_ptr<DataAccessGuard>& Guard() const { return m_guard; }
    bool IsOpen() const { return m_source.has_value(); }
    bool IsConnecting() const { return m_connecting != nullptr; }
    // The wrapper every statement of the user or of a model goes through; null while closed.
    const ReadOnlyDataSource* Source() const { return m_source ? &*m_source : nullptr; }
    // The open source itself, for readers that run fixed statements of their own; null while closed.
    std::shared_ptr<IDataSource> DataSource() const { return m_source ? m_source->Source() : nullptr; }
    // What it was opened for: the profile's name, the host, the trimmed user; empty while closed.
    const QString& Profile() const { return m_profile; }
    const QString& Host() const { return m_host; }
    const QString& User() const { return m_user; }
    // Open to this host: the names trimmed and compared ignoring case; never for a blank name.
    // A connection to another host would read another system's files.
    bool ReachesHost(const QString& host) const;

    // Closes the open source, then opens the request through the guard. A connect or a
    // disconnect that comes meanwhile ends this one. Failures: DataAccessException (the
    // guard's refusals and the connector's), OperationCanceled (the token, Cancel, or a later
    // connect); the connection is closed after any failure.
    QCoro::Task<void> ConnectAsync(DataAccessRequest request, QString profile, platform::CancellationToken token);
    // Ends a connect in progress; an open connection stays.
    void Cancel();
    // Ends a connect in progress and releases the open source.
    QCoro::Task<void> DisconnectAsync();

Q_SIGNALS:
    // Opened or closed.
    void changed();

private:
    // Forgets the open source and hands it back for its release.
    std::shared_ptr<IDataSource> TakeSource();

    std::shared_ptr<DataAccessGuard> m_guard;
    std::optional<ReadOnlyDataSource> m_source;
    QString m_profile;
    QString m_host;
    QString m_user;
    std::shared_ptr<platform::CancellationSource> m_connecting;
};

} // namespace ledger
