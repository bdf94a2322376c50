/*
 * Accepts control connections and runs one session coroutine for each, all over the one m_state
 * that tests change through State(). A session is counted in m_running until its coroutine ends,
 * and the destructor waits on that count before it deletes the sessions.
 */
#include "testing/ftphost/ftp_host_server.h"

#include "testing/ftphost/ftp_host_session.h"

#include <QDeadlineTimer>
#include <QEventLoop>

namespace ftphost {

FtpHostServer::FtpHostServer(FtpHostState state, QObject* parent)
    : QObject(parent)
    , m_state(std::move(state))
{
    connect(&m_listener, &QTcpServer::newConnection, this, &FtpHostServer::Accept);
}

FtpHostServer::~FtpHostServer()
{
    m_stopping = true;
    m_listener.close();
    for (FtpHostSession* session : std::as_const(m_sessions))
        session->Abort();
    // The sessions resume from the event loop (a held reply sleeps first); let them reach
    // their end before they go.
    QDeadlineTimer deadline(10000);
    // The nested loop lets suspended sessions resume; the deadline keeps a stuck one from hanging
    // the destructor.
    while (m_running > 0 && !deadline.hasExpired())
        QEventLoop().processEvents(QEventLoop::AllEvents, 20);
    qDeleteAll(m_sessions);
}

bool FtpHostServer::Listen(quint16 port)
{
    return m_listener.listen(QHostAddress::LocalHost, port);
}

quint16 FtpHostServer::Port() const
{
    return m_listener.serverPort();
}

QStringList FtpHostServer::Transcript(int session) const
{
    return session >= 0 && session < m_state.transcripts.size() ? m_state.transcripts[session] : QStringList();
}

void FtpHostServer::Accept()
{
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        const int index = int(m_state.transcripts.size());
        // The list must exist before the session does, which writes to transcripts[index].
        m_state.transcripts.append(QStringList());
        ++m_accepted;
        auto* session = new FtpHostSession(socket, m_state, index);
        m_sessions.append(session);
        ++m_running;
        // The pointers are parameters, not captures: a coroutine copies its parameters into its
        // frame, while captures would go with the temporary lambda.
        [](FtpHostServer* self, FtpHostSession* s) -> QCoro::Task<void> {
            try {
                co_await s->Run();
            } catch (const std::exception& e) {
                self->m_errors.append(QString::fromUtf8(e.what()));
            }
            --self->m_running;
            Q_EMIT self->sessionFinished();
        }(this, session);
    }
}

} // namespace ftphost
