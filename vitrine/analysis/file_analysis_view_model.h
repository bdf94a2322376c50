#pragma once
// The file analysis panel: source files that lie on this machine (up to 60, from a folder scan
// or handed in one by one), each classified by kind; one main file and the included others go
// to the AI backend, and the answer becomes result files and a Word document.
//
//   ComboBox { model: files.mainFileChoices; onActivated: files.selectedFile = model[index] }
//   PrimaryButton { enabled: files.canAnalyze; onClicked: files.analyzeCommand.execute() }

#include "loupe/ai/analysis_answer.h"
#include "loupe/ai/analysis_backend_selector.h"
#include "loupe/analysis/source_analysis_preparation.h"
#include "loupe/analysis/source_member_workflow.h"
#include "platform/cancellation.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/toolkit/elapsed_time_ticker.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/stored_message.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

class AiSettingsViewModel;
class AsyncCommand;
class Command;

// One loaded file: name, member name and lines fixed; the kind can be corrected by the user.
class VITRINE_EXPORT SourceFileItemViewModel : public ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(QString fileName READ FileName CONSTANT)
    Q_PROPERTY(QString memberName READ MemberName CONSTANT)
    Q_PROPERTY(int kind READ KindValue WRITE SetKindValue NOTIFY kindChanged)
    Q_PROPERTY(QString kindHintText READ KindHintText NOTIFY textsChanged)
    Q_PROPERTY(QString displayText READ DisplayText NOTIFY textsChanged)
    Q_PROPERTY(QString lineCountText READ LineCountText NOTIFY textsChanged)
    Q_PROPERTY(QVariantList kindOptions READ KindOptions NOTIFY textsChanged)
    BRIDGE_PROPERTY(bool, isSelected, IsSelected, true)

public:
    explicit SourceFileItemViewModel(const loupe::SourceMemberRef& file, QObject* parent = nullptr);

    const QString& FileName() const { return m_fileName; }
    const QString& MemberName() const { return m_file.MemberName(); }
    const QStringList& Lines() const { return m_file.Lines(); }
    loupe::SourceMemberKind Kind() const { return m_file.Kind(); }
    void SetKind(loupe::SourceMemberKind kind);
    int KindValue() const { return static_cast<int>(Kind()); }
    // Only the library's kinds are taken; anything else is ignored.
    void SetKindValue(int kind);
    QString KindHintText() const;
    QString DisplayText() const;
    QString LineCountText() const;
    // {value, label} per kind, in the library's order, for the kind picker.
    static QVariantList KindOptions();
    // Can be the main file of an analysis.
    bool IsMainKind() const;
    loupe::SourceMemberRef ToSourceMemberRef() const { return m_file; }

Q_SIGNALS:
    void kindChanged();
    // The translated texts: after a change of the kind or of the language.
    void textsChanged();

private:
    loupe::SourceMemberRef m_file;
    QString m_fileName;
};

