#pragma once
// Spooled files of an IBM i host into local PDF, workbook or text files, over one FTP
// connection per run. For each spooled file, after SpoolCommandText::Validate:
//
//   RCMD CPYSPLF ... TOSTMF('/tmp/spool_KEY.txt')   the host copies it into a stream file
//   RETR /tmp/spool_KEY.txt                          into memory (TYPE A; TYPE I for host PDF)
//   the local file KEY.pdf / .xlsx / .txt            written whole and atomically
//   DELE /tmp/spool_KEY.txt, else RCMD RMVLNK ...    also after a failure or a cancel
//
// The host copy exists only between an accepted CPYSPLF and the clean-up; one that could not be
// removed is named in the item's CleanupCommand. When the run's connection can no longer be
// used (a cancel or a time-out in the middle of a reply), the clean-up logs on again on a
// connection of its own.
//
// Keeps no state: one instance serves any number of runs, also at once.

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/ftp_export.h"
#include "keel/ftp/report_columns.h"
#include "keel/ftp/spool_document.h"
#include "keel/ftp/spooled_file_export.h"
#include "keel/ftp/xlsx_workbook_writer.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace keel {

class KEEL_FTP_EXPORT SpooledFileExporter : public ISpooledFileExporter {
public:
    // Progress texts.
    static constexpr const char* StartingKey = "SpoolExport.Starting";         // {0}: the name
    static constexpr const char* RetrievingKey = "SpoolExport.Retrieving";     // {0}: the name
    static constexpr const char* WritingKey = "SpoolExport.Writing";           // {0}: the name
    static constexpr const char* DocumentSizeKey = "SpoolExport.DocumentSize"; // {0}: pages, {1}: lines
    // Failures of one spooled file.
    static constexpr const char* LoginRefusedKey = "SpoolExport.LoginRefused";               // {0}: last reply line
    static constexpr const char* CopyRefusedKey = "SpoolExport.CopyRefused";                 // {0}: name, {1}: reply
    static constexpr const char* RetrieveUnsupportedKey = "SpoolExport.RetrieveUnsupported"; // {0}: name
    static constexpr const char* RetrieveRefusedKey = "SpoolExport.RetrieveRefused";         // {0}: name, {1}: reply
    // The download did not arrive whole: {0} the name, {1} what came (a message with the counts).
    static constexpr const char* RetrieveIncompleteKey = "SpoolExport.RetrieveIncomplete";
    static constexpr const char* FileExistsKey = "SpoolExport.FileExists";     // {0}: file name
    static constexpr const char* WriteFailedKey = "SpoolExport.WriteFailed";   // {0}: file name
    static constexpr const char* AccessDeniedKey = "SpoolExport.AccessDenied"; // {0}: file name
    // Between a reply and the command, or the host path, in a failure's detail.
    static constexpr const char* CommandSeparator = "\nCmd: ";
    static constexpr const char* PathSeparator = "\nFile: ";
    // The sheet of a report written as one, and the start of the names of one sheet per page.
    static constexpr const char* SingleSheetName = "Listing";
    static constexpr const char* PageSheetPrefix = "Report ";
    // The PDF drawn here: Letter, a half-inch margin, at most 10-point text.
    static constexpr double PdfMargin = 36;
    static constexpr double PdfMaxFontSize = 10;

    using ProgressMaker = std::function<SpooledFileExportProgress(
        const platform::LocalizedMessage& step, const std::optional<platform::LocalizedMessage>& detail)>;

    QCoro::Task<SpooledFileExportResult> ExportAsync(SpooledFileExportRequest request,
        SpoolExportProgressReceiver progress, platform::CancellationToken token) override;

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

    struct WrittenFile {
        std::optional<QString> outputPath;
        std::optional<platform::LocalizedMessage> message;
        QString detail;
    };
    // The local file of the downloaded bytes in the request's format, replacing an existing
    // one only with Overwrite. A workbook beyond the grid throws ArgumentError.
    static WrittenFile WriteLocalFile(const SpooledFileExportRequest& request, const HostObjectListEntry& entry,
        const QByteArray& bytes, bool pdfFromHost);
    // ISO-8859-1 text with first-character forms control.
    static SpoolDocument ParseDocument(const QByteArray& bytes);
    // DocumentSizeKey with the page and line counts of the parsed bytes.
    static platform::LocalizedMessage DescribeDocument(
        const QByteArray& bytes, const SpooledFileExportOptions& options);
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
