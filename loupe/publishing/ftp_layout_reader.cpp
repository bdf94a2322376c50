// The read, step by step (the messages are IHostLayoutReader's):
//
//   connect (Connecting)   greeting   USER/PASS (LoggingIn)   SITE NAMEFMT 0   TYPE A
//   (Reading)   RCMD RUNSQL key table, RETR it            (a refusal only notes why)
//               RCMD RUNSQL field table, RETR it          (a refusal ends the read)
//               RCMD DSPFD, RCMD RUNSQL description table, RETR it   (a refusal leaves it empty)
//   QUIT, after every outcome once connected.

#include "loupe/publishing/ftp_layout_reader.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/model/host_channel.h"
#include "loupe/publishing/layout_query_text.h"

#include "keel/ftp/bounded_buffer.h"
#include "keel/ftp/host_text_reader.h"
#include "keel/ftp/transfer_error_text.h"
#include "platform/errors.h"

#include <memory>

namespace loupe {
namespace {

using platform::LocalizedMessage;

LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Progress is optional: calling an empty std::function would throw std::bad_function_call, so an
// empty one is skipped here for its callers.
void Report(const LayoutProgress& progress, const LocalizedMessage& message)
{
    if (progress)
        progress(message);
}

// Library, then file: the first that is no host object name, as a refusal; empty when both are.
LocalizedMessage CheckNames(const QString& library, const QString& file)
{
    // Each label names the checked input in the refusal. Index 0 goes with the library and index 1
    // with the file, so both calls depend on the order of GenerationLabels.
    const QList<LocalizedMessage>& labels = ObjectNameRules::GenerationLabels();
    LocalizedMessage problem = ObjectNameRules::Validate(library, labels.at(0));
    // The file is checked only when the library passed, so one call reports at most one problem.
    if (problem.IsEmpty())
        problem = ObjectNameRules::Validate(file, labels.at(1));
    return problem;
}

} // namespace

qint64 FtpLayoutReader::DownloadLimit(int lineWidth)
{
    // The row limit is widened to 64 bits before the multiplication, so the product is not
    // computed in int. A line width of 100, for instance, allows 102 bytes per row.
    return qint64(IHostChannel::MaxQueryRows) * (lineWidth + 2);
}

QCoro::Task<bool> FtpLayoutReader::TestConnectionAsync(
    QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token)
{
    co_return co_await keel::FtpClient::ProbeAsync(host, port, timeout, token);
}

// The outermost of three nested steps: this one checks the names and turns exceptions into a
// failed result, RunAsync owns the connection, and RunConnectedAsync holds the conversation over
// it.
QCoro::Task<LayoutReadResult> FtpLayoutReader::ReadLayoutAsync(
    LayoutReadRequest request, LayoutProgress progress, platform::CancellationToken token)
{
    // The names go into commands: only host object names are sent, and as checked.
    const QString library = ObjectNameRules::Normalize(request.Library());
    const QString file = ObjectNameRules::Normalize(request.File());
    const LocalizedMessage problem = CheckNames(library, file);
    if (!problem.IsEmpty())
        co_return LayoutReadResult::Failed(keel::TransferErrorKind::Server, problem, QString());
    // From here on the request carries the normalized names, so statements, progress messages and
    // failure results use exactly the spelling that was checked.
    request = request.WithLibrary(library).WithFile(file);

    // Keeps whatever RunAsync throws, a failed connect included, so that FailureFromException can
    // sort it by type and the caller gets a result.
    std::exception_ptr failure;
    LayoutReadResult result;
    try {
        result = co_await RunAsync(request, std::move(progress), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return FailureFromException(request, failure);
    co_return result;
}

QCoro::Task<LayoutReadResult> FtpLayoutReader::RunAsync(
    LayoutReadRequest request, LayoutProgress progress, platform::CancellationToken token)
{
    Report(progress, Message(ConnectingKey, {request.Host()}));
    // A throw from the connect leaves no client behind, so it may pass straight to ReadLayoutAsync
    // without any closing.
    const std::unique_ptr<keel::FtpClient> client
        = co_await keel::FtpClient::ConnectAsync(request.Host(), request.Port(), token);
    // C++ allows no co_await inside a catch handler, so the exception is parked here until the
    // connection has been closed.
    std::exception_ptr failure;
    LayoutReadResult result;
    try {
        // The client is lent by reference. That holds because the unique_ptr lives in this
        // coroutine's frame until the awaited call is over.
        result = co_await RunConnectedAsync(*client, request, progress, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after success, a refusal and an exception alike. An early exit added between the
    // connect and this line would skip the close.
    co_await client->DisposeAsync();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

// Runs the conversation in a fixed order: greeting, login, transfer settings, keys, fields,
// description. Refusals of the greeting, the login, the transfer type and the field query return a
// failed result, while exceptions pass to RunAsync.
QCoro::Task<LayoutReadResult> FtpLayoutReader::RunConnectedAsync(
    keel::FtpClient& client, LayoutReadRequest request, LayoutProgress progress, platform::CancellationToken token)
{
    if (!client.Greeting().IsPositive())
        co_return LayoutReadResult::Failed(keel::TransferErrorKind::Connection,
            Message(GreetingRefusedKey, {request.Host()}), client.Greeting().Text());
    Report(progress, Message(LoggingInKey, {request.User()}));
    const keel::FtpReply login = co_await client.LoginAsync(request.User(), request.Password(), token);
    if (!login.IsPositive())
        co_return FailureFromReply(request, login);
    // Name format and text type are set before the first download, because the remote table paths
    // are read in that format and the lines are later cut by character position.
    co_await client.SetNameFormatAsync(0, token);
    const keel::FtpReply type = co_await client.SetTransferTypeAsync(true, token);
    if (!type.IsPositive())
        co_return FailureFromReply(request, type);
    Report(progress, Message(ReadingKey, {request.Library(), request.File()}));

    // The keys come before the fields because BuildFieldList marks each field as key or non-key
    // while it creates it. A refusal only yields a note and no names; an exception still ends the
    // read.
    const KeyStep keys = co_await ReadKeysAsync(client, request, token);

    // The statement's rows do not come back in this reply. It fills a work table, which the
    // download below fetches, so the command has to succeed first.
    const keel::FtpReply command = co_await client.SendCommandAsync(
        LayoutQueryText::RemoteCommand(
            LayoutQueryText::RunSqlCommand(LayoutQueryText::FieldTableStatement(request.Library(), request.File()))),
        token);
    if (!command.IsPositive())
        co_return FailureFromCommand(request, command);
    const Download download = co_await DownloadLinesAsync(
        client, QString::fromLatin1(LayoutQueryText::FieldTableName), LayoutQueryText::FieldLineWidth, progress, token);
    if (download.failed)
        co_return FailureFromCommand(request, download.reply);
    QList<GenerationField> fields = BuildFieldList(download.lines, keys.names);

    const LayoutDescription description = co_await ReadDescriptionAsync(client, request, token);
    // Both counts are taken before the result is built: the order in which constructor arguments
    // are evaluated is unspecified, and the field list is moved in the same call. The key count is
    // that of the names in the key attribute, whether or not a field matched them.
    const qint32 fieldCount = qint32(fields.size());
    const qint32 keyCount = qint32(keys.names.size());
    co_return LayoutReadResult(true, keel::TransferErrorKind::None, Message(ReadKey, {fieldCount, keyCount}),
        command.FirstLine(), std::move(fields), keys.note, description.text, description.recordFormat);
}

QCoro::Task<FtpLayoutReader::KeyStep> FtpLayoutReader::ReadKeysAsync(
    keel::FtpClient& client, LayoutReadRequest request, platform::CancellationToken token)
{
    const keel::FtpReply command = co_await client.SendCommandAsync(
        LayoutQueryText::RemoteCommand(
            LayoutQueryText::RunSqlCommand(LayoutQueryText::KeyTableStatement(request.Library(), request.File()))),
        token);
    // The full reply becomes the note that explains why no field is marked as key.
    if (!command.IsPositive())
        co_return KeyStep{{}, command.Text()};
    // The empty progress argument keeps this small side download from reporting byte counts; only
    // the field table does that.
    const Download download = co_await DownloadLinesAsync(
        client, QString::fromLatin1(LayoutQueryText::KeyTableName), LayoutQueryText::KeyLineWidth, {}, token);
    if (download.failed)
        co_return KeyStep{{}, download.reply.Text()};
    // An empty note means that the host refused nothing. The name list can still be empty then,
    // when the table holds no key attribute.
    co_return KeyStep{ParseKeyValues(download.lines), QString()};
}

// Gets the description in three dependent steps: the first command writes the file description to
// an output file, the statement stores the wanted part in a work table, and the download fetches
// that. A refusal at any step gives an empty description.
QCoro::Task<LayoutDescription> FtpLayoutReader::ReadDescriptionAsync(
    keel::FtpClient& client, LayoutReadRequest request, platform::CancellationToken token)
{
    // The description command carries the names unquoted.
    if (!ObjectNameRules::IsValid(request.Library()) || !ObjectNameRules::IsValid(request.File()))
        co_return LayoutDescription{};
    const keel::FtpReply described = co_await client.SendCommandAsync(
        LayoutQueryText::RemoteCommand(LayoutQueryText::DescriptionCommand(request.Library(), request.File())), token);
    if (!described.IsPositive())
        co_return LayoutDescription{};
    const keel::FtpReply stored = co_await client.SendCommandAsync(
        LayoutQueryText::RemoteCommand(LayoutQueryText::RunSqlCommand(LayoutQueryText::DescriptionTableStatement())),
        token);
    if (!stored.IsPositive())
        co_return LayoutDescription{};
    const Download download = co_await DownloadLinesAsync(client,
        QString::fromLatin1(LayoutQueryText::DescriptionTableName), LayoutQueryText::DescriptionLineWidth, {}, token);
    // A refused download needs no check of its own: it carries no lines, and ParseDescription
    // turns no lines into an empty description.
    co_return ParseDescription(download.lines);
}

// Fetches one work table into memory and splits it into lines. A refusal is returned with its
// reply, so that each caller decides whether it ends the read.
QCoro::Task<FtpLayoutReader::Download> FtpLayoutReader::DownloadLinesAsync(keel::FtpClient& client, QString remotePath,
    int lineWidth, LayoutProgress progress, platform::CancellationToken token)
{
    // The bound follows from the table's line width, so each caller must pass the width that
    // belongs to the path it names.
    keel::BoundedBuffer buffer(DownloadLimit(lineWidth));
    keel::FtpClient::ProgressReceiver received;
    // The progress function is captured by value, so the receiver holds its own copy after being
    // moved into the transfer.
    if (progress)
        received = [progress](qint64 count) { progress(Message(BytesReceivedKey, {count})); };
    const keel::FtpReply reply = co_await client.ReadWholeAsync(remotePath, buffer, std::move(received), token);
    // Bytes that arrived before a refusal are dropped, never decoded as if they were the whole
    // table.
    if (!reply.IsPositive())
        co_return Download{{}, true, reply};
    co_return Download{DecodeLines(buffer.Data()), false, reply};
}

QStringList FtpLayoutReader::DecodeLines(const QByteArray& bytes)
{
    // The host text transfers' own decoding.
    return keel::HostTextReader::SplitLines(bytes);
}

LayoutReadResult FtpLayoutReader::FailureFromReply(const LayoutReadRequest& request, const keel::FtpReply& reply)
{
    // 530 is FTP's "not logged in" reply. The test is on the code and not on the step, so a 530 to
    // the transfer type command also counts as a login failure.
    if (reply.Code() == 530)
        return LayoutReadResult::Failed(
            keel::TransferErrorKind::Login, Message(LoginRefusedKey, {request.User()}), reply.Text());
    return LayoutReadResult::Failed(
        keel::TransferErrorKind::Server, Message(ReplyRefusedKey, {reply.Code(), reply.FirstLine()}), reply.Text());
}

LayoutReadResult FtpLayoutReader::FailureFromCommand(const LayoutReadRequest& request, const keel::FtpReply& reply)
{
    // The message shows the last line of the reply, where FailureFromReply shows the first; the
    // full text goes along as the output in both.
    return LayoutReadResult::Failed(keel::TransferErrorKind::Server,
        Message(QueryRefusedKey, {request.Library(), request.File(), reply.LastLine()}), reply.Text());
}

LayoutReadResult FtpLayoutReader::FailureFromException(
    const LayoutReadRequest& request, const std::exception_ptr& error)
{
    // Rethrowing is how a stored exception gets its type back. The first matching handler wins, so
    // the specific one has to stay ahead of the general ones.
    QString detail;
    try {
        std::rethrow_exception(error);
    } catch (const keel::IncompleteDownloadError& e) {
        // A part of a catalogue's answer is no answer: the user learns how much came.
        return LayoutReadResult::Failed(keel::TransferErrorKind::Connection,
            keel::TransferErrorText::ToMessage(e, request.Host(), request.Port()),
            keel::TransferErrorText::Describe(e));
    } catch (const platform::Error& e) {
        detail = e.Message();
    } catch (const std::exception& e) {
        detail = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // An exception of unknown type has no text to offer, so the result names only the host.
        detail = QString();
    }
    return LayoutReadResult::Failed(
        keel::TransferErrorKind::Connection, Message(RunFailedKey, {request.Host()}), detail);
}

} // namespace loupe