class VITRINE_EXPORT FileAnalysisViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model.")
    BRIDGE_PROPERTY(QString, folder, Folder)
    BRIDGE_READONLY_PROPERTY(QString, status, Status)
    BRIDGE_READONLY_PROPERTY(QString, errorDetail, ErrorDetail)
    BRIDGE_READONLY_PROPERTY(QString, resultBannerText, ResultBannerText)
    BRIDGE_READONLY_PROPERTY(bool, isResultSuccess, IsResultSuccess, false)
    BRIDGE_READONLY_PROPERTY(bool, isBusy, IsBusy, false)
    BRIDGE_READONLY_PROPERTY(bool, isAnalyzing, IsAnalyzing, false)
    BRIDGE_READONLY_PROPERTY(QString, activityLabel, ActivityLabel)
    BRIDGE_READONLY_PROPERTY(QString, elapsedText, ElapsedText)
    BRIDGE_READONLY_PROPERTY(QString, answerSummary, AnswerSummary)
    BRIDGE_READONLY_PROPERTY(QString, generatedSource, GeneratedSource)
    BRIDGE_READONLY_PROPERTY(QString, usageText, UsageText)
    BRIDGE_READONLY_PROPERTY(QString, lastDocumentPath, LastDocumentPath)
    BRIDGE_READONLY_PROPERTY(QString, lastSaveMessage, LastSaveMessage)
    BRIDGE_READONLY_PROPERTY(QStringList, selectionHints, SelectionHints)
    BRIDGE_READONLY_PROPERTY(QString, promptPreviewText, PromptPreviewText)
    BRIDGE_READONLY_PROPERTY(bool, isPromptPreviewVisible, IsPromptPreviewVisible, false)
    Q_PROPERTY(QString instructionText READ InstructionText WRITE SetInstructionText NOTIFY instructionTextChanged)
    Q_PROPERTY(QString extraText1 READ ExtraText1 WRITE SetExtraText1 NOTIFY extraText1Changed)
    Q_PROPERTY(QString extraText2 READ ExtraText2 WRITE SetExtraText2 NOTIFY extraText2Changed)
    Q_PROPERTY(QString extraText3 READ ExtraText3 WRITE SetExtraText3 NOTIFY extraText3Changed)
    Q_PROPERTY(QObject* selectedFile READ SelectedFileObject WRITE SetSelectedFileObject NOTIFY selectedFileChanged)
    Q_PROPERTY(QObject* files READ FilesObject CONSTANT)
    Q_PROPERTY(QVariantList findings READ FindingItems NOTIFY findingsChanged)
    Q_PROPERTY(QList<QObject*> mainFileChoices READ MainFileChoiceObjects NOTIFY mainFileChoicesChanged)
    Q_PROPERTY(bool hasFiles READ HasFiles NOTIFY computedChanged)
    Q_PROPERTY(QString filesSummaryText READ FilesSummaryText NOTIFY computedChanged)
    Q_PROPERTY(bool hasSelectionHints READ HasSelectionHints NOTIFY selectionHintsChanged)
    Q_PROPERTY(QString selectionHintsText READ SelectionHintsText NOTIFY selectionHintsChanged)
    Q_PROPERTY(bool hasSelectedFile READ HasSelectedFile NOTIFY selectedFileChanged)
    Q_PROPERTY(bool canAnalyze READ CanAnalyze NOTIFY computedChanged)
    Q_PROPERTY(QString analyzeBlockedText READ AnalyzeBlockedText NOTIFY computedChanged)
    Q_PROPERTY(bool canPreview READ CanAnalyze NOTIFY computedChanged)
    Q_PROPERTY(QString previewWarningText READ PreviewWarningText NOTIFY computedChanged)
    Q_PROPERTY(bool hasEstimate READ HasSelectedFile NOTIFY computedChanged)
    Q_PROPERTY(QString estimateSizeText READ EstimateSizeText NOTIFY computedChanged)
    Q_PROPERTY(QString estimateDetailsText READ EstimateDetailsText NOTIFY computedChanged)
    Q_PROPERTY(QString estimateCostText READ EstimateCostText NOTIFY computedChanged)
    Q_PROPERTY(QString estimateLimitText READ EstimateLimitText NOTIFY computedChanged)
    Q_PROPERTY(bool isWithinTokenLimit READ IsWithinTokenLimit NOTIFY computedChanged)
    Q_PROPERTY(QString tokenLimitWarningText READ TokenLimitWarningText NOTIFY computedChanged)
    Q_PROPERTY(bool hasGeneratedSource READ HasGeneratedSource NOTIFY generatedSourceChanged)
    Q_PROPERTY(bool hasErrorDetail READ HasErrorDetail NOTIFY errorDetailChanged)
    Q_PROPERTY(bool hasResultBanner READ HasResultBanner NOTIFY resultBannerTextChanged)
    Q_PROPERTY(vitrine::AsyncCommand* scanFolderCommand READ ScanFolderCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* removeFileCommand READ RemoveFileCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectAllFilesCommand READ SelectAllFilesCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* resetCommand READ ResetCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* analyzeCommand READ AnalyzeCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* countTokensCommand READ CountTokensCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* previewPromptCommand READ PreviewPromptCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closePromptPreviewCommand READ ClosePromptPreviewCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* applyRecommendedMaxTokensCommand READ ApplyRecommendedMaxTokensCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* dismissResultCommand READ DismissResultCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* saveResultCommand READ SaveResultCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* exportDocumentCommand READ ExportDocumentCommand CONSTANT)

