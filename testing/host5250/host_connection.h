#pragma once
// One client connection seen from the host: raw and framed sending, the client's bytes cut
// into events, and the negotiation an IBM i host runs. Every wait returns at once when the
// connection is closed, so a scenario always comes to its end.

#include "testing/host5250/host_telnet.h"

#include <QCoroTask>
#include <QObject>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <optional>

namespace host5250 {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds DefaultWait = 10s;

// What the host asks for during negotiation.
struct NegotiationPlan {
    bool askEnvironment = true;
    bool askTerminalType = true;
    // The body of the NEW-ENVIRON SEND: every VAR and every USERVAR (RFC 1572).
    QByteArray environmentRequest = QByteArray::fromHex("270100"
                                                        "03");
    std::chrono::milliseconds wait = DefaultWait;
    // Sees the client's NEW-ENVIRON variables; false closes the connection right there, as a
    // host does that refuses the requested device.
    std::function<bool(const EnvironmentVariables&)> acceptEnvironment;
};

// What the client answered.
struct NegotiationResult {
    bool completed = false; // WILL/DO for both BINARY and END-OF-RECORD came back
    bool acceptedEnvironment = false;
    bool acceptedTerminalType = false;
    bool refusedEnvironment = false; // acceptEnvironment said no and the connection was closed
    QString terminalType;
    EnvironmentVariables environment;
    QByteArray environmentReply;  // the client's NEW-ENVIRON subnegotiation, as sent (framed)
    QByteArray terminalTypeReply; // the client's TERMINAL-TYPE subnegotiation, as sent (framed)
};

class HostConnection : public QObject {
    Q_OBJECT
public:
    // Takes the connected socket (plain, or TLS already encrypted).
    explicit HostConnection(QTcpSocket* socket, QObject* parent = nullptr);
    ~HostConnection() override;

    // Exactly these bytes in one write, pushed out at once (no-delay is on).
    void SendRaw(const QByteArray& bytes);
    void SendRecord(const QByteArray& record);
    // Several records framed into one write: they reach the client in one segment.
    void SendRecords(const QList<QByteArray>& records);
    // Lets what was written go out as its own segment before the next write.
    QCoro::Task<void> Pause(std::chrono::milliseconds delay);
    // Waits until no more than `bound` bytes of ours are unsent, so that a flood keeps the
    // host's own buffers small; false when the connection closes or the wait passes first.
    QCoro::Task<bool> WaitForRoom(qint64 bound, std::chrono::milliseconds wait = DefaultWait);
    // From now on nothing more is taken from the socket: what the client sends fills the
    // kernel's buffers and then its own. The client closing goes unnoticed after this.
    void StopReading();
    // Graceful close: written bytes go out first.
    void Close();
    void Abort();
    bool IsOpen() const;

    // The next event of any kind, or the next one that matches; nothing when the connection
    // closes or the wait passes first. Events that do not match stay queued.
    QCoro::Task<std::optional<ClientEvent>> NextEvent(std::chrono::milliseconds wait = DefaultWait);
    QCoro::Task<std::optional<ClientEvent>> TakeEvent(
        std::function<bool(const ClientEvent&)> match, std::chrono::milliseconds wait = DefaultWait);
    QCoro::Task<std::optional<QByteArray>> NextRecord(std::chrono::milliseconds wait = DefaultWait);
    // The next `count` raw bytes the client sent (fewer when it closes or the wait passes).
    // Raw reading has its own position and does not consume events.
    QCoro::Task<QByteArray> ReadRaw(qsizetype count, std::chrono::milliseconds wait = DefaultWait);
    // True when the client closed within the wait.
    QCoro::Task<bool> WaitClosed(std::chrono::milliseconds wait = DefaultWait);

    // DO NEW-ENVIRON and DO TERMINAL-TYPE, their SENDs, then DO/WILL END-OF-RECORD and
    // BINARY, in the order of an IBM i host.
    QCoro::Task<NegotiationResult> Negotiate(NegotiationPlan plan);
    // (Not a default argument: g++ 12 destroys a coroutine's default arguments twice.)
    QCoro::Task<NegotiationResult> Negotiate() { return Negotiate(NegotiationPlan()); }

    // Every byte the client sent so far.
    const QByteArray& Received() const { return m_received; }
    QTcpSocket* Socket() const { return m_socket; }

Q_SIGNALS:
    // Bytes arrived or the connection closed.
    void changed();

private:
    // False when the wait passed without a change.
    QCoro::Task<bool> WaitForChange(std::chrono::milliseconds wait);
    // The client's answer to our DO (WILL or WONT: toDo) or to our WILL (DO or DONT); nothing
    // when none came within the wait.
    QCoro::Task<std::optional<bool>> OptionAnswer(quint8 option, bool toDo, std::chrono::milliseconds wait);
    void OnReadyRead();

    QTcpSocket* m_socket;
    QByteArray m_received;
    qsizetype m_rawPosition = 0;
    ClientStreamParser m_parser;
    bool m_closed = false;
    bool m_reading = true;
};

} // namespace host5250
