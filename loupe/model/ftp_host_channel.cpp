/*
 * Runs host commands and SQL queries over a single FTP connection. The public calls first rethrow
 * a failure that has spent the connection, then hand over to a private coroutine and note its
 * failure if the client can send nothing more. A query goes through fixed steps: check the work
 * file, drop it, create it, set the transfer modes, download, split into lines, cut into columns.
 * The steps share one connection and one work file, so they must run in this order and calls must
 * not overlap.
 */
#include "loupe/model/ftp_host_channel.h"

#include "loupe/model/host_query_templates.h"
#include "loupe/model/model_names.h"

#include "keel/ftp/bounded_buffer.h"
#include "keel/ftp/host_message_ids.h"
#include "keel/ftp/remote_command_text.h"
#include "keel/ftp/transfer_error_text.h"
#include "platform/text.h"

namespace loupe {
namespace {

using platform::LocalizedMessage;

LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// A work file is created and dropped in QTEMP only: a drop elsewhere could hit another user's
// table.
void RequireWorkFile(const QString& table)
{
    // The checks run on the normalized name. A text shorter than the prefix leaves an empty name
    // and is refused like any other; with prefix QTEMP/, QTEMP/ROWS passes, while QTEMP/A/B and
    // QTEMP/A B do not.
    const QString prefix = QString::fromLatin1(HostQueryTemplates::WorkLibrary) + u'/';
    const QString normalized = ModelNames::Normalize(table);
    const QString name = normalized.mid(prefix.size());
    if (!normalized.startsWith(prefix) || name.isEmpty() || name.contains(u'/') || name.contains(u' ')
        || name.contains(u'.'))
        throw platform::ArgumentError(
            QStringLiteral("A query's work file must be a file in QTEMP, not %1.").arg(table));
}

HostChannelException TooManyRows()
{
    return HostChannelException(Message(FtpHostChannel::TooManyRowsKey, {IHostChannel::MaxQueryRows}), QString());
}

} // namespace

FtpHostChannel::FtpHostChannel(std::unique_ptr<keel::FtpClient> client, QString host, QString userProfile)
    : m_client(std::move(client))
    , m_host(std::move(host))
    , m_userProfile(std::move(userProfile))
{
}

FtpHostChannel::~FtpHostChannel() = default;

QCoro::Task<std::unique_ptr<FtpHostChannel>> FtpHostChannel::OpenAsync(
    QString host, int port, QString user, QString password, platform::CancellationToken token)
{
    // Declared outside the try because the login phase below still needs the client; if the
    // connect throws, there is nothing to dispose of yet.
    std::unique_ptr<keel::FtpClient> client;
    try {
        client = co_await keel::FtpClient::ConnectAsync(host, port, token);
    } catch (const platform::SocketError& error) {
        throw HostChannelException(keel::TransferErrorText::ToMessage(error, host, port),
            keel::TransferErrorText::Describe(error), platform::CaptureError(std::current_exception()));
    } catch (const platform::IoError& error) {
        throw HostChannelException(keel::TransferErrorText::ToMessage(error, host, port),
            keel::TransferErrorText::Describe(error), platform::CaptureError(std::current_exception()));
    }
    // A catch handler cannot contain co_await, so the failure is stored here and the connection is
    // closed after the handler has ended.
    std::exception_ptr failure;
    try {
        if (!client->Greeting().IsPositive())
            throw HostChannelException(Message(GreetingRefusedKey, {host}), client->Greeting().Text());
        const keel::FtpReply login = co_await client->LoginAsync(user, password, token);
        if (!login.IsPositive())
            throw HostChannelException(Message(LoginRefusedKey), login.Text());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await client->DisposeAsync();
        std::rethrow_exception(failure);
    }
    // The constructor is private, out of reach of std::make_unique, hence the plain new.
    co_return std::unique_ptr<FtpHostChannel>(new FtpHostChannel(std::move(client), host, ModelNames::Normalize(user)));
}

LocalizedMessage FtpHostChannel::DisplayText() const
{
    return Message(DisplayKey, {m_host, m_userProfile});
}

void FtpHostChannel::ThrowIfSpent() const
{
    if (m_spentBy)
        std::rethrow_exception(m_spentBy);
}

void FtpHostChannel::NoteIfSpent(const std::exception_ptr& failure)
{
    // The first failure is kept, since later ones would merely be its consequences. A failure
    // after which the client can still send commands is not recorded, and the channel stays
    // usable.
    if (!m_spentBy && !m_client->CanSendCommands())
        m_spentBy = failure;
}

QCoro::Task<HostCommandResult> FtpHostChannel::RunCommandAsync(QString command, platform::CancellationToken token)
{
    // Stands outside the try, so a rethrown old failure does not pass through NoteIfSpent again.
    ThrowIfSpent();
    try {
        // Awaited inside the try: returning the inner task unawaited would let its failure bypass
        // the handler.
        const HostCommandResult result = co_await CommandAsync(std::move(command), token);
        co_return result;
    } catch (...) {
        NoteIfSpent(std::current_exception());
        throw;
    }
}

QCoro::Task<HostQueryRows> FtpHostChannel::RunQueryAsync(HostQueryTemplate query, platform::CancellationToken token)
{
    ThrowIfSpent();
    try {
        const HostQueryRows rows = co_await QueryAsync(std::move(query), token);
        co_return rows;
    } catch (...) {
        NoteIfSpent(std::current_exception());
        throw;
    }
}

QCoro::Task<HostCommandResult> FtpHostChannel::CommandAsync(QString command, platform::CancellationToken token)
{
    if (command.isNull())
        throw platform::ArgumentNullError(QStringLiteral("command"));
    const keel::FtpReply reply = co_await m_client->SendCommandAsync(keel::RemoteCommandText::Prefix(command), token);
    // A refusal becomes a result, not an exception. Without a message identifier in the reply, a
    // null string is passed, which HostCommandResult stores as empty text.
    co_return HostCommandResult(reply.IsPositive(),
        keel::HostMessageIds::FindMessageId(reply.Text()).value_or(QString()), reply.DescribeExchange(command));
}

QCoro::Task<keel::FtpReply> FtpHostChannel::RunStatementAsync(QString statement, platform::CancellationToken token)
{
    // The statement is quoted first and the command prefix put around the result; the other order
    // would quote the prefix too.
    const QString command = keel::RemoteCommandText::Prefix(keel::RemoteCommandText::WrapQuoted(statement));
    co_return co_await m_client->SendCommandWithTimeoutAsync(command, QueryTimeout, token);
}

QCoro::Task<HostQueryRows> FtpHostChannel::QueryAsync(HostQueryTemplate query, platform::CancellationToken token)
{
    // Must come before the drop, because the table name goes into the statement text as it is.
    RequireWorkFile(query.Table());
    // The reply is ignored, so a refused drop, as when no such table exists yet, does not stop the
    // query. An exception still does.
    co_await RunStatementAsync(QLatin1String(DropTableHead) + query.Table(), token);
    const QString statement = query.BuildCommandText();
    const keel::FtpReply created = co_await RunStatementAsync(statement, token);
    if (!created.IsPositive()) {
        // Runs another query on this same connection before the error is thrown. The refusal
        // itself is safe in the local reply, and its last line serves as the reason when no
        // messages come back.
        const QStringList lines = co_await ReadJobMessagesAsync(token);
        throw HostChannelException(Message(QueryFailedKey, {lines.isEmpty() ? created.LastLine() : lines.front()}),
            AppendMessages(created.DescribeExchange(statement), lines));
    }
    // Both settings must precede the download, and are made anew for each query. A refused name
    // format is passed over here, a refused transfer type ends the query.
    co_await m_client->SetNameFormatAsync(0, token);
    const keel::FtpReply type = co_await m_client->SetTransferTypeAsync(true, token);
    if (!type.IsPositive())
        throw HostChannelException(Message(QueryFailedKey, {type.LastLine()}), type.Text());
    const QByteArray bytes = co_await DownloadAsync(query, token);
    const QStringList lines = SplitDownloadedLines(bytes);
    // The download's byte limit does not bound the row count, as lines may be shorter than the
    // width. At width 10 the limit is 10000 * 12 = 120000 bytes, which holds 17142 lines of 5
    // characters with CR LF.
    if (lines.size() > MaxQueryRows)
        throw TooManyRows();
    HostQueryRows rows;
    rows.reserve(lines.size());
    const int width = query.TotalWidth();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Shorter lines are normal, since trailing blanks were trimmed. The number reported counts
        // from 1 over the non-empty lines.
        if (lines[i].size() > width)
            throw HostChannelException(Message(LineTooWideKey, {int(i + 1), width}), lines[i]);
        rows.append(query.SplitLine(lines[i]));
    }
    co_return rows;
}

