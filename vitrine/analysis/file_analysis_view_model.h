#pragma once
// The file analysis panel: source files that lie on this machine (up to 60, from a folder scan
// or handed in one by one), each classified by kind; one main file and the included others go
// to the AI backend, and the answer becomes result files and a Word document. What both analysis
// panels do alike is its base's (AnalysisPanelViewModel).
//
//   ComboBox { model: files.mainFileChoices; onActivated: files.selectedFile = model[index] }
//   PrimaryButton { enabled: files.canAnalyze; onClicked: files.analyzeCommand.execute() }

#include "loupe/analysis/source_member_workflow.h"
#include "vitrine/analysis/analysis_panel_view_model.h"
#include "vitrine/toolkit/message_leaves.h"
#include "vitrine/toolkit/object_list_model.h"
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

class VITRINE_EXPORT FileAnalysisViewModel : public AnalysisPanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its panel's descriptor.")
    BRIDGE_PROPERTY(QString, folder, Folder)
    BRIDGE_READONLY_PROPERTY(QStringList, selectionHints, SelectionHints)
    Q_PROPERTY(QObject* selectedFile READ SelectedFileObject WRITE SetSelectedFileObject NOTIFY selectedFileChanged)
    Q_PROPERTY(QObject* files READ FilesObject CONSTANT)
    Q_PROPERTY(QList<QObject*> mainFileChoices READ MainFileChoiceObjects NOTIFY mainFileChoicesChanged)
    Q_PROPERTY(bool hasFiles READ HasFiles NOTIFY computedChanged)
    Q_PROPERTY(QString filesSummaryText READ FilesSummaryText NOTIFY computedChanged)
    Q_PROPERTY(bool hasSelectionHints READ HasSelectionHints NOTIFY selectionHintsChanged)
    Q_PROPERTY(platform::LocalizedMessage selectionHintsText READ SelectionHintsMessage NOTIFY selectionHintsChanged)
    Q_PROPERTY(bool hasSelectedFile READ HasSelectedFile NOTIFY selectedFileChanged)
    BRIDGE_ASYNC_COMMAND(scanFolderCommand, ScanFolderCommand, ScanFolderAsync())
    // Parameter: the SourceFileItemViewModel.
    BRIDGE_COMMAND(removeFileCommand, RemoveFileCommand,
        RemoveFile(qobject_cast<SourceFileItemViewModel*>(parameter.value<QObject*>())))
    BRIDGE_COMMAND(selectAllFilesCommand, SelectAllFilesCommand, SelectAllFiles(parameter.toBool()))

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

    SourceFileItemViewModel* SelectedFile() const { return m_selectedFile; }
    void SetSelectedFile(SourceFileItemViewModel* file);
    QObject* SelectedFileObject() const { return m_selectedFile; }
    void SetSelectedFileObject(QObject* file);

    const TypedListModel<SourceFileItemViewModel>& Files() const { return m_files; }
    QObject* FilesObject() { return &m_files; }
    QList<SourceFileItemViewModel*> MainFileChoices() const;
    QList<QObject*> MainFileChoiceObjects() const;

    bool HasFiles() const { return m_files.Count() > 0; }
    QString FilesSummaryText() const;
    bool HasSelectionHints() const { return !SelectionHints().isEmpty(); }
    platform::LocalizedMessage SelectionHintsMessage() const;
    QString SelectionHintsText() const { return MessageText(SelectionHintsMessage()); }
    bool HasSelectedFile() const { return m_selectedFile != nullptr; }

    void AddSourceFile(const QString& fileName, const QByteArray& content);
    QCoro::Task<void> ScanFolderAsync();
    void RemoveFile(SourceFileItemViewModel* file);
    void SelectAllFiles(bool selected);
    void Reset() override;

    // The included files other than the main file, in list order.
    QList<loupe::SourceMemberRef> RelatedFileRefs() const;
    loupe::SourceAnalysisRequest BuildRequest() const override;
    bool HasInput() const override { return HasSelectedFile(); }
    platform::LocalizedMessage AnalyzeBlockedMessage() const override;
    QString BuildReportText() const override;
    QString LanguageText(const SourceFileItemViewModel& file) const;

Q_SIGNALS:
    void selectedFileChanged();
    void mainFileChoicesChanged();
    // A scan has read its folder.
    void folderScanned();

protected:
    platform::LocalizedMessage CountBlockedMessage() const override;
    platform::LocalizedMessage PreviewBlockedMessage() const override { return AnalyzeBlockedMessage(); }
    platform::LocalizedMessage AnalyzeRefusal() const override;
    platform::LocalizedMessage AnalysisActivity(const loupe::AiSettings& settings) const override;
    void OnAnswer(const loupe::AnalysisAnswer& answer, const loupe::AiSettings& settings) override;
    platform::LocalizedMessage FailureMessage(const platform::LocalizedMessage& classified) const override;
    QString ResultBaseName() const override;
    std::optional<loupe::DocumentExportRequest> DocumentRequest(const loupe::AnalysisAnswer& answer) override;
    std::optional<loupe::ProgramCallNode> DiagramTree() override { return BuildReferenceTree(); }
    // The call tree of a main file of the parsed kind over the other files of that kind.
    std::optional<loupe::ProgramCallNode> BuildReferenceTree() const;

private:
    void AddFileItem(const loupe::SourceMemberRef& file);
    void ClearFiles();
    void EnsureSelectedFile();
    void OnFileItemChanged(SourceFileItemViewModel* file, bool kindChanged);
    void RefreshSelectionHints();
    void SaveFolderSetting(const QString& folder);
    // The keys of what a scan says of its folder.
    static QStringList FolderFailureKeys();

    SourceFileItemViewModel* m_selectedFile = nullptr;
    MessageLeaves* m_folderLeaves = nullptr;
    TypedListModel<SourceFileItemViewModel> m_files{true};
    bool m_initialised = false;
};

} // namespace vitrine
