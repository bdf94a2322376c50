#pragma once
// Reads one member of a host source file as lines of text over its own FTP connection (name
// format 0, TYPE A: the server turns the member's records into lines), in memory. Expected
// failures are results with a kind, a message and a technical detail; only the caller's own
// cancel and unexpected failures leave ReadTextAsync as exceptions.

#include "keel/ftp/ftp_export.h"
#include "keel/ftp/ftp_reply.h"
#include "keel/ftp/host_text_request.h"
#include "keel/ftp/transfer_progress.h"
#include "platform/cancellation.h"

#include <QCoroTask>

#include <chrono>

namespace keel {

class FtpClient;

class KEEL_FTP_EXPORT IHostTextReader {
public:
    virtual ~IHostTextReader() = default;
    // Whether a TCP connection opens within the time-out; no FTP command is sent.
    virtual QCoro::Task<bool> TestConnectionAsync(
        QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<HostTextReadResult> ReadTextAsync(
        HostTextReadRequest request, TransferProgress progress, platform::CancellationToken token)
        = 0;
};

class KEEL_FTP_EXPORT HostTextReader : public IHostTextReader {
public:
    static constexpr const char* DownloadingKey = "Reader.Downloading";               // {0} remote path
    static constexpr const char* BytesReceivedKey = "Reader.BytesReceived";           // {0} bytes so far
    static constexpr const char* CommandUnsupportedKey = "Reader.CommandUnsupported"; // {0} host
    static constexpr const char* ReadKey = "Reader.Read";                             // {0} lines, {1} remote path
    static constexpr const char* MemberNotFoundKey = "Reader.MemberNotFound";         // {0} remote path

    QCoro::Task<bool> TestConnectionAsync(
        QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token) override;
    QCoro::Task<HostTextReadResult> ReadTextAsync(
        HostTextReadRequest request, TransferProgress progress, platform::CancellationToken token) override;

    // ISO-8859-1; CR LF, a lone CR and a lone LF each end a line; trailing white space goes,
    // leading white space stays; a final line break adds no empty line.
    static QStringList SplitLines(const QByteArray& bytes);
    // 530: the login; 550: the member is not there; anything else: the server's error with
    // its first line. The detail is the reply's text.
    static HostTextReadResult FromReply(const HostTextReadRequest& request, const FtpReply& reply);

private:
    // The read once logged in.
    static QCoro::Task<HostTextReadResult> ReadMemberAsync(FtpClient& client, const HostTextReadRequest& request,
        const ProgressRelay& relay, platform::CancellationToken token);
};

} // namespace keel