QCoro::Task<QByteArray> FtpHostChannel::DownloadAsync(HostQueryTemplate query, platform::CancellationToken token)
{
    // Every line of a full result with its CR LF, and not a byte more.
    keel::BoundedBuffer buffer(qint64(MaxQueryRows) * (query.TotalWidth() + 2));
    std::exception_ptr failure;
    keel::FtpReply completion;
    try {
        completion
            = co_await m_client->ReadWholeAsync(query.Table(), buffer, keel::FtpClient::ProgressReceiver(), token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested before the general rethrow: when the buffer overflowed, the caller should learn of
    // the row limit, not of the broken transfer that followed from it.
    if (failure && buffer.Exceeded())
        throw TooManyRows();
    if (failure)
        std::rethrow_exception(failure);
    if (!completion.IsPositive())
        throw HostChannelException(Message(DownloadFailedKey, {completion.LastLine()}), completion.Text());
    co_return buffer.Data();
}

QCoro::Task<QStringList> FtpHostChannel::ReadJobMessagesAsync(platform::CancellationToken token)
{
    // The job-message query's own failure must not ask for the job's messages again.
    if (m_readingJobMessages)
        co_return QStringList();
    // While this is set, a refused message query comes back to this method and gets an empty list,
    // which ends the recursion after one level.
    m_readingJobMessages = true;
    QStringList lines;
    std::exception_ptr failure;
    try {
        // Goes through RunQueryAsync rather than QueryAsync, so a failure here that spends the
        // connection is recorded even though the handlers below swallow it.
        const HostQueryRows rows = co_await RunQueryAsync(HostQueryTemplates::JobMessages(), token);
        lines = HostQueryTemplates::JobMessageLines(rows, MaxJobMessageLines);
    } catch (const HostChannelException&) {
    } catch (const platform::IoError&) {
    } catch (const platform::SocketError&) {
    } catch (...) {
        // Host, I/O and socket failures leave the list empty, so the caller still reports the
        // original refusal. Anything else is held until the flag is reset.
        failure = std::current_exception();
    }
    // Reset on both paths before the rethrow; left set, it would keep later refused queries from
    // fetching their messages.
    m_readingJobMessages = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return lines;
}

QCoro::Task<void> FtpHostChannel::DisposeAsync()
{
    co_await m_client->DisposeAsync();
}

QString FtpHostChannel::AppendMessages(const QString& text, const QStringList& lines)
{
    if (lines.isEmpty())
        return text;
    const QString separator = QString::fromLatin1(HostQueryTemplates::LineSeparator);
    return text + separator + separator + lines.join(separator);
}

QStringList FtpHostChannel::SplitDownloadedLines(const QByteArray& bytes)
{
    const QString text = QString::fromLatin1(bytes);
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the last character, so a final line without CR or LF is also taken.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        // For "AB  " CR LF "C", index 4 yields AB, index 5 an empty piece between CR and LF that
        // is dropped, and index 7, the end, yields C.
        const QString line = platform::TrimEnd(QStringView(text).mid(start, i - start));
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

} // namespace loupe
