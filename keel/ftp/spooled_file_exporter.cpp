#include "keel/ftp/spooled_file_exporter.h"

#include "keel/ftp/pdf_text_document_writer.h"
#include "keel/ftp/spool_command_text.h"
#include "keel/ftp/transfer_error_text.h"
#include "platform/async.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>

namespace keel {
namespace {

Q_LOGGING_CATEGORY(lcSpoolExport, "keel.ftp.spool")

// IBM i FTP: path names (NAMEFMT 1) address the stream files of the integrated file system.
constexpr int PathNameFormat = 1;
constexpr const char* DeleteVerb = "DELE ";
// How long a clean-up on a connection of its own may take in all.
constexpr std::chrono::seconds OwnCleanUpLimit{60};

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

void Report(const SpoolExportProgressReceiver& progress, const SpooledFileExportProgress& value)
{
    if (progress)
        progress(value);
}

SpooledFileExportItem Failed(
    const HostObjectListEntry& entry, platform::LocalizedMessage message, const QString& detail)
{
    return SpooledFileExportItem(entry, std::nullopt, std::move(message), detail, std::nullopt);
}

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

} // namespace

QCoro::Task<SpooledFileExportResult> SpooledFileExporter::ExportAsync(
    SpooledFileExportRequest request, SpoolExportProgressReceiver progress, platform::CancellationToken token)
{
    const QList<HostObjectListEntry> entries = request.SpooledFiles();
    QList<SpooledFileExportItem> items;
    items.reserve(entries.size());
    const SpooledFileExportOptions& options = request.Options();
    const bool pdfFromHost = options.Format() == SpoolExportFormat::Pdf && options.PdfSource() == SpoolPdfSource::Host;

    // The greeting is not looked at: a host that refuses says so at the login.
    std::unique_ptr<FtpClient> client = co_await FtpClient::ConnectAsync(request.Host(), request.Port(), token);
    std::exception_ptr failure;
    try {
        const FtpReply login = co_await client->LoginAsync(request.User(), request.Password(), token);
        if (!login.IsPositive()) {
            for (const HostObjectListEntry& entry : entries)
                items.append(Failed(entry, Message(LoginRefusedKey, {login.LastLine()}), login.Text()));
        } else {
            co_await client->SetNameFormatAsync(PathNameFormat, token);
            co_await client->SetTransferTypeAsync(!pdfFromHost, token);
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
                if (!invalid.IsEmpty()) {
                    items.append(Failed(entry, invalid, QString()));
                    continue;
                }
                Report(progress, makeProgress(Message(StartingKey, {entry.Name()}), std::nullopt));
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
    if (failure)
        std::rethrow_exception(failure);
    if (closing)
        std::rethrow_exception(closing);
    co_return SpooledFileExportResult(std::move(items));
}

QCoro::Task<SpooledFileExportItem> SpooledFileExporter::ExportEntryAsync(FtpClient& client,
    const SpooledFileExportRequest& request, HostObjectListEntry entry, bool pdfFromHost, ProgressMaker makeProgress,
    SpoolExportProgressReceiver progress, platform::CancellationToken token)
{
    const QString hostPath = SpoolCommandText::HostPath(entry, pdfFromHost);
    const QString command = pdfFromHost ? SpoolCommandText::CopyToPdfCommand(entry, hostPath)
                                        : SpoolCommandText::CopyCommand(entry, hostPath);
    const FtpReply copied = co_await client.SendCommandAsync(SpoolCommandText::RemoteCommand(command), token);
    if (!copied.IsPositive()) {
        // No copy was made: nothing to clean up.
        co_return Failed(entry, Message(CopyRefusedKey, {entry.Name(), copied.LastLine()}),
            copied.Text() + QString::fromLatin1(CommandSeparator) + command);
    }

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
    if (failure) {
        if (cleanup || cleanupFailure)
            qCWarning(lcSpoolExport).noquote() << "the host copy" << hostPath << "may remain; remove it with"
                                               << SpoolCommandText::RemoveLinkCommand(hostPath);
        std::rethrow_exception(failure);
    }
    if (cleanupFailure)
        std::rethrow_exception(cleanupFailure);
    if (cleanup)
        item = item.WithCleanupCommand(cleanup);
    co_return item;
}

QCoro::Task<SpooledFileExportItem> SpooledFileExporter::RetrieveAndWriteAsync(FtpClient& client,
    const SpooledFileExportRequest& request, HostObjectListEntry entry, bool pdfFromHost, QString hostPath,
    ProgressMaker makeProgress, SpoolExportProgressReceiver progress, platform::CancellationToken token)
{
    Report(progress, makeProgress(Message(RetrievingKey, {entry.Name()}), std::nullopt));
    QByteArray bytes;
    FtpReply reply;
    std::optional<IncompleteDownloadError> incomplete;
    {
        // The host's PDF is binary: it must come with the size the host gives.
        std::optional<qint64> size;
        if (pdfFromHost)
            size = co_await client.RemoteSizeAsync(hostPath, token);
        QBuffer memory(&bytes);
        memory.open(QIODevice::WriteOnly);
        try {
            reply = co_await client.DownloadAsync(hostPath, memory, size, {}, token);
        } catch (const IncompleteDownloadError& error) {
            // With the connection still in step the next spooled file can go on.
            if (!client.CanSendCommands())
                throw;
            incomplete = error;
        }
    }
    if (incomplete)
        co_return Failed(entry,
            Message(RetrieveIncompleteKey,
                {entry.Name(),
                    QVariant::fromValue(TransferErrorText::ToMessage(*incomplete, request.Host(), request.Port()))}),
            TransferErrorText::Describe(*incomplete) + QString::fromLatin1(PathSeparator) + hostPath);
    if (!reply.IsPositive()) {
        const platform::LocalizedMessage message = reply.Code() == 500 || reply.Code() == 502
            ? Message(RetrieveUnsupportedKey, {entry.Name()})
            : Message(RetrieveRefusedKey, {entry.Name(), reply.LastLine()});
        co_return Failed(entry, message, reply.Text() + QString::fromLatin1(PathSeparator) + hostPath);
    }
    std::optional<platform::LocalizedMessage> detail;
    if (!pdfFromHost)
        detail = DescribeDocument(bytes, request.Options());
    Report(progress, makeProgress(Message(WritingKey, {entry.Name()}), detail));
    const WrittenFile written = WriteLocalFile(request, entry, bytes, pdfFromHost);
    if (written.message)
        co_return Failed(entry, *written.message, written.detail);
    co_return SpooledFileExportItem(entry, written.outputPath, std::nullopt, QString(), std::nullopt);
}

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
    if (IsInputOutputFailure(failure))
        co_return remove;
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> SpooledFileExporter::CleanUpOnNewConnectionAsync(
    SpooledFileExportRequest request, QString hostPath)
{
    std::optional<QString> remaining = SpoolCommandText::RemoveLinkCommand(hostPath);
    platform::CancellationSource limit;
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
        qCWarning(lcSpoolExport).noquote()
            << "the clean-up connection failed:" << platform::DescribeException(std::current_exception());
    }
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

SpooledFileExporter::WrittenFile SpooledFileExporter::WriteLocalFile(const SpooledFileExportRequest& request,
    const HostObjectListEntry& entry, const QByteArray& bytes, bool pdfFromHost)
{
    const SpooledFileExportOptions& options = request.Options();
    const QString fileName = FileName(entry, options.Format());
    const QString path = QDir(request.OutputFolder()).filePath(fileName);
    if (!options.Overwrite() && QFileInfo::exists(path))
        return {std::nullopt, Message(FileExistsKey, {fileName}), QString()};

    QByteArray contents;
    if (pdfFromHost) {
        contents = bytes;
    } else {
        const SpoolDocument document = ParseDocument(bytes);
        switch (options.Format()) {
        case SpoolExportFormat::Workbook:
            contents = XlsxWorkbookWriter::ToBytes(BuildSheets(document, options));
            break;
        case SpoolExportFormat::Text:
            contents = SpoolDocument::ToText(document, options.FormFeeds()).toUtf8();
            break;
        case SpoolExportFormat::Pdf:
        default:
            contents = PdfTextDocumentWriter::ToBytes(
                document, PdfPageOptions(PdfPageSize(), PdfMargin, PdfMaxFontSize, entry.DisplayName(), true));
            break;
        }
    }
    try {
        // Written aside and renamed: a failure leaves the old file, or none.
        platform::SaveFileAtomically(path, contents);
    } catch (const platform::IoError& e) {
        const char* key = IsWriteDenied(request.OutputFolder(), path) ? AccessDeniedKey : WriteFailedKey;
        return {std::nullopt, Message(key, {fileName}), e.Message()};
    }
    return {path, std::nullopt, QString()};
}

SpoolDocument SpooledFileExporter::ParseDocument(const QByteArray& bytes)
{
    return SpoolDocument::Parse(QString::fromLatin1(bytes), true);
}

platform::LocalizedMessage SpooledFileExporter::DescribeDocument(
    const QByteArray& bytes, const SpooledFileExportOptions& options)
{
    Q_UNUSED(options);
    const SpoolDocument document = ParseDocument(bytes);
    const QLocale culture;
    return Message(DocumentSizeKey,
        {culture.toString(qlonglong(document.PageCount())), culture.toString(qlonglong(document.LineCount()))});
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

QString SpooledFileExporter::FileName(const HostObjectListEntry& entry, SpoolExportFormat format)
{
    return entry.Key() + SpoolCommandText::ExtensionSeparator + FileExtension(format);
}

QList<WorkbookSheet> SpooledFileExporter::BuildSheets(
    const SpoolDocument& document, const SpooledFileExportOptions& options)
{
    const QList<ColumnSpan> columns = options.TableLayout() == SpoolTableLayout::Columns
        ? ReportColumns::Detect(document.AllLines(), ReportColumns::AutomaticThreshold)
        : QList<ColumnSpan>();
    const bool plainText = columns.isEmpty();
    std::optional<QString> header;
    if (options.RepeatHeader() && !document.Pages().isEmpty() && !document.Pages().front().Lines().isEmpty())
        header = document.Pages().front().Lines().front();

    if (!options.SheetPerPage()) {
        QList<SheetRow> rows;
        for (const QString& line : document.AllLines())
            rows.append(BuildRow(line, columns));
        return {WorkbookSheet(QString::fromLatin1(SingleSheetName), std::move(rows), plainText)};
    }
    if (document.Pages().isEmpty())
        return {WorkbookSheet(QString::fromLatin1(SingleSheetName), {}, true)};
    QList<WorkbookSheet> sheets;
    for (qsizetype i = 0; i < document.Pages().size(); ++i) {
        QList<SheetRow> rows;
        if (header && i > 0)
            rows.append(BuildRow(*header, columns));
        for (const QString& line : document.Pages()[i].Lines())
            rows.append(BuildRow(line, columns));
        sheets.append(
            WorkbookSheet(XlsxWorkbookWriter::SheetName(QString::fromLatin1(PageSheetPrefix) + QString::number(i + 1)),
                std::move(rows), plainText));
    }
    return sheets;
}

SheetRow SpooledFileExporter::BuildRow(const QString& line, const QList<ColumnSpan>& columns)
{
    if (columns.isEmpty())
        return {SheetCell(line)};
    SheetRow row;
    row.reserve(columns.size());
    for (const QString& text : ReportColumns::SplitRow(line, columns))
        row.append(SheetCell::FromText(text, true, 0));
    return row;
}

} // namespace keel
