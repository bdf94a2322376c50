#pragma once
// Spooled files of an IBM i host into local PDF, workbook or text files, over one FTP
// connection per run. For each spooled file, after SpoolCommandText::Validate:
//
//   RCMD CPYSPLF ... TOSTMF('/tmp/spool_KEY.txt')   the host copies it into a stream file
//   RETR /tmp/spool_KEY.txt                          into an unnamed file beside the local one
//                                                    (TYPE A; TYPE I for host PDF)
//   the local file KEY.pdf / .xlsx / .txt            written aside, then renamed over
//   DELE /tmp/spool_KEY.txt, else RCMD RMVLNK ...    also after a failure or a cancel
//
// A downloaded text is read twice, in pieces with the event loop turning between them: once
// to measure it (pages, lines, the widest line, a workbook's columns), once to write it. So
// memory stays flat however large the spooled file, and a kill leaves the old local file or
// the whole new one. What one spooled file may make the export hold is bounded: a record of
// SpoolRecordReader::MaxRecordLength, and MaxPages pages of a PDF or of a workbook's sheets;
// past them that spooled file fails with a message of its own.
//
// The host copy exists only between an accepted CPYSPLF and the clean-up; one that could not be
// removed is named in the item's CleanupCommand. When the run's connection can no longer be
// used (a cancel or a time-out in the middle of a reply), the clean-up logs on again on a
// connection of its own.
//
// Keeps no state: one instance serves any number of runs, also at once.

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/ftp_export.h"
#include "keel/ftp/pdf_text_document_writer.h"
#include "keel/ftp/report_columns.h"
#include "keel/ftp/spool_document.h"
#include "keel/ftp/spooled_file_export.h"
#include "keel/ftp/xlsx_workbook_writer.h"
#include "platform/errors.h"
#include "platform/message_source.h"

#include <QByteArray>
#include <QIODevice>

#include <functional>
#include <optional>

namespace keel {

// A spooled file that does not fit a workbook's grid. It ends the run, as the writer's limit
// does, with a message that names the spooled file and the limit.
class KEEL_FTP_EXPORT SpoolWorkbookLimitError : public platform::ArgumentError, public platform::IMessageSource {
public:
    explicit SpoolWorkbookLimitError(platform::LocalizedMessage message)
        : ArgumentError(message.ToString())
        , m_message(std::move(message))
    {
    }
    const char* TypeName() const noexcept override { return "SpoolWorkbookLimitError"; }
    platform::LocalizedMessage UserMessage() const override { return m_message; }

private:
    platform::LocalizedMessage m_message;
};

// More pages than an export writes, found while measuring.
class KEEL_FTP_EXPORT SpoolPageLimitError : public platform::FormatError {
public:
    explicit SpoolPageLimitError(qint64 limit)
        : FormatError(QStringLiteral("The report has more than %1 pages.").arg(limit))
        , m_limit(limit)
    {
    }
    const char* TypeName() const noexcept override { return "SpoolPageLimitError"; }
    qint64 Limit() const noexcept { return m_limit; }

private:
    qint64 m_limit;
};

class KEEL_FTP_EXPORT SpooledFileExporter : public ISpooledFileExporter {
public:
    // Progress texts.
    static constexpr const char* StartingKey = "SpoolExport.Starting";         // {0}: the name
    static constexpr const char* RetrievingKey = "SpoolExport.Retrieving";     // {0}: the name
    static constexpr const char* WritingKey = "SpoolExport.Writing";           // {0}: the name
    static constexpr const char* DocumentSizeKey = "SpoolExport.DocumentSize"; // {0}: pages, {1}: lines
    // Failures of one spooled file.
    static constexpr const char* LoginRefusedKey = "SpoolExport.LoginRefused"; // {0}: last reply line
    // CR, LF or NUL in the user or the password, refused before connecting.
    static constexpr const char* CredentialsLineBreakKey = "Transfer.CredentialsLineBreak";
    static constexpr const char* CopyRefusedKey = "SpoolExport.CopyRefused";                 // {0}: name, {1}: reply
    static constexpr const char* RetrieveUnsupportedKey = "SpoolExport.RetrieveUnsupported"; // {0}: name
    static constexpr const char* RetrieveRefusedKey = "SpoolExport.RetrieveRefused";         // {0}: name, {1}: reply
    // The download did not arrive whole: {0} the name, {1} what came (a message with the counts).
    static constexpr const char* RetrieveIncompleteKey = "SpoolExport.RetrieveIncomplete";
    // The connection a failed spooled file spent could not be opened again: {0} the name, {1}
    // how it failed (a message).
    static constexpr const char* NotReconnectedKey = "SpoolExport.NotReconnected";
    static constexpr const char* FileExistsKey = "SpoolExport.FileExists";     // {0}: file name
    static constexpr const char* WriteFailedKey = "SpoolExport.WriteFailed";   // {0}: file name
    static constexpr const char* AccessDeniedKey = "SpoolExport.AccessDenied"; // {0}: file name
    // A record beyond SpoolRecordReader::MaxRecordLength: {0} the name, {1} the record, {2} the limit.
    static constexpr const char* LineTooLongKey = "SpoolExport.LineTooLong";
    // More pages than MaxPages to write: {0} the name, {1} MaxPages.
    static constexpr const char* TooManyPagesKey = "SpoolExport.TooManyPages";
    // Workbooks beyond the grid, ending the run: {0} the name, {1} its lines, {2} the row limit;
    // one sheet per page: {0} the name, {1} the page, {2} its rows, {3} the limit; {0} the
    // name, {1} its columns, {2} the cell limit of a row.
    static constexpr const char* TooManyRowsKey = "SpoolExport.TooManyRows";
    static constexpr const char* PageTooManyRowsKey = "SpoolExport.PageTooManyRows";
    static constexpr const char* TooManyColumnsKey = "SpoolExport.TooManyColumns";
    // Between a reply and the command, or the host path, in a failure's detail.
    static constexpr const char* CommandSeparator = "\nCmd: ";
    static constexpr const char* PathSeparator = "\nFile: ";
    // The sheet of a report written as one, and the start of the names of one sheet per page.
    static constexpr const char* SingleSheetName = "Listing";
    static constexpr const char* PageSheetPrefix = "Report ";
    // The PDF drawn here: Letter, a half-inch margin, at most 10-point text.
    static constexpr double PdfMargin = 36;
    static constexpr double PdfMaxFontSize = 10;
    // The most pages one spooled file is written with, as a PDF or as a workbook of one sheet
    // per page. However short, every page costs the PDF's cross-reference table and the
    // workbook's zip directory some bytes, held until the file is finished; at this bound
    // they stay within a few dozen megabytes.
    static constexpr qint64 MaxPages = 1000000;

