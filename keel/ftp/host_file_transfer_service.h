#pragma once
// Moves one file between the device and the host over FTP: an upload of a local file to a
// member or stream file, or a download of one into a local file, in text mode (TYPE A; line
// ends and character sets converted on the device side, the server converting records) or in
// binary mode (TYPE I; bytes unchanged).
//
// Every expected failure is a result with a message and a technical detail: the request
// checked before any connection (host, user, local path, then the host location), a refused
// greeting, login, name format or type, an existing target, a refused transfer, a broken
// connection, a reply that did not come in time (Transfer.TimedOut). Only the caller's own
// cancel and unexpected failures leave the operations as exceptions.
//
// A download writes only a temporary file beside the target (the target's path + PartSuffix);
// the target is replaced once the whole file has arrived (its data connection ended in order
// and, in binary, with the size SIZE gave): renamed over it in binary mode, saved atomically as
// UTF-8 text (no byte-order mark, trailing blanks removed, converted in bounded pieces) in text
// mode. The temporary file is removed on every path; a next download of the target reuses it.
//
// Text uploads read the file as strict UTF-8, else as ISO-8859-1; a leading byte-order mark is
// dropped; every line ends in CR LF; characters ISO-8859-1 cannot carry become '?', and a
// success that replaced some says how many (Transfer.UploadedLinesReplaced).

#include "keel/ftp/file_transfer_request.h"
#include "keel/ftp/ftp_export.h"
#include "keel/ftp/ftp_reply.h"
#include "keel/ftp/transfer_progress.h"
#include "platform/cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>

#include <functional>

namespace keel {

class FtpClient;

class KEEL_FTP_EXPORT IHostFileTransfer {
public:
    virtual ~IHostFileTransfer() = default;
    virtual QCoro::Task<FileTransferResult> UploadAsync(
        FileTransferRequest request, TransferProgress progress, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<FileTransferResult> DownloadAsync(
        FileTransferRequest request, TransferProgress progress, platform::CancellationToken token)
        = 0;
};

class KEEL_FTP_EXPORT HostFileTransferService : public IHostFileTransfer {
public:
    static constexpr const char* HostRequiredKey = "Transfer.HostRequired";
    static constexpr const char* UserRequiredKey = "Transfer.UserRequired";
    // A line break or NUL in the user or the password: the FTP client sends no such command.
    static constexpr const char* CredentialsLineBreakKey = "Transfer.CredentialsLineBreak";
    static constexpr const char* LocalPathRequiredKey = "Transfer.LocalPathRequired";
    static constexpr const char* ConnectingKey = "Transfer.Connecting";               // {0} host
    static constexpr const char* ServerNotReadyKey = "Transfer.ServerNotReady";       // {0} host
    static constexpr const char* LoggingInKey = "Transfer.LoggingIn";                 // {0} user
    static constexpr const char* LoginFailedKey = "Transfer.LoginFailed";             // {0} user
    static constexpr const char* NameFormatRefusedKey = "Transfer.NameFormatRefused"; // {0} host, {1} format
    static constexpr const char* TypeRefusedKey = "Transfer.TypeRefused";
    static constexpr const char* NetworkErrorKey = "Transfer.NetworkError";               // {0} host, {1} port
    static constexpr const char* LocalFileMissingKey = "Transfer.LocalFileMissing";       // {0} path
    static constexpr const char* LocalFileUnreadableKey = "Transfer.LocalFileUnreadable"; // {0} path
    // The local side failed while a download was written or finished (a full disk, a folder
    // that cannot be written): not the network's fault.
    static constexpr const char* LocalFileUnwritableKey = "Transfer.LocalFileUnwritable"; // {0} path
    static constexpr const char* RemoteExistsKey = "Transfer.RemoteExists";               // {0} display name
    static constexpr const char* TargetNotCheckedKey = "Transfer.TargetNotChecked";       // {0} display name
    static constexpr const char* UploadedLinesKey = "Transfer.UploadedLines";             // {0} lines, {1} target
    // {0} lines, {1} target, {2} characters that became '?'
    static constexpr const char* UploadedLinesReplacedKey = "Transfer.UploadedLinesReplaced";
    static constexpr const char* UploadedBytesKey = "Transfer.UploadedBytes";                 // {0} size, {1} target
    static constexpr const char* UploadProgressLinesKey = "Transfer.UploadProgressLines";     // {0} done, {1} lines
    static constexpr const char* UploadProgressBytesKey = "Transfer.UploadProgressBytes";     // {0} size
    static constexpr const char* DownloadProgressBytesKey = "Transfer.DownloadProgressBytes"; // {0} size
    static constexpr const char* LocalExistsKey = "Transfer.LocalExists";                     // {0} path
    static constexpr const char* DownloadedBytesKey = "Transfer.DownloadedBytes";             // {0} size, {1} path
    static constexpr const char* DownloadedLinesKey = "Transfer.DownloadedLines";             // {0} lines, {1} path
    static constexpr const char* RemoteUnavailableKey = "Transfer.RemoteUnavailable";         // {0} display name
    static constexpr const char* ServerErrorKey = "Transfer.ServerError"; // {0} code, {1} reply line

