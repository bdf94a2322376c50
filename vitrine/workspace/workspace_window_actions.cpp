/*
 * Carries out the window's file, clipboard and sizing requests against a view model that it points
 * to but does not own, and turns the outcomes into status messages. Reads go through ReadBounded,
 * which sets the status itself when it yields nothing; writes go through WriteAtomically, which
 * only returns the reason and leaves the caller to say it. Content is built completely in memory
 * before a target file is touched. The view model has to be set first, since without one the
 * handlers do nothing.
 */
#include "vitrine/workspace/workspace_window_actions.h"

#include "loupe/analysis/source_member_workflow.h"
#include "platform/async.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/toolkit/window_fit.h"
#include "vitrine/workspace/entry_row_control.h"
#include "vitrine/workspace/table_diagram_control.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStringDecoder>
#include <QWindow>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vitrine {
namespace {

// The reason of an unexpected failure, for the status, as every panel words it (kept as its
// message).
QVariant ReasonOf(const std::exception_ptr& failure)
{
    return QVariant::fromValue(FailureDescription(failure));
}

} // namespace

WorkspaceWindowActions::WorkspaceWindowActions(QObject* parent)
    : QObject(parent)
{
}

// The pointer is a QPointer, so it turns null by itself when the view model is destroyed. Setting
// the same one again emits nothing, which keeps bindings from running needlessly.
void WorkspaceWindowActions::SetViewModel(DataModelWorkspaceViewModel* viewModel)
{
    if (m_viewModel == viewModel)
        return;
    m_viewModel = viewModel;
    Q_EMIT viewModelChanged();
}

// A URL that is not local keeps its full text, which is then used like any other path.
QString WorkspaceWindowActions::PathOf(const QUrl& file)
{
    return file.isLocalFile() ? file.toLocalFile() : file.toString();
}

// Without a view model there is nowhere to show the message, and it is dropped.
void WorkspaceWindowActions::Say(const char* key, const QVariantList& arguments)
{
    if (m_viewModel)
        m_viewModel->ShowStatus(platform::LocalizedMessage::Create(Latin1(key), arguments));
}

std::optional<QByteArray> WorkspaceWindowActions::ReadBounded(const QString& path, qint64 bound)
{
    // A pipe, a device or a socket may never end (opening a pipe alone waits for a writer):
    // the path is opened without waiting, and only a regular file is read, one past the bound
    // refused before a byte of it.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        Say(ReadFailedKey, {path, qt_error_string(errno)});
        return std::nullopt;
    }
    // The check is made on the open descriptor, not the path, so it describes the very file that
    // is read even if the path is replaced meanwhile.
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        Say(NotAFileKey, {path});
        return std::nullopt;
    }
    if (status.st_size > bound) {
        ::close(descriptor);
        // The message wants whole megabytes: MaxDocumentBytes gives 16 and MaxDdsBytes gives 4. A
        // bound under one megabyte would show 0.
        Say(TooLargeKey, {path, bound / (1024 * 1024)});
        return std::nullopt;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the file closes the descriptor from a successful open onwards. If the
    // open fails the descriptor is still ours, hence the close in that branch.
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        Say(ReadFailedKey, {path, file.errorString()});
        return std::nullopt;
    }
    // One byte past the bound tells a file at the bound from a longer one.
    QByteArray bytes = file.read(bound + 1);
    // The size seen by fstat is not enough: a file may grow before it is read, and some regular
    // files, such as those under /proc, report size 0.
    if (bytes.size() > bound) {
        Say(TooLargeKey, {path, bound / (1024 * 1024)});
        return std::nullopt;
    }
    // A failed read can still return some bytes, so without this check a truncated file would pass
    // for a complete one.
    if (file.error() != QFileDevice::NoError) {
        Say(ReadFailedKey, {path, file.errorString()});
        return std::nullopt;
    }
    return bytes;
}

// Sets no status, because callers report in different places: the document and the PDF in the
// window's status, the result rows in the operations' status.
std::optional<platform::LocalizedMessage> WorkspaceWindowActions::WriteAtomically(
    const QString& path, const QByteArray& bytes)
{
    // There are three outcomes: no value is success, an empty string is a failure without an
    // explanation, and any other string is the explanation.
    const std::optional<QString> failure = platform::TrySaveFileAtomically(path, bytes);
    if (!failure)
        return std::nullopt;
    // A write that came short without the system's words is said in the window's own.
    return failure->isEmpty() ? PanelMessage(Latin1(WriteIncompleteKey)) : PlainMessage(*failure);
}

