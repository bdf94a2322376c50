/*
 * Sends lines of text to one remote member over FTP and turns the outcome into a result with a
 * localized message. WriteTextAsync refuses unusable names and credentials, then gives
 * hosttext::RunAsync a body that calls WriteMemberAsync on the connected client. WriteMemberAsync
 * sets the session up, encodes the lines, uploads them and passes a refused upload through
 * FromReply. No state outlasts a call: the request and the relay live in the frame of
 * WriteTextAsync.
 */
#include "keel/ftp/host_text_writer.h"

#include "keel/ftp/host_text_session.h"
#include "platform/text.h"

#include <QBuffer>

#include <algorithm>

namespace keel {
namespace {

using platform::CancellationToken;

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

} // namespace

QCoro::Task<bool> HostTextWriter::TestConnectionAsync(
    QString host, qint32 port, std::chrono::milliseconds timeout, CancellationToken token)
{
    co_return co_await FtpClient::ProbeAsync(host, port, timeout, token);
}

HostTextWriteResult HostTextWriter::FromReply(const HostTextWriteRequest& request, const FtpReply& reply)
{
    // clang-format off
    switch (reply.Code()) {
    case 530: return HostTextWriteResult::Failed(TransferErrorKind::Login, Message("Transfer.LoginFailed", {request.User()}), reply.Text());
    case 550: return HostTextWriteResult::Failed(TransferErrorKind::Server, Message(MemberUnavailableKey, {request.RemotePath()}), reply.Text());
    default:  return HostTextWriteResult::Failed(TransferErrorKind::Server, Message("Transfer.ServerError", {reply.Code(), reply.FirstLine()}), reply.Text());
    }
    // clang-format on
}

QCoro::Task<HostTextWriteResult> HostTextWriter::WriteMemberAsync(
    FtpClient& client, const HostTextWriteRequest& request, const ProgressRelay& relay, CancellationToken token)
{
    const hosttext::SetupOutcome setup
        = co_await hosttext::SetUpAsync(client, request.User(), request.Password(), relay, token);
    if (setup.step != hosttext::SetupOutcome::Step::Ready)
        co_return hosttext::SetupFailure<HostTextWriteResult>(
            setup, request.Host(), [&](const FtpReply& reply) { return FromReply(request, reply); });
    const QString path = request.RemotePath();
    const qint32 count = qint32(request.Lines().size());
    relay.Report(Message(UploadingKey, {count, path}));
    QString text;
    for (const QString& line : request.Lines())
        text += line + QStringLiteral("\r\n");
    qsizetype replaced = 0;
    QByteArray bytes = platform::EncodeLatin1Lossy(text, replaced);
    // At least 1 because the progress callback divides by it; a request without lines encodes to
    // zero bytes.
    const qint64 total = std::max<qint64>(1, bytes.size());
    // The buffer reads from bytes without copying it, so bytes has to stay alive and unchanged
    // until the upload has finished.
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    // Named: g++ 12 destroys a temporary argument of a coroutine call twice.
    const FtpClient::ProgressReceiver onSent = [&](qint64 sent) {
        // Lines done are estimated from the share of bytes sent: with 200 lines in 10000 bytes,
        // 2500 bytes sent report 50 lines. The product is taken in 64 bits, and sent is capped at
        // total so that the figure cannot pass the line count.
        const qint64 done = qint64(count) * std::min(sent, total) / total;
        relay.Report(Message("Transfer.UploadProgressLines", {qint32(done), count}));
    };
    const FtpReply reply = co_await client.UploadAsync(path, source, onSent, token);
    if (!reply.IsPositive())
        co_return FromReply(request, reply);
    const platform::LocalizedMessage written = replaced > 0
        ? Message(WrittenReplacedKey, {count, path, qint32(replaced)})
        : Message(WrittenKey, {count, path});
    co_return HostTextWriteResult(true, TransferErrorKind::None, written, reply.FirstLine());
}

QCoro::Task<HostTextWriteResult> HostTextWriter::WriteTextAsync(
    HostTextWriteRequest request, TransferProgress progress, CancellationToken token)
{
    if (hosttext::HasControlCharacter(request.Library(), request.SourceFile(), request.Member()))
        co_return HostTextWriteResult::Failed(TransferErrorKind::Server, Message(hosttext::NameCharacterKey), {});
    if (!hosttext::AreSafeCredentials(request.User(), request.Password()))
        co_return HostTextWriteResult::Failed(TransferErrorKind::Login, Message(hosttext::CredentialsLineBreakKey), {});
    const ProgressRelay relay(std::move(progress));
    // The lambda refers to locals of this coroutine, so RunAsync has to be awaited here; returning
    // its task unawaited would leave the references dangling.
    const std::function<QCoro::Task<HostTextWriteResult>(FtpClient&)> write
        = [&](FtpClient& client) { return WriteMemberAsync(client, request, relay, token); };
    co_return co_await hosttext::RunAsync<HostTextWriteResult>(request.Host(), request.Port(), relay, token, write);
}

} // namespace keel
