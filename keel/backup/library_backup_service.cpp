/*
 * Provides the building blocks for talking to the host over FTP and for making sense of what comes
 * back. OpenSessionAsync yields a logged-in client, which the caller then passes to the command,
 * SQL and download routines. Commands and SQL all end in RunCommandWithTimeoutAsync, while results
 * return as text that is split into lines, cut into fixed-width fields and parsed into numbers.
 * Refusals by the host come back as values, and thrown failures pass through to the caller. The
 * one piece of shared mutable state is the platform-support override.
 */
#include "keel/backup/library_backup_service.h"

#include "keel/backup/backup_command_text.h"
#include "keel/backup/library_backup_internal.h"
#include "keel/ftp/host_message_ids.h"
#include "keel/ftp/remote_command_text.h"
#include "platform/errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

namespace keel {

using platform::CancellationToken;

namespace backup_detail {

// Rethrows the stored exception to sort it by type, so the pointer must not be null. A
// cancellation counts as the caller's only when the caller's token has fired; one from elsewhere
// ends as a transfer failure.
FailureKind Classify(const std::exception_ptr& failure, const CancellationToken& token)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::OperationCanceled&) {
        return token.IsCancellationRequested() ? FailureKind::CallerCancelled : FailureKind::Transfer;
    } catch (const platform::SocketError&) {
        return FailureKind::Transfer;
    } catch (const platform::IoError&) {
        return FailureKind::Transfer;
    } catch (const platform::TimeoutError&) {
        return FailureKind::Transfer;
    } catch (...) {
        return FailureKind::Other;
    }
}

} // namespace backup_detail

namespace {

// Empty means that the platform the code was built for decides; a value overrides it in either
// direction.
std::optional<bool> g_platformSupport;

bool PlatformSupportsBackup()
{
    if (g_platformSupport)
        return *g_platformSupport;
#ifdef Q_OS_ANDROID
    return false;
#else
    return true;
#endif
}

constexpr const char* GreetingRefusedKey = "Backup.GreetingRefused";
// A user or password that holds CR, LF or NUL: the transfer service's message.
constexpr const char* CredentialsLineBreakKey = "Transfer.CredentialsLineBreak";

} // namespace

bool LibraryBackupService::IsAvailable()
{
    return PlatformSupportsBackup();
}

bool LibraryBackupService::IsRunSupported()
{
    return PlatformSupportsBackup();
}

LibraryBackupService::ScopedPlatformSupport::ScopedPlatformSupport(bool supported)
    : m_previous(g_platformSupport)
{
    // The initializer has already saved the former override, including an empty one. Nested scopes
    // must therefore end in reverse order, or an outdated value is put back.
    g_platformSupport = supported;
}

LibraryBackupService::ScopedPlatformSupport::~ScopedPlatformSupport()
{
    g_platformSupport = m_previous;
}

const QStringList& LibraryBackupService::CommandsToCheck()
{
    // Picks by position, so reordering CommandNames changes which authorities are checked.
    static const QStringList names{BackupCommandText::CommandNames()[0], BackupCommandText::CommandNames()[2]};
    return names;
}

