#pragma once
// What the member and the file analysis panels do alike, written once so that the two cannot
// drift: the request's estimate with the service's exact count and the raise of a short output
// limit, the prompt preview, the run on the AI backend with its progress and its cancel, the
// answer (findings, generated source, usage), the status and the result banner, and the result
// files and the Word document. Each panel adds only what differs: what its request is made of
// (a host member and the members it uses, or local files), what blocks it, its own texts, and
// what the answer's files are named after. The shared cards of the panels (AnalysisRequestCard,
// AnalysisOutputCard) bind to this one type.
//
//   AnalysisRequestCard { analysis: panel.viewModel }   // analysis.estimateSizeText, analysis.analyzeCommand
//
// The texts it stores are messages, translated where they are shown (Tr.message(vm.status)).

#include "loupe/ai/analysis_answer.h"
#include "loupe/ai/analysis_backend_selector.h"
#include "loupe/analysis/docx_exporter.h"
#include "loupe/analysis/program_call_tree.h"
#include "loupe/analysis/source_analysis_preparation.h"
#include "platform/cancellation.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/toolkit/elapsed_time_ticker.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

class AiServiceSettings;
class AiSettingsViewModel;

class VITRINE_EXPORT AnalysisPanelViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The member and the file analysis panels are made by their feature.")
    BRIDGE_READONLY_MESSAGE_PROPERTY(status, Status)
    BRIDGE_READONLY_PROPERTY(QString, errorDetail, ErrorDetail)
    BRIDGE_READONLY_MESSAGE_PROPERTY(resultBannerText, ResultBannerText)
    BRIDGE_READONLY_PROPERTY(bool, isResultSuccess, IsResultSuccess, false)
    BRIDGE_READONLY_PROPERTY(bool, isBusy, IsBusy, false)
    BRIDGE_READONLY_PROPERTY(bool, isAnalyzing, IsAnalyzing, false)
    BRIDGE_READONLY_MESSAGE_PROPERTY(activityLabel, ActivityLabel)
    BRIDGE_READONLY_PROPERTY(QString, elapsedText, ElapsedText)
    BRIDGE_READONLY_PROPERTY(QString, promptPreviewText, PromptPreviewText)
    BRIDGE_READONLY_PROPERTY(bool, isPromptPreviewVisible, IsPromptPreviewVisible, false)
    BRIDGE_READONLY_PROPERTY(QString, answerSummary, AnswerSummary)
    BRIDGE_READONLY_PROPERTY(QString, generatedSource, GeneratedSource)
    BRIDGE_READONLY_MESSAGE_PROPERTY(usageText, UsageText)
    BRIDGE_READONLY_PROPERTY(QString, lastDocumentPath, LastDocumentPath)
    BRIDGE_READONLY_MESSAGE_PROPERTY(lastSaveMessage, LastSaveMessage)
    // What the analysis should do and three further wishes; a change drops the measured count
    // and closes the preview.
    Q_PROPERTY(QString instructionText READ InstructionText WRITE SetInstructionText NOTIFY instructionTextChanged)
    Q_PROPERTY(QString extraText1 READ ExtraText1 WRITE SetExtraText1 NOTIFY extraTextChanged)
    Q_PROPERTY(QString extraText2 READ ExtraText2 WRITE SetExtraText2 NOTIFY extraTextChanged)
    Q_PROPERTY(QString extraText3 READ ExtraText3 WRITE SetExtraText3 NOTIFY extraTextChanged)
    // {severity, title, location, description} per finding.
    Q_PROPERTY(QVariantList findings READ FindingItems NOTIFY findingsChanged)
    // What is computed from the request, in the current language.
    Q_PROPERTY(bool canAnalyze READ CanAnalyze NOTIFY computedChanged)
    Q_PROPERTY(QString analyzeBlockedText READ AnalyzeBlockedText NOTIFY computedChanged)
    Q_PROPERTY(bool canPreview READ CanAnalyze NOTIFY computedChanged)
    Q_PROPERTY(QString previewWarningText READ PreviewWarningText NOTIFY computedChanged)
    Q_PROPERTY(bool hasEstimate READ HasInput NOTIFY computedChanged)
    Q_PROPERTY(QString estimateSizeText READ EstimateSizeText NOTIFY computedChanged)
    Q_PROPERTY(QString estimateDetailsText READ EstimateDetailsText NOTIFY computedChanged)
    Q_PROPERTY(QString estimateCostText READ EstimateCostText NOTIFY computedChanged)
    Q_PROPERTY(QString estimateLimitText READ EstimateLimitText NOTIFY computedChanged)
    Q_PROPERTY(bool isWithinTokenLimit READ IsWithinTokenLimit NOTIFY computedChanged)
    Q_PROPERTY(QString tokenLimitWarningText READ TokenLimitWarningText NOTIFY computedChanged)
    Q_PROPERTY(bool hasGeneratedSource READ HasGeneratedSource NOTIFY generatedSourceChanged)
    Q_PROPERTY(bool hasErrorDetail READ HasErrorDetail NOTIFY errorDetailChanged)
    Q_PROPERTY(bool hasResultBanner READ HasResultBanner NOTIFY resultBannerTextChanged)
    BRIDGE_ASYNC_COMMAND(countTokensCommand, CountTokensCommand, CountTokensAsync())
    BRIDGE_ASYNC_COMMAND(previewPromptCommand, PreviewPromptCommand, PreviewPromptAsync())
    BRIDGE_COMMAND(closePromptPreviewCommand, ClosePromptPreviewCommand, ClosePromptPreview())
    BRIDGE_ASYNC_COMMAND(analyzeCommand, AnalyzeCommand, AnalyzeAsync())
    BRIDGE_COMMAND(cancelCommand, CancelCommand, Cancel())
    BRIDGE_COMMAND(applyRecommendedMaxTokensCommand, ApplyRecommendedMaxTokensCommand, ApplyRecommendedMaxTokens())
    BRIDGE_COMMAND(dismissResultCommand, DismissResultCommand, DismissResult())
    BRIDGE_COMMAND(resetCommand, ResetCommand, Reset())
    BRIDGE_COMMAND(saveResultCommand, SaveResultCommand, SaveResult())
    BRIDGE_COMMAND(exportDocumentCommand, ExportDocumentCommand, ExportDocument())
    // The member-reference diagram card: the tree as the inputs stand when it is opened.
    BRIDGE_READONLY_PROPERTY(bool, isDiagramVisible, IsDiagramVisible, false)
    Q_PROPERTY(QVariant diagramRoot READ DiagramRootValue NOTIFY diagramChanged)
    Q_PROPERTY(bool hasDiagram READ HasDiagram NOTIFY diagramChanged)
    BRIDGE_COMMAND(showDiagramCommand, ShowDiagramCommand, ShowDiagram())
    BRIDGE_COMMAND(hideDiagramCommand, HideDiagramCommand, HideDiagram())

