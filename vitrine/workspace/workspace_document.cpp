/*
 * Keeps what surrounds a workspace's model: path, modified flag, title, recent files, undo history
 * and the pending quit question. The model stays in the workspace, which turns it into text for a
 * snapshot and loads such text back. BeginEdit records a snapshot and hands out an EditScope,
 * whose end closes the edit. Undo and Redo exchange the present text for one from their stack and
 * load it through ApplySnapshot. Recent files come from the settings, change in RecentFilesModel
 * and go back by a delayed write.
 */
#include "vitrine/workspace/workspace_document.h"

#include "keel/settings/app_settings.h"
#include "platform/errors.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

namespace vitrine {

namespace {

Q_LOGGING_CATEGORY(documentLog, "vitrine.workspace")

} // namespace

// --- EditScope --------------------------------------------------------------------------------

EditScope::EditScope(WorkspaceDocument* owner)
    : m_owner(owner)
    , m_disposed(false)
{
}

EditScope::EditScope(EditScope&& other) noexcept
    : m_owner(other.m_owner)
    , m_disposed(other.m_disposed)
{
    // The moved-from scope counts as disposed, so one BeginEdit is matched by one EndEdit however
    // often its scope is moved.
    other.m_disposed = true;
}

EditScope& EditScope::operator=(EditScope&& other) noexcept
{
    if (this != &other) {
        // The edit held so far must end before the other is taken over; otherwise m_editDepth
        // would stay above zero and later edits would record no snapshot.
        Dispose();
        m_owner = other.m_owner;
        m_disposed = other.m_disposed;
        other.m_disposed = true;
    }
    return *this;
}

EditScope::~EditScope()
{
    Dispose();
}

void EditScope::Dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // The QPointer turns null when the document is destroyed, so a scope may outlive it.
    if (m_owner)
        m_owner->EndEdit();
}

// --- Construction -----------------------------------------------------------------------------

WorkspaceDocument::WorkspaceDocument(DataModelWorkspaceViewModel& workspace, std::shared_ptr<SettingsService> settings)
    : ViewModelBase(&workspace)
    , m_workspace(workspace)
    , m_settings(std::move(settings))
    , m_recentFiles(new RecentFilesModel(this))
{
    m_recentFilesSave.setSingleShot(true);
    m_recentFilesSave.setInterval(RecentFilesSaveDelayMs);
    connect(&m_recentFilesSave, &QTimer::timeout, this, &WorkspaceDocument::SaveRecentFiles);
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &WorkspaceDocument::SaveRecentFiles);
}

WorkspaceDocument::~WorkspaceDocument()
{
    // An exception leaving a destructor would end the program. The list can still be read here,
    // because QObject deletes its child model only after this body.
    try {
        SaveRecentFiles();
    } catch (...) {
        qCWarning(documentLog) << "the recent documents could not be saved";
    }
}

// --- The document ---------------------------------------------------------------------------

void WorkspaceDocument::SetFilePath(const QString& value)
{
    if (!SetField(m_filePath, value))
        return;
    Q_EMIT filePathChanged();
    Q_EMIT documentTextsChanged();
}

void WorkspaceDocument::SetIsModified(bool value)
{
    // Comes before the early return: an edit to an already modified document changes no field, yet
    // must withdraw an earlier consent to lose the changes.
    if (value)
        m_changesLetGo = false;
    if (!SetField(m_isModified, value))
        return;
    Q_EMIT isModifiedChanged();
    Q_EMIT documentTextsChanged();
}

QString WorkspaceDocument::FileDisplayName() const
{
    const QString name = m_filePath.isEmpty() ? Text(Latin1(UntitledKey)) : QFileInfo(m_filePath).fileName();
    return m_isModified ? name + Latin1(ModifiedMark) : name;
}

QString WorkspaceDocument::DocumentTitle() const
{
    // FileDisplayName already carries the modified mark, so this branch uses the plain title; with
    // a source name the choice of key shows the modified state.
    if (m_workspace.SourceName().trimmed().isEmpty())
        return FormatText(Latin1(TitleKey), FileDisplayName());
    return FormatText(
        Latin1(m_isModified ? TitleModifiedKey : TitleKey), m_workspace.BuildDocumentSource().ShortText());
}

// --- Recent files ---------------------------------------------------------------------------

void RecentFilesModel::Reset(const QStringList& paths)
{
    beginResetModel();
    m_paths = paths;
    endResetModel();
}

bool RecentFilesModel::PutFirst(const QString& path, qsizetype limit)
{
    if (!m_paths.isEmpty() && m_paths.first() == path)
        return false;
    const int known = int(m_paths.indexOf(path));
    if (known >= 0) {
        beginRemoveRows(QModelIndex(), known, known);
        m_paths.removeAt(known);
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_paths.prepend(path);
    endInsertRows();
    // With limit 10, a new path on a full list makes 11 rows and row 10 is removed. A known path
    // was taken out above, so a full list stays at 10.
    if (m_paths.size() > limit) {
        beginRemoveRows(QModelIndex(), int(limit), int(m_paths.size()) - 1);
        m_paths.resize(limit);
        endRemoveRows();
    }
    return true;
}

int RecentFilesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : int(m_paths.size());
}

QVariant RecentFilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_paths.size() || (role != PathRole && role != Qt::DisplayRole))
        return {};
    return m_paths.at(index.row());
}

QHash<int, QByteArray> RecentFilesModel::roleNames() const
{
    return {{PathRole, QByteArrayLiteral("path")}};
}

