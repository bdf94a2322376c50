/*
 * Drives one client socket from the host's side with coroutines that wait on the Qt event loop.
 * Arriving bytes go both into a raw log and into the telnet parser, whose event queue the event
 * waits search; raw reads keep their own position in the log. Arrivals, completed writes and
 * closing all emit changed(), and every timed wait is a loop that rechecks its own condition after
 * WaitForChange. Negotiate builds on those waits, sending option requests and picking the matching
 * answers out of the queue.
 */
#include "testing/host5250/host_connection.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QSslSocket>
#include <QTimer>

namespace host5250 {
namespace {

// Wakes a waiting coroutine once, from whichever comes first.
class Wakeup : public QObject {
    Q_OBJECT
public:
    bool signalled = false;
    void Fire(bool bySignal)
    {
        // The signal and the timer can both arrive before the wakeup is gone; the first decides
        // the result and the second is ignored.
        if (m_fired)
            return;
        m_fired = true;
        signalled = bySignal;
        Q_EMIT fired();
    }
Q_SIGNALS:
    void fired();

private:
    bool m_fired = false;
};

} // namespace

HostConnection::HostConnection(QTcpSocket* socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QIODevice::readyRead, this, &HostConnection::OnReadyRead);
    // Completed writes count as a change too, because WaitForRoom has to look at the unsent bytes
    // again. A wakeup therefore does not imply that the client sent something.
    connect(m_socket, &QIODevice::bytesWritten, this, &HostConnection::changed);
    connect(m_socket, &QAbstractSocket::disconnected, this, [this] {
        m_closed = true;
        Q_EMIT changed();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        // An error that leaves the socket connected does not end the connection.
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_closed = true;
            Q_EMIT changed();
        }
    });
    // Bytes that came in before the connect above raise no new readyRead, so they are fetched from
    // the event loop, once the creator has had a chance to connect to changed().
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HostConnection::OnReadyRead);
}

HostConnection::~HostConnection()
{
    m_socket->abort();
}

void HostConnection::OnReadyRead()
{
    if (!m_reading)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    m_received.append(bytes);
    // Log and parser are both up to date before changed() goes out, so a waiter that resumes sees
    // the same bytes in each.
    m_parser.Feed(bytes);
    Q_EMIT changed();
}

void HostConnection::SendRaw(const QByteArray& bytes)
{
    if (!IsOpen())
        return;
    m_socket->write(bytes);
    m_socket->flush();
}

void HostConnection::SendRecord(const QByteArray& record)
{
    SendRaw(FrameRecord(record));
}

void HostConnection::SendRecords(const QList<QByteArray>& records)
{
    QByteArray bytes;
    for (const QByteArray& record : records)
        bytes.append(FrameRecord(record));
    SendRaw(bytes);
}

QCoro::Task<void> HostConnection::Pause(std::chrono::milliseconds delay)
{
    // Other changes end a wait early, so the rest is waited again: with 50 ms asked and bytes
    // arriving after 20, another 30 follow.
    QDeadlineTimer deadline(delay);
    while (IsOpen() && !deadline.hasExpired())
        co_await WaitForChange(std::chrono::milliseconds(deadline.remainingTime()));
}

QCoro::Task<bool> HostConnection::WaitForRoom(qint64 bound, std::chrono::milliseconds wait)
{
    QDeadlineTimer deadline(wait);
    while (IsOpen() && m_socket->bytesToWrite() > bound) {
        // Checked after the byte count, so a buffer already within the bound succeeds even with a
        // wait of zero.
        if (deadline.hasExpired())
            co_return false;
        co_await WaitForChange(std::chrono::milliseconds(deadline.remainingTime()));
    }
    co_return IsOpen();
}

void HostConnection::StopReading()
{
    m_reading = false;
    // Qt's own buffer takes a byte at most; the kernel's receive buffer then fills and the
    // client's window closes.
    m_socket->setReadBufferSize(1);
}

void HostConnection::Close()
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->disconnectFromHost();
    // With bytes still unsent the socket is only closing here; m_closed then follows from the
    // disconnected signal. IsOpen() is already false in the meantime, and a flag once set stays
    // set.
    m_closed = m_socket->state() == QAbstractSocket::UnconnectedState || m_closed;
}

