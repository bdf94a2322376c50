#pragma once
// The document of the data-model workspace and its history, one job of the workspace: the
// file it was read from or saved as, whether it changed since, its title, the source it
// describes (the names of the file the model makes, and its kind) with the model's options
// (workspace_document_source.cpp), the recent files (kept in the settings), the question before
// the program quits over changes, and the undo history of whole-document snapshots that every
// edit records once (the outermost BeginEdit). The snapshots are the workspace's document text:
// the workspace serializes and loads them.
//
//   EditScope edit = document.BeginEdit(); // one undo step for all that follows
//   ...
//   document.Undo();
//
// UI thread only.

#include "loupe/document/model_document_dto.h"
#include "loupe/model/document_source.h"
#include "loupe/model/model_options.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/workspace_options.h"
#include "vitrine/workspace/workspace_texts.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace keel {
class AppSettings;
}

namespace vitrine {

class DataModelWorkspaceViewModel;
class WorkspaceDocument;

// One open edit. Disposing it (or letting it go) ends the edit once.
class VITRINE_EXPORT EditScope {
public:
    EditScope() = default;
    explicit EditScope(WorkspaceDocument* owner);
    EditScope(EditScope&& other) noexcept;
    EditScope& operator=(EditScope&& other) noexcept;
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;
    ~EditScope();
    void Dispose();

private:
    QPointer<WorkspaceDocument> m_owner;
    bool m_disposed = true;
};

// The recent documents as the menus show them, the latest first. Opening one puts its row first
// by a removal and an insertion, so a menu over the list makes one item, not all of them again.
class VITRINE_EXPORT RecentFilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace's document.")

public:
    enum Role { PathRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    const QStringList& Paths() const { return m_paths; }
    void Reset(const QStringList& paths);
    // The path first, once, and at most `limit` paths; false when the list stays as it was.
    bool PutFirst(const QString& path, qsizetype limit);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList m_paths;
};

class VITRINE_EXPORT WorkspaceDocument : public ViewModelBase, public WorkspaceTexts {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace.")
    Q_PROPERTY(QString filePath READ FilePath WRITE SetFilePath NOTIFY filePathChanged)
    Q_PROPERTY(bool isModified READ IsModified WRITE SetIsModified NOTIFY isModifiedChanged)
    // The program waits to quit until the window's Save / Discard / Cancel answers.
    Q_PROPERTY(bool isQuitAsked READ IsQuitAsked NOTIFY isQuitAskedChanged)
    Q_PROPERTY(QString fileDisplayName READ FileDisplayName NOTIFY documentTextsChanged)
    Q_PROPERTY(QString documentTitle READ DocumentTitle NOTIFY documentTextsChanged)
    Q_PROPERTY(bool canUndo READ CanUndo NOTIFY undoStateChanged)
    Q_PROPERTY(bool canRedo READ CanRedo NOTIFY undoStateChanged)
    Q_PROPERTY(QStringList recentFiles READ RecentFiles NOTIFY recentFilesChanged)
    Q_PROPERTY(bool hasRecentFiles READ HasRecentFiles NOTIFY recentFilesChanged)
    // The same list for the menus, by rows (role `path`).
    Q_PROPERTY(vitrine::RecentFilesModel* recentFilesModel READ RecentFilesList CONSTANT)
    Q_PROPERTY(vitrine::Command* newDocumentCommand READ NewDocumentCommand CONSTANT)
    // The source and the options.
    Q_PROPERTY(QString sourceName READ SourceName WRITE SetSourceName NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceRecordFormat READ SourceRecordFormat WRITE SetSourceRecordFormat NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceLibrary READ SourceLibrary WRITE SetSourceLibrary NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceFile READ SourceFile WRITE SetSourceFile NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceDescription READ SourceDescription WRITE SetSourceDescription NOTIFY sourceChanged)
    Q_PROPERTY(int sourceKind READ IntSourceKind WRITE SetIntSourceKind NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceDisplayText READ SourceDisplayText NOTIFY sourceChanged)
    Q_PROPERTY(QVariantList sourceKindOptions READ SourceKindOptionList CONSTANT)
    Q_PROPERTY(QVariant selectedSourceKindOption READ SelectedSourceKindOptionValue WRITE
            SetSelectedSourceKindOptionValue NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceKindDescription READ SourceKindDescription NOTIFY sourceChanged)
    Q_PROPERTY(bool isSqlViewSource READ IsSqlViewSource NOTIFY sourceChanged)
    Q_PROPERTY(bool isNotSqlViewSource READ IsNotSqlViewSource NOTIFY sourceChanged)
    Q_PROPERTY(bool isJoinSource READ IsJoinSource NOTIFY sourceChanged)
    Q_PROPERTY(bool unique READ Unique WRITE SetUnique NOTIFY optionsChanged)
    Q_PROPERTY(bool uniqueOff READ UniqueOff NOTIFY optionsChanged)
    Q_PROPERTY(int duplicateOrder READ IntDuplicateOrder WRITE SetIntDuplicateOrder NOTIFY optionsChanged)
    Q_PROPERTY(bool isDuplicateOrderFifo READ IsDuplicateOrderFifo WRITE SetIsDuplicateOrderFifo NOTIFY optionsChanged)
    Q_PROPERTY(bool isDuplicateOrderLifo READ IsDuplicateOrderLifo WRITE SetIsDuplicateOrderLifo NOTIFY optionsChanged)
    Q_PROPERTY(bool isDuplicateOrderFcfo READ IsDuplicateOrderFcfo WRITE SetIsDuplicateOrderFcfo NOTIFY optionsChanged)
    Q_PROPERTY(bool dynamicSelect READ DynamicSelect WRITE SetDynamicSelect NOTIFY optionsChanged)
    Q_PROPERTY(QString accessPathReference READ AccessPathReference WRITE SetAccessPathReference NOTIFY optionsChanged)
    Q_PROPERTY(bool hasAccessPathReference READ HasAccessPathReference NOTIFY optionsChanged)
    Q_PROPERTY(QString alternateSequence READ AlternateSequence WRITE SetAlternateSequence NOTIFY optionsChanged)
    Q_PROPERTY(QString recordText READ RecordText WRITE SetRecordText NOTIFY optionsChanged)
    Q_PROPERTY(QString sharedFormat READ SharedFormat WRITE SetSharedFormat NOTIFY optionsChanged)
    Q_PROPERTY(vitrine::Command* undoCommand READ UndoCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* redoCommand READ RedoCommand CONSTANT)

public:
    static constexpr qsizetype UndoDepth = 25;
    static constexpr qsizetype RecentFileCount = 10;
    static constexpr char16_t RecentFileSeparator = u'|';
    static constexpr const char* ModifiedMark = " *";
    // The source file a new document names.
    static constexpr const char* DefaultSourceFile = "QDDSSRC";