public:
    // The panel's own texts for what both do: the same roles, the panel's wording. The prefix
    // names the count's outcome (PREFIX.Counted, PREFIX.NoCount); {0} of maxTokensApplied and
    // receiving is a number, of canceled the elapsed time.
    struct Texts {
        QString prefix;
        QString counting;
        QString countNotAvailable;
        QString previewShown;
        QString previewClosed;
        QString inputsChanged;
        QString maxTokensApplied;
        QString waiting;
        QString receiving;
        QString canceled;
        QString nothingToSave;
        QString saved;
    };

    const QString& OutputFolder() const { return m_outputFolder; }
    static QString DefaultOutputFolder();

    const QString& InstructionText() const { return m_instructionText; }
    void SetInstructionText(const QString& text);
    const QString& ExtraText1() const { return m_extraTexts[0]; }
    void SetExtraText1(const QString& text) { SetExtraText(0, text); }
    const QString& ExtraText2() const { return m_extraTexts[1]; }
    void SetExtraText2(const QString& text) { SetExtraText(1, text); }
    const QString& ExtraText3() const { return m_extraTexts[2]; }
    void SetExtraText3(const QString& text) { SetExtraText(2, text); }

    const QList<loupe::AnalysisFinding>& Findings() const { return m_findings; }
    QVariantList FindingItems() const;

    // The request as the inputs and the settings form stand, with the measured input tokens
    // when counted; kept until the next change of what goes into it.
    virtual loupe::SourceAnalysisRequest BuildRequest() const = 0;
    const loupe::PreparedAnalysisRequest& PreparedRequest() const;
    const std::optional<qint64>& MeasuredInputTokens() const { return m_measuredTokens; }
    // There is something to estimate (a loaded member, a main file).
    virtual bool HasInput() const = 0;
    bool CanAnalyze() const { return !IsBusy() && AnalyzeBlockedMessage().IsEmpty(); }
    // What keeps the analysis from running, else the empty message.
    virtual platform::LocalizedMessage AnalyzeBlockedMessage() const = 0;
    QString AnalyzeBlockedText() const { return MessageText(AnalyzeBlockedMessage()); }
    bool IsWithinTokenLimit() const { return PreparedRequest().MaxTokensSufficient(); }
    // With an input and a short output limit: the limit's text; else empty.
    QString TokenLimitWarningText() const;
    // What blocks the analysis, else the limit warning.
    QString PreviewWarningText() const;
    QString EstimateSizeText() const;
    QString EstimateDetailsText() const;
    QString EstimateCostText() const;
    QString EstimateLimitText() const;
    bool HasGeneratedSource() const { return !GeneratedSource().isEmpty(); }
    bool HasErrorDetail() const { return !ErrorDetail().isEmpty(); }
    bool HasResultBanner() const { return !ResultBannerTextMessage().IsEmpty(); }

    // Asks the API for the exact input tokens; the command-line tool cannot count.
    QCoro::Task<void> CountTokensAsync();
    QCoro::Task<void> PreviewPromptAsync();
    void ClosePromptPreview();
    // Raises the output limit of the AI settings to the request's recommendation and saves
    // them; the command-line tool's recommendation (0) is never applied.
    void ApplyRecommendedMaxTokens();
    // Runs the request on the selected backend: the answer replaces the last one; a cancel or
    // a failure keeps it.
    QCoro::Task<void> AnalyzeAsync();
    void Cancel();
    // Clears the result banner and the error details.
    void DismissResult();
    virtual void Reset() = 0;
    // The generated source and the report as two time-stamped files in the output folder.
    void SaveResult();
    bool WriteResultFiles();
    virtual QString BuildReportText() const = 0;
    void ExportDocument();

    // The tree shown by the diagram card (an AnalysisDiagramTree), else nothing.
    QVariant DiagramRootValue() const;
    bool HasDiagram() const { return m_diagram && !m_diagram->IsLeaf(); }
    void ShowDiagram();
    void HideDiagram() { SetIsDiagramVisible(false); }

