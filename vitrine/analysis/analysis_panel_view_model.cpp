/*
 * Carries an analysis from the edited inputs to a stored answer and its files. Inputs and settings
 * feed a lazily prepared request, which the estimate texts read; a change drops that cache and
 * announces the computed properties. Counting, previewing and analysing are coroutines on this
 * object, so after each wait they check that it still exists. A run stores its answer part by
 * part, and saving and exporting later work from those stored parts. The ticker's state decides
 * whether a result message carries the elapsed time, so the activity must be stopped after the
 * result is shown.
 */
#include "vitrine/analysis/analysis_panel_view_model.h"

#include "loupe/ai/ai_error_classifier.h"
#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/analysis/docx_exporter.h"
#include "platform/errors.h"
#include "vitrine/analysis/analysis_core.h"
#include "vitrine/analysis/analysis_diagram_control.h"
#include "vitrine/analysis/analysis_estimate_texts.h"
#include "vitrine/analysis/analysis_result_files.h"
#include "vitrine/toolkit/ai_service_settings.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/localization_service.h"

#include <QLocale>
#include <QPointer>

namespace vitrine {
namespace {

// These keys are used as they stand for every panel, unlike the wording in Texts, which each panel
// supplies.
constexpr const char* SaveFailedKey = "FileAnalysis.SaveFailed";
constexpr const char* NothingToExportKey = "FileAnalysis.NothingToExport";
constexpr const char* ExportedKey = "FileAnalysis.Exported";
constexpr const char* ExportFailedKey = "FileAnalysis.ExportFailed";

} // namespace

AnalysisPanelViewModel::AnalysisPanelViewModel(Texts texts, AiSettingsViewModel* aiSettings,
    std::shared_ptr<loupe::IAnalysisBackend> backend, QString outputFolder, std::shared_ptr<SettingsService> settings,
    QObject* parent)
    : ViewModelBase(parent)
    , m_texts(std::move(texts))
    , m_aiSettings(AiServiceSettingsOf(aiSettings))
    , m_selector(backend ? std::make_shared<loupe::AnalysisBackendSelector>(backend, backend)
                         : std::make_shared<loupe::AnalysisBackendSelector>())
    , m_settings(settings ? std::move(settings) : std::make_shared<SettingsService>())
    , m_outputFolder(outputFolder.isEmpty() ? DefaultOutputFolder() : std::move(outputFolder))
    , m_ticker([this](const QString& text) { SetElapsedText(text); })
{
    // Must come before the connections below, which need the settings form as their sender.
    if (!m_aiSettings)
        throw platform::ArgumentNullError(QStringLiteral("aiSettings"));
    // Goes straight to the signal and keeps the prepared request, while the output limit and the
    // provider below go into the estimate and so must drop it.
    connect(m_aiSettings, &AiServiceSettings::verificationChanged, this, &AnalysisPanelViewModel::computedChanged);
    // The estimate follows the form's provider and output limit as the user edits them.
    connect(
        m_aiSettings, &AiServiceSettings::maxTokensTextChanged, this, &AnalysisPanelViewModel::RaiseComputedChanged);
    connect(
        m_aiSettings, &AiServiceSettings::selectedProviderChanged, this, &AnalysisPanelViewModel::RaiseComputedChanged);
    // The computed texts are made when read: they are read anew in the new language.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        Q_EMIT findingsChanged();
        RaiseComputedChanged();
    });
}

AnalysisPanelViewModel::~AnalysisPanelViewModel() = default;

QString AnalysisPanelViewModel::DefaultOutputFolder()
{
    return AnalysisResultFiles::DefaultOutputFolder();
}

void AnalysisPanelViewModel::SetInstructionText(const QString& text)
{
    if (SetField(m_instructionText, text)) {
        Q_EMIT instructionTextChanged();
        Invalidate();
    }
}

// The index is 0 to 2, one less than the number in the property's name: extraText3 is stored at 2.
// All three share one change signal.
void AnalysisPanelViewModel::SetExtraText(int index, const QString& text)
{
    if (SetField(m_extraTexts[index], text)) {
        Q_EMIT extraTextChanged();
        Invalidate();
    }
}