    // The document of the workspace (which owns it); the recent files go into the settings.
    WorkspaceDocument(DataModelWorkspaceViewModel& workspace, std::shared_ptr<SettingsService> settings);
    // Writes a recent list not yet written.
    ~WorkspaceDocument() override;

    const QString& FilePath() const { return m_filePath; }
    void SetFilePath(const QString& value);
    bool IsModified() const { return m_isModified; }
    void SetIsModified(bool value);
    QString FileDisplayName() const;
    QString DocumentTitle() const;
    // The texts of the title changed (the source's names, the language).
    void NotifyTexts() { Q_EMIT documentTextsChanged(); }

    // The source's texts are upper-cased on change (the description stays as typed); the
    // source library, or the workspace's library when it is empty, trimmed and upper-cased, is
    // the effective one.
    const QString& SourceName() const { return m_sourceName; }
    void SetSourceName(const QString& value);
    const QString& SourceRecordFormat() const { return m_sourceRecordFormat; }
    void SetSourceRecordFormat(const QString& value);
    const QString& SourceLibrary() const { return m_sourceLibrary; }
    void SetSourceLibrary(const QString& value);
    const QString& SourceFile() const { return m_sourceFile; }
    void SetSourceFile(const QString& value);
    const QString& SourceDescription() const { return m_sourceDescription; }
    void SetSourceDescription(const QString& value);
    loupe::DocumentSourceKind SourceKind() const { return m_sourceKind; }
    void SetSourceKind(loupe::DocumentSourceKind kind);
    int IntSourceKind() const { return int(m_sourceKind); }
    void SetIntSourceKind(int kind) { SetSourceKind(loupe::DocumentSourceKind(kind)); }
    QString EffectiveSourceLibrary() const;
    loupe::DocumentSource BuildDocumentSource() const;
    QString SourceDisplayText() const { return BuildDocumentSource().DisplayText(); }
    QVariantList SourceKindOptionList() const;
    std::optional<DocumentSourceKindOption> SelectedSourceKindOption() const;
    // None is ignored.
    void SetSelectedSourceKindOption(const std::optional<DocumentSourceKindOption>& option);
    QVariant SelectedSourceKindOptionValue() const;
    void SetSelectedSourceKindOptionValue(const QVariant& option);
    QString SourceKindDescription() const;
    bool IsSqlViewSource() const { return m_sourceKind == loupe::DocumentSourceKind::SqlView; }
    bool IsNotSqlViewSource() const { return !IsSqlViewSource(); }
    bool IsJoinSource() const { return m_sourceKind == loupe::DocumentSourceKind::Join; }
    // The source's texts read another library (or language).
    void NotifySource() { Q_EMIT sourceChanged(); }

