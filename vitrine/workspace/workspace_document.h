#pragma once
// The document of the data-model workspace and its history, one job of the workspace: the
// file it was read from or saved as, whether it changed since, its title, the recent files
// (kept in the settings), the question before the program quits over changes, and the undo
// history of whole-document snapshots that every edit records once (the outermost
// BeginEdit). The snapshots are the workspace's document text: the workspace serializes and
// loads them.
//
//   EditScope edit = document.BeginEdit(); // one undo step for all that follows
//   ...
//   document.Undo();
//
// UI thread only.

#include "loupe/document/model_document_dto.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/workspace_texts.h"

#include <QPointer>
#include <QStringList>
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
    Q_PROPERTY(vitrine::Command* newDocumentCommand READ NewDocumentCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* undoCommand READ UndoCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* redoCommand READ RedoCommand CONSTANT)

public:
    static constexpr qsizetype UndoDepth = 25;
    static constexpr qsizetype RecentFileCount = 10;
    static constexpr char16_t RecentFileSeparator = u'|';
    static constexpr const char* ModifiedMark = " *";

    // The document of the workspace (which owns it); the recent files go into the settings.
    WorkspaceDocument(DataModelWorkspaceViewModel& workspace, std::shared_ptr<SettingsService> settings);

    const QString& FilePath() const { return m_filePath; }
    void SetFilePath(const QString& value);
    bool IsModified() const { return m_isModified; }
    void SetIsModified(bool value);
    QString FileDisplayName() const;
    QString DocumentTitle() const;
    // The texts of the title changed (the source's names, the language).
    void NotifyTexts() { Q_EMIT documentTextsChanged(); }

    // The document as it was read by the last load that was no snapshot; none after a new
    // document or before any.
    const std::optional<loupe::ModelDocumentDto>& LoadedDocument() const { return m_loadedDocument; }
    void SetLoadedDocument(std::optional<loupe::ModelDocumentDto> document) { m_loadedDocument = std::move(document); }

    const QStringList& RecentFiles() const { return m_recentFiles; }
    bool HasRecentFiles() const { return !m_recentFiles.isEmpty(); }
    // The stored list: split at the separator, trimmed, empty parts dropped, at most ten.
    void ApplyRecentFiles(const keel::AppSettings& settings);
    // First in the list (and in the settings), once.
    void AddRecentFile(const QString& path);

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

private:
    friend class EditScope;

    void EndEdit();
    void ApplySnapshot(const QString& snapshot);
    void NotifyUndoState();

    DataModelWorkspaceViewModel& m_workspace;
    std::shared_ptr<SettingsService> m_settings;
    QString m_filePath;
    bool m_isModified = false;
    bool m_changesLetGo = false;
    bool m_quitAsked = false;
    QStringList m_recentFiles;
    std::optional<loupe::ModelDocumentDto> m_loadedDocument;
    QStringList m_undoStack;
    QStringList m_redoStack;
    int m_editDepth = 0;
    bool m_restoring = false;
    Command* m_newDocument = nullptr;
    Command* m_undo = nullptr;
    Command* m_redo = nullptr;
};

} // namespace vitrine