QVariantList AnalysisPanelViewModel::FindingItems() const
{
    return AnalysisResultFiles::FindingItems(m_findings);
}

// Prepared on first use and then shared by all readers. The reference holds only until
// RaiseComputedChanged drops the cache, and a new m_measuredTokens shows up only after that call
// too.
const loupe::PreparedAnalysisRequest& AnalysisPanelViewModel::PreparedRequest() const
{
    if (!m_prepared)
        m_prepared = loupe::SourceAnalysisPreparation::Prepare(
            BuildRequest(), m_aiSettings->BuildSettings(), m_measuredTokens);
    return *m_prepared;
}

QString AnalysisPanelViewModel::TokenLimitWarningText() const
{
    // HasInput is asked first, so that no request is prepared when there is nothing to estimate.
    return HasInput() && !IsWithinTokenLimit() ? EstimateLimitText() : QString();
}

QString AnalysisPanelViewModel::PreviewWarningText() const
{
    const QString blocked = AnalyzeBlockedText();
    return blocked.isEmpty() ? TokenLimitWarningText() : blocked;
}

QString AnalysisPanelViewModel::EstimateSizeText() const
{
    // Each of the four estimate getters makes all four texts and keeps one; the costlier
    // preparation is shared through the cache.
    return AnalysisEstimateTexts::Of(PreparedRequest()).size;
}

QString AnalysisPanelViewModel::EstimateDetailsText() const
{
    return AnalysisEstimateTexts::Of(PreparedRequest()).details;
}

QString AnalysisPanelViewModel::EstimateCostText() const
{
    return AnalysisEstimateTexts::Of(PreparedRequest()).cost;
}

QString AnalysisPanelViewModel::EstimateLimitText() const
{
    return AnalysisEstimateTexts::Of(PreparedRequest()).limit;
}

QCoro::Task<void> AnalysisPanelViewModel::CountTokensAsync()
{
    const platform::LocalizedMessage blocked = CountBlockedMessage();
    if (!blocked.IsEmpty()) {
        ShowStatus(blocked);
        co_return;
    }
    const loupe::AiSettings settings = m_aiSettings->BuildSettings();
    if (settings.UsesCommandLineTool()) {
        // A count measured earlier through the API is dropped, so the estimate goes back to its
        // own figure.
        m_measuredTokens.reset();
        ShowStatus(PanelMessage(m_texts.countNotAvailable));
        RaiseComputedChanged();
        co_return;
    }
    SetIsBusy(true);
    ShowStatus(PanelMessage(m_texts.counting));
    // canAnalyze depends on the busy state but is announced by computedChanged, so the change of
    // IsBusy needs this call as well; the same holds at the end.
    RaiseComputedChanged();
    // The panel may be destroyed during the wait; the pointer then turns null and no member may be
    // touched.
    const QPointer<AnalysisPanelViewModel> self(this);
    const AnalysisCore::CountOutcome outcome = co_await AnalysisCore::CountInputTokensAsync(
        m_selector->Select(settings), settings, BuildRequest(), m_texts.prefix);
    if (!self)
        co_return;
    // Stored before RaiseComputedChanged, so that the request prepared next takes the new count
    // in.
    m_measuredTokens = outcome.count;
    ShowStatus(outcome.status);
    SetIsBusy(false);
    RaiseComputedChanged();
}

QCoro::Task<void> AnalysisPanelViewModel::PreviewPromptAsync()
{
    // A failed check has already told the user why, so nothing is added here.
    if (!CheckInputCurrent())
        co_return;
    const platform::LocalizedMessage problem = PreviewBlockedMessage();
    if (!problem.IsEmpty()) {
        ShowStatus(problem);
        co_return;
    }
    const QPointer<AnalysisPanelViewModel> self(this);
    // The count is a courtesy to the preview, not a condition: if none comes back, the prompt is
    // shown all the same, and the status set below replaces what the count said.
    if (!m_measuredTokens)
        co_await CountTokensAsync();
    if (!self)
        co_return;
    SetPromptPreviewText(loupe::AnalysisPromptBuilder::Build(BuildRequest()));
    SetIsPromptPreviewVisible(true);
    ShowStatus(PanelMessage(m_texts.previewShown));
}

