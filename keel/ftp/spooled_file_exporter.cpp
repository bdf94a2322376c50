/*
 * Exports spooled files over FTP: the host copies each to a stream file, which is downloaded to a
 * temporary file, written locally in the wanted format and removed from the host. ExportAsync owns
 * the connection and takes the entries in turn through ExportEntryAsync, RetrieveAndWriteAsync and
 * WriteLocalFileAsync. A host PDF is copied byte for byte; downloaded text is read twice, first by
 * MeasureAsync for its shape and columns, then by the writer of the format. Failures of one file
 * come back as failed items, while an exception that ends the run is thrown on after the host copy
 * and the connection have been seen to.
 */
#include "keel/ftp/spooled_file_exporter.h"

#include "keel/ftp/spool_command_text.h"
#include "keel/ftp/spool_record_reader.h"
#include "keel/ftp/transfer_error_text.h"
#include "platform/async.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTemporaryFile>

namespace keel {
namespace {

Q_LOGGING_CATEGORY(lcSpoolExport, "keel.ftp.spool")

// IBM i FTP: path names (NAMEFMT 1) address the stream files of the integrated file system.
constexpr int PathNameFormat = 1;
// The space at the end matters: CleanUpAsync puts the host path directly after it.
constexpr const char* DeleteVerb = "DELE ";
// How long a clean-up on a connection of its own may take in all.
constexpr std::chrono::seconds OwnCleanUpLimit{60};
// The local file is written, and a host PDF copied, in pieces of this size.
constexpr qint64 WritePieceSize = 1024 * 1024;

// An argument may itself be a LocalizedMessage wrapped in a QVariant, as ReconnectAsync does to
// give the reason inside its own message.
platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// The receiver may be empty, and calling an empty std::function throws std::bad_function_call.
void Report(const SpoolExportProgressReceiver& progress, const SpooledFileExportProgress& value)
{
    if (progress)
        progress(value);
}

// The missing output path is what makes the item a failed one. The clean-up command is left out
// here; ExportEntryAsync adds it when the host copy could not be removed.
SpooledFileExportItem Failed(
    const HostObjectListEntry& entry, platform::LocalizedMessage message, const QString& detail)
{
    return SpooledFileExportItem(entry, std::nullopt, std::move(message), detail, std::nullopt);
}

// Throws the stored exception again to learn its type, as an exception_ptr cannot be asked
// directly. It must not be null. CleanUpAsync uses the answer to tell a lost connection or device
// error from failures it has to pass on.
bool IsInputOutputFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::IoError&) {
        return true;
    } catch (const platform::SocketError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A folder, or the first of its parents that exists, that this process may not write into.
bool IsWriteDenied(const QString& folder, const QString& path)
{
    // A file that exists and is read-only counts as denied, whatever its folder allows.
    const QFileInfo target(path);
    if (target.exists() && !target.isWritable())
        return true;
    QDir dir(folder);
    while (!dir.exists() && !dir.isRoot()) {
        if (!dir.cdUp())
            return false;
    }
    return !QFileInfo(dir.absolutePath()).isWritable();
}

// Grouped in the way of the default locale: 1048576 reads 1,048,576 in US English. These texts are
// for messages, not for reading back.
QString Count(qint64 value)
{
    return QLocale().toString(qlonglong(value));
}

// A failure of the local file: access denied where the folder may not be written, else a
// write failure, with the reason as its detail.
SpooledFileExporter::WrittenFile LocalFileFailure(
    const SpooledFileExportRequest& request, const QString& fileName, const QString& reason)
{
    const QString path = QDir(request.OutputFolder()).filePath(fileName);
    const char* key = IsWriteDenied(request.OutputFolder(), path) ? SpooledFileExporter::AccessDeniedKey
                                                                  : SpooledFileExporter::WriteFailedKey;
    // A WrittenFile with a message is a failure, one with a path a success; callers test the
    // message before they use it.
    return {std::nullopt, Message(key, {fileName}), reason};
}

// A device may take fewer bytes than given or return -1. Comparing with the full size catches
// both, so a full disk does not pass for a written file.
void WriteAll(QIODevice& output, const QByteArray& bytes)
{
    if (output.write(bytes) != bytes.size())
        throw platform::IoError(QStringLiteral("The file could not be written: %1").arg(output.errorString()));
}

// The sheets of a workbook export, page by page and line by line: one sheet of every line,
// or one per page with the header line atop every page but the first. The in-memory sheets
// and the streamed workbook come from this one rule.
class SheetLayout {
public:
    // For each sheet begin is called once, then row for its rows, then end. The plainText flag is
    // set when there are no column spans, that is when each line is one cell.
    struct Sink {
        std::function<void(const QString& name, bool plainText)> begin;
        std::function<void(const SheetRow& row)> row;
        std::function<void()> end;
    };

    // The header is dropped here unless it is to be repeated, so BeginPage need only ask whether
    // there is one.
    SheetLayout(
        const SpooledFileExportOptions& options, QList<ColumnSpan> columns, std::optional<QString> header, Sink sink)
        : m_perPage(options.SheetPerPage())
        , m_columns(std::move(columns))
        , m_header(options.RepeatHeader() ? std::move(header) : std::nullopt)
        , m_sink(std::move(sink))
    {
    }

    static QString SingleName() { return QString::fromLatin1(SpooledFileExporter::SingleSheetName); }
    // Takes the one-based page number. Static, so that the streamed workbook can name its sheets
    // ahead by the same rule that BeginPage uses.
    static QString PageName(qint64 page)
    {
        return XlsxWorkbookWriter::SheetName(
            QString::fromLatin1(SpooledFileExporter::PageSheetPrefix) + QString::number(page));
    }

    void BeginPage()
    {
        // With a single sheet, the first page opens it and later pages find it open and change
        // nothing, so their lines run on below one another and no header is repeated.
        if (!m_perPage) {
            Open(SingleName());
            return;
        }
        if (m_open)
            m_sink.end();
        m_open = false;
        ++m_page;
        Open(PageName(m_page));
        // The first page holds the header already, as its own first line. With repetition on,
        // pages of 3 and 2 lines become sheets of 3 and 3 rows.
        if (m_header && m_page > 1)
            m_sink.row(SpooledFileExporter::BuildRow(*m_header, m_columns));
    }

    void Line(const QString& line)
    {
        // Gives a line that comes before any BeginPage a sheet to go to; the sink must not get a
        // row outside one.
        if (!m_open)
            BeginPage();
        m_sink.row(SpooledFileExporter::BuildRow(line, m_columns));
    }

    // Closes the last sheet and must be called exactly once, after the last line. A second call
    // would find no sheet open and add an empty one.
    void Finish()
    {
        // A document without pages: one empty sheet.
        Open(SingleName());
        m_sink.end();
        m_open = false;
    }

private:
    // Does nothing while a sheet is open. BeginPage relies on this for the single sheet, and
    // Finish for a document that had pages.
    void Open(const QString& name)
    {
        if (m_open)
            return;
        m_sink.begin(name, m_columns.isEmpty());
        m_open = true;
    }

    bool m_perPage;
    QList<ColumnSpan> m_columns;
    std::optional<QString> m_header;
    Sink m_sink;
    bool m_open = false;
    // Number of the page whose sheet is open; it counts only with a sheet per page and stays 0
    // otherwise.
    qint64 m_page = 0;
};

// The sheets a workbook of a document of that shape has.
qsizetype SheetCount(const SpoolDocumentShape& shape, const SpooledFileExportOptions& options)
{
    // At least one, for the empty sheet that SheetLayout::Finish opens when there are no pages.
    // The streamed workbook is told this count before its first row, so it has to agree with the
    // sheets SheetLayout really begins.
    return options.SheetPerPage() ? qsizetype(std::max<qint64>(1, shape.PageCount())) : 1;
}

// A workbook beyond the grid ends the run, before anything is written.
void ThrowIfBeyondTheGrid(const HostObjectListEntry& entry, const SpooledFileExporter::MeasuredDocument& measured,
    const SpooledFileExportOptions& options)
{
    const auto fail = [](const char* key, QVariantList arguments) {
        throw SpoolWorkbookLimitError(Message(key, std::move(arguments)));
    };
    const qint64 rowLimit = XlsxWorkbookWriter::MaxRows;
    // Without detected columns the list is empty and this passes, as each line then takes one
    // cell.
    if (measured.columns.size() > XlsxWorkbookWriter::MaxCellsPerRow)
        fail(SpooledFileExporter::TooManyColumnsKey,
            {entry.Name(), Count(measured.columns.size()), Count(XlsxWorkbookWriter::MaxCellsPerRow)});
    // On a single sheet every line is one row and no header is added, so the line count is the row
    // count.
    if (!options.SheetPerPage()) {
        if (measured.shape.LineCount() > rowLimit)
            fail(SpooledFileExporter::TooManyRowsKey,
                {entry.Name(), Count(measured.shape.LineCount()), Count(rowLimit)});
        return;
    }
    // Relies on the line counts MeasureAsync keeps for a workbook with a sheet per page; with an
    // empty list nothing would be checked here.
    const bool header = options.RepeatHeader() && measured.shape.FirstLine().has_value();
    const QList<qint64>& pages = measured.shape.PageLineCounts();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The repeated header takes a row from the second page on. A page of exactly rowLimit
        // lines fits as the first page, but as the second it needs rowLimit + 1 rows and is
        // refused.
        const qint64 rows = pages[i] + (header && i > 0 ? 1 : 0);
        if (rows > rowLimit)
            fail(SpooledFileExporter::PageTooManyRowsKey, {entry.Name(), Count(i + 1), Count(rows), Count(rowLimit)});
    }
}

// Copies from the source's current position to its end, so the caller rewinds first. Between
// pieces the event loop gets a turn and the token is asked, which keeps a large PDF from blocking
// the window and lets a cancel take effect within one piece.
QCoro::Task<void> CopyAsync(QIODevice& from, QIODevice& to, platform::CancellationToken token)
{
    QByteArray piece(WritePieceSize, Qt::Uninitialized);
    for (;;) {
        token.ThrowIfCancellationRequested();
        const qint64 count = from.read(piece.data(), WritePieceSize);
        if (count < 0)
            throw platform::IoError(
                QStringLiteral("The downloaded copy could not be read: %1").arg(from.errorString()));
        if (count == 0)
            break;
        // Wraps the bytes without copying them. They are written before the next read overwrites
        // the buffer.
        WriteAll(to, QByteArray::fromRawData(piece.constData(), count));
        co_await platform::YieldToEventLoop();
    }
}

// The lines of the downloaded text, parsed with forms control, each to the receiver.
QCoro::Task<void> ReadLinesAsync(
    QIODevice& downloaded, SpoolLineParser::LineReceiver receiver, platform::CancellationToken token)
{
    // The same download is read more than once, and each pass leaves the position at the end.
    // Without the rewind the second pass would find no lines.
    if (!downloaded.seek(0))
        throw platform::IoError(
            QStringLiteral("The downloaded copy could not be read: %1").arg(downloaded.errorString()));
    SpoolLineParser parser(true, std::move(receiver));
    // The parser is captured by reference; it lives in this coroutine's frame and so outlasts the
    // read, also while that is suspended.
    const SpoolRecordReader::RecordReceiver onRecord = [&parser](QStringView record) { parser.Add(record); };
    co_await SpoolRecordReader::ReadAsync(downloaded, onRecord, token);
    // The parser holds back the newest line, since an overprint record may still change it.
    // Without this call the report would lose its last line.
    parser.Finish();
}

QCoro::Task<void> WriteTextAsync(
    QIODevice& downloaded, QIODevice& output, bool formFeeds, platform::CancellationToken token)
{
    // Gathers the encoded lines and writes them out once a piece is full. It may pass the piece
    // size by one line, and what is left over is written after the last line.
    QByteArray out;
    bool first = true;
    const SpoolLineParser::LineReceiver onLine = [&](const QString& line, bool startsPage) {
        // As SpoolDocument::ToText: pages apart by an empty line, or one holding a form feed.
        if (startsPage && !first) {
            // Pages A and B give A LF FF LF B LF with form feeds, and A LF LF B LF without. The
            // first page gets no separator before it.
            if (formFeeds)
                out.append('\f');
            out.append('\n');
        }
        first = false;
        out.append(line.toUtf8());
        out.append('\n');
        if (out.size() >= WritePieceSize) {
            WriteAll(output, out);
            out.clear();
        }
    };
    co_await ReadLinesAsync(downloaded, onLine, token);
    WriteAll(output, out);
}

QCoro::Task<void> WritePdfAsync(QIODevice& downloaded, QIODevice& output, const SpoolDocumentShape& shape,
    PdfPageOptions options, platform::CancellationToken token)
{
    // The writer gets the shape before the first line, so it must come from a measuring pass over
    // this same download. Each line that starts a page is preceded by BeginPage, and Finish
    // follows once the last line has been added.
    PdfTextPageWriter pdf(output, options, shape);
    const SpoolLineParser::LineReceiver onLine = [&pdf](const QString& line, bool startsPage) {
        if (startsPage)
            pdf.BeginPage();
        pdf.AddLine(line);
    };
    co_await ReadLinesAsync(downloaded, onLine, token);
    pdf.Finish();
}

QCoro::Task<void> WriteWorkbookAsync(QIODevice& downloaded, QIODevice& output,
    const SpooledFileExporter::MeasuredDocument& measured, SpooledFileExportOptions options,
    platform::CancellationToken token)
{
    const SpoolDocumentShape& shape = measured.shape;
    // Without pages SheetLayout opens one sheet under the single name, so the naming function must
    // give that name and not that of page 1.
    const bool perPage = options.SheetPerPage() && shape.PageCount() > 0;
    XlsxWorkbookStream workbook(output, SheetCount(shape, options),
        [perPage](qsizetype i) { return perPage ? SheetLayout::PageName(i + 1) : SheetLayout::SingleName(); });
    // The sink refers to the workbook, which is therefore declared first. The sheet name passed to
    // begin is ignored, because the workbook names its sheets by index: index 0 is page 1.
    SheetLayout layout(options, measured.columns, shape.FirstLine(),
        SheetLayout::Sink{[&workbook](const QString&, bool plainText) { workbook.BeginSheet(plainText); },
            [&workbook](const SheetRow& row) { workbook.AddRow(row); }, [&workbook] { workbook.EndSheet(); }});
    const SpoolLineParser::LineReceiver onLine = [&layout](const QString& line, bool startsPage) {
        if (startsPage)
            layout.BeginPage();
        layout.Line(line);
    };
    co_await ReadLinesAsync(downloaded, onLine, token);
    // The layout ends the open sheet before the workbook is finished; the other way round, the
    // last sheet would still be open.
    layout.Finish();
    workbook.Finish();
}

} // namespace

