/*
 * Joins a negotiated Telnet connection to the emulator that holds the screen. Inbound, a record is
 * read, traced and applied to the emulator, and the replies the emulator then has ready are queued
 * for the host. Outbound, the emulator turns a key into a record, and SendRecordAsync traces it
 * before the connection writes it. The session keeps no disposed flag of its own: the connection's
 * state decides whether an operation may start.
 */
#include "keel/terminal/terminal_session.h"

#include "keel/terminal/gds_header.h"
#include "keel/terminal/telnet_connector.h"
#include "keel/terminal/telnet_negotiator.h"
#include "keel/terminal/terminal_log.h"
#include "platform/async.h"
#include "platform/errors.h"

#include <QList>

#include <exception>

namespace keel {

QCoro::Task<std::unique_ptr<TerminalSession>> TerminalSession::ConnectAsync(
    ConnectionOptions options, platform::CancellationToken token)
{
    std::unique_ptr<TelnetConnection> connection = co_await TelnetConnector::ConnectAsync(options, token);
    std::unique_ptr<TerminalSession> session;
    // A catch block cannot contain co_await, so the exception is kept here and the connection is
    // disposed of after the handler has ended.
    std::exception_ptr failure;
    try {
        session = std::make_unique<TerminalSession>(std::move(connection), options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The constructor takes the connection only when it succeeds.
        if (connection)
            co_await connection->DisposeAsync();
        std::rethrow_exception(failure);
    }
    co_return session;
}

// Members are built in declaration order: the comma expression checks for null before anything
// else, the emulator reads m_options, and the connection is moved last. An emulator that throws
// therefore leaves the caller's pointer untouched.
TerminalSession::TerminalSession(std::unique_ptr<TelnetConnection>&& connection, const ConnectionOptions& options)
    : m_options((platform::ThrowIfNull(connection, "connection"), options))
    , m_emulator(m_options)
    , m_connection(std::move(connection))
{
}

TerminalSession::~TerminalSession() = default;

QCoro::Task<std::optional<QByteArray>> TerminalSession::ReceiveAsync(platform::CancellationToken token)
{
    ThrowIfDisposed();
    std::optional<QByteArray> record = co_await m_connection->ReadRecordAsync(token);
    if (!record)
        co_return std::nullopt;
    // Traced before it is applied, so a record the processor refuses is in the trace too.
    TraceInbound(*record);
    m_emulator.ProcessRecord(*record);

    // Every answer is taken from the screen as this record left it, before the first write
    // gives the user's keys a chance to change it.
    QList<OutboundRecord> answers;
    OutboundRecord answer;
    if (m_emulator.TryGetQueryReply(answer))
        answers.append(std::move(answer));
    if (m_emulator.TryGetSaveScreenResponse(answer))
        answers.append(std::move(answer));
    if (m_emulator.TryGetImmediateReadResponse(answer))
        answers.append(std::move(answer));
    // Queued, not waited for: a host that stops taking them stops getting read instead.
    for (OutboundRecord& reply : answers) {
        // The hook must run first, because the next statement moves the bytes out of the reply.
        TraceOutbound(reply);
        co_await m_connection->QueueRecordAsync(std::move(reply.bytes), token);
    }
    // Reached only once the answers are queued: if queueing throws, the caller gets the exception
    // and no record, although the emulator has already applied it.
    co_return record;
}

QCoro::Task<AidSendResult> TerminalSession::SendAidAsync(TerminalKey key, platform::CancellationToken token)
{
    // Checked first: a disposed session must not lock the keyboard for a key it cannot send.
    ThrowIfDisposed();
    OutboundRecord record;
    FieldCheckResult check;
    // A refusal returns before anything is traced or written.
    if (!m_emulator.TryBuildAidResponse(key, record, check))
        co_return AidSendResult(false, m_emulator.KeyboardLocked(), check);
    co_await SendRecordAsync(std::move(record), token);
    co_return AidSendResult(true, false, FieldCheckResult::None());
}

QCoro::Task<void> TerminalSession::SendAidOnlyAsync(platform::CancellationToken token)
{
    ThrowIfDisposed();
    QByteArray data;
    // Three bytes: row, column, AID. A CursorRow of 6 and a CursorColumn of 53 give 06 35 F7.
    // TryBuildAidResponse is bypassed, and with it the field check.
    data.append(char(m_emulator.CursorRow()))
        .append(char(m_emulator.CursorColumn()))
        .append(char(AidKeyMap::GetAid(TerminalKey::AidF7)));
    OutboundRecord record;
    record.bytes = GdsHeader::BuildRecord(data, uint8_t(GdsOpcode::PutGet));
    co_await SendRecordAsync(std::move(record), token);
}

QCoro::Task<void> TerminalSession::SendAttentionAsync(platform::CancellationToken token)
{
    ThrowIfDisposed();
    co_await m_connection->SendCommandAsync(telnet::Ip, token);
}

// The record is taken by value so that the coroutine owns it while suspended, even if the caller's
// object is gone by then.
QCoro::Task<void> TerminalSession::SendRecordAsync(OutboundRecord record, platform::CancellationToken token)
{
    ThrowIfDisposed();
    // Traced while the record still has its bytes; a record whose write fails is therefore in the
    // trace too.
    TraceOutbound(record);
    co_await m_connection->WriteRecordAsync(std::move(record.bytes), token);
}

QCoro::Task<void> TerminalSession::DisposeAsync()
{
    // The pointer is kept afterwards, since IsDisposed and ThrowIfDisposed go on asking the
    // connection.
    co_await m_connection->DisposeAsync();
}

void TerminalSession::ThrowIfDisposed() const
{
    if (m_connection->IsDisposed())
        throw platform::ObjectDisposedError(QStringLiteral("Cannot access a disposed TerminalSession."));
}

void TerminalSession::TraceInbound(const QByteArray& record) const
{
    // Calling an empty std::function throws, which would log a warning for each record.
    if (!m_inboundTrace)
        return;
    try {
        m_inboundTrace(record);
    } catch (...) {
        qCWarning(lcTerminal).noquote() << "the inbound trace hook failed:"
                                        << platform::DescribeException(std::current_exception());
    }
}

void TerminalSession::TraceOutbound(const OutboundRecord& record) const
{
    if (!m_outboundTrace)
        return;
    // An exception from the hook ends here, so the caller still goes on to write the record.
    try {
        m_outboundTrace(record);
    } catch (...) {
        qCWarning(lcTerminal).noquote() << "the outbound trace hook failed:"
                                        << platform::DescribeException(std::current_exception());
    }
}

} // namespace keel