void AnalysisPanelViewModel::ClosePromptPreview()
{
    SetIsPromptPreviewVisible(false);
    ShowStatus(PanelMessage(m_texts.previewClosed));
}

void AnalysisPanelViewModel::ApplyRecommendedMaxTokens()
{
    // Copied as a number, because setting the limit text below raises a change that drops the
    // prepared request this value came from.
    const qint32 recommended = PreparedRequest().RecommendedMaxTokens();
    if (!AnalysisCore::CanApplyRecommendedMaxTokens(recommended))
        return;
    // The form gets plain digits and the status gets the user's number format: 16000 is stored as
    // "16000" and told as "16,000" in an English locale.
    m_aiSettings->SetMaxTokensText(QString::number(recommended));
    m_aiSettings->SaveSettings();
    ShowStatus(PanelMessage(m_texts.maxTokensApplied, QLocale().toString(recommended)));
    Invalidate();
}

platform::LocalizedMessage AnalysisPanelViewModel::ProgressMessage(qint32 count) const
{
    // AnalyzeAsync passes 0 before the first report, which gives the waiting text; a count of 1250
    // gives the receiving text with that number.
    if (count <= 0)
        return PanelMessage(m_texts.waiting);
    return PanelMessage(m_texts.receiving, QLocale().toString(count));
}

QCoro::Task<void> AnalysisPanelViewModel::AnalyzeAsync()
{
    const platform::LocalizedMessage refusal = AnalyzeRefusal();
    if (!refusal.IsEmpty()) {
        ShowStatus(refusal);
        co_return;
    }
    // Settings and request are copied now, so edits made while the run goes on do not reach it.
    // The local backend pointer likewise keeps the backend alive through the wait, even if this
    // panel goes away.
    const loupe::AiSettings settings = m_aiSettings->BuildSettings();
    const loupe::SourceAnalysisRequest request = BuildRequest();
    std::shared_ptr<loupe::IAnalysisBackend> backend = m_selector->Select(settings);
    m_cancel = std::make_unique<platform::CancellationSource>();
    const platform::CancellationToken token = m_cancel->Token();
    // The last answer stays until this one replaces it: a cancelled or failed run keeps it.
    SetIsPromptPreviewVisible(false);
    SetErrorDetail(QString());
    SetResultBannerText(platform::LocalizedMessage());
    SetIsBusy(true);
    SetIsAnalyzing(true);
    StartActivity(AnalysisActivity(settings));
    ShowStatus(ProgressMessage(0));
    // Refreshes canAnalyze now that the panel is busy. The preview was closed above, so this does
    // not replace the waiting status with the one about changed inputs.
    Invalidate();
    // The backend may report from its own thread; the count reaches the status on ours, and
    // only while this run goes on.
    const QPointer<AnalysisPanelViewModel> self(this);
    const loupe::AnalysisProgress progress = [self](qint32 count) {
        QMetaObject::invokeMethod(
            self,
            [self, count] {
                if (self && self->IsAnalyzing())
                    self->ShowStatus(self->ProgressMessage(count));
            },
            Qt::QueuedConnection);
    };
    try {
        const loupe::AnalysisAnswer answer = co_await backend->AnalyzeAsync(settings, request, progress, token);
        if (!self)
            co_return;
        // All parts are stored before OnAnswer, so the panel's override can already read the new
        // answer through the getters. The ticker still runs at that point, which lets a banner
        // shown there include the time.
        SetFindings(answer.Findings());
        SetAnswerSummary(answer.Summary());
        SetGeneratedSource(answer.Recommendations());
        m_modelText = answer.Model();
        OnAnswer(answer, settings);
    } catch (const platform::OperationCanceled&) {
        // The user's own doing: said with the time it ran, in the status only.
        if (self)
            ShowStatus(PanelMessage(m_texts.canceled, ElapsedText()));
    } catch (const std::exception& failure) {
        if (self) {
            // The tool's own words go under the message; other failures say all in it.
            const auto* tool = dynamic_cast<const loupe::CommandLineBackendException*>(&failure);
            SetErrorDetail(tool ? tool->Detail() : QString());
            const platform::LocalizedMessage failed = FailureMessage(loupe::AiErrorClassifier::ToMessage(failure));
            ShowStatus(failed);
            ShowResult(failed, false);
        }
    }
    if (!self)
        co_return;
    // Success, cancel and failure all end here. The activity stops only after the messages that
    // quote its time, and Invalidate comes last so that canAnalyze is read with the busy state
    // cleared.
    m_cancel.reset();
    SetIsAnalyzing(false);
    SetIsBusy(false);
    StopActivity();
    Invalidate();
}