QCoro::Task<SpooledFileExportResult> SpooledFileExporter::ExportAsync(
    SpooledFileExportRequest request, SpoolExportProgressReceiver progress, platform::CancellationToken token)
{
    const QList<HostObjectListEntry> entries = request.SpooledFiles();
    QList<SpooledFileExportItem> items;
    items.reserve(entries.size());
    const SpooledFileExportOptions& options = request.Options();
    // Decided once for the run: it sets the transfer type at sign-on, the copy command and host
    // path of each entry, and whether the download is measured or copied as it is.
    const bool pdfFromHost = options.Format() == SpoolExportFormat::Pdf && options.PdfSource() == SpoolPdfSource::Host;

    // The client would refuse such a login once connected: it goes nowhere, and every
    // spooled file fails with it as with a refused login.
    if (!FtpClient::IsSafeCommand(request.User()) || !FtpClient::IsSafeCommand(request.Password())) {
        for (const HostObjectListEntry& entry : entries)
            items.append(Failed(entry, Message(CredentialsLineBreakKey), QString()));
        co_return SpooledFileExportResult(std::move(items));
    }
    // The greeting is not looked at: a host that refuses says so at the login.
    std::unique_ptr<FtpClient> client = co_await FtpClient::ConnectAsync(request.Host(), request.Port(), token);
    // The exception is kept and thrown again below because co_await is not allowed in a catch
    // block, and the connection has to be closed by an awaited call first.
    std::exception_ptr failure;
    try {
        const FtpReply login = co_await SignOnAsync(*client, request, pdfFromHost, token);
        // A refused login is an answer and not an exception: each entry fails with the same reply
        // and the result is returned as usual.
        if (!login.IsPositive()) {
            for (const HostObjectListEntry& entry : entries)
                items.append(Failed(entry, Message(LoginRefusedKey, {login.LastLine()}), login.Text()));
        } else {
            const qint32 total = qint32(entries.size());
            for (qsizetype i = 0; i < entries.size(); ++i) {
                token.ThrowIfCancellationRequested();
                const HostObjectListEntry entry = entries[i];
                const qint32 current = qint32(i + 1);
                ProgressMaker makeProgress = [current, total](const platform::LocalizedMessage& step,
                                                 const std::optional<platform::LocalizedMessage>& detail) {
                    return SpooledFileExportProgress(current, total, step, detail);
                };
                // Nothing is sent for an entry whose name, number or job could change a command.
                const platform::LocalizedMessage invalid = SpoolCommandText::Validate(entry);
                // An empty message means the entry is valid. The check comes before the reconnect,
                // so an invalid entry does not cause a new connection.
                if (!invalid.IsEmpty()) {
                    items.append(Failed(entry, invalid, QString()));
                    continue;
                }
                Report(progress, makeProgress(Message(StartingKey, {entry.Name()}), std::nullopt));
                // A spooled file that failed with its reply still owed (a local write failed
                // under its download) spent the connection: the rest go over a new one, or
                // fail saying why there is none.
                if (!client->CanSendCommands()) {
                    // An empty function means the new connection is ready, and ReconnectAsync has
                    // already put it into client. Otherwise it makes the failed item for each
                    // entry that could not be reached.
                    const UnreachedItem unreached = co_await ReconnectAsync(client, request, pdfFromHost, token);
                    if (unreached) {
                        // Starts at the current entry, so the result still has one item per
                        // request. If the third of five files needs a new connection and gets
                        // none, items three, four and five fail here.
                        for (qsizetype rest = i; rest < entries.size(); ++rest)
                            items.append(unreached(entries[rest]));
                        break;
                    }
                }
                items.append(
                    co_await ExportEntryAsync(*client, request, entry, pdfFromHost, makeProgress, progress, token));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    std::exception_ptr closing;
    try {
        co_await client->DisposeAsync();
    } catch (...) {
        closing = std::current_exception();
    }
    // The run's own failure goes first, so an error on closing cannot hide its cause. Either one
    // is thrown in place of the result.
    if (failure)
        std::rethrow_exception(failure);
    if (closing)
        std::rethrow_exception(closing);
    co_return SpooledFileExportResult(std::move(items));
}

// Every connection that is to export goes through here, so one opened in mid-run has the same name
// format and transfer type as the first. After a refused login nothing more is sent, and the
// caller judges the reply.
QCoro::Task<FtpReply> SpooledFileExporter::SignOnAsync(
    FtpClient& client, const SpooledFileExportRequest& request, bool pdfFromHost, platform::CancellationToken token)
{
    FtpReply login = co_await client.LoginAsync(request.User(), request.Password(), token);
    if (login.IsPositive()) {
        co_await client.SetNameFormatAsync(PathNameFormat, token);
        // True for downloaded text, false for the host's PDF, whose bytes must arrive unchanged.
        co_await client.SetTransferTypeAsync(!pdfFromHost, token);
    }
    co_return login;
}

// Replaces the caller's client in place. Returns an empty function on success, or one that makes
// the failed item for an entry; a cancel is thrown instead.
QCoro::Task<SpooledFileExporter::UnreachedItem> SpooledFileExporter::ReconnectAsync(std::unique_ptr<FtpClient>& client,
    const SpooledFileExportRequest& request, bool pdfFromHost, platform::CancellationToken token)
{
    qCInfo(lcSpoolExport) << "the FTP connection is out of step; opening a new one";
    try {
        co_await client->DisposeAsync();
    } catch (...) {
        qCWarning(lcSpoolExport).noquote()
            << "the spent connection did not close cleanly:" << platform::DescribeException(std::current_exception());
    }
    std::exception_ptr failure;
    try {
        std::unique_ptr<FtpClient> fresh = co_await FtpClient::ConnectAsync(request.Host(), request.Port(), token);
        // Handed to the caller before the login: should the sign-on throw, ExportAsync still
        // closes this connection at its end.
        client = std::move(fresh);
        const FtpReply login = co_await SignOnAsync(*client, request, pdfFromHost, token);
        if (login.IsPositive())
            co_return UnreachedItem();
        // The reply is captured by value, as the function is called after this coroutine has
        // ended.
        co_return [login](const HostObjectListEntry& entry) {
            return Failed(entry, Message(LoginRefusedKey, {login.LastLine()}), login.Text());
        };
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancel ends the whole run. Any other failure becomes the reason given for the remaining
    // files.
    if (token.IsCancellationRequested())
        std::rethrow_exception(failure);
    const platform::LocalizedMessage reason = TransferErrorText::ToMessage(failure, request.Host(), request.Port());
    const QString detail = TransferErrorText::Describe(failure);
    co_return [reason, detail](const HostObjectListEntry& entry) {
        return Failed(entry, Message(NotReconnectedKey, {entry.Name(), QVariant::fromValue(reason)}), detail);
    };
}

QCoro::Task<SpooledFileExportItem> SpooledFileExporter::ExportEntryAsync(FtpClient& client,
    const SpooledFileExportRequest& request, HostObjectListEntry entry, bool pdfFromHost, ProgressMaker makeProgress,
    SpoolExportProgressReceiver progress, platform::CancellationToken token)
{
    // The same path goes into the copy command, the download and the clean-up, so it is made once
    // and passed on.
    const QString hostPath = SpoolCommandText::HostPath(entry, pdfFromHost);
    const QString command = pdfFromHost ? SpoolCommandText::CopyToPdfCommand(entry, hostPath)
                                        : SpoolCommandText::CopyCommand(entry, hostPath);
    const FtpReply copied = co_await client.SendCommandAsync(SpoolCommandText::RemoteCommand(command), token);
    if (!copied.IsPositive()) {
        // No copy was made: nothing to clean up.
        co_return Failed(entry, Message(CopyRefusedKey, {entry.Name(), copied.LastLine()}),
            copied.Text() + QString::fromLatin1(CommandSeparator) + command);
    }

    // From here on a copy exists on the host. Neither a return nor an exception may leave this
    // method before the clean-up below, which is why the failure is held back.
    SpooledFileExportItem item;
    std::exception_ptr failure;
    try {
        item = co_await RetrieveAndWriteAsync(
            client, request, entry, pdfFromHost, hostPath, makeProgress, progress, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // The host copy goes also after a failure or a cancel; with no cancellation of its own.
    std::optional<QString> cleanup;
    std::exception_ptr cleanupFailure;
    try {
        if (client.CanSendCommands())
            cleanup = co_await CleanUpAsync(client, hostPath, platform::CancellationToken());
        else
            cleanup = co_await CleanUpOnNewConnectionAsync(request, hostPath);
    } catch (...) {
        cleanupFailure = std::current_exception();
    }
    // No item is returned when the failure is thrown, so the remove command can only go to the
    // log. A clean-up that fails does not replace the first failure.
    if (failure) {
        if (cleanup || cleanupFailure)
            qCWarning(lcSpoolExport).noquote() << "the host copy" << hostPath << "may remain; remove it with"
                                               << SpoolCommandText::RemoveLinkCommand(hostPath);
        std::rethrow_exception(failure);
    }
    if (cleanupFailure)
        std::rethrow_exception(cleanupFailure);
    // Applies to exported and failed items alike: a file may be written well and still leave its
    // copy on the host.
    if (cleanup)
        item = item.WithCleanupCommand(cleanup);
    co_return item;
}

// Downloads the host copy and turns it into the local file. What concerns this spooled file alone
// is returned as a failed item; a cancel, a lost connection or a workbook beyond the grid is
// thrown, and ExportEntryAsync removes the host copy before passing it on.
QCoro::Task<SpooledFileExportItem> SpooledFileExporter::RetrieveAndWriteAsync(FtpClient& client,
    const SpooledFileExportRequest& request, HostObjectListEntry entry, bool pdfFromHost, QString hostPath,
    ProgressMaker makeProgress, SpoolExportProgressReceiver progress, platform::CancellationToken token)
{
    Report(progress, makeProgress(Message(RetrievingKey, {entry.Name()}), std::nullopt));
    const SpooledFileExportOptions& options = request.Options();
    const QString fileName = FileName(entry, options.Format());
    // The download waits in a file of its own beside the local one, unnamed where the file
    // system allows it: nothing of it is left after a kill.
    const QString folder = request.OutputFolder();
    // Succeeds also when the folder is there already. It has to exist before the temporary file
    // can be opened in it.
    if (!QDir().mkpath(folder)) {
        const WrittenFile failed
            = LocalFileFailure(request, fileName, QStringLiteral("Could not create the folder %1.").arg(folder));
        co_return Failed(entry, *failed.message, failed.detail);
    }
    // The X characters are replaced to make a unique name. The object removes its file when it is
    // destroyed, so each return below drops the download.
    QTemporaryFile downloaded(QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(fileName)));
    if (!downloaded.open()) {
        const WrittenFile failed = LocalFileFailure(request, fileName, downloaded.errorString());
        co_return Failed(entry, *failed.message, failed.detail);
    }
    FtpReply reply;
    std::optional<IncompleteDownloadError> incomplete;
    std::optional<QString> notWritten;
    {
        // The host's PDF is binary: it must come with the size the host gives.
        std::optional<qint64> size;
        if (pdfFromHost)
            size = co_await client.RemoteSizeAsync(hostPath, token);
        try {
            reply = co_await client.DownloadAsync(hostPath, downloaded, size, {}, token);
        } catch (const IncompleteDownloadError& error) {
            // The file fails alone; a connection left out of step is replaced for the next.
            incomplete = error;
        } catch (const DownloadDestinationError& error) {
            // A disk that fills under the download fails this spooled file as a local write
            // does, the old local file untouched.
            notWritten = error.Message();
        }
    }
    // Both errors are looked at before the reply: when the download threw, reply was not assigned
    // and says nothing about the transfer.
    if (notWritten) {
        const WrittenFile failed = LocalFileFailure(request, fileName, *notWritten);
        co_return Failed(entry, *failed.message, failed.detail);
    }
    if (incomplete)
        co_return Failed(entry,
            Message(RetrieveIncompleteKey,
                {entry.Name(),
                    QVariant::fromValue(TransferErrorText::ToMessage(*incomplete, request.Host(), request.Port()))}),
            TransferErrorText::Describe(*incomplete) + QString::fromLatin1(PathSeparator) + hostPath);
    if (!reply.IsPositive()) {
        // In FTP, 500 is an unrecognized command and 502 one that is not implemented, so the
        // server cannot do the retrieval at all. Other refusals concern this file, and the host's
        // last line is shown.
        const platform::LocalizedMessage message = reply.Code() == 500 || reply.Code() == 502
            ? Message(RetrieveUnsupportedKey, {entry.Name()})
            : Message(RetrieveRefusedKey, {entry.Name(), reply.LastLine()});
        co_return Failed(entry, message, reply.Text() + QString::fromLatin1(PathSeparator) + hostPath);
    }
    // Stays empty for a host PDF, which is copied without being parsed; its progress report then
    // has no detail.
    MeasuredDocument measured;
    std::optional<platform::LocalizedMessage> detail;
    if (!pdfFromHost) {
        std::optional<SpooledFileExportItem> refused;
        try {
            measured = co_await MeasureAsync(downloaded, options, token);
        } catch (const SpoolRecordTooLongError& error) {
            refused = Failed(entry,
                Message(LineTooLongKey, {entry.Name(), Count(error.Record()), Count(error.Limit())}), error.Message());
        } catch (const SpoolPageLimitError& error) {
            refused = Failed(entry, Message(TooManyPagesKey, {entry.Name(), Count(error.Limit())}), error.Message());
        } catch (const platform::IoError& error) {
            // The download lies on the local disk, so failing to read it is reported as a local
            // file failure and not as one of the host.
            const WrittenFile failed = LocalFileFailure(request, fileName, error.Message());
            refused = Failed(entry, *failed.message, failed.detail);
        }
        if (refused)
            co_return *refused;
        if (options.Format() == SpoolExportFormat::Pdf) {
            // MeasureAsync has bounded the pages of the report; this bounds the pages the PDF
            // would have. The options must be those WriteLocalFileAsync gives the writer, or the
            // count would be of another document.
            const qint64 pages = PdfTextDocumentWriter::PageCount(measured.shape, PdfOptions(entry));
            if (pages > MaxPages)
                co_return Failed(entry, Message(TooManyPagesKey, {entry.Name(), Count(MaxPages)}),
                    QStringLiteral("The PDF would have %1 pages.").arg(pages));
        }
        detail = DescribeDocument(measured.shape);
    }
    Report(progress, makeProgress(Message(WritingKey, {entry.Name()}), detail));
    const WrittenFile written
        = co_await WriteLocalFileAsync(request, entry, downloaded, std::move(measured), pdfFromHost, token);
    if (written.message)
        co_return Failed(entry, *written.message, written.detail);
    co_return SpooledFileExportItem(entry, written.outputPath, std::nullopt, QString(), std::nullopt);
}

QCoro::Task<SpooledFileExporter::MeasuredDocument> SpooledFileExporter::MeasureAsync(
    QIODevice& downloaded, SpooledFileExportOptions options, platform::CancellationToken token)
{
    // Pages are kept and counted only where each becomes something: a PDF page, a sheet.
    const bool workbook = options.Format() == SpoolExportFormat::Workbook;
    // A workbook with a sheet per page and detected columns needs both; plain text needs neither.
    // For text and single-sheet workbooks the page limit below does not apply.
    const bool pages = options.Format() == SpoolExportFormat::Pdf || (workbook && options.SheetPerPage());
    const bool columns = workbook && options.TableLayout() == SpoolTableLayout::Columns;
    SpoolDocumentShape shape(pages);
    ColumnOccupancy occupancy;
    const SpoolLineParser::LineReceiver onLine = [&](const QString& line, bool startsPage) {
        shape.Add(line, startsPage);
        // Thrown at the first page over the limit, so the rest of a huge report is not read.
        // RetrieveAndWriteAsync turns it into a failed item.
        if (pages && shape.PageCount() > MaxPages)
            throw SpoolPageLimitError(MaxPages);
        if (columns)
            occupancy.Add(line);
    };
    co_await ReadLinesAsync(downloaded, onLine, token);
    // Columns left empty mean one cell per line, which is how BuildRow and the grid check read
    // them.
    MeasuredDocument measured{std::move(shape), {}};
    if (columns)
        measured.columns = occupancy.Detect(ReportColumns::AutomaticThreshold);
    co_return measured;
}

// Returns nothing once the host copy is gone, else the command for the user to run. The FTP delete
// is tried first; if it is refused, the host is told to run its own remove command, and only a
// second refusal leaves the work to the user.
QCoro::Task<std::optional<QString>> SpooledFileExporter::CleanUpAsync(
    FtpClient& client, QString hostPath, platform::CancellationToken token)
{
    const QString remove = SpoolCommandText::RemoveLinkCommand(hostPath);
    std::exception_ptr failure;
    try {
        const FtpReply deleted = co_await client.SendCommandAsync(QString::fromLatin1(DeleteVerb) + hostPath, token);
        if (deleted.IsPositive())
            co_return std::nullopt;
        const FtpReply removed = co_await client.SendCommandAsync(SpoolCommandText::RemoteCommand(remove), token);
        if (removed.IsPositive())
            co_return std::nullopt;
        co_return remove;
    } catch (...) {
        failure = std::current_exception();
    }
    // After a broken connection it is unknown whether the copy was removed, so the command is
    // given to the user. Other exceptions, a cancel among them, go on to the caller.
    if (IsInputOutputFailure(failure))
        co_return remove;
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> SpooledFileExporter::CleanUpOnNewConnectionAsync(
    SpooledFileExportRequest request, QString hostPath)
{
    // Starts as if the copy remained. Only a clean-up that runs to its end changes this, so a
    // failed connection, a refused login or the time limit all leave the command for the user.
    std::optional<QString> remaining = SpoolCommandText::RemoveLinkCommand(hostPath);
    platform::CancellationSource limit;
    // One limit covers the connection, the login and the removal together. The user's token is not
    // used, since this has to run after a cancel too, and without a limit a dead host could hold
    // up the run.
    limit.CancelAfter(OwnCleanUpLimit);
    std::unique_ptr<FtpClient> client;
    try {
        client = co_await FtpClient::ConnectAsync(request.Host(), request.Port(), limit.Token());
        const FtpReply login = co_await client->LoginAsync(request.User(), request.Password(), limit.Token());
        if (login.IsPositive()) {
            co_await client->SetNameFormatAsync(PathNameFormat, limit.Token());
            remaining = co_await CleanUpAsync(*client, hostPath, limit.Token());
        }
    } catch (...) {
        // Logged and not thrown: trouble on this extra connection must not replace the outcome of
        // the export.
        qCWarning(lcSpoolExport).noquote()
            << "the clean-up connection failed:" << platform::DescribeException(std::current_exception());
    }
    // Still null when the connection could not be made.
    if (client) {
        try {
            co_await client->DisposeAsync();
        } catch (...) {
            qCWarning(lcSpoolExport).noquote() << "the clean-up connection did not close cleanly:"
                                               << platform::DescribeException(std::current_exception());
        }
    }
    co_return remaining;
}

// Writes the download in the wanted format under its final name. Input and output errors come back
// as a WrittenFile with a message; a cancel and a workbook beyond the grid are thrown.
QCoro::Task<SpooledFileExporter::WrittenFile> SpooledFileExporter::WriteLocalFileAsync(SpooledFileExportRequest request,
    HostObjectListEntry entry, QIODevice& downloaded, MeasuredDocument measured, bool pdfFromHost,
    platform::CancellationToken token)
{
    const SpooledFileExportOptions& options = request.Options();
    const QString fileName = FileName(entry, options.Format());
    const QString path = QDir(request.OutputFolder()).filePath(fileName);
    // Comes before the grid check, so a file that is already there fails alone and does not end
    // the run over a workbook that would not be written anyway.
    if (!options.Overwrite() && QFileInfo::exists(path))
        co_return WrittenFile{std::nullopt, Message(FileExistsKey, {fileName}), QString()};
    // Kept outside the try block and ahead of the writer: the exception ends the run with no local
    // file touched.
    if (!pdfFromHost && options.Format() == SpoolExportFormat::Workbook)
        ThrowIfBeyondTheGrid(entry, measured, options);

    std::optional<QString> failure;
    try {
        if (!QDir().mkpath(request.OutputFolder()))
            throw platform::IoError(QStringLiteral("Could not create the folder %1.").arg(request.OutputFolder()));
        // Written aside, every write checked, and renamed: a failure, a cancel or a kill leaves
        // the old file, or none.
        platform::AtomicFileWriter writer(path);
        if (!writer.Open())
            throw platform::IoError(writer.Describe());
        QIODevice& file = writer.Device();
        if (pdfFromHost) {
            if (!downloaded.seek(0))
                throw platform::IoError(
                    QStringLiteral("The downloaded copy could not be read: %1").arg(downloaded.errorString()));
            co_await CopyAsync(downloaded, file, token);
        } else {
            // A format value outside the enum is written as PDF, matching FileExtension, which
            // gives it the PDF extension.
            switch (options.Format()) {
            case SpoolExportFormat::Workbook:
                co_await WriteWorkbookAsync(downloaded, file, measured, options, token);
                break;
            case SpoolExportFormat::Text:
                co_await WriteTextAsync(downloaded, file, options.FormFeeds(), token);
                break;
            case SpoolExportFormat::Pdf:
            default:
                co_await WritePdfAsync(downloaded, file, measured.shape, PdfOptions(entry), token);
                break;
            }
        }
        // Puts the new file in place of the old. Leaving the block earlier, by an error or a
        // cancel, skips this step.
        if (!writer.Commit())
            throw platform::IoError(writer.Describe());
    } catch (const platform::IoError& e) {
        failure = e.Message();
    }
    if (failure)
        co_return LocalFileFailure(request, fileName, *failure);
    co_return WrittenFile{path, std::nullopt, QString()};
}

// Decodes as Latin-1 and parses with forms control, as ReadLinesAsync does, but holds the whole
// report in memory.
SpoolDocument SpooledFileExporter::ParseDocument(const QByteArray& bytes)
{
    return SpoolDocument::Parse(QString::fromLatin1(bytes), true);
}

// Gives the pages and lines of the report, which need not equal the pages of the PDF.
platform::LocalizedMessage SpooledFileExporter::DescribeDocument(const SpoolDocumentShape& shape)
{
    return Message(DocumentSizeKey, {Count(shape.PageCount()), Count(shape.LineCount())});
}

// Depends on the entry alone, so the page count taken before writing and the writer itself work
// with equal options.
PdfPageOptions SpooledFileExporter::PdfOptions(const HostObjectListEntry& entry)
{
    return PdfPageOptions(PdfPageSize(), PdfMargin, PdfMaxFontSize, entry.DisplayName(), true);
}

QString SpooledFileExporter::FileExtension(SpoolExportFormat format)
{
    switch (format) {
    case SpoolExportFormat::Workbook:
        return QString::fromLatin1(SpoolCommandText::WorkbookExtension);
    case SpoolExportFormat::Text:
        return QString::fromLatin1(SpoolCommandText::TextExtension);
    case SpoolExportFormat::Pdf:
        break;
    }
    return QString::fromLatin1(SpoolCommandText::PdfExtension);
}

// Used for the temporary file, the failure messages and the final path, which must agree on the
// name; the entry's key tells the files of one run apart.
QString SpooledFileExporter::FileName(const HostObjectListEntry& entry, SpoolExportFormat format)
{
    return entry.Key() + SpoolCommandText::ExtensionSeparator + FileExtension(format);
}

// Makes in memory the sheets that WriteWorkbookAsync streams, through the same SheetLayout and the
// same column threshold, so a change to the sheet rules belongs there and not here. The grid
// limits are not checked.
QList<WorkbookSheet> SpooledFileExporter::BuildSheets(
    const SpoolDocument& document, const SpooledFileExportOptions& options)
{
    const QList<ColumnSpan> columns = options.TableLayout() == SpoolTableLayout::Columns
        ? ReportColumns::Detect(document.AllLines(), ReportColumns::AutomaticThreshold)
        : QList<ColumnSpan>();
    std::optional<QString> header;
    // A document built by hand may have a first page without lines, so both are asked before the
    // first line is taken.
    if (!document.Pages().isEmpty() && !document.Pages().front().Lines().isEmpty())
        header = document.Pages().front().Lines().front();
    QList<WorkbookSheet> sheets;
    QString name;
    bool plainText = false;
    QList<SheetRow> rows;
    SheetLayout layout(options, columns, header,
        SheetLayout::Sink{[&](const QString& n, bool plain) {
                              name = n;
                              plainText = plain;
                          },
            [&](const SheetRow& row) { rows.append(row); },
            [&] {
                sheets.append(WorkbookSheet(name, std::move(rows), plainText));
                // A list that was moved from has no promised content, so it is emptied for the
                // next sheet.
                rows = {};
            }});
    for (const SpoolPage& page : document.Pages()) {
        layout.BeginPage();
        for (const QString& line : page.Lines())
            layout.Line(line);
    }
    layout.Finish();
    return sheets;
}

SheetRow SpooledFileExporter::BuildRow(const QString& line, const QList<ColumnSpan>& columns)
{
    // No columns means the whole line goes into one cell, as the plainText flag announces to the
    // sink.
    if (columns.isEmpty())
        return {SheetCell(line)};
    SheetRow row;
    row.reserve(columns.size());
    for (const QString& text : ReportColumns::SplitRow(line, columns))
        row.append(SheetCell::FromText(text, true, 0));
    return row;
}

} // namespace keel
