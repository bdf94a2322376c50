// The connection layer: a TelnetConnection and a TerminalSession over a socket pair made in
// this process, against a host that sends the input in pieces and reads what we send only
// slowly, so that negotiation, record framing, the answers the session sends unasked, keys and
// the flow control all run under arbitrary host bytes. Only the transport's and the data
// stream's own errors may come out, and each input ends within its time guard.
//
// Once per process: the application object. Per input: one socket pair, one connection and
// session, one run of the event loop.

#include "fuzz_support.h"
#include "keel/terminal/data_stream_exception.h"
#include "keel/terminal/telnet_connection.h"
#include "keel/terminal/terminal_session.h"
#include "platform/async.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

using namespace keel;
using namespace std::chrono_literals;

namespace {

// A host that stops reading ends the connection after this; an input may not take longer than the guard.
constexpr std::chrono::milliseconds DrainLimit = 20ms;
constexpr std::chrono::milliseconds Guard = 500ms;
// What the host reads of ours on each turn of the event loop: a slow reader.
constexpr qsizetype HostReadsPerTurn = 512;

// The host's end: the input in pieces, the end of its stream, and a slow read of ours.
class Host {
public:
    Host(int fd, QByteArrayView input)
        : m_fd(fd)
        , m_input(input)
        , m_piece(input.isEmpty() ? 1 : 1 + qsizetype(quint8(input[0])) * 32)
    {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Turn(); });
        m_timer.start(0);
    }
    ~Host() { ::close(m_fd); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

private:
    void Turn()
    {
        if (m_sent < m_input.size()) {
            const qsizetype count = std::min(m_piece, m_input.size() - m_sent);
            const ssize_t written = ::send(m_fd, m_input.data() + m_sent, size_t(count), MSG_NOSIGNAL);
            if (written > 0)
                m_sent += written;
        } else if (!m_shut) {
            ::shutdown(m_fd, SHUT_WR);
            m_shut = true;
        }
        char sink[HostReadsPerTurn];
        (void)::recv(m_fd, sink, sizeof sink, 0);
    }

    int m_fd;
    QByteArrayView m_input;
    qsizetype m_piece;
    qsizetype m_sent = 0;
    bool m_shut = false;
    QTimer m_timer;
};

bool IsExpected(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::Error&) {
        // Transport closed, protocol faults, data stream errors, a host that stopped reading,
        // the guard's cancel, failed writes: each an end the session's owner reports.
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> Play(std::unique_ptr<TelnetConnection> connection, ConnectionOptions options,
    platform::CancellationToken token, bool& done)
{
    std::exception_ptr error;
    std::unique_ptr<TerminalSession> session;
    try {
        co_await connection->NegotiateAsync(token);
        session = std::make_unique<TerminalSession>(std::move(connection), options);
        int keys = 0;
        for (;;) {
            const std::optional<QByteArray> record = co_await session->ReceiveAsync(token);
            if (!record)
                break;
            if (!session->Emulator().KeyboardLocked() && keys < 4) {
                ++keys;
                (void)session->Emulator().TypeText(QStringLiteral("x1"));
                co_await session->SendAidAsync(TerminalKey::Enter, token);
            } else if (keys == 4) {
                ++keys;
                co_await session->SendAttentionAsync(token);
                co_await session->SendAidOnlyAsync(token);
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error && !IsExpected(error))
        fuzz::Fail(qPrintable(platform::DescribeException(error)));
    if (session)
        co_await session->DisposeAsync();
    else if (connection)
        co_await connection->DisposeAsync();
    done = true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Silence();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzz::MaxInputSize)
        return -1;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        fuzz::Fail(std::strerror(errno));
    const int client = pair[0];
    const int hostEnd = pair[1];
    // A small buffer on the host's side, so that our output pushes back soon.
    const int small = 4096;
    ::setsockopt(hostEnd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);

    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(client))
        fuzz::Fail("the socket does not take the descriptor");
    static const ConnectionOptions options = fuzz::Options().WithConnectTimeout(DrainLimit);
    auto connection = std::make_unique<TelnetConnection>(std::move(socket), options);
    Host host(hostEnd, fuzz::Input(data, size));

    platform::CancellationSource guard;
    guard.CancelAfter(Guard);
    bool done = false;
    QCoro::Task<void> play = Play(std::move(connection), options, guard.Token(), done);
    QEventLoop loop;
    while (!done)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}