QCoro::Task<LibraryBackupService::Session> LibraryBackupService::OpenSessionAsync(
    QString host, qint32 port, QString user, QString password, CancellationToken token)
{
    // The client would refuse such a login once connected: it goes nowhere.
    if (!FtpClient::IsSafeCommand(user) || !FtpClient::IsSafeCommand(password))
        co_return Session{nullptr, backup_detail::Message(CredentialsLineBreakKey), QString()};
    // Stands outside the try block because a failed connect leaves no client to close; the
    // exception goes straight to the caller.
    std::unique_ptr<FtpClient> client = co_await FtpClient::ConnectAsync(host, port, token);
    // C++ forbids co_await inside a catch handler, so the exception is kept here and the
    // connection is closed after the handler has ended.
    std::exception_ptr failure;
    try {
        const FtpReply& greeting = client->Greeting();
        if (!greeting.IsPositive()) {
            // Copied before the client is closed, because the greeting is held by reference and
            // may live inside the client.
            const QString detail = greeting.Text();
            co_await client->DisposeAsync();
            co_return Session{nullptr, backup_detail::Message(GreetingRefusedKey, {host}), detail};
        }
        const FtpReply login = co_await client->LoginAsync(user, password, token);
        if (!login.IsPositive()) {
            co_await client->DisposeAsync();
            co_return Session{nullptr, ReplyMessage(login, HostMessageIds::LoginRefusedKey), login.Text()};
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await client->DisposeAsync();
        std::rethrow_exception(failure);
    }
    co_return Session{std::move(client), platform::LocalizedMessage::Empty(), QString()};
}

QCoro::Task<LibraryBackupService::Exchange> LibraryBackupService::RunCommandAsync(
    FtpClient& client, QString command, CancellationToken token)
{
    co_return co_await RunCommandWithTimeoutAsync(client, std::move(command), FtpClient::CommandTimeout(), token);
}

QCoro::Task<LibraryBackupService::Exchange> LibraryBackupService::RunCommandWithTimeoutAsync(
    FtpClient& client, QString command, std::chrono::milliseconds timeout, CancellationToken token)
{
    const FtpReply reply
        = co_await client.SendCommandWithTimeoutAsync(BackupCommandText::RemoteCommand(command), timeout, token);
    // Keeps the command without the wrapping added for sending, so that descriptions of the
    // exchange show what the caller asked for.
    co_return Exchange{reply, command};
}

QCoro::Task<LibraryBackupService::Exchange> LibraryBackupService::RunSqlAsync(
    FtpClient& client, QString statement, CancellationToken token)
{
    // The statement is wrapped twice: here into a host command, then by RunCommandWithTimeoutAsync
    // for sending.
    const QString command = BackupCommandText::RemoteSqlCommand(statement);
    co_return co_await RunCommandWithTimeoutAsync(client, command, QueryCommandTimeout, token);
}

QCoro::Task<LibraryBackupService::Exchange> LibraryBackupService::RunWorkTableSqlAsync(
    FtpClient& client, QString table, QString statement, CancellationToken token)
{
    // Only a refusal by the host is ignored. A failure thrown here, such as a cancellation, ends
    // the call before the statement is sent.
    co_await RunCommandAsync(client, BackupCommandText::DeleteWorkTable(table), token);
    co_return co_await RunSqlAsync(client, std::move(statement), token);
}

QCoro::Task<LibraryBackupService::TextLines> LibraryBackupService::DownloadTextLinesAsync(
    FtpClient& client, QString fileName, CancellationToken token)
{
    co_await client.SetNameFormatAsync(0, token);
    const FtpReply type = co_await client.SetTransferTypeAsync(true, token);
    if (!type.IsPositive())
        co_return TextLines{{}, type};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const FtpReply reply = co_await client.ReadWholeAsync(fileName, buffer, {}, token);
    // A refused read drops whatever had already reached the buffer, so callers never see a partial
    // listing as lines. An empty file, by contrast, gives no lines and no refusal.
    if (!reply.IsPositive())
        co_return TextLines{{}, reply};
    co_return TextLines{SplitLines(bytes), std::nullopt};
}

QCoro::Task<std::optional<qint64>> LibraryBackupService::RemoteSizeAsync(
    FtpClient& client, QString path, CancellationToken token)
{
    co_return co_await client.RemoteSizeAsync(std::move(path), token);
}

std::optional<qint64> LibraryBackupService::AvailableFreeSpace(const QString& path)
{
    // Without this check an empty path would resolve to the current directory and report the space
    // of an unrelated drive.
    if (path.trimmed().isEmpty())
        return std::nullopt;
    // The folder may not exist yet: its nearest existing ancestor lies on the same drive.
    QFileInfo place(QDir::cleanPath(QDir(path).absolutePath()));
    // Climbs one folder at a time: for /data/a/b with only /data present, it stops at /data. A
    // root is its own parent, so a root that does not exist ends the loop with no result.
    while (!place.exists()) {
        const QString parent = place.dir().absolutePath();
        if (parent == place.absoluteFilePath())
            return std::nullopt;
        place.setFile(parent);
    }
    const QStorageInfo storage(place.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}

void LibraryBackupService::DeletePartialFile(const QString& path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

platform::LocalizedMessage LibraryBackupService::ReplyMessage(
    const FtpReply& reply, const char* key, QVariantList arguments)
{
    // A message the host table knows for this reply wins; the key and arguments serve only as the
    // fallback.
    platform::LocalizedMessage known = HostMessageIds::MessageFor(reply);
    if (!known.IsEmpty())
        return known;
    return backup_detail::Message(key, std::move(arguments));
}

QString LibraryBackupService::DetailSeparator(const QString& text)
{
    return text.isEmpty() ? QString() : QStringLiteral("\n\n") + text;
}

// Unlike Classify, which looks only at the outermost exception, this also finds a socket error
// wrapped in another platform error. Exceptions outside that hierarchy give false.
bool LibraryBackupService::IsSocketFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::Error& error) {
        return platform::FindInChain<platform::SocketError>(error) != nullptr;
    } catch (...) {
        return false;
    }
}

QStringList LibraryBackupService::SplitLines(const QByteArray& bytes)
{
    // Latin-1 maps each byte to one character, so column positions in the host's records stay
    // valid as string indexes.
    const QString text = QString::fromLatin1(bytes);
    QStringList lines;
    const auto add = [&lines](QStringView piece) {
        qsizetype end = piece.size();
        // Only the end is trimmed, since removing leading blanks would shift the fixed-width
        // fields.
        while (end > 0 && piece[end - 1].isSpace())
            --end;
        lines.append(piece.left(end).toString());
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        add(QStringView(text).mid(start, i - start));
        // Skips the LF of a CR LF pair, which would otherwise add an empty line. Real blank lines
        // stay: "A", CR LF, CR LF, "B" gives "A", an empty line and "B".
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        add(QStringView(text).mid(start));
    return lines;
}

QString LibraryBackupService::FieldAt(const QString& line, qsizetype start, qsizetype width)
{
    // SplitLines strips trailing blanks, so a record whose last fields are blank is shorter than
    // its layout; those fields read as empty.
    if (start >= line.size())
        return {};
    return line.mid(start, width).trimmed();
}

QString LibraryBackupService::ReadField(const QString& line, qsizetype& position, qsizetype width)
{
    const QString field = FieldAt(line, position, width);
    // Moves by the full width even past the end, which keeps later fields aligned. With width 4,
    // "AB  12" gives "AB", then "12", then an empty field at position 8.
    position += width;
    return field;
}

qint32 LibraryBackupService::ParseInt32(const QString& text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    // Out-of-range numbers also become 0, so callers cannot tell them from a real zero:
    // "3000000000" gives 0 here but parses in full with ParseInt64.
    return ok ? value : 0;
}

qint64 LibraryBackupService::ParseInt64(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

QString LibraryBackupService::FormatByteCount(qint64 count)
{
    // Uses the application's default locale, so the result is for display and not for parsing
    // back; 1234567 reads "1,234,567" in US English.
    return QLocale().toString(count);
}

} // namespace keel
