#pragma once
// What the workspace window does that its view model cannot: its files (open, open recent,
// save, save as, a local DDS source, the PDF report, the operations' result rows), the
// clipboard copies and fitting the window to the screen's working area. The window makes one
// over its view model; QML asks for a file with its pickers and hands the chosen URL here.
//
//   WorkspaceWindowActions { id: actions; viewModel: window.viewModel }
//   onAccepted: actions.saveAs(selectedFile)
//
// Every write is atomic (platform's writer): a failure leaves the old file or none, and the status
// says so. Files are read up to a named bound; a document that is not UTF-8 is refused. No
// failure leaves a handler: each ends in the status (the operations' status for their rows).

#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QWindow;

namespace vitrine {

class VITRINE_EXPORT WorkspaceWindowActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        vitrine::DataModelWorkspaceViewModel* viewModel READ ViewModel WRITE SetViewModel NOTIFY viewModelChanged)

public:
    // A document is a few hundred kilobytes at most; anything far past it is no document.
    static constexpr qint64 MaxDocumentBytes = 16 * 1024 * 1024;
    // A DDS source member of the largest files a host keeps.
    static constexpr qint64 MaxDdsBytes = 4 * 1024 * 1024;
    static constexpr const char* DocumentExtension = ".datamodel";
    static constexpr const char* DefaultDocumentName = "DATMOD";
    static constexpr const char* ResultSuffix = "_rows";
    static constexpr const char* ResultExtension = "xlsx";

    // clang-format off
    static constexpr const char* SavedKey          = "Workspace.Window.Saved";          // {0} path
    static constexpr const char* WriteFailedKey    = "Workspace.Window.WriteFailed";    // {0} path, {1} reason
    static constexpr const char* WriteIncompleteKey = WorkspaceTexts::WriteIncompleteKey;
    static constexpr const char* ReadFailedKey     = "Workspace.Window.ReadFailed";     // {0} path, {1} reason
    static constexpr const char* TooLargeKey       = "Workspace.Window.TooLarge";       // {0} path, {1} megabytes
    static constexpr const char* NotUtf8Key        = "Workspace.Window.NotUtf8";        // {0} path
    static constexpr const char* NotAFileKey       = "Workspace.Window.NotAFile";       // {0} path
    static constexpr const char* CopiedKey         = "Workspace.Window.Copied";
    static constexpr const char* CopyFailedKey     = "Workspace.Window.CopyFailed";     // {0} reason
    static constexpr const char* UnexpectedKey     = "Workspace.Window.Unexpected";     // {0} reason
    // clang-format on

    explicit WorkspaceWindowActions(QObject* parent = nullptr);

    DataModelWorkspaceViewModel* ViewModel() const { return m_viewModel; }
    void SetViewModel(DataModelWorkspaceViewModel* viewModel);

    // The path of a picked file: its local path, else its text.
    static QString PathOf(const QUrl& file);

    // True when the document loaded (its catalogue comparison then runs on).
    Q_INVOKABLE bool openDocument(const QUrl& file);
    Q_INVOKABLE bool openRecent(const QString& path);
    // False without a path: the window then asks for one (save as).
    Q_INVOKABLE bool save();
    Q_INVOKABLE bool saveAs(const QUrl& file);
    Q_INVOKABLE bool importDds(const QUrl& file);
    Q_INVOKABLE bool exportPdf(const QUrl& file);
    Q_INVOKABLE void exportResultRows(const QUrl& file);
    QCoro::Task<bool> ExportResultRowsAsync(QString path);

    // Draws a sample card and entry row once, off screen: the first glyphs of their fonts and
    // their marks are made then, while the window waits for the user, and not inside the first
    // open. The window calls it once it has shown its first frame.
    Q_INVOKABLE void prepareDrawing() const;
    // The names the save pickers suggest, without a folder.
    Q_INVOKABLE QString suggestedDocumentName() const;
    Q_INVOKABLE QString suggestedReportName() const;
    Q_INVOKABLE QString suggestedResultName() const;
    // The pattern of the document filter ("*.datamodel").
    Q_INVOKABLE QString documentPattern() const;

    // An empty text copies nothing and leaves the status; the host log is copied even empty.
    Q_INVOKABLE void copyModelReport();
    Q_INVOKABLE void copyQueryText();
    Q_INVOKABLE void copyOperationsReport();
    Q_INVOKABLE void copyOperationsQuery();
    Q_INVOKABLE void copyHostLog();

    // Shrinks a window larger than its screen's working area (frame included) to fit, not
    // below its minimum size, and centres it; true when it moved. Logical units throughout.
    Q_INVOKABLE bool fitToWorkingArea(QWindow* window) const;
    static bool FitToWorkingArea(QWindow& window);

Q_SIGNALS:
    void viewModelChanged();

private:
    // The file's bytes, or none with the status set.
    std::optional<QByteArray> ReadBounded(const QString& path, qint64 bound);
    // Why the file did not take the bytes (none when it did), said again after a language
    // switch.
    static std::optional<platform::LocalizedMessage> WriteAtomically(const QString& path, const QByteArray& bytes);
    bool LoadDocument(const QString& path);
    bool WriteDocument(const QString& path);
    void CopyText(const QString& text, bool evenEmpty, bool toOperations);
    void Say(const char* key, const QVariantList& arguments = {});

    QPointer<DataModelWorkspaceViewModel> m_viewModel;
};

} // namespace vitrine