// Expects a view model to be set and lets exceptions through; openRecent takes care of both.
bool WorkspaceWindowActions::LoadDocument(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadBounded(path, MaxDocumentBytes);
    if (!bytes)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*bytes);
    // Invalid sequences decode to replacement characters, so without this check a damaged text
    // would be loaded and could later be saved over the original.
    if (decoder.hasError()) {
        Say(NotUtf8Key, {path});
        return false;
    }
    if (!m_viewModel->LoadModel(text, path))
        return false;
    // The comparison is started after the load and not waited for, so a true result says nothing
    // about it. The weak pointer is passed as a parameter, not captured, because parameters are
    // copied into the coroutine's frame while the lambda object is gone after this statement.
    QPointer<DataModelWorkspaceViewModel> workspace(m_viewModel);
    platform::FireAndForget(
        [](QPointer<DataModelWorkspaceViewModel> vm) -> QCoro::Task<void> {
            if (vm)
                co_await vm->CompareWithCatalogAsync();
        }(workspace),
        QStringLiteral("comparing a document with the catalogue"));
    return true;
}

void WorkspaceWindowActions::prepareDrawing() const
{
    // Every letter, digit and mark a field's name or type is written with, a key row and a plain one.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString marks = QStringLiteral("0123456789#@$_,.()");
    const QList<loupe::FieldDefinition> fields{
        loupe::FieldDefinition(letters, QStringLiteral("P"), 7, 0, letters.toLower(), 1),
        loupe::FieldDefinition(marks, QStringLiteral("A"), 30, 2, marks, 2),
    };
    // Naming the first field as the key is what makes its row a key row. The node is declared
    // before the controls that point to it, so it is destroyed after them.
    const auto node = std::make_shared<loupe::TableNode>(
        loupe::TableDefinition(letters, letters.toLower() + marks, fields, QStringList{letters}), 0, 0);
    TableNodeHeaderControl header;
    header.SetNode(node.get());
    header.setSize(QSizeF(210, 33));
    header.SetTextRight(200);
    header.RenderToImage();
    TableNodeRowsControl rows;
    rows.SetNode(node.get());
    rows.setSize(QSizeF(210, loupe::TableNode::RowHeight * double(fields.size())));
    rows.RenderToImage();
    EntryRowTextsControl row;
    row.setSize(QSizeF(900, 30));
    for (const loupe::FieldDefinition& field : fields) {
        loupe::ModelEntry entry(node, field);
        row.SetEntry(&entry);
        row.RenderToImage();
        // The entry dies at the end of each pass while the row lives on, so the row must let go of
        // it first.
        row.SetEntry(nullptr);
    }
}

bool WorkspaceWindowActions::openDocument(const QUrl& file)
{
    return !file.isEmpty() && openRecent(PathOf(file));
}

bool WorkspaceWindowActions::openRecent(const QString& path)
{
    if (!m_viewModel || path.isEmpty())
        return false;
    // The handlers are called from QML, where an exception must not travel on into Qt's code.
    try {
        return LoadDocument(path);
    } catch (...) {
        Say(UnexpectedKey, {ReasonOf(std::current_exception())});
        return false;
    }
}

bool WorkspaceWindowActions::WriteDocument(const QString& path)
{
    try {
        if (const auto failure = WriteAtomically(path, m_viewModel->SerializeModel().toUtf8())) {
            Say(WriteFailedKey, {path, QVariant::fromValue(*failure)});
            return false;
        }
        // Path and modified flag change only after the write succeeded, so a failed save as keeps
        // the old path and the unsaved mark.
        m_viewModel->SetFilePath(path);
        m_viewModel->SetIsModified(false);
        Say(SavedKey, {path});
        return true;
    } catch (...) {
        Say(UnexpectedKey, {ReasonOf(std::current_exception())});
        return false;
    }
}

bool WorkspaceWindowActions::save()
{
    if (!m_viewModel || m_viewModel->FilePath().isEmpty())
        return false;
    // The result is left out on purpose of the return value: true means only that there was a path
    // to save to, and a failed write is told in the status.
    WriteDocument(m_viewModel->FilePath());
    return true;
}

bool WorkspaceWindowActions::saveAs(const QUrl& file)
{
    if (!m_viewModel || file.isEmpty())
        return false;
    return WriteDocument(PathOf(file));
}

bool WorkspaceWindowActions::importDds(const QUrl& file)
{
    if (!m_viewModel || file.isEmpty())
        return false;
    try {
        const QString path = PathOf(file);
        const std::optional<QByteArray> bytes = ReadBounded(path, MaxDdsBytes);
        if (!bytes)
            return false;
        // Only the last suffix is dropped, so orders.v2.dds gives ORDERS.V2.
        QString name = QFileInfo(path).completeBaseName();
        for (QChar& unit : name)
            unit = unit.toUpper();
        return m_viewModel->ImportDdsSources(loupe::SourceMemberWorkflow::DecodeLines(*bytes), name);
    } catch (...) {
        Say(UnexpectedKey, {ReasonOf(std::current_exception())});
        return false;
    }
}