void HostConnection::Abort()
{
    m_socket->abort();
    // Set and announced here as well, since abort() on an already unconnected socket emits no
    // disconnected signal to wake the waiters.
    m_closed = true;
    Q_EMIT changed();
}

bool HostConnection::IsOpen() const
{
    return !m_closed && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<bool> HostConnection::WaitForChange(std::chrono::milliseconds wait)
{
    if (m_closed)
        co_return false;
    // Lives in the coroutine's frame and is the context of both connections, so they end with it.
    // Nothing suspends between connecting and the co_await, so no change slips through unnoticed.
    Wakeup wakeup;
    connect(this, &HostConnection::changed, &wakeup, [&wakeup] { wakeup.Fire(true); });
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &wakeup, [&wakeup] { wakeup.Fire(false); });
    timer.start(std::max(wait, std::chrono::milliseconds(0)));
    co_await qCoro(&wakeup, &Wakeup::fired);
    co_return wakeup.signalled;
}

QCoro::Task<std::optional<ClientEvent>> HostConnection::NextEvent(std::chrono::milliseconds wait)
{
    return TakeEvent([](const ClientEvent&) { return true; }, wait);
}

QCoro::Task<std::optional<ClientEvent>> HostConnection::TakeEvent(
    std::function<bool(const ClientEvent&)> match, std::chrono::milliseconds wait)
{
    QDeadlineTimer deadline(wait);
    for (;;) {
        auto& events = m_parser.Events();
        // Searches from the oldest event on every pass. With an Option and then a Record queued,
        // NextRecord takes the Record and the Option stays first.
        for (auto it = events.begin(); it != events.end(); ++it) {
            if (match(*it)) {
                ClientEvent event = std::move(*it);
                // Erasing invalidates the iterator, hence the move beforehand and the return right
                // after.
                events.erase(it);
                co_return event;
            }
        }
        // Comes after the search, so events queued before the close are still handed out.
        if (m_closed || deadline.hasExpired())
            co_return std::nullopt;
        co_await WaitForChange(std::chrono::milliseconds(deadline.remainingTime()));
    }
}

QCoro::Task<std::optional<QByteArray>> HostConnection::NextRecord(std::chrono::milliseconds wait)
{
    auto event = co_await TakeEvent([](const ClientEvent& e) { return e.kind == ClientEvent::Kind::Record; }, wait);
    if (!event)
        co_return std::nullopt;
    co_return event->data;
}

QCoro::Task<QByteArray> HostConnection::ReadRaw(qsizetype count, std::chrono::milliseconds wait)
{
    QDeadlineTimer deadline(wait);
    while (m_received.size() - m_rawPosition < count && !m_closed && !deadline.hasExpired())
        co_await WaitForChange(std::chrono::milliseconds(deadline.remainingTime()));
    // With 10 bytes logged, the position at 4 and 8 wanted, a timeout returns the 6 available and
    // moves the position to 10.
    const QByteArray bytes = m_received.mid(m_rawPosition, count);
    m_rawPosition += bytes.size();
    co_return bytes;
}

QCoro::Task<bool> HostConnection::WaitClosed(std::chrono::milliseconds wait)
{
    QDeadlineTimer deadline(wait);
    while (!m_closed && !deadline.hasExpired())
        co_await WaitForChange(std::chrono::milliseconds(deadline.remainingTime()));
    co_return m_closed;
}

QCoro::Task<std::optional<bool>> HostConnection::OptionAnswer(quint8 option, bool toDo, std::chrono::milliseconds wait)
{
    auto event = co_await TakeEvent(
        [option, toDo](const ClientEvent& e) {
            if (e.kind != ClientEvent::Kind::Option || e.option != option)
                return false;
            return toDo ? (e.verb == tn::WILL || e.verb == tn::WONT) : (e.verb == tn::DO || e.verb == tn::DONT);
        },
        wait);
    if (!event)
        co_return std::nullopt;
    // A refusal (WONT or DONT) gives false, which stays distinct from the empty result of a
    // timeout or close.
    co_return event->verb == (toDo ? tn::WILL : tn::DO);
}