void WorkspaceDocument::ApplyRecentFiles(const keel::AppSettings& settings)
{
    QStringList paths;
    // The first of equal paths keeps its place: "A| B||A" gives A, B. Loading does not set
    // m_recentFilesDue, so it causes no write.
    for (const QString& part : settings.WorkspaceRecentDocuments().split(QChar(RecentFileSeparator))) {
        const QString path = part.trimmed();
        if (!path.isEmpty() && !paths.contains(path) && paths.size() < RecentFileCount)
            paths.append(path);
    }
    m_recentFiles->Reset(paths);
    Q_EMIT recentFilesChanged();
}

void WorkspaceDocument::AddRecentFile(const QString& path)
{
    // The same file opened again changes nothing: the menus keep their items.
    if (path.isEmpty() || !m_recentFiles->PutFirst(path, RecentFileCount))
        return;
    Q_EMIT recentFilesChanged();
    m_recentFilesDue = true;
    // Starting a running timer restarts it, so several files opened in quick succession lead to
    // one write.
    m_recentFilesSave.start();
}

void WorkspaceDocument::SaveRecentFiles()
{
    // The timer, the application's quit and the destructor all lead here; the flag lets the first
    // of them write and the others pass.
    if (!m_recentFilesDue)
        return;
    m_recentFilesDue = false;
    m_recentFilesSave.stop();
    const QString joined = RecentFiles().join(QChar(RecentFileSeparator));
    try {
        m_settings->Change([&joined](const keel::AppSettings& s) { return s.WithWorkspaceRecentDocuments(joined); });
    } catch (const platform::Error& error) {
        qCWarning(documentLog) << "the recent documents could not be saved:" << error.TechnicalText();
    }
}

// --- Undo -------------------------------------------------------------------------------------

EditScope WorkspaceDocument::BeginEdit()
{
    // The snapshot must precede the increment, since RecordUndoSnapshot does nothing at a depth
    // above zero. An outer edit records at depth 0 and goes to 1; a nested one records nothing and
    // goes to 2.
    RecordUndoSnapshot();
    ++m_editDepth;
    return EditScope(this);
}

void WorkspaceDocument::EndEdit()
{
    if (m_editDepth > 0)
        --m_editDepth;
}

void WorkspaceDocument::RecordUndoSnapshot()
{
    if (m_restoring || m_editDepth > 0)
        return;
    m_undoStack.append(m_workspace.SerializeModel());
    // The 26th snapshot pushes out the oldest. Undo and Redo need no such trim: they move one
    // entry between the stacks, so the total stays the same.
    while (m_undoStack.size() > UndoDepth)
        m_undoStack.removeFirst();
    m_redoStack.clear();
    NotifyUndoState();
}

void WorkspaceDocument::Undo()
{
    if (m_undoStack.isEmpty())
        return;
    // The present state has to be serialized before the load replaces it, or Redo could not return
    // to it.
    m_redoStack.append(m_workspace.SerializeModel());
    ApplySnapshot(m_undoStack.takeLast());
    m_workspace.ShowStatus(Message(UndoneKey));
    NotifyUndoState();
}

void WorkspaceDocument::Redo()
{
    if (m_redoStack.isEmpty())
        return;
    m_undoStack.append(m_workspace.SerializeModel());
    ApplySnapshot(m_redoStack.takeLast());
    m_workspace.ShowStatus(Message(RedoneKey));
    NotifyUndoState();
}

void WorkspaceDocument::ApplySnapshot(const QString& snapshot)
{
    m_restoring = true;
    try {
        m_workspace.LoadModel(snapshot, m_filePath);
    } catch (...) {
        // Left set after a failed load, the flag would stop all further snapshots.
        m_restoring = false;
        throw;
    }
    m_restoring = false;
    // A restored document counts as modified even if its text equals the saved file.
    SetIsModified(true);
}

void WorkspaceDocument::NotifyUndoState()
{
    Q_EMIT undoStateChanged();
    // Null until the command is first requested.
    if (m_undo)
        m_undo->RaiseCanExecuteChanged();
    if (m_redo)
        m_redo->RaiseCanExecuteChanged();
}

void WorkspaceDocument::ClearHistory()
{
    m_undoStack.clear();
    m_redoStack.clear();
    NotifyUndoState();
}

// --- Quitting ---------------------------------------------------------------------------------

void WorkspaceDocument::AskBeforeQuit()
{
    if (SetField(m_quitAsked, true))
        Q_EMIT isQuitAskedChanged();
    Q_EMIT quitAsked();
}

void WorkspaceDocument::agreeToQuit()
{
    if (!m_quitAsked)
        return;
    // Stays false if the document was saved before agreeing. It is set before quitAgreed, so a
    // listener that checks HasUnsavedChanges gets false.
    m_changesLetGo = m_isModified;
    m_quitAsked = false;
    Q_EMIT isQuitAskedChanged();
    Q_EMIT quitAgreed();
}

void WorkspaceDocument::cancelQuit()
{
    if (SetField(m_quitAsked, false))
        Q_EMIT isQuitAskedChanged();
}

// --- Commands ---------------------------------------------------------------------------------

Command* WorkspaceDocument::NewDocumentCommand()
{
    return EnsureCommand(m_newDocument, [this](const QVariant&) { m_workspace.NewDocument(); });
}

Command* WorkspaceDocument::UndoCommand()
{
    // Undo checks the stack itself, so running the command with no history does nothing.
    return EnsureCommand(m_undo, [this](const QVariant&) { Undo(); });
}

Command* WorkspaceDocument::RedoCommand()
{
    return EnsureCommand(m_redo, [this](const QVariant&) { Redo(); });
}

} // namespace vitrine