public:
    static constexpr int MaxFiles = 60;
    // A file the scan reads: a source the AI service can take in one request is well under a
    // megabyte, so anything beyond this is no source to analyse, and it is refused before it
    // is read rather than held whole.
    static constexpr qint64 MaxScannedFileSize = 16 * 1024 * 1024;
    // After the selected file's member name, the Word document's second name: the corrected
    // source the answer proposes.
    static constexpr const char* DocumentTargetSuffix = "_CORRECTED";

    // A null backend uses the selector with its two default backends (a given one serves both
    // providers); an empty output folder the default; a null settings service the default store.
    explicit FileAnalysisViewModel(AiSettingsViewModel* aiSettings,
        std::shared_ptr<loupe::IAnalysisBackend> backend = nullptr, QString outputFolder = QString(),
        std::shared_ptr<SettingsService> settings = nullptr, QObject* parent = nullptr);
    ~FileAnalysisViewModel() override;

    // The profile's Bridge folder when it exists, else the documents folder.
    static QString DefaultOutputFolder();
    const QString& OutputFolder() const { return m_outputFolder; }

    const QString& InstructionText() const { return m_instructionText; }
    void SetInstructionText(const QString& text);
    const QString& ExtraText1() const { return m_extraText1; }
    void SetExtraText1(const QString& text);
    const QString& ExtraText2() const { return m_extraText2; }
    void SetExtraText2(const QString& text);
    const QString& ExtraText3() const { return m_extraText3; }
    void SetExtraText3(const QString& text);

    SourceFileItemViewModel* SelectedFile() const { return m_selectedFile; }
    void SetSelectedFile(SourceFileItemViewModel* file);
    QObject* SelectedFileObject() const { return m_selectedFile; }
    void SetSelectedFileObject(QObject* file);

    const TypedListModel<SourceFileItemViewModel>& Files() const { return m_files; }
    QObject* FilesObject() { return &m_files; }
    const QList<loupe::AnalysisFinding>& Findings() const { return m_findingList; }
    // {severity, title, location, description} per finding, for the view.
    QVariantList FindingItems() const;
    QList<SourceFileItemViewModel*> MainFileChoices() const;
    QList<QObject*> MainFileChoiceObjects() const;

    bool HasFiles() const { return m_files.Count() > 0; }
    QString FilesSummaryText() const;
    bool HasSelectionHints() const { return !SelectionHints().isEmpty(); }
    QString SelectionHintsText() const;
    bool HasSelectedFile() const { return m_selectedFile != nullptr; }
    bool CanAnalyze() const;
    QString AnalyzeBlockedText() const;
    bool HasGeneratedSource() const { return !GeneratedSource().isEmpty(); }
    bool HasErrorDetail() const { return !ErrorDetail().isEmpty(); }
    bool HasResultBanner() const { return !ResultBannerText().isEmpty(); }
    // The request as the settings form stands, with the measured input tokens when counted;
    // kept until the next change of what goes into it.
    const loupe::PreparedAnalysisRequest& PreparedRequest() const;
    bool IsWithinTokenLimit() const { return PreparedRequest().MaxTokensSufficient(); }
    // With a main file and a short output limit: the limit's text; else empty.
    QString TokenLimitWarningText() const;
    // What keeps the preview from opening, else the limit warning.
    QString PreviewWarningText() const;
    QString EstimateSizeText() const;
    QString EstimateDetailsText() const;
    QString EstimateCostText() const;
    QString EstimateLimitText() const;
    const std::optional<qint64>& MeasuredInputTokens() const { return m_measuredInputTokens; }

    void AddSourceFile(const QString& fileName, const QByteArray& content);
    QCoro::Task<void> ScanFolderAsync();
    void RemoveFile(SourceFileItemViewModel* file);
    void SelectAllFiles(bool selected);
    void Reset();
    // Asks the API for the exact input tokens; the command-line tool cannot count.
    QCoro::Task<void> CountTokensAsync();
    QCoro::Task<void> PreviewPromptAsync();
    void ClosePromptPreview();
    // Raises the output limit of the AI settings to the request's recommendation and saves them.
    void ApplyRecommendedMaxTokens();
    QCoro::Task<void> AnalyzeAsync();
    void Cancel();
    void DismissResult();
    void SaveResult();
    // Both result files written; false without a main file or on a file-system failure.
    bool WriteResultFiles();
    QString BuildReportText() const;
    void ExportDocument();

    // The included files other than the main file, in list order.
    QList<loupe::SourceMemberRef> RelatedFileRefs() const;
    loupe::SourceAnalysisRequest BuildRequest() const;
    QString LanguageText(const SourceFileItemViewModel& file) const;

    AsyncCommand* ScanFolderCommand();
    Command* RemoveFileCommand();
    Command* SelectAllFilesCommand();
    Command* ResetCommand();
    AsyncCommand* AnalyzeCommand();
    Command* CancelCommand();
    AsyncCommand* CountTokensCommand();
    AsyncCommand* PreviewPromptCommand();
    Command* ClosePromptPreviewCommand();
    Command* ApplyRecommendedMaxTokensCommand();
    Command* DismissResultCommand();
    Command* SaveResultCommand();
    Command* ExportDocumentCommand();