QCoro::Task<NegotiationResult> HostConnection::Negotiate(NegotiationPlan plan)
{
    NegotiationResult result;
    // Both lambdas refer to plan, which is taken by value and so lives in this coroutine's frame.
    // plan.wait applies to each answer separately, not to the negotiation as a whole.
    const auto answerTo = [this, &plan](quint8 option, bool toDo) { return OptionAnswer(option, toDo, plan.wait); };
    const auto subnegotiation = [this, &plan](quint8 option) {
        return TakeEvent(
            [option](
                const ClientEvent& e) { return e.kind == ClientEvent::Kind::Subnegotiation && e.option == option; },
            plan.wait);
    };

    QByteArray first;
    if (plan.askEnvironment)
        first.append(OptionCommand(tn::DO, tn::NEW_ENVIRON));
    if (plan.askTerminalType)
        first.append(OptionCommand(tn::DO, tn::TERMINAL_TYPE));
    if (!first.isEmpty())
        SendRaw(first);

    // (Each co_await stands alone in its statement: g++ 12 mishandles the temporaries of a
    // co_await inside a larger expression or a condition.)
    if (plan.askEnvironment) {
        // Answers are picked by option, so the client may send the two in either order.
        const std::optional<bool> answer = co_await answerTo(tn::NEW_ENVIRON, true);
        result.acceptedEnvironment = answer.value_or(false);
    }
    if (plan.askTerminalType) {
        const std::optional<bool> answer = co_await answerTo(tn::TERMINAL_TYPE, true);
        result.acceptedTerminalType = answer.value_or(false);
    }

    if (result.acceptedEnvironment) {
        SendRaw(Subnegotiation(plan.environmentRequest));
        const std::optional<ClientEvent> reply = co_await subnegotiation(tn::NEW_ENVIRON);
        if (reply) {
            result.environment = ParseEnvironment(reply->data);
            // The event's data starts after the option byte, so that byte is put back before
            // framing.
            QByteArray body(1, char(tn::NEW_ENVIRON));
            result.environmentReply = Subnegotiation(body + reply->data);
        }
        // Asked even when no reply came; the variables are then empty.
        if (plan.acceptEnvironment && !plan.acceptEnvironment(result.environment)) {
            result.refusedEnvironment = true;
            Close();
            co_return result;
        }
    }
    if (result.acceptedTerminalType) {
        SendRaw(Subnegotiation(QByteArray::fromHex("1801")));
        const std::optional<ClientEvent> reply = co_await subnegotiation(tn::TERMINAL_TYPE);
        if (reply) {
            // A reply that does not start with IS leaves terminalType empty, though its bytes are
            // still kept below.
            if (!reply->data.isEmpty() && quint8(reply->data[0]) == tn::IS)
                result.terminalType = QString::fromLatin1(reply->data.mid(1));
            QByteArray body(1, char(tn::TERMINAL_TYPE));
            result.terminalTypeReply = Subnegotiation(body + reply->data);
        }
    }

    SendRaw(OptionCommand(tn::DO, tn::END_OF_RECORD) + OptionCommand(tn::WILL, tn::END_OF_RECORD)
        + OptionCommand(tn::DO, tn::BINARY) + OptionCommand(tn::WILL, tn::BINARY));
    // Each option is awaited twice: WILL or WONT answers our DO, DO or DONT answers our WILL.
    const auto willEor = co_await answerTo(tn::END_OF_RECORD, true);
    const auto doEor = co_await answerTo(tn::END_OF_RECORD, false);
    const auto willBinary = co_await answerTo(tn::BINARY, true);
    const auto doBinary = co_await answerTo(tn::BINARY, false);
    // A missing answer counts as a refusal here.
    result.completed = willEor.value_or(false) && doEor.value_or(false) && willBinary.value_or(false)
        && doBinary.value_or(false) && IsOpen();
    co_return result;
}

} // namespace host5250

#include "host_connection.moc"
