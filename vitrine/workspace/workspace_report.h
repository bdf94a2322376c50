#pragma once
// The printable report of the data-model workspace, one job of the workspace: the options
// panel (page format, orientation, fit, colour and which pages go in), the options a document
// keeps, the file name it suggests and the PDF written through PdfReportExporter.
//
//   report.SetReportIncludeFindings(true);
//   report.ExportPdfReportToFile(path); // the status says how many pages, or why not
//
// UI thread only.

#include "loupe/document/model_document_dto.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/page_format_option.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/workspace_texts.h"

#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

class QIODevice;

namespace vitrine {

class DataModelWorkspaceViewModel;

class VITRINE_EXPORT WorkspaceReport : public ViewModelBase, public WorkspaceTexts {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace.")
    Q_PROPERTY(QVariantList pageFormatOptions READ PageFormatOptionList CONSTANT)
    Q_PROPERTY(bool isReportOptionsOpen READ IsReportOptionsOpen NOTIFY isReportOptionsOpenChanged)
    Q_PROPERTY(int reportPageFormat READ IntReportPageFormat WRITE SetIntReportPageFormat NOTIFY reportOptionsChanged)
    Q_PROPERTY(QVariant selectedPageFormatOption READ SelectedPageFormatOptionValue WRITE
            SetSelectedPageFormatOptionValue NOTIFY reportOptionsChanged)
    Q_PROPERTY(bool reportLandscape READ ReportLandscape WRITE SetReportLandscape NOTIFY reportOptionsChanged)
    Q_PROPERTY(bool reportFitToPage READ ReportFitToPage WRITE SetReportFitToPage NOTIFY reportOptionsChanged)
    Q_PROPERTY(bool reportMonochrome READ ReportMonochrome WRITE SetReportMonochrome NOTIFY reportOptionsChanged)
    Q_PROPERTY(
        bool reportIncludeFields READ ReportIncludeFields WRITE SetReportIncludeFields NOTIFY reportOptionsChanged)
    Q_PROPERTY(bool reportIncludeModelReport READ ReportIncludeModelReport WRITE SetReportIncludeModelReport NOTIFY
            reportOptionsChanged)
    Q_PROPERTY(bool reportIncludeQuery READ ReportIncludeQuery WRITE SetReportIncludeQuery NOTIFY reportOptionsChanged)
    Q_PROPERTY(bool reportIncludeFindings READ ReportIncludeFindings WRITE SetReportIncludeFindings NOTIFY
            reportOptionsChanged)
    Q_PROPERTY(vitrine::Command* showReportOptionsCommand READ ShowReportOptionsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* hideReportOptionsCommand READ HideReportOptionsCommand CONSTANT)

public:
    static constexpr const char* ReportFileStem = "_DataModel_";
    static constexpr const char* ReportDatePattern = "yyyyMMdd-HHmm";
    static constexpr const char* ReportExtension = ".pdf";

    // The report of the workspace (which owns it).
    explicit WorkspaceReport(DataModelWorkspaceViewModel& workspace);

    static const QList<PageFormatOption>& PageFormatOptions();
    QVariantList PageFormatOptionList() const;
    bool IsReportOptionsOpen() const { return m_isReportOptionsOpen; }
    PdfPageFormat ReportPageFormat() const { return m_reportPageFormat; }
    void SetReportPageFormat(PdfPageFormat format);
    int IntReportPageFormat() const { return int(m_reportPageFormat); }
    void SetIntReportPageFormat(int format) { SetReportPageFormat(PdfPageFormat(format)); }
    std::optional<PageFormatOption> SelectedPageFormatOption() const;
    QVariant SelectedPageFormatOptionValue() const;
    void SetSelectedPageFormatOptionValue(const QVariant& option);
    bool ReportLandscape() const { return m_reportSwitches[0]; }
    bool ReportFitToPage() const { return m_reportSwitches[1]; }
    bool ReportMonochrome() const { return m_reportSwitches[2]; }
    bool ReportIncludeFields() const { return m_reportSwitches[3]; }
    bool ReportIncludeModelReport() const { return m_reportSwitches[4]; }
    bool ReportIncludeQuery() const { return m_reportSwitches[5]; }
    bool ReportIncludeFindings() const { return m_reportSwitches[6]; }
    void SetReportLandscape(bool on) { SetReportSwitch(0, on); }
    void SetReportFitToPage(bool on) { SetReportSwitch(1, on); }
    void SetReportMonochrome(bool on) { SetReportSwitch(2, on); }
    void SetReportIncludeFields(bool on) { SetReportSwitch(3, on); }
    void SetReportIncludeModelReport(bool on) { SetReportSwitch(4, on); }
    void SetReportIncludeQuery(bool on) { SetReportSwitch(5, on); }
    void SetReportIncludeFindings(bool on) { SetReportSwitch(6, on); }
    // The seven switches in their fixed order; an index outside them is ignored.
    const std::array<bool, 7>& ReportSwitches() const { return m_reportSwitches; }
    void SetReportSwitch(int index, bool on);

    // The options as a document keeps them, and back (an unknown paper is A4).
    loupe::ReportOptionsDto BuildReportOptions() const;
    void ApplyReportOptions(const loupe::ReportOptionsDto& options);

    // Opens only over a diagram with tables.
    void ShowReportOptions();
    void HideReportOptions();
    QString SuggestedReportFileName() const;
    // Writes the report with the report settings; the status gives the page count. Errors of
    // the writing reach the caller.
    int ExportPdfReport(QIODevice& output);
    // The report into a file, atomically: a failure leaves the old file (or none), and the
    // status says why. True when the file was written.
    bool ExportPdfReportToFile(const QString& path);

    Command* ShowReportOptionsCommand();
    Command* HideReportOptionsCommand();

Q_SIGNALS:
    void isReportOptionsOpenChanged();
    void reportOptionsChanged();

private:
    DataModelWorkspaceViewModel& m_workspace;
    PdfPageFormat m_reportPageFormat = PdfPageFormat::A4;
    std::array<bool, 7> m_reportSwitches{true, true, false, true, true, false, false};
    bool m_isReportOptionsOpen = false;
    Command* m_showReportOptions = nullptr;
    Command* m_hideReportOptions = nullptr;
};

} // namespace vitrine