    bool Unique() const { return m_unique; }
    void SetUnique(bool value);
    bool UniqueOff() const { return !m_unique; }
    loupe::DuplicateKeyOrder DuplicateOrder() const { return m_duplicateOrder; }
    void SetDuplicateOrder(loupe::DuplicateKeyOrder value);
    int IntDuplicateOrder() const { return int(m_duplicateOrder); }
    void SetIntDuplicateOrder(int value) { SetDuplicateOrder(loupe::DuplicateKeyOrder(value)); }
    bool IsDuplicateOrderFifo() const { return m_duplicateOrder == loupe::DuplicateKeyOrder::Fifo; }
    bool IsDuplicateOrderLifo() const { return m_duplicateOrder == loupe::DuplicateKeyOrder::Lifo; }
    bool IsDuplicateOrderFcfo() const { return m_duplicateOrder == loupe::DuplicateKeyOrder::Fcfo; }
    void SetIsDuplicateOrderFifo(bool on) { SetDuplicateOrderFlag(on, loupe::DuplicateKeyOrder::Fifo); }
    void SetIsDuplicateOrderLifo(bool on) { SetDuplicateOrderFlag(on, loupe::DuplicateKeyOrder::Lifo); }
    void SetIsDuplicateOrderFcfo(bool on) { SetDuplicateOrderFlag(on, loupe::DuplicateKeyOrder::Fcfo); }
    // The order when on, none when off.
    void SetDuplicateOrderFlag(bool on, loupe::DuplicateKeyOrder order);
    bool DynamicSelect() const { return m_dynamicSelect; }
    void SetDynamicSelect(bool value);
    const QString& AccessPathReference() const { return m_accessPathReference; }
    void SetAccessPathReference(const QString& value);
    bool HasAccessPathReference() const { return !m_accessPathReference.trimmed().isEmpty(); }
    const QString& AlternateSequence() const { return m_alternateSequence; }
    void SetAlternateSequence(const QString& value);
    const QString& RecordText() const { return m_recordText; }
    void SetRecordText(const QString& value);
    const QString& SharedFormat() const { return m_sharedFormat; }
    void SetSharedFormat(const QString& value);
    loupe::ModelOptions BuildModelOptions() const;

    // The document as it was read by the last load that was no snapshot; none after a new
    // document or before any.
    const std::optional<loupe::ModelDocumentDto>& LoadedDocument() const { return m_loadedDocument; }
    void SetLoadedDocument(std::optional<loupe::ModelDocumentDto> document) { m_loadedDocument = std::move(document); }

