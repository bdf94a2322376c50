/*
 * Holds the choices for the printed report, converts them to and from the form a document stores,
 * and writes the PDF. The choices are a page format and an array of seven switches reached by
 * index, so the order of that array binds the named setters, the stored form and the restoring
 * together. An export to a file first renders into memory through the export to a device, then
 * writes the finished bytes in one atomic step.
 */
#include "vitrine/workspace/workspace_report.h"

#include "loupe/model/model_checker.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"
#include "vitrine/workspace/pdf_report_exporter.h"

#include <QBuffer>
#include <QDateTime>
#include <QLocale>

namespace vitrine {

namespace {

// The page formats as documents name them.
constexpr std::pair<PdfPageFormat, const char*> PageFormatNames[] = {
    {PdfPageFormat::Letter, "Letter"},
    {PdfPageFormat::Legal, "Legal"},
    {PdfPageFormat::A4, "A4"},
    {PdfPageFormat::Tabloid, "Tabloid"},
};

} // namespace

WorkspaceReport::WorkspaceReport(DataModelWorkspaceViewModel& workspace)
    : ViewModelBase(&workspace)
    , m_workspace(workspace)
{
}

const QList<PageFormatOption>& WorkspaceReport::PageFormatOptions()
{
    static const QList<PageFormatOption> options{PageFormatOption(PdfPageFormat::Letter),
        PageFormatOption(PdfPageFormat::Legal), PageFormatOption(PdfPageFormat::A4),
        PageFormatOption(PdfPageFormat::Tabloid)};
    return options;
}

QVariantList WorkspaceReport::PageFormatOptionList() const
{
    QVariantList list;
    for (const PageFormatOption& option : PageFormatOptions())
        list.append(QVariant::fromValue(option));
    return list;
}

// --- Report options ---------------------------------------------------------------------------

void WorkspaceReport::ShowReportOptions()
{
    // The test for tables comes first: without them SetField is not reached, the panel stays as it
    // is and no signal goes out.
    if (m_workspace.HasTables() && SetField(m_isReportOptionsOpen, true))
        Q_EMIT isReportOptionsOpenChanged();
}

void WorkspaceReport::HideReportOptions()
{
    if (SetField(m_isReportOptionsOpen, false))
        Q_EMIT isReportOptionsOpenChanged();
}

void WorkspaceReport::SetReportPageFormat(PdfPageFormat format)
{
    if (SetField(m_reportPageFormat, format))
        Q_EMIT reportOptionsChanged();
}

std::optional<PageFormatOption> WorkspaceReport::SelectedPageFormatOption() const
{
    // No match is possible, since SetIntReportPageFormat casts any number to a format. The
    // selection is then empty.
    for (const PageFormatOption& option : PageFormatOptions()) {
        if (option.Format() == m_reportPageFormat)
            return option;
    }
    return std::nullopt;
}

QVariant WorkspaceReport::SelectedPageFormatOptionValue() const
{
    const auto option = SelectedPageFormatOption();
    return option ? QVariant::fromValue(*option) : QVariant();
}

void WorkspaceReport::SetSelectedPageFormatOptionValue(const QVariant& option)
{
    // A value that is no page format option, such as an empty variant, leaves the format
    // unchanged.
    if (option.canConvert<PageFormatOption>())
        SetReportPageFormat(option.value<PageFormatOption>().Format());
}

void WorkspaceReport::SetReportSwitch(int index, bool on)
{
    // Valid indexes are 0 to 6. The test must precede the cast to size_t, where a negative index
    // would become a huge one.
    if (index < 0 || index >= int(m_reportSwitches.size()))
        return;
    if (SetField(m_reportSwitches[size_t(index)], on))
        Q_EMIT reportOptionsChanged();
}

loupe::ReportOptionsDto WorkspaceReport::BuildReportOptions() const
{
    // Stays A4 when the current format is not in the name table.
    QString paper = QStringLiteral("A4");
    for (const auto& [format, name] : PageFormatNames) {
        if (format == m_reportPageFormat)
            paper = QString::fromLatin1(name);
    }
    const auto& s = m_reportSwitches;
    // The arguments go by position and all seven are bool, so the compiler would not notice two
    // swapped ones. ApplyReportOptions reads them back in this same order.
    return loupe::ReportOptionsDto(paper, s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
}

void WorkspaceReport::ApplyReportOptions(const loupe::ReportOptionsDto& options)
{
    // A missing, empty or unknown paper keeps this A4. Spaces around the name and its case do not
    // matter: " letter " gives Letter.
    PdfPageFormat format = PdfPageFormat::A4;
    const QString paper = options.Paper().value_or(QString()).trimmed();
    for (const auto& [value, name] : PageFormatNames) {
        if (platform::EqualsOrdinalIgnoreCase(paper, QString::fromLatin1(name)))
            format = value;
    }
    SetReportPageFormat(format);
    // Listed in the order of the switches: RenderFlag lands at index 2, the monochrome switch,
    // Listing at 4, the model report, and SqlText at 5, the query.
    const std::array<bool, 7> switches{options.Landscape(), options.FitToPage(), options.RenderFlag(),
        options.FieldsPage(), options.Listing(), options.SqlText(), options.FindingsReport()};
    for (int i = 0; i < int(switches.size()); ++i)
        SetReportSwitch(i, switches[size_t(i)]);
}

QString WorkspaceReport::SuggestedReportFileName() const
{
    // Library A and source B give A_B_DataModel_, then the local time and .pdf. The C locale keeps
    // the digits the same in every language. The time stops at the minute, so two suggestions
    // within one minute are equal.
    return m_workspace.Library() + u'_' + m_workspace.SourceName() + Latin1(ReportFileStem)
        + QLocale::c().toString(QDateTime::currentDateTime(), Latin1(ReportDatePattern)) + Latin1(ReportExtension);
}

// --- The export -------------------------------------------------------------------------------

int WorkspaceReport::ExportPdfReport(QIODevice& output)
{
    PdfReportOptions options;
    options.format = m_reportPageFormat;
    options.landscape = ReportLandscape();
    options.fitToPage = ReportFitToPage();
    options.monochrome = ReportMonochrome();
    options.includeFields = ReportIncludeFields();
    options.includeModelReport = ReportIncludeModelReport();
    options.includeQuery = ReportIncludeQuery();
    options.includeFindings = ReportIncludeFindings();
    options.headerNote = m_workspace.Session() ? m_workspace.Session()->Host() : QString();
    options.author = m_workspace.HostUser().trimmed();
    // The findings of the model as it is now: the list may be stale or never checked.
    const loupe::WorkspaceModel model = m_workspace.BuildModel();
    // Stays empty when the findings are switched off, and the checker is not run. Otherwise it
    // checks the same model the PDF is made from, so both agree.
    QStringList findings;
    if (options.includeFindings) {
        for (const loupe::CheckFinding& finding : loupe::ModelChecker::CheckAll(model)) {
            const CheckFindingItem item(finding, false);
            findings.append(item.SeverityMark() + u' ' + item.Text());
        }
    }
    // If the export throws, the two steps after it are skipped: the options panel stays open and
    // the status is not changed.
    const int pages = PdfReportExporter::Export(output, model, options, findings);
    HideReportOptions();
    m_workspace.ShowStatus(Message(ReportExportedKey, {pages}));
    return pages;
}

bool WorkspaceReport::ExportPdfReportToFile(const QString& path)
{
    // The whole PDF is made in memory before the target is opened, so an error while rendering
    // never touches the file.
    try {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ExportPdfReport(buffer);
        platform::AtomicFileWriter file(path);
        // The first step that fails skips the rest, so Commit runs only after all the bytes were
        // written.
        if (!file.Open() || !file.Write(bytes) || !file.Commit()) {
            // The system's words as they stand, else the workspace's own.
            const platform::LocalizedMessage reason
                = file.ErrorString().isEmpty() ? Message(WriteIncompleteKey) : PlainMessage(file.ErrorString());
            // Replaces the page count that ExportPdfReport has already put into the status. The
            // reason is itself a message, nested as the argument of this one.
            m_workspace.ShowStatus(Message(ReportFailedKey, {QVariant::fromValue(reason)}));
            return false;
        }
        return true;
    } catch (const platform::Error& error) {
        // Covers platform errors only; exceptions of other types reach the caller.
        m_workspace.ShowStatus(Message(ReportFailedKey, {QVariant::fromValue(FailureDescription(error))}));
        return false;
    }
}

// --- Commands ---------------------------------------------------------------------------------

Command* WorkspaceReport::ShowReportOptionsCommand()
{
    // The command needs no test of its own: without tables ShowReportOptions does nothing.
    return EnsureCommand(m_showReportOptions, [this](const QVariant&) { ShowReportOptions(); });
}

Command* WorkspaceReport::HideReportOptionsCommand()
{
    return EnsureCommand(m_hideReportOptions, [this](const QVariant&) { HideReportOptions(); });
}

} // namespace vitrine
