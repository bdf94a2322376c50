#pragma once
// An IBM i-like FTP server on 127.0.0.1 for tests and for developers: an ephemeral port by
// default, one session per accepted connection over one shared state (users, host library,
// faults, remote commands, transcripts). Everything runs on the thread that made it, beside
// the client under test.
//
//   ftphost::FtpHostServer server(ftphost::FtpHostState::Sample());
//   server.State().faults.insert(ftphost::FtpHostFault::StoreRefused);
//   server.Listen();  // then connect to 127.0.0.1:server.Port()
//   ... server.State().transcripts[0] holds what the first session received.

#include "testing/ftphost/ftp_host_state.h"

#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <memory>

namespace ftphost {

class FtpHostSession;

class FtpHostServer : public QObject {
    Q_OBJECT
public:
    explicit FtpHostServer(FtpHostState state = FtpHostState::Sample(), QObject* parent = nullptr);
    // Aborts the open sessions and lets them run to their end.
    ~FtpHostServer() override;

    bool Listen(quint16 port = 0);
    quint16 Port() const;

    FtpHostState& State() { return m_state; }
    int AcceptedCount() const { return m_accepted; }
    int RunningCount() const { return m_running; }
    // The commands the session received, in order (PASS masked); empty for an unknown index.
    QStringList Transcript(int session) const;
    // Failures thrown inside sessions, for tests that check the host side.
    const QStringList& Errors() const { return m_errors; }

Q_SIGNALS:
    void sessionFinished();

private:
    void Accept();

    FtpHostState m_state;
    QTcpServer m_listener;
    int m_accepted = 0;
    int m_running = 0;
    bool m_stopping = false;
    QStringList m_errors;
    QList<FtpHostSession*> m_sessions;
};

} // namespace ftphost