    const QStringList& RecentFiles() const { return m_recentFiles->Paths(); }
    bool HasRecentFiles() const { return !RecentFiles().isEmpty(); }
    RecentFilesModel* RecentFilesList() const { return m_recentFiles; }
    // The stored list: split at the separator, trimmed, empty parts dropped, at most ten.
    void ApplyRecentFiles(const keel::AppSettings& settings);
    // First in the list, once; the settings get the list shortly after (not inside the open
    // that called it, whose frame would wait for the file's write), at the latest on quit.
    void AddRecentFile(const QString& path);
    // Writes the list to the settings now if it changed since they were last written.
    void SaveRecentFiles();
    static constexpr int RecentFilesSaveDelayMs = 400;

    EditScope BeginEdit();
    Q_INVOKABLE void recordUndoSnapshot() { RecordUndoSnapshot(); }
    void RecordUndoSnapshot();
    void Undo();
    void Redo();
    void ClearHistory();
    bool CanUndo() const { return !m_undoStack.isEmpty(); }
    bool CanRedo() const { return !m_redoStack.isEmpty(); }
    qsizetype UndoCount() const { return m_undoStack.size(); }
    qsizetype RedoCount() const { return m_redoStack.size(); }
    // A snapshot is being put back: no edit records one, and the load keeps what it would reset.
    bool IsRestoring() const { return m_restoring; }

    // Whether quitting the program must ask first: the document is changed and no answer to
    // a quit has let these changes go (a later edit asks again).
    bool HasUnsavedChanges() const { return m_isModified && !m_changesLetGo; }
    bool IsQuitAsked() const { return m_quitAsked; }
    // The program is quitting: the window asks (quitAsked, each time). Agreeing, once saved or
    // to discard, lets the changes go and emits quitAgreed; cancelling keeps the program open.
    void AskBeforeQuit();
    Q_INVOKABLE void agreeToQuit();
    Q_INVOKABLE void cancelQuit();

    Command* NewDocumentCommand();
    Command* UndoCommand();
    Command* RedoCommand();

Q_SIGNALS:
    void filePathChanged();
    void isModifiedChanged();
    void isQuitAskedChanged();
    void quitAsked();
    void quitAgreed();
    void documentTextsChanged();
    void undoStateChanged();
    void recentFilesChanged();
    void sourceChanged();
    void optionsChanged();

private:
    friend class EditScope;

    void EndEdit();
    void ApplySnapshot(const QString& snapshot);
    void NotifyUndoState();
    void SetUpperText(QString& field, const QString& value, void (WorkspaceDocument::*signal)());

    DataModelWorkspaceViewModel& m_workspace;
    std::shared_ptr<SettingsService> m_settings;
    QString m_filePath;
    bool m_isModified = false;
    bool m_changesLetGo = false;
    bool m_quitAsked = false;
    RecentFilesModel* m_recentFiles;
    QTimer m_recentFilesSave;
    bool m_recentFilesDue = false;
    std::optional<loupe::ModelDocumentDto> m_loadedDocument;
    QString m_sourceName;
    QString m_sourceRecordFormat;
    QString m_sourceLibrary;
    QString m_sourceFile = QString::fromLatin1(DefaultSourceFile);
    QString m_sourceDescription;
    loupe::DocumentSourceKind m_sourceKind = loupe::DocumentSourceKind::Join;
    bool m_unique = false;
    loupe::DuplicateKeyOrder m_duplicateOrder = loupe::DuplicateKeyOrder::None;
    bool m_dynamicSelect = false;
    QString m_accessPathReference;
    QString m_alternateSequence;
    QString m_recordText;
    QString m_sharedFormat;
    QStringList m_undoStack;
    QStringList m_redoStack;
    int m_editDepth = 0;
    bool m_restoring = false;
    Command* m_newDocument = nullptr;
    Command* m_undo = nullptr;
    Command* m_redo = nullptr;
};

} // namespace vitrine
