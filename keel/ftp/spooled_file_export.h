#pragma once
// What a spooled-file export is asked and what it answers: the format and its options, the
// request (host, credentials, the spooled files as read from the host's list screen, the
// local folder), the outcome of each spooled file and of the run, and the progress reports.
// ISpooledFileExporter is the one operation; SpooledFileExporter does it over FTP.

#include "keel/ftp/ftp_export.h"
#include "keel/spool/host_object_list.h"
#include "platform/cancellation.h"
#include "platform/localized_message.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace keel {

enum class SpoolExportFormat : qint32 { Pdf = 0, Workbook = 1, Text = 2 };
// Local: the PDF is drawn here from the downloaded text; Host: the host converts the spooled
// file to PDF and its bytes are kept as they are.
enum class SpoolPdfSource : qint32 { Local = 0, Host = 1 };
// Columns: the report's columns become cells; WholeLines: each line is one cell.
enum class SpoolTableLayout : qint32 { Columns = 0, WholeLines = 1 };

class KEEL_FTP_EXPORT SpooledFileExportOptions {
public:
    SpooledFileExportOptions() = default;
    SpooledFileExportOptions(SpoolExportFormat format, SpoolPdfSource pdfSource, SpoolTableLayout tableLayout,
        bool sheetPerPage, bool repeatHeader, bool formFeeds, bool overwrite)
        : m_format(format)
        , m_pdfSource(pdfSource)
        , m_tableLayout(tableLayout)
        , m_sheetPerPage(sheetPerPage)
        , m_repeatHeader(repeatHeader)
        , m_formFeeds(formFeeds)
        , m_overwrite(overwrite)
    {
    }

    SpoolExportFormat Format() const { return m_format; }
    // Read for PDF only.
    SpoolPdfSource PdfSource() const { return m_pdfSource; }
    // Read for workbooks only: the layout, one sheet per report page, and the first line of
    // the first page repeated atop every further sheet.
    SpoolTableLayout TableLayout() const { return m_tableLayout; }
    bool SheetPerPage() const { return m_sheetPerPage; }
    bool RepeatHeader() const { return m_repeatHeader; }
    // Text: a form feed at each page break.
    bool FormFeeds() const { return m_formFeeds; }
    // An existing local file is replaced; without, it makes its spooled file fail.
    bool Overwrite() const { return m_overwrite; }

    SpooledFileExportOptions WithFormat(SpoolExportFormat v) const;
    SpooledFileExportOptions WithPdfSource(SpoolPdfSource v) const;
    SpooledFileExportOptions WithTableLayout(SpoolTableLayout v) const;
    SpooledFileExportOptions WithSheetPerPage(bool v) const;
    SpooledFileExportOptions WithRepeatHeader(bool v) const;
    SpooledFileExportOptions WithFormFeeds(bool v) const;
    SpooledFileExportOptions WithOverwrite(bool v) const;

    bool operator==(const SpooledFileExportOptions&) const = default;
    QString ToString() const;

private:
    SpoolExportFormat m_format = SpoolExportFormat::Pdf;
    SpoolPdfSource m_pdfSource = SpoolPdfSource::Local;
    SpoolTableLayout m_tableLayout = SpoolTableLayout::Columns;
    bool m_sheetPerPage = true;
    bool m_repeatHeader = false;
    bool m_formFeeds = true;
    bool m_overwrite = false;
};

class KEEL_FTP_EXPORT SpooledFileExportRequest {
public:
    SpooledFileExportRequest() = default;
    SpooledFileExportRequest(QString host, qint32 port, QString user, QString password,
        QList<HostObjectListEntry> spooledFiles, QString outputFolder, SpooledFileExportOptions options);

    const QString& Host() const { return m_host; }
    qint32 Port() const { return m_port; }
    const QString& User() const { return m_user; }
    const QString& Password() const { return m_password; }
    // Exported in this order.
    const QList<HostObjectListEntry>& SpooledFiles() const { return m_spooledFiles; }
    const QString& OutputFolder() const { return m_outputFolder; }
    const SpooledFileExportOptions& Options() const { return m_options; }

    SpooledFileExportRequest WithSpooledFiles(QList<HostObjectListEntry> v) const;
    SpooledFileExportRequest WithOutputFolder(QString v) const;
    SpooledFileExportRequest WithOptions(SpooledFileExportOptions v) const;