bool WorkspaceWindowActions::exportPdf(const QUrl& file)
{
    if (!m_viewModel || file.isEmpty())
        return false;
    const QString path = PathOf(file);
    try {
        QByteArray bytes;
        // The report is drawn into memory, so an exception halfway leaves an existing file as it
        // was.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        m_viewModel->ExportPdfReport(buffer);
        // The status already gives the page count; it stays unless the file does not take it.
        if (const auto failure = WriteAtomically(path, bytes)) {
            Say(WriteFailedKey, {path, QVariant::fromValue(*failure)});
            return false;
        }
        return true;
    } catch (...) {
        Say(DataModelWorkspaceViewModel::ReportFailedKey, {ReasonOf(std::current_exception())});
        return false;
    }
}

// The path is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<bool> WorkspaceWindowActions::ExportResultRowsAsync(QString path)
{
    QPointer<WorkspaceWindowActions> self(this);
    QPointer<WorkspaceOperationsViewModel> operations(m_viewModel ? m_viewModel->Operations() : nullptr);
    if (!operations || !operations->HasResults() || path.isEmpty())
        co_return false;
    try {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        co_await operations->ExportResultAsync(&buffer);
        // The window or its operations may be destroyed during the wait, so both are tested again
        // before use.
        if (!self || !operations)
            co_return false;
        if (const auto failure = WriteAtomically(path, bytes)) {
            operations->SetStatus(PanelMessage(Latin1(WriteFailedKey), path, *failure));
            co_return false;
        }
        co_return true;
    } catch (...) {
        if (operations)
            operations->SetStatus(PanelMessage(Latin1(UnexpectedKey), FailureDescription(std::current_exception())));
        co_return false;
    }
}

void WorkspaceWindowActions::exportResultRows(const QUrl& file)
{
    if (file.isEmpty())
        return;
    platform::FireAndForget(
        [](QPointer<WorkspaceWindowActions> self, QString path) -> QCoro::Task<void> {
            if (self)
                co_await self->ExportResultRowsAsync(path);
        }(QPointer<WorkspaceWindowActions>(this), PathOf(file)),
        QStringLiteral("exporting the workspace's result rows"));
}

QString WorkspaceWindowActions::suggestedDocumentName() const
{
    const QString title = m_viewModel ? m_viewModel->SourceName().trimmed() : QString();
    // The extension constant already holds its dot: SALES becomes SALES.datamodel, and a blank
    // title gives DATMOD.datamodel.
    return (title.isEmpty() ? Latin1(DefaultDocumentName) : title) + Latin1(DocumentExtension);
}

QString WorkspaceWindowActions::suggestedReportName() const
{
    return m_viewModel ? m_viewModel->SuggestedReportFileName() : QString();
}

QString WorkspaceWindowActions::suggestedResultName() const
{
    const QString title = m_viewModel ? m_viewModel->SourceName().trimmed() : QString();
    // ResultExtension has no dot, so it is added here: SALES gives SALES_rows.xlsx.
    return title + Latin1(ResultSuffix) + u'.' + Latin1(ResultExtension);
}

QString WorkspaceWindowActions::documentPattern() const
{
    return u'*' + Latin1(DocumentExtension);
}

// evenEmpty lets an empty text replace the clipboard's content; toOperations picks which status
// hears of success or failure.
void WorkspaceWindowActions::CopyText(const QString& text, bool evenEmpty, bool toOperations)
{
    if (!m_viewModel)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || (text.isEmpty() && !evenEmpty))
        return;
    try {
        clipboard->setText(text);
        if (toOperations)
            m_viewModel->Operations()->SetStatus(PanelMessage(Latin1(CopiedKey)));
        else
            Say(CopiedKey);
    } catch (...) {
        const QVariant reason = ReasonOf(std::current_exception());
        if (toOperations)
            m_viewModel->Operations()->SetStatus(platform::LocalizedMessage::Create(Latin1(CopyFailedKey), {reason}));
        else
            Say(CopyFailedKey, {reason});
    }
}

void WorkspaceWindowActions::copyModelReport()
{
    if (m_viewModel)
        CopyText(m_viewModel->ModelReportText(), false, false);
}

void WorkspaceWindowActions::copyQueryText()
{
    if (m_viewModel)
        CopyText(m_viewModel->QueryText(), false, false);
}

void WorkspaceWindowActions::copyOperationsReport()
{
    if (m_viewModel)
        CopyText(m_viewModel->Operations()->ReportText(), false, true);
}

void WorkspaceWindowActions::copyOperationsQuery()
{
    if (m_viewModel)
        CopyText(m_viewModel->Operations()->QueryText(), false, true);
}

void WorkspaceWindowActions::copyHostLog()
{
    // An empty log is copied too, so the clipboard does not keep older text that could be taken
    // for the log.
    if (m_viewModel)
        CopyText(m_viewModel->HostLogText(), true, false);
}

bool WorkspaceWindowActions::fitToWorkingArea(QWindow* window) const
{
    // QML may pass null, which the reference overload cannot take.
    return window != nullptr && FitToWorkingArea(*window);
}

bool WorkspaceWindowActions::FitToWorkingArea(QWindow& window)
{
    return FitWindowToWorkingArea(window);
}

} // namespace vitrine