Q_SIGNALS:
    void instructionTextChanged();
    void extraText1Changed();
    void extraText2Changed();
    void extraText3Changed();
    void selectedFileChanged();
    void mainFileChoicesChanged();
    void computedChanged();
    void findingsChanged();

private:
    void AddFileItem(const loupe::SourceMemberRef& file);
    void ClearFiles();
    void ClearAnswer();
    void EnsureSelectedFile();
    void OnFileItemChanged(SourceFileItemViewModel* file, bool kindChanged);
    void RefreshSelectionHints();
    void SaveFolderSetting(const QString& folder);
    void ShowFailure(const platform::LocalizedMessage& message);
    // The status and the banner keep the message, so a language switch says them again.
    void ShowStatus(const platform::LocalizedMessage& message);
    void ShowResult(const platform::LocalizedMessage& message, bool success);
    void RerenderStoredTexts();
    // The answer's characters received so far, as the status shows them.
    static QString ProgressText(qint32 count);
    static platform::LocalizedMessage ProgressMessage(qint32 count);
    void StartActivity(const platform::LocalizedMessage& label);
    void StopActivity();
    // Forgets the measured count and closes an open preview, then RaiseComputedChanged.
    void Invalidate();
    // Drops the cached prepared request and announces every computed property.
    void RaiseComputedChanged();

    AiSettingsViewModel* m_aiSettings;
    std::shared_ptr<loupe::IAnalysisBackendSelector> m_selector;
    std::shared_ptr<SettingsService> m_settings;
    QString m_outputFolder;
    ElapsedTimeTicker m_ticker;
    std::unique_ptr<platform::CancellationSource> m_cancel;
    QString m_instructionText;
    QString m_extraText1;
    QString m_extraText2;
    QString m_extraText3;
    QString m_modelText;
    StoredMessage m_statusStored;
    StoredMessage m_bannerStored;
    StoredMessage m_usageStored;
    StoredMessage m_activityStored;
    StoredMessage m_saveStored;
    platform::LocalizedMessage m_saveMessage;
    SourceFileItemViewModel* m_selectedFile = nullptr;
    TypedListModel<SourceFileItemViewModel> m_files{true};
    QList<loupe::AnalysisFinding> m_findingList;
    std::optional<qint64> m_measuredInputTokens;
    mutable std::optional<loupe::PreparedAnalysisRequest> m_prepared;
    bool m_initialised = false;

    AsyncCommand* m_scanFolderCommand = nullptr;
    Command* m_removeFileCommand = nullptr;
    Command* m_selectAllFilesCommand = nullptr;
    Command* m_resetCommand = nullptr;
    AsyncCommand* m_analyzeCommand = nullptr;
    Command* m_cancelCommand = nullptr;
    AsyncCommand* m_countTokensCommand = nullptr;
    AsyncCommand* m_previewPromptCommand = nullptr;
    Command* m_closePromptPreviewCommand = nullptr;
    Command* m_applyRecommendedMaxTokensCommand = nullptr;
    Command* m_dismissResultCommand = nullptr;
    Command* m_saveResultCommand = nullptr;
    Command* m_exportDocumentCommand = nullptr;
};

} // namespace vitrine