    using ProgressMaker = std::function<SpooledFileExportProgress(
        const platform::LocalizedMessage& step, const std::optional<platform::LocalizedMessage>& detail)>;

    QCoro::Task<SpooledFileExportResult> ExportAsync(SpooledFileExportRequest request,
        SpoolExportProgressReceiver progress, platform::CancellationToken token) override;

    // The login and the session's settings of a run; the login's reply either way.
    QCoro::Task<FtpReply> SignOnAsync(FtpClient& client, const SpooledFileExportRequest& request, bool pdfFromHost,
        platform::CancellationToken token);
    // What a spooled file that found no connection becomes; empty when there is one.
    using UnreachedItem = std::function<SpooledFileExportItem(const HostObjectListEntry&)>;
    // Replaces a connection that is out of step with a new one, signed on.
    QCoro::Task<UnreachedItem> ReconnectAsync(std::unique_ptr<FtpClient>& client,
        const SpooledFileExportRequest& request, bool pdfFromHost, platform::CancellationToken token);
    // The steps of one run, in the order they happen. The client and the request belong to
    // the caller, who awaits each step.
    QCoro::Task<SpooledFileExportItem> ExportEntryAsync(FtpClient& client, const SpooledFileExportRequest& request,
        HostObjectListEntry entry, bool pdfFromHost, ProgressMaker makeProgress, SpoolExportProgressReceiver progress,
        platform::CancellationToken token);
    QCoro::Task<SpooledFileExportItem> RetrieveAndWriteAsync(FtpClient& client, const SpooledFileExportRequest& request,
        HostObjectListEntry entry, bool pdfFromHost, QString hostPath, ProgressMaker makeProgress,
        SpoolExportProgressReceiver progress, platform::CancellationToken token);
    // DELE, then RMVLNK; the remove command when neither took, none when the copy is gone.
    QCoro::Task<std::optional<QString>> CleanUpAsync(
        FtpClient& client, QString hostPath, platform::CancellationToken token);

    // What the first pass over a downloaded text finds: the document's shape and, for a
    // workbook of report columns, its columns. SpoolRecordTooLongError, SpoolPageLimitError
    // (pages are counted for a PDF and for a sheet per page only), IoError, OperationCanceled.
    struct MeasuredDocument {
        SpoolDocumentShape shape;
        QList<ColumnSpan> columns;
    };
    static QCoro::Task<MeasuredDocument> MeasureAsync(
        QIODevice& downloaded, SpooledFileExportOptions options, platform::CancellationToken token);

    struct WrittenFile {
        std::optional<QString> outputPath;
        std::optional<platform::LocalizedMessage> message;
        QString detail;
    };
    // The local file of the downloaded bytes in the request's format, replacing an existing
    // one only with Overwrite; written aside from the download's start and renamed over the
    // target. A workbook beyond the grid throws SpoolWorkbookLimitError before anything is
    // written.
    static QCoro::Task<WrittenFile> WriteLocalFileAsync(SpooledFileExportRequest request, HostObjectListEntry entry,
        QIODevice& downloaded, MeasuredDocument measured, bool pdfFromHost, platform::CancellationToken token);
    // ISO-8859-1 text with first-character forms control.
    static SpoolDocument ParseDocument(const QByteArray& bytes);
    // DocumentSizeKey with the page and line counts.
    static platform::LocalizedMessage DescribeDocument(const SpoolDocumentShape& shape);
    // The PDF drawn for an entry.
    static PdfPageOptions PdfOptions(const HostObjectListEntry& entry);
    static QString FileExtension(SpoolExportFormat format);
    // The local file's name: the entry's Key and the format's extension.
    static QString FileName(const HostObjectListEntry& entry, SpoolExportFormat format);

    // The sheets of a workbook: the report's columns (or whole lines) as cells, in one sheet
    // or one per page, the header line repeated when asked.
    static QList<WorkbookSheet> BuildSheets(const SpoolDocument& document, const SpooledFileExportOptions& options);
    static SheetRow BuildRow(const QString& line, const QList<ColumnSpan>& columns);

private:
    // The clean-up on a connection of its own, for a run whose connection can no longer be used.
    QCoro::Task<std::optional<QString>> CleanUpOnNewConnectionAsync(SpooledFileExportRequest request, QString hostPath);
};

} // namespace keel
