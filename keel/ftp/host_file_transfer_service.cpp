/*
 * Carries one file between the local disk and an FTP host and reports the outcome as a
 * FileTransferResult. UploadAsync and DownloadAsync check the request and the local side first,
 * then pass their transfer step to RunSessionAsync, which connects, logs in, sets name format and
 * transfer type, runs the step and closes the client. An upload is prepared whole in memory; a
 * download streams into a part file that takes the target's place, or is converted into it, once
 * it is complete. Refusals by the server become results directly, local and network errors are
 * sorted after the client is closed, and a cancellation by the caller goes on as an exception.
 */
#include "keel/ftp/host_file_transfer_service.h"

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/transfer_error_text.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace keel {
namespace {

using platform::CancellationToken;
using Service = HostFileTransferService;

// A failure of the local file a download writes, told apart from the network's.
using platform::IoError;
// As it is an IoError too, RunSessionAsync must catch it ahead of IoError, or a full local disk
// would be reported as a network error.
PLATFORM_DECLARE_ERROR(LocalFileError, IoError);

const QByteArray Utf8ByteOrderMark("\xEF\xBB\xBF");

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

FileTransferResult Failed(const char* key, QVariantList arguments, QString detail = {})
{
    return FileTransferResult::Failed(Message(key, std::move(arguments)), std::move(detail));
}

// Lines of a text with its line ends normalised to LF; one final line break adds no line.
QStringList SplitNormalisedLines(const QString& text)
{
    // split gives at least one entry, so back() is valid even for an empty text, which ends up
    // with no lines. "a\n\n" splits into "a", "" and "", and keeps two lines.
    QStringList lines = platform::ReplaceLineEndings(text).split(u'\n');
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Removes a download's temporary file when the download ends, however it ends.
class PartialFileGuard {
public:
    explicit PartialFileGuard(QString path)
        : m_path(std::move(path))
    {
    }
    // After a successful download the part file has already been renamed or deleted, and
    // DeletePartialFile finds nothing to do.
    ~PartialFileGuard() { Service::DeletePartialFile(m_path); }
    // A copy would delete the file at the end of its own scope, while the download may still be
    // using it.
    PartialFileGuard(const PartialFileGuard&) = delete;
    PartialFileGuard& operator=(const PartialFileGuard&) = delete;

private:
    QString m_path;
};

// Renames over the target in one step, as POSIX rename does.
void ReplaceFile(const QString& from, const QString& to)
{
    // QFile::rename refuses a target that exists; this call replaces it. It works only within one
    // file system, which holds here because the part path is the local path with a suffix.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw LocalFileError(
            QStringLiteral("%1 could not replace %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

// A text download's bytes (ISO-8859-1) become UTF-8 lines with LF, trailing white space
// removed, in one pass over pieces of PieceSize: memory stays flat however large the file or
// its lines. A run of white space is held back as its place in the file only, and read again
// when a character after it shows that it is not trailing.
class TextDownloadConverter {
public:
    static constexpr qint64 PieceSize = Service::TextPieceSize;

    TextDownloadConverter(const QString& partPath, const QString& localPath)
        : m_part(partPath)
        , m_again(partPath)
        , m_output(localPath)
    {
        // Answers isSpace once for each ISO-8859-1 value, so the scan needs one table look-up per
        // byte. The no-break space (0xA0) counts as white space here.
        for (int c = 0; c < 256; ++c)
            m_space[c] = QChar(char16_t(c)).isSpace();
    }

    // The number of lines written.
    qint64 Run()
    {
        if (!m_part.open(QIODevice::ReadOnly))
            throw LocalFileError(
                QStringLiteral("%1 could not be read: %2").arg(m_part.fileName(), m_part.errorString()));
        if (!m_output.Open())
            throw LocalFileError(QStringLiteral("%1 could not be written: %2").arg(m_output.Path(), m_output.Reason()));
        m_out.reserve(PieceSize + 1024);
        QByteArray piece(PieceSize, Qt::Uninitialized);
        // Offset in the part file of the current piece's first byte; base + i is therefore a
        // position that stays valid after the piece buffer is overwritten.
        qint64 base = 0;
        for (;;) {
            const qint64 count = m_part.read(piece.data(), PieceSize);
            if (count < 0)
                throw LocalFileError(
                    QStringLiteral("%1 could not be read: %2").arg(m_part.fileName(), m_part.errorString()));
            if (count == 0)
                break;
            Take(reinterpret_cast<const uchar*>(piece.constData()), count, base);
            base += count;
        }
        // A last line without a line end is a line; one final line break adds none.
        if (m_lineStarted)
            EndLine();
        // The last buffered bytes have to reach the writer before Commit.
        Flush();
        if (!m_output.Commit())
            throw LocalFileError(QStringLiteral("%1 could not be saved: %2").arg(m_output.Path(), m_output.Reason()));
        return m_lines;
    }

private:
    void Take(const uchar* bytes, qint64 count, qint64 base)
    {
        for (qint64 i = 0; i < count;) {
            const uchar c = bytes[i];
            // The flag outlives a piece: a CR at the end of one piece and an LF at the start of
            // the next still end one line, not two.
            if (m_afterCarriageReturn) {
                m_afterCarriageReturn = false;
                if (c == '\n') {
                    ++i;
                    continue;
                }
            }
            // CR LF, CR, LF, form feed and NEL end a line, as the line-end normalisation has it.
            if (c == '\r' || c == '\n' || c == 0x0C || c == 0x85) {
                m_afterCarriageReturn = c == '\r';
                EndLine();
                ++i;
                continue;
            }
            // Set for white space too, so a last line of blanks without a line end is still
            // counted and written as an empty line.
            m_lineStarted = true;
            if (m_space[c]) {
                // Only the start and length of the run are kept. In "a  b" the two blanks are
                // written when b arrives; in "a  " followed by a line end, EndLine forgets them.
                if (m_runLength == 0)
                    m_runStart = base + i;
                ++m_runLength;
                ++i;
                continue;
            }
            if (m_runLength > 0)
                EmitRun(bytes, base);
            if (c >= 0x80) {
                Emit(c);
                ++i;
                continue;
            }
            // A run of ASCII that is neither white space nor a line end goes out as it is.
            qint64 end = i + 1;
            while (end < count && bytes[end] < 0x80 && !m_space[bytes[end]] && bytes[end] != '\r' && bytes[end] != '\n'
                && bytes[end] != 0x0C)
                ++end;
            m_out.append(reinterpret_cast<const char*>(bytes + i), end - i);
            // Tested after the append, so the buffer can pass PieceSize but stays below two
            // pieces.
            if (m_out.size() >= PieceSize)
                Flush();
            i = end;
        }
    }

    void EmitRun(const uchar* bytes, qint64 base)
    {
        // A run that began in this piece also ends in it, so all its bytes are still at hand. With
        // pieces of 100 bytes, a run of 5 starting at 98 is completed when base is 100, and bytes
        // 98 to 102 must come from the file.
        if (m_runStart >= base) {
            for (qint64 j = 0; j < m_runLength; ++j)
                Emit(bytes[m_runStart - base + j]);
        } else {
            // The run began in an earlier piece: read it again, piece by piece.
            if (!m_again.isOpen() && !m_again.open(QIODevice::ReadOnly))
                throw LocalFileError(
                    QStringLiteral("%1 could not be read: %2").arg(m_again.fileName(), m_again.errorString()));
            // The second handle is moved instead of m_part, whose position has to stay at the next
            // piece.
            if (!m_again.seek(m_runStart))
                throw LocalFileError(
                    QStringLiteral("%1 could not be read: %2").arg(m_again.fileName(), m_again.errorString()));
            QByteArray run;
            for (qint64 left = m_runLength; left > 0;) {
                run = m_again.read(std::min(left, PieceSize));
                // An empty read means an error or an early end of file; going on would loop for
                // ever, since left would no longer shrink.
                if (run.isEmpty())
                    throw LocalFileError(QStringLiteral("%1 could not be read again.").arg(m_again.fileName()));
                for (const char c : std::as_const(run))
                    Emit(uchar(c));
                left -= run.size();
            }
        }
        m_runLength = 0;
    }

    void Emit(uchar c)
    {
        if (c < 0x80) {
            m_out.append(char(c));
        } else {
            // The values 0x80 to 0xFF take two bytes in UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80
            // | 0x29 = 0xA9.
            m_out.append(char(0xC0 | (c >> 6)));
            m_out.append(char(0x80 | (c & 0x3F)));
        }
        if (m_out.size() >= PieceSize)
            Flush();
    }

    void EndLine()
    {
        // Dropping the held run here is what removes trailing white space.
        m_runLength = 0;
        m_lineStarted = false;
        ++m_lines;
        m_out.append('\n');
        if (m_out.size() >= PieceSize)
            Flush();
    }

    void Flush()
    {
        if (!m_out.isEmpty() && !m_output.Write(m_out))
            throw LocalFileError(QStringLiteral("%1 could not be written: %2").arg(m_output.Path(), m_output.Reason()));
        m_out.clear();
    }

    QFile m_part;
    QFile m_again;
    platform::AtomicFileWriter m_output;
    QByteArray m_out;
    bool m_space[256] = {};
    bool m_afterCarriageReturn = false;
    bool m_lineStarted = false;
    // Absolute offset in the part file; meaningful only while m_runLength is above 0.
    qint64 m_runStart = 0;
    qint64 m_runLength = 0;
    qint64 m_lines = 0;
};

// The finished download in the local file; the byte count of the text is that of the host's.
qint32 FinishDownload(const QString& partPath, const QString& localPath, TransferMode mode)
{
    // The part file holds the host's bytes as they are, so a rename finishes the job. There are no
    // lines to count, hence 0.
    if (mode == TransferMode::Binary) {
        ReplaceFile(partPath, localPath);
        return 0;
    }
    const qint64 lines = Service::ConvertDownloadedText(partPath, localPath);
    // The converter was a temporary of ConvertDownloadedText, so its handles on the part file are
    // closed by now.
    Service::DeletePartialFile(partPath);
    // Capped at the largest qint32, so that a huge count does not wrap to a negative number.
    return qint32(std::min<qint64>(lines, std::numeric_limits<qint32>::max()));
}

} // namespace

// The first rule broken decides the message, and an empty message means valid. Both transfers call
// this before they touch the disk or the network.
platform::LocalizedMessage HostFileTransferService::Validate(const FileTransferRequest& request)
{
    if (request.Host().trimmed().isEmpty())
        return Message(HostRequiredKey);
    if (request.User().trimmed().isEmpty())
        return Message(UserRequiredKey);
    // The client would refuse them at the login, once connected; they go nowhere.
    if (!FtpClient::IsSafeCommand(request.User()) || !FtpClient::IsSafeCommand(request.Password()))
        return Message(CredentialsLineBreakKey);
    if (request.LocalPath().trimmed().isEmpty())
        return Message(LocalPathRequiredKey);
    return request.Remote().Validate();
}

QString HostFileTransferService::DecodeLocalText(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Asked after the assignment above, since that is when the decoding takes place. One bad
    // sequence makes the whole file read as ISO-8859-1, where every byte stands for a character,
    // so this second reading cannot fail.
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

HostFileTransferService::PreparedText HostFileTransferService::PrepareText(const QByteArray& fileBytes)
{
    // A leading byte-order mark says how the file is encoded; it is no character of the first line.
    const QByteArray bytes
        = fileBytes.startsWith(Utf8ByteOrderMark) ? fileBytes.mid(Utf8ByteOrderMark.size()) : fileBytes;
    const QStringList lines = SplitNormalisedLines(DecodeLocalText(bytes));
    QString text;
    // Each line gets CR LF, the last one too, whatever line ends the file had: "a\nb" becomes
    // "a\r\nb\r\n" with a count of 2.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    PreparedText prepared;
    qsizetype replaced = 0;
    prepared.bytes = platform::EncodeLatin1Lossy(text, replaced);
    prepared.lines = qint32(lines.size());
    prepared.replaced = replaced;
    return prepared;
}

QStringList HostFileTransferService::DownloadedLines(const QByteArray& bytes)
{
    // Does in memory what TextDownloadConverter does piece by piece; a change to the line ends or
    // the trimming of one has to be made in the other as well.
    QStringList lines = SplitNormalisedLines(QString::fromLatin1(bytes));
    for (QString& line : lines)
        line = platform::TrimEnd(line);
    return lines;
}

qint64 HostFileTransferService::ConvertDownloadedText(const QString& partPath, const QString& localPath)
{
    return TextDownloadConverter(partPath, localPath).Run();
}

QString HostFileTransferService::FormatSize(qint64 bytes)
{
    // The C locale keeps the decimal point whatever the user's language: 1536 gives "1.5 KB" and
    // 2621440 gives "2.5 MB".
    const QLocale invariant = QLocale::c();
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return invariant.toString(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return invariant.toString(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

platform::LocalizedMessage HostFileTransferService::ProgressMessage(
    qint64 bytes, qint64 total, TransferMode mode, qint32 lines, bool upload)
{
    // Clamping keeps the count between 0 and lines, so it fits qint32 again: 500 of 2000 bytes
    // with 200 lines gives 50. An empty text has a total of 0 and takes the byte message, which
    // also avoids a division by zero.
    if (mode == TransferMode::Text && lines > 0 && total > 0) {
        // lines × min(1, bytes ÷ total), truncated, in exact integers.
        const qint64 done = qint64(lines) * std::clamp<qint64>(bytes, 0, total) / total;
        return Message(UploadProgressLinesKey, {qint32(done), lines});
    }
    return Message(upload ? UploadProgressBytesKey : DownloadProgressBytesKey, {FormatSize(bytes)});
}

FileTransferResult HostFileTransferService::FailedTransfer(
    const FileTransferRequest& request, const FtpReply& reply, const QString& verb)
{
    const QString detail = reply.DescribeExchange(verb + u' ' + request.Remote().FtpPath());
    // 550 is FTP's code for a file that is unavailable, so the message names the file; other codes
    // are shown with the server's last line.
    if (reply.Code() == 550)
        return Failed(RemoteUnavailableKey, {request.Remote().DisplayName()}, detail);
    return Failed(ServerErrorKey, {reply.Code(), reply.LastLine()}, detail);
}

void HostFileTransferService::DeletePartialFile(const QString& path)
{
    // A failure is only logged, not thrown, because PartialFileGuard calls this from its
    // destructor.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qWarning().noquote() << "The partial download" << path << "could not be removed.";
}

// The request is taken by value, so the coroutine owns it across suspensions. progress is a
// reference and must outlive the task; both callers keep their relay in their own frame while they
// await it. Once result is set, the remaining steps are skipped.
QCoro::Task<FileTransferResult> HostFileTransferService::RunSessionAsync(
    FileTransferRequest request, Operation operation, const ProgressRelay& progress, CancellationToken token)
{
    const QString host = request.Host();
    std::unique_ptr<FtpClient> client;
    std::optional<FileTransferResult> result;
    std::exception_ptr failure;
    try {
        progress.Report(Message(ConnectingKey, {host}));
        client = co_await FtpClient::ConnectAsync(host, request.Port(), token);
        if (!client->Greeting().IsPositive()) {
            result = Failed(ServerNotReadyKey, {host}, client->Greeting().Text());
        } else {
            progress.Report(Message(LoggingInKey, {request.User()}));
            // On a refusal the detail holds the server's text alone, without the commands that
            // carried the credentials.
            const FtpReply login = co_await client->LoginAsync(request.User(), request.Password(), token);
            if (!login.IsPositive())
                result = Failed(LoginFailedKey, {request.User()}, login.Text());
        }
        if (!result) {
            // Stream files are addressed by path under format 1, members as library/file.member
            // under format 0. It has to be set before the operation sends a path.
            const qint32 format = request.Remote().IsStreamFile() ? 1 : 0;
            const FtpReply reply = co_await client->SetNameFormatAsync(format, token);
            if (!reply.IsPositive())
                result = Failed(NameFormatRefusedKey, {host, format},
                    reply.DescribeExchange(QStringLiteral("SITE NAMEFMT %1").arg(format)));
        }
        if (!result) {
            const FtpReply reply = co_await client->SetTransferTypeAsync(request.Mode() == TransferMode::Text, token);
            if (!reply.IsPositive())
                result = Failed(TypeRefusedKey, {}, reply.Text());
        }
        if (!result)
            result = co_await operation(*client, token);
    } catch (...) {
        // co_await is not allowed inside a catch block, so the exception is kept until the client
        // has been closed.
        failure = std::current_exception();
    }
    // client is still null when ConnectAsync itself threw.
    if (client)
        co_await client->DisposeAsync();
    // Without a failure either a refused step or the operation has filled result, so it can be
    // dereferenced.
    if (!failure)
        co_return *result;
    try {
        // Thrown again only to sort it by type, with the first matching handler winning. A type
        // without a handler here goes on to the caller.
        std::rethrow_exception(failure);
    } catch (const LocalFileError& error) {
        co_return Failed(LocalFileUnwritableKey, {request.LocalPath()}, error.Message());
    } catch (const IncompleteDownloadError& error) {
        co_return FileTransferResult::Failed(
            TransferErrorText::ToMessage(error, host, request.Port()), TransferErrorText::Describe(error));
    } catch (const DataConnectionStalledError& error) {
        co_return FileTransferResult::Failed(
            TransferErrorText::ToMessage(error, host, request.Port()), TransferErrorText::Describe(error));
    } catch (const platform::OperationCanceled& error) {
        // A cancellation the caller asked for leaves as an exception, not as a failed result.
        if (token.IsCancellationRequested())
            throw;
        // The client's reply time-out: the caller did not ask for it.
        co_return FileTransferResult::Failed(
            TransferErrorText::ToMessage(error, host, request.Port()), TransferErrorText::Describe(error));
    } catch (const platform::SocketError& error) {
        co_return Failed(NetworkErrorKey, {host, request.Port()}, error.Message());
    } catch (const platform::IoError& error) {
        co_return Failed(NetworkErrorKey, {host, request.Port()}, error.Message());
    }
}

QCoro::Task<FileTransferResult> HostFileTransferService::SendAsync(FtpClient& client, CancellationToken t,
    const FileTransferRequest& request, PreparedText& prepared, const ProgressRelay& relay)
{
    const TransferMode mode = request.Mode();
    const HostFileLocation& remote = request.Remote();
    // Three outcomes: there, not there, or unknown when the optional is empty. Unknown does not
    // stop the upload; the final message then says that the target was not checked.
    const std::optional<bool> exists = co_await client.RemoteFileExistsAsync(remote.FtpPath(), t);
    if (exists == true && !request.Overwrite())
        co_return Failed(RemoteExistsKey, {remote.DisplayName()});
    // Counted after encoding, so it includes the added CR LF pairs and matches the bytes that
    // onSent reports.
    const qint64 total = prepared.bytes.size();
    relay.Report(ProgressMessage(0, total, mode, prepared.lines, true));
    // Reads prepared.bytes in place, so the array must stay unchanged until the upload has ended.
    QBuffer source(&prepared.bytes);
    source.open(QIODevice::ReadOnly);
    // Named: g++ 12 destroys a temporary argument of a coroutine call twice.
    const FtpClient::ProgressReceiver onSent
        = [&](qint64 sent) { relay.Report(ProgressMessage(sent, total, mode, prepared.lines, true)); };
    const FtpReply reply = co_await client.UploadAsync(remote.FtpPath(), source, onSent, t);
    if (!reply.IsPositive())
        co_return FailedTransfer(request, reply, QStringLiteral("STOR"));
    // The note is added only when the check gave no answer and the request did not allow
    // overwriting; otherwise the plain name is enough.
    const QVariant target = exists.has_value() || request.Overwrite()
        ? QVariant(remote.DisplayName())
        : QVariant::fromValue(Message(TargetNotCheckedKey, {remote.DisplayName()}));
    platform::LocalizedMessage done;
    if (mode == TransferMode::Binary)
        done = Message(UploadedBytesKey, {FormatSize(total), target});
    else if (prepared.replaced > 0)
        done = Message(UploadedLinesReplacedKey, {prepared.lines, target, qint32(prepared.replaced)});
    else
        done = Message(UploadedLinesKey, {prepared.lines, target});
    co_return FileTransferResult(true, done, reply.FirstLine(), total, prepared.lines);
}

QCoro::Task<FileTransferResult> HostFileTransferService::UploadAsync(
    FileTransferRequest request, TransferProgress progress, CancellationToken token)
{
    if (const platform::LocalizedMessage invalid = Validate(request); !invalid.IsEmpty())
        co_return FileTransferResult::Failed(invalid);
    const QString localPath = request.LocalPath();
    if (!QFileInfo::exists(localPath))
        co_return Failed(LocalFileMissingKey, {localPath});
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        co_return Failed(LocalFileUnreadableKey, {localPath}, file.errorString());
    QByteArray fileBytes = file.readAll();
    // readAll returns what it got before an error, so only this test tells a cut read from a
    // complete one.
    if (file.error() != QFileDevice::NoError)
        co_return Failed(LocalFileUnreadableKey, {localPath}, file.errorString());
    file.close();

    const TransferMode mode = request.Mode();
    PreparedText prepared;
    if (mode == TransferMode::Text)
        prepared = PrepareText(fileBytes);
    else
        prepared.bytes = std::move(fileBytes);
    const ProgressRelay relay(std::move(progress));

    // Not a coroutine itself: it hands on SendAsync's task, whose references point to variables of
    // this frame. Awaiting the session below keeps them alive until the transfer is over.
    const Operation upload = [&](FtpClient& client, CancellationToken t) {
        return SendAsync(client, std::move(t), request, prepared, relay);
    };
    co_return co_await RunSessionAsync(request, upload, relay, token);
}

QCoro::Task<FileTransferResult> HostFileTransferService::ReceiveAsync(FtpClient& client, CancellationToken t,
    const FileTransferRequest& request, const QString& partPath, const QString& localPath, const ProgressRelay& relay)
{
    // The part file is streamed through the checked writer: a write that comes short fails
    // here instead of leaving a cut part to be taken for the download.
    platform::AtomicFileWriter part(partPath);
    if (!part.Open())
        throw LocalFileError(QStringLiteral("%1 could not be created: %2").arg(partPath, part.Reason()));
    // A binary file must arrive with the size the host gives; a text one is converted.
    std::optional<qint64> size;
    if (request.Mode() == TransferMode::Binary)
        size = co_await client.RemoteSizeAsync(request.Remote().FtpPath(), t);
    FtpReply reply;
    try {
        const FtpClient::ProgressReceiver onReceived
            = [&](qint64 received) { relay.Report(Message(DownloadProgressBytesKey, {FormatSize(received)})); };
        reply = co_await client.DownloadAsync(request.Remote().FtpPath(), part.Device(), size, onReceived, t);
    } catch (const platform::IoError&) {
        // The IoError may come from the network or from writing the part file. The writer's own
        // state tells which, and so which message the user gets.
        if (part.Failed())
            throw LocalFileError(QStringLiteral("%1 could not be written: %2").arg(partPath, part.Reason()));
        throw;
    }
    // Leaves before FinishDownload, so an existing local file stays as it was.
    if (!reply.IsPositive()) {
        part.Discard();
        DeletePartialFile(partPath);
        co_return FailedTransfer(request, reply, QStringLiteral("RETR"));
    }
    if (!part.Commit())
        throw LocalFileError(QStringLiteral("%1 could not be written: %2").arg(partPath, part.Reason()));
    // Must be read before FinishDownload, which renames or deletes the part file.
    const qint64 bytes = QFileInfo(partPath).size();
    const qint32 lines = FinishDownload(partPath, localPath, request.Mode());
    const platform::LocalizedMessage done = request.Mode() == TransferMode::Binary
        ? Message(DownloadedBytesKey, {FormatSize(bytes), localPath})
        : Message(DownloadedLinesKey, {lines, localPath});
    co_return FileTransferResult(true, done, reply.FirstLine(), bytes, lines);
}

QCoro::Task<FileTransferResult> HostFileTransferService::DownloadAsync(
    FileTransferRequest request, TransferProgress progress, CancellationToken token)
{
    if (const platform::LocalizedMessage invalid = Validate(request); !invalid.IsEmpty())
        co_return FileTransferResult::Failed(invalid);
    const QString localPath = request.LocalPath();
    if (QFileInfo::exists(localPath) && !request.Overwrite())
        co_return Failed(LocalExistsKey, {localPath});
    // Placed beside the target, so that the final rename stays within one file system.
    const QString partPath = localPath + QLatin1String(PartSuffix);
    // Lives in this frame until the session has ended, so a failure or a cancellation removes the
    // part file too.
    const PartialFileGuard partGuard(partPath);
    const ProgressRelay relay(std::move(progress));

    const Operation download = [&](FtpClient& client, CancellationToken t) {
        return ReceiveAsync(client, std::move(t), request, partPath, localPath, relay);
    };
    co_return co_await RunSessionAsync(request, download, relay, token);
}

} // namespace keel