    // What a download's temporary file adds to the target's path.
    static constexpr const char* PartSuffix = ".~part";

    QCoro::Task<FileTransferResult> UploadAsync(
        FileTransferRequest request, TransferProgress progress, platform::CancellationToken token) override;
    QCoro::Task<FileTransferResult> DownloadAsync(
        FileTransferRequest request, TransferProgress progress, platform::CancellationToken token) override;

    // The checks made before connecting, in this order: host, user, a line break in the user
    // or the password, local path (each trimmed), then the host location.
    static platform::LocalizedMessage Validate(const FileTransferRequest& request);

    // Strict UTF-8, else ISO-8859-1 (every byte one character).
    static QString DecodeLocalText(const QByteArray& bytes);
    // The bytes a text upload sends: lines ended by CR LF, ISO-8859-1; counts the lines and
    // the characters that became '?'.
    struct PreparedText {
        QByteArray bytes;
        qint32 lines = 0;
        qint64 replaced = 0;
    };
    static PreparedText PrepareText(const QByteArray& fileBytes);
    // The lines of a text download: ISO-8859-1, any line end, trailing white space removed,
    // one final line break dropped.
    static QStringList DownloadedLines(const QByteArray& bytes);
    // The same lines, from a file of any size into a UTF-8 file saved atomically, each ended by
    // LF: the number of lines. The file is read in pieces of TextPieceSize and the lines are
    // written in pieces of about it, however long they are. An IoError on a local failure,
    // the target then as it was.
    static constexpr qint64 TextPieceSize = 1024 * 1024;
    static qint64 ConvertDownloadedText(const QString& partPath, const QString& localPath);

    // "512 B", "1.5 KB", "12.0 MB" (invariant culture).
    static QString FormatSize(qint64 bytes);
    // Lines done of a text upload when the total and the line count are known, else the size.
    static platform::LocalizedMessage ProgressMessage(
        qint64 bytes, qint64 total, TransferMode mode, qint32 lines, bool upload);
    // 550: the host file is unavailable; any other code: the server's error with its last line.
    static FileTransferResult FailedTransfer(
        const FileTransferRequest& request, const FtpReply& reply, const QString& verb);
    // Removes the file when it exists; a failure to do so is ignored.
    static void DeletePartialFile(const QString& path);

private:
    using Operation
        = std::function<QCoro::Task<FileTransferResult>(FtpClient& client, platform::CancellationToken token)>;
    // Connects, logs in, sets the name format and type, runs the operation, and closes with
    // QUIT on every path; transport failures and reply time-outs become results.
    static QCoro::Task<FileTransferResult> RunSessionAsync(FileTransferRequest request, Operation operation,
        const ProgressRelay& progress, platform::CancellationToken token);
    // The upload and the download once logged in; a named coroutine takes its state as
    // parameters, where a capturing lambda would read freed captures once it is gone.
    static QCoro::Task<FileTransferResult> SendAsync(FtpClient& client, platform::CancellationToken token,
        const FileTransferRequest& request, PreparedText& prepared, const ProgressRelay& relay);
    static QCoro::Task<FileTransferResult> ReceiveAsync(FtpClient& client, platform::CancellationToken token,
        const FileTransferRequest& request, const QString& partPath, const QString& localPath,
        const ProgressRelay& relay);
};

} // namespace keel