Q_SIGNALS:
    void diagramChanged();
    void instructionTextChanged();
    void extraTextChanged();
    void findingsChanged();
    void computedChanged();

protected:
    // A null AI settings form is an ArgumentNullError; a null backend uses the selector with
    // its two default backends (a given one serves both providers); an empty output folder the
    // default; a null settings service the default store.
    AnalysisPanelViewModel(Texts texts, AiSettingsViewModel* aiSettings,
        std::shared_ptr<loupe::IAnalysisBackend> backend, QString outputFolder,
        std::shared_ptr<SettingsService> settings, QObject* parent);
    ~AnalysisPanelViewModel() override;

    AiServiceSettings* AiSettings() const { return m_aiSettings; }
    const std::shared_ptr<SettingsService>& SettingsUsed() const { return m_settings; }
    const QString& ModelText() const { return m_modelText; }

    // The panel's parts of what is shared.
    // Whether what the request was made of is still what the panel shows; else it says so
    // and the preview, the save and the export do not go on.
    virtual bool CheckInputCurrent() { return true; }
    // What keeps the count from running (no input), else the empty message.
    virtual platform::LocalizedMessage CountBlockedMessage() const = 0;
    // What keeps the preview from opening, else the empty message.
    virtual platform::LocalizedMessage PreviewBlockedMessage() const = 0;
    // The analysis: what stops it before it starts (told on the status line), what the
    // activity is called, and what is said of its answer and of its failure (the classified
    // message), on the status line and in the banner.
    virtual platform::LocalizedMessage AnalyzeRefusal() const { return {}; }
    virtual platform::LocalizedMessage AnalysisActivity(const loupe::AiSettings& settings) const = 0;
    virtual void OnAnswer(const loupe::AnalysisAnswer& answer, const loupe::AiSettings& settings) = 0;
    virtual platform::LocalizedMessage FailureMessage(const platform::LocalizedMessage& classified) const = 0;
    // The result files' base name and the Word document's request; none when there is nothing
    // to export.
    virtual QString ResultBaseName() const = 0;
    virtual std::optional<loupe::DocumentExportRequest> DocumentRequest(const loupe::AnalysisAnswer& answer) = 0;
    // The member-reference tree of the current inputs; none when the panel cannot build one.
    virtual std::optional<loupe::ProgramCallNode> DiagramTree() = 0;
    // The tree's picture for the Word document, none when it has none.
    std::optional<loupe::DocumentImage> DiagramPicture(const std::optional<loupe::ProgramCallNode>& tree) const;

    void ShowStatus(const platform::LocalizedMessage& message) { SetStatus(message); }
    // The banner, with the time the work took when it ends timed work.
    void ShowResult(const platform::LocalizedMessage& message, bool success);
    void ShowFailure(const platform::LocalizedMessage& message);
    void StartActivity(const platform::LocalizedMessage& label);
    // The elapsed time stays for the messages that follow.
    void StopActivity();
    void ClearAnswer();
    void SetFindings(QList<loupe::AnalysisFinding> findings);
    const platform::LocalizedMessage& SaveMessage() const { return LastSaveMessageMessage(); }
    void SetBusy(bool busy) { SetIsBusy(busy); }
    // Forgets the measured count and closes an open preview (saying why), then announces the
    // computed properties anew.
    void Invalidate();
    // Drops the cached request and announces the computed properties.
    void RaiseComputedChanged();

private:
    void SetExtraText(int index, const QString& text);
    void StoreDiagram(std::optional<loupe::ProgramCallNode> tree);
    platform::LocalizedMessage ProgressMessage(qint32 count) const;

    Texts m_texts;
    AiServiceSettings* m_aiSettings;
    std::shared_ptr<loupe::IAnalysisBackendSelector> m_selector;
    std::shared_ptr<SettingsService> m_settings;
    QString m_outputFolder;
    ElapsedTimeTicker m_ticker;
    std::unique_ptr<platform::CancellationSource> m_cancel;
    mutable std::optional<loupe::PreparedAnalysisRequest> m_prepared;
    std::optional<qint64> m_measuredTokens;
    QString m_instructionText;
    QString m_extraTexts[3];
    QString m_modelText;
    QList<loupe::AnalysisFinding> m_findings;
    std::shared_ptr<const loupe::ProgramCallNode> m_diagram;
};

} // namespace vitrine
