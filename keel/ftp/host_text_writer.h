#pragma once
// Replaces the content of one member of a host source file with lines of text over its own FTP
// connection (name format 0, TYPE A; STOR stores the whole text as the member's records). It
// creates no file or member. Lines are sent as ISO-8859-1, each ended by CR LF; a character it
// cannot carry becomes '?', and the success then says how many did (Writer.WrittenReplaced).

#include "keel/ftp/ftp_export.h"
#include "keel/ftp/ftp_reply.h"
#include "keel/ftp/host_text_request.h"
#include "keel/ftp/transfer_progress.h"
#include "platform/cancellation.h"

#include <QCoroTask>

#include <chrono>

namespace keel {

class FtpClient;

class KEEL_FTP_EXPORT IHostTextWriter {
public:
    virtual ~IHostTextWriter() = default;
    virtual QCoro::Task<bool> TestConnectionAsync(
        QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<HostTextWriteResult> WriteTextAsync(
        HostTextWriteRequest request, TransferProgress progress, platform::CancellationToken token)
        = 0;
};

class KEEL_FTP_EXPORT HostTextWriter : public IHostTextWriter {
public:
    static constexpr const char* UploadingKey = "Writer.Uploading"; // {0} lines, {1} remote path
    static constexpr const char* WrittenKey = "Writer.Written";     // {0} lines, {1} remote path
    // {0} lines, {1} remote path, {2} characters that became '?'
    static constexpr const char* WrittenReplacedKey = "Writer.WrittenReplaced";
    static constexpr const char* MemberUnavailableKey = "Writer.MemberUnavailable"; // {0} remote path

    QCoro::Task<bool> TestConnectionAsync(
        QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token) override;
    QCoro::Task<HostTextWriteResult> WriteTextAsync(
        HostTextWriteRequest request, TransferProgress progress, platform::CancellationToken token) override;

    // 530: the login; 550: the member cannot be written; anything else: the server's error
    // with its first line. The detail is the reply's text.
    static HostTextWriteResult FromReply(const HostTextWriteRequest& request, const FtpReply& reply);

private:
    // The write once logged in.
    static QCoro::Task<HostTextWriteResult> WriteMemberAsync(FtpClient& client, const HostTextWriteRequest& request,
        const ProgressRelay& relay, platform::CancellationToken token);
};

} // namespace keel