void AnalysisPanelViewModel::Cancel()
{
    // The source exists only during a run, so a call at another time does nothing. The run itself
    // clears the state once the backend has answered the cancellation.
    if (m_cancel)
        m_cancel->Cancel();
}

void AnalysisPanelViewModel::DismissResult()
{
    SetResultBannerText(platform::LocalizedMessage());
    SetErrorDetail(QString());
}

void AnalysisPanelViewModel::SaveResult()
{
    if (GeneratedSource().isEmpty()) {
        ShowStatus(PanelMessage(m_texts.nothingToSave));
        return;
    }
    // The order matters: nothing is written when the inputs no longer match what the answer was
    // made from.
    if (!CheckInputCurrent() || !WriteResultFiles())
        return;
    const platform::LocalizedMessage saved = PanelMessage(m_texts.saved);
    ShowStatus(JoinedMessage({saved, SaveMessage()}));
    ShowResult(saved, true);
}

bool AnalysisPanelViewModel::WriteResultFiles()
{
    const QString base = ResultBaseName();
    // An empty base name means there is nothing to name the files after; the caller gets false and
    // no status is set.
    if (base.isEmpty())
        return false;
    try {
        const platform::LocalizedMessage saved
            = AnalysisResultFiles::WriteResultPair(m_outputFolder, base, GeneratedSource(), BuildReportText());
        // Kept for SaveResult, which joins it to the panel's own saved text; a failed write leaves
        // the earlier message.
        SetLastSaveMessage(saved);
        ShowStatus(saved);
        return true;
    } catch (const platform::IoError& failure) {
        ShowStatus(PanelMessage(QString::fromLatin1(SaveFailedKey), DescribeResult(failure)));
        return false;
    }
}

void AnalysisPanelViewModel::ExportDocument()
{
    if (GeneratedSource().isEmpty()) {
        ShowStatus(PanelMessage(QString::fromLatin1(NothingToExportKey)));
        return;
    }
    if (!CheckInputCurrent())
        return;
    // The run's answer object is not kept, so one is put together again from the stored parts for
    // the panel to build its document from.
    const loupe::AnalysisAnswer answer(AnswerSummary(), m_findings, GeneratedSource(), 0, 0, m_modelText);
    const std::optional<loupe::DocumentExportRequest> request = DocumentRequest(answer);
    if (!request) {
        ShowStatus(PanelMessage(QString::fromLatin1(NothingToExportKey)));
        return;
    }
    try {
        AnalysisResultFiles::CreateFolder(m_outputFolder);
        const QString path
            = AnalysisResultFiles::DocumentPath(m_outputFolder, ResultBaseName(), AnalysisResultFiles::TimeStamp());
        loupe::DocxExporter::Export(path, *request);
        // Set only once the export has returned, so a failure leaves the path of the last document
        // that was written.
        SetLastDocumentPath(path);
        const platform::LocalizedMessage exported = PanelMessage(QString::fromLatin1(ExportedKey), path);
        ShowStatus(exported);
        ShowResult(exported, true);
    } catch (const platform::IoError& failure) {
        const platform::LocalizedMessage failed
            = PanelMessage(QString::fromLatin1(ExportFailedKey), DescribeResult(failure));
        ShowStatus(failed);
        ShowResult(failed, false);
    }
}