    bool operator==(const SpooledFileExportRequest&) const = default;
    // Every property, the password masked.
    QString ToString() const;

private:
    QString m_host = QStringLiteral("");
    qint32 m_port = 21;
    QString m_user = QStringLiteral("");
    QString m_password = QStringLiteral("");
    QList<HostObjectListEntry> m_spooledFiles;
    QString m_outputFolder = QStringLiteral("");
    SpooledFileExportOptions m_options;
};

// The outcome of one spooled file: exported exactly when it has an output path.
class KEEL_FTP_EXPORT SpooledFileExportItem {
public:
    SpooledFileExportItem() = default;
    SpooledFileExportItem(HostObjectListEntry entry, std::optional<QString> outputPath,
        std::optional<platform::LocalizedMessage> message, QString detail, std::optional<QString> cleanupCommand)
        : m_entry(std::move(entry))
        , m_outputPath(std::move(outputPath))
        , m_message(std::move(message))
        , m_detail(detail.isNull() ? QStringLiteral("") : std::move(detail))
        , m_cleanupCommand(std::move(cleanupCommand))
    {
    }

    const HostObjectListEntry& Entry() const { return m_entry; }
    const std::optional<QString>& OutputPath() const { return m_outputPath; }
    // The failure; none on success.
    const std::optional<platform::LocalizedMessage>& Message() const { return m_message; }
    // Host reply, command or failure text, untranslated; empty when there is none.
    const QString& Detail() const { return m_detail; }
    // The host remove command that could not be carried out, for the user to run by hand;
    // none when the host copy was removed or never made.
    const std::optional<QString>& CleanupCommand() const { return m_cleanupCommand; }
    bool Succeeded() const { return m_outputPath.has_value(); }

    SpooledFileExportItem WithCleanupCommand(std::optional<QString> v) const
    {
        auto c = *this;
        c.m_cleanupCommand = std::move(v);
        return c;
    }

    bool operator==(const SpooledFileExportItem&) const = default;
    QString ToString() const;

private:
    HostObjectListEntry m_entry;
    std::optional<QString> m_outputPath;
    std::optional<platform::LocalizedMessage> m_message;
    QString m_detail = QStringLiteral("");
    std::optional<QString> m_cleanupCommand;
};

class KEEL_FTP_EXPORT SpooledFileExportResult {
public:
    SpooledFileExportResult() = default;
    explicit SpooledFileExportResult(QList<SpooledFileExportItem> items)
        : m_items(std::move(items))
    {
    }

    // One per requested spooled file, in request order.
    const QList<SpooledFileExportItem>& Items() const { return m_items; }
    QList<SpooledFileExportItem> Exported() const;
    QList<SpooledFileExportItem> Failed() const;

    bool operator==(const SpooledFileExportResult&) const = default;
    QString ToString() const;

private:
    QList<SpooledFileExportItem> m_items;
};

class KEEL_FTP_EXPORT SpooledFileExportProgress {
public:
    SpooledFileExportProgress() = default;
    SpooledFileExportProgress(qint32 current, qint32 total, platform::LocalizedMessage message,
        std::optional<platform::LocalizedMessage> detail = std::nullopt)
        : m_current(current)
        , m_total(total)
        , m_message(std::move(message))
        , m_detail(std::move(detail))
    {
    }

    // One-based number of the spooled file worked on, and of the request's spooled files.
    qint32 Current() const { return m_current; }
    qint32 Total() const { return m_total; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    const std::optional<platform::LocalizedMessage>& Detail() const { return m_detail; }

    bool operator==(const SpooledFileExportProgress&) const = default;
    QString ToString() const;

private:
    qint32 m_current = 0;
    qint32 m_total = 0;
    platform::LocalizedMessage m_message;
    std::optional<platform::LocalizedMessage> m_detail;
};

using SpoolExportProgressReceiver = std::function<void(const SpooledFileExportProgress&)>;

class KEEL_FTP_EXPORT ISpooledFileExporter {
public:
    virtual ~ISpooledFileExporter() = default;
    // Failures of single spooled files become failed items; a connection failure, a time-out,
    // the cancellation and a workbook beyond the grid end the run and are thrown. The progress
    // receiver may be empty.
    virtual QCoro::Task<SpooledFileExportResult> ExportAsync(
        SpooledFileExportRequest request, SpoolExportProgressReceiver progress, platform::CancellationToken token)
        = 0;
};

} // namespace keel
