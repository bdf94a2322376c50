/*
 * Fetches a source member over FTP into memory and returns it as lines. ReadTextAsync refuses
 * unusable names and credentials, then gives the shared session runner a callback to
 * ReadMemberAsync, which logs in, retrieves the member into a byte buffer and splits it. Server
 * refusals become failed results, mostly through FromReply.
 */
#include "keel/ftp/host_text_reader.h"

#include "keel/ftp/host_text_session.h"
#include "platform/text.h"

#include <QBuffer>

namespace keel {
namespace {

using platform::CancellationToken;

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

} // namespace

QCoro::Task<bool> HostTextReader::TestConnectionAsync(
    QString host, qint32 port, std::chrono::milliseconds timeout, CancellationToken token)
{
    co_return co_await FtpClient::ProbeAsync(host, port, timeout, token);
}

QStringList HostTextReader::SplitLines(const QByteArray& bytes)
{
    // Each byte becomes one character, so decoding cannot fail.
    const QString text = QString::fromLatin1(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(platform::TrimEnd(QStringView(text).mid(start, i - start)));
        // CR LF is stepped over as one line end; otherwise its LF would add an empty line after
        // each real one.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Adds the last line only when text follows the last line end: "A\nB" gives two lines, "A\n"
    // gives one, and empty input gives none.
    if (start < text.size())
        lines.append(platform::TrimEnd(QStringView(text).mid(start)));
    return lines;
}

HostTextReadResult HostTextReader::FromReply(const HostTextReadRequest& request, const FtpReply& reply)
{
    // clang-format off
    switch (reply.Code()) {
    case 530: return HostTextReadResult::Failed(TransferErrorKind::Login, Message("Transfer.LoginFailed", {request.User()}), reply.Text());
    case 550: return HostTextReadResult::Failed(TransferErrorKind::Server, Message(MemberNotFoundKey, {request.RemotePath()}), reply.Text());
    default:  return HostTextReadResult::Failed(TransferErrorKind::Server, Message("Transfer.ServerError", {reply.Code(), reply.FirstLine()}), reply.Text());
    }
    // clang-format on
}

// The client, request and relay are held by reference across suspensions, so the caller must keep
// them alive until the task ends.
QCoro::Task<HostTextReadResult> HostTextReader::ReadMemberAsync(
    FtpClient& client, const HostTextReadRequest& request, const ProgressRelay& relay, CancellationToken token)
{
    const hosttext::SetupOutcome setup
        = co_await hosttext::SetUpAsync(client, request.User(), request.Password(), relay, token);
    // The callback lets the shared setup code word a refused reply the way this reader does.
    if (setup.step != hosttext::SetupOutcome::Step::Ready)
        co_return hosttext::SetupFailure<HostTextReadResult>(
            setup, request.Host(), [&](const FtpReply& reply) { return FromReply(request, reply); });
    const QString path = request.RemotePath();
    relay.Report(Message(DownloadingKey, {path}));
    QByteArray received;
    // The buffer writes straight into received, which must therefore outlive it.
    QBuffer destination(&received);
    destination.open(QIODevice::WriteOnly);
    // Named: g++ 12 destroys a temporary argument of a coroutine call twice.
    const FtpClient::ProgressReceiver onReceived
        = [&](qint64 bytes) { relay.Report(Message(BytesReceivedKey, {bytes})); };
    const FtpReply reply = co_await client.ReadWholeAsync(path, destination, onReceived, token);
    // Tested before the general refusal, because FromReply would report these codes as a plain
    // server error and lose the hint that the command is not supported.
    if (reply.Code() == 500 || reply.Code() == 502)
        co_return HostTextReadResult::Failed(TransferErrorKind::Server,
            Message(CommandUnsupportedKey, {request.Host()}), reply.DescribeExchange(QStringLiteral("RETR ") + path));
    if (!reply.IsPositive())
        co_return FromReply(request, reply);
    QStringList lines = SplitLines(received);
    // Counted beforehand because the call below also moves the list away, and the order in which
    // its arguments are evaluated is not fixed.
    const qint32 count = qint32(lines.size());
    co_return HostTextReadResult(
        true, TransferErrorKind::None, Message(ReadKey, {count, path}), reply.FirstLine(), std::move(lines));
}

QCoro::Task<HostTextReadResult> HostTextReader::ReadTextAsync(
    HostTextReadRequest request, TransferProgress progress, CancellationToken token)
{
    // Both checks come before the session starts. A line break in a name or credential would end
    // its FTP command early.
    if (hosttext::HasControlCharacter(request.Library(), request.SourceFile(), request.Member()))
        co_return HostTextReadResult::Failed(TransferErrorKind::Server, Message(hosttext::NameCharacterKey), {});
    if (!hosttext::AreSafeCredentials(request.User(), request.Password()))
        co_return HostTextReadResult::Failed(TransferErrorKind::Login, Message(hosttext::CredentialsLineBreakKey), {});
    const ProgressRelay relay(std::move(progress));
    // The lambda is no coroutine itself; it only returns the task of ReadMemberAsync. Its captures
    // live in this coroutine's frame, which stays alive while RunAsync is awaited.
    const std::function<QCoro::Task<HostTextReadResult>(FtpClient&)> read
        = [&](FtpClient& client) { return ReadMemberAsync(client, request, relay, token); };
    co_return co_await hosttext::RunAsync<HostTextReadResult>(request.Host(), request.Port(), relay, token, read);
}

} // namespace keel
