#pragma once
// One TN5250 session: the negotiated connection and the emulator that owns its screen, joined.
// It has no thread and raises no events: its owner pulls, calling ReceiveAsync in a loop and
// re-reading the emulator's screen after each record, and calls the send operations when the
// user presses attention keys. Two optional hooks see every record in each direction, for the
// protocol trace.
//
// Everything runs as coroutines on the thread that owns the connection. A ReceiveAsync may be
// pending while the user's keys are sent; the connection writes each record whole, so the
// answers of the receive path and the user's keys never interleave on the stream.
//
// Dispose before destroying: DisposeAsync wakes a pending ReceiveAsync, which then throws
// ObjectDisposedError, and waits for it to end.

#include "keel/terminal/aid_send_result.h"
#include "keel/terminal/connection_options.h"
#include "keel/terminal/outbound_record.h"
#include "keel/terminal/telnet_connection.h"
#include "keel/terminal/terminal_emulator.h"
#include "keel/terminal/terminal_export.h"
#include "keel/terminal/terminal_key.h"
#include "platform/cancellation.h"

#include <QByteArray>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace keel {

class KEEL_TERMINAL_EXPORT TerminalSession {
public:
    // A record from the host: the 5250 record (header and data) after Telnet unescaping,
    // without IAC EOR.
    using InboundTraceHandler = std::function<void(const QByteArray& record)>;
    // A record for the host before 0xFF doubling and IAC EOR, with the ranges that hold what
    // non-display fields contain: hand it to ProtocolTraceBuffer::Add(const OutboundRecord&),
    // which masks them.
    using OutboundTraceHandler = std::function<void(const OutboundRecord& record)>;

    // TCP, optional TLS and the complete Telnet negotiation (TelnetConnector::ConnectAsync),
    // then a session around the connection. Failures of the connector pass unchanged (socket,
    // time-out or cancellation, TLS authentication, TransportClosedException); nothing stays
    // open. No record has been read yet: the first screen comes with the first ReceiveAsync.
    static QCoro::Task<std::unique_ptr<TerminalSession>> ConnectAsync(
        ConnectionOptions options, platform::CancellationToken token);
    // (Overloads, not default arguments: g++ 12 destroys a coroutine's default arguments twice.)
    static QCoro::Task<std::unique_ptr<TerminalSession>> ConnectAsync(ConnectionOptions options)
    {
        return ConnectAsync(std::move(options), platform::CancellationToken());
    }

    // Takes a negotiated connection (ArgumentNullError for null); the emulator's screen size
    // comes from the terminal type, its code page from the CCSID. The connection is taken only
    // once the emulator stands: when the constructor throws, the caller still owns it. For
    // ConnectAsync and tests.
    TerminalSession(std::unique_ptr<TelnetConnection>&& connection, const ConnectionOptions& options);
    // Aborts the connection when DisposeAsync has not run.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // The screen and keyboard state for the user interface.
    TerminalEmulator& Emulator() { return m_emulator; }
    const TerminalEmulator& Emulator() const { return m_emulator; }
    const ConnectionOptions& Options() const { return m_options; }

    // Set right after connecting, or cleared with an empty function. A hook that throws is
    // logged and ignored: the trace never breaks the session.
    const InboundTraceHandler& InboundTrace() const { return m_inboundTrace; }
    void SetInboundTrace(InboundTraceHandler handler) { m_inboundTrace = std::move(handler); }
    const OutboundTraceHandler& OutboundTrace() const { return m_outboundTrace; }
    void SetOutboundTrace(OutboundTraceHandler handler) { m_outboundTrace = std::move(handler); }

    // Reads and processes one record, then writes the answers it asked for, each a record of
    // its own: the query reply, the saved screen, the answer to an immediate read. They are
    // queued behind what is still unsent (TelnetConnection::QueueRecordAsync), so the call
    // returns while they are on their way. Returns the record, or nothing when the host has
    // closed the stream (no hook is called then).
    // I/O errors and DataStreamException (a malformed record: traced, never answered) pass to
    // the caller; the session stays usable and the caller decides whether to read on.
    QCoro::Task<std::optional<QByteArray>> ReceiveAsync(platform::CancellationToken token);
    QCoro::Task<std::optional<QByteArray>> ReceiveAsync() { return ReceiveAsync(platform::CancellationToken()); }

    // The sends below wait until the kernel has taken their bytes: a host that takes nothing
    // for the connection's time limit ends the connection (HostStoppedReadingException), and
    // the token ends the wait sooner (OperationCanceled; the bytes stay queued).
    //
    // The read response of an attention key. Refused (keyboard locked, a failed field check):
    // nothing is written and the result says why. Sent: the keyboard is locked until the
    // host's next read.
    QCoro::Task<AidSendResult> SendAidAsync(TerminalKey key, platform::CancellationToken token);
    QCoro::Task<AidSendResult> SendAidAsync(TerminalKey key)
    {
        return SendAidAsync(key, platform::CancellationToken());
    }

    // Cursor row, column and the AID of AidF7, whatever the keyboard state; no field data.
    QCoro::Task<void> SendAidOnlyAsync(platform::CancellationToken token);
    QCoro::Task<void> SendAidOnlyAsync() { return SendAidOnlyAsync(platform::CancellationToken()); }

    // The Attention key: IAC IP outside any record. Not traced.
    QCoro::Task<void> SendAttentionAsync(platform::CancellationToken token);
    QCoro::Task<void> SendAttentionAsync() { return SendAttentionAsync(platform::CancellationToken()); }

    // Traces and writes one record (the connection frames it).
    QCoro::Task<void> SendRecordAsync(OutboundRecord record, platform::CancellationToken token);
    QCoro::Task<void> SendRecordAsync(OutboundRecord record)
    {
        return SendRecordAsync(std::move(record), platform::CancellationToken());
    }

    // Closes the connection and waits for the pending operations to end. Later operations
    // throw ObjectDisposedError; a second call does nothing.
    QCoro::Task<void> DisposeAsync();
    bool IsDisposed() const { return m_connection->IsDisposed(); }

private:
    void ThrowIfDisposed() const;
    void TraceInbound(const QByteArray& record) const;
    void TraceOutbound(const OutboundRecord& record) const;

    ConnectionOptions m_options;
    TerminalEmulator m_emulator;
    std::unique_ptr<TelnetConnection> m_connection;
    InboundTraceHandler m_inboundTrace;
    OutboundTraceHandler m_outboundTrace;
};

} // namespace keel