void AnalysisPanelViewModel::ShowResult(const platform::LocalizedMessage& message, bool success)
{
    // Only what ends the timed work says how long it took; the time kept after it is not the
    // time of a later result.
    SetIsResultSuccess(success);
    // A failure inside AnalyzeAsync comes here before StopActivity and gets the time; a save after
    // the run finds the ticker stopped and shows the plain message.
    SetResultBannerText(m_ticker.IsRunning() ? WithElapsedMessage(message, ElapsedText()) : message);
}

void AnalysisPanelViewModel::ShowFailure(const platform::LocalizedMessage& message)
{
    ShowStatus(message);
    ShowResult(message, false);
}

void AnalysisPanelViewModel::StartActivity(const platform::LocalizedMessage& label)
{
    SetActivityLabel(label);
    m_ticker.Start();
}

void AnalysisPanelViewModel::StopActivity()
{
    // Read before the stop and written back after it, because the ticker's callback sets this same
    // property.
    const QString elapsed = ElapsedText();
    m_ticker.Stop();
    SetElapsedText(elapsed);
    SetActivityLabel(platform::LocalizedMessage());
}

// The banner, the error details and the model name are left as they are; a caller that wants a
// blank panel must clear the banner with DismissResult.
void AnalysisPanelViewModel::ClearAnswer()
{
    SetFindings({});
    SetAnswerSummary(QString());
    SetGeneratedSource(QString());
    SetUsageText(platform::LocalizedMessage());
    SetPromptPreviewText(QString());
    SetIsPromptPreviewVisible(false);
}

void AnalysisPanelViewModel::SetFindings(QList<loupe::AnalysisFinding> findings)
{
    // Going from empty to empty raises no signal; any other call replaces the list and announces
    // it, even if the findings are equal.
    if (findings.isEmpty() && m_findings.isEmpty())
        return;
    m_findings = std::move(findings);
    Q_EMIT findingsChanged();
}

void AnalysisPanelViewModel::Invalidate()
{
    // Reset before RaiseComputedChanged at the end, whose listeners may prepare the request again
    // at once and would otherwise take in the old count.
    m_measuredTokens.reset();
    if (IsPromptPreviewVisible()) {
        SetIsPromptPreviewVisible(false);
        SetPromptPreviewText(QString());
        ShowStatus(PanelMessage(m_texts.inputsChanged));
    }
    // An open diagram follows the inputs.
    if (IsDiagramVisible()) {
        // A hidden diagram is not rebuilt here, since ShowDiagram makes a fresh tree when it
        // opens.
        StoreDiagram(DiagramTree());
    }
    RaiseComputedChanged();
}

QVariant AnalysisPanelViewModel::DiagramRootValue() const
{
    return m_diagram ? QVariant::fromValue(AnalysisDiagramTree{m_diagram}) : QVariant();
}

void AnalysisPanelViewModel::StoreDiagram(std::optional<loupe::ProgramCallNode> tree)
{
    // Each call makes a new shared tree instead of changing the old one, so a value QML still
    // holds stays valid. No tree gives a null pointer, which DiagramRootValue passes on as an
    // empty QVariant.
    m_diagram = tree ? std::make_shared<const loupe::ProgramCallNode>(std::move(*tree)) : nullptr;
    emit diagramChanged();
}

void AnalysisPanelViewModel::ShowDiagram()
{
    // Stored before the card turns visible, so that it opens with the tree of the current inputs
    // and not the one from last time.
    StoreDiagram(DiagramTree());
    SetIsDiagramVisible(true);
}

std::optional<loupe::DocumentImage> AnalysisPanelViewModel::DiagramPicture(
    const std::optional<loupe::ProgramCallNode>& tree) const
{
    // Draws the tree it is given, not the stored one, so an export does not depend on the diagram
    // card being open.
    return AnalysisDiagramSnapshot::RenderPng(tree);
}

void AnalysisPanelViewModel::RaiseComputedChanged()
{
    // The cache must go before the signal: bindings may read the estimates while it is being sent
    // and would get the old request.
    m_prepared.reset();
    Q_EMIT computedChanged();
}

} // namespace vitrine
