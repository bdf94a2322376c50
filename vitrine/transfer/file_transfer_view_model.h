#pragma once
// The file transfer panel of one session tab: copies one file between the device and the host
// over FTP, either way, to or from a member of a host file or a stream file, in text or binary
// mode, and on request first creates the target member through the terminal session. The
// copying is done by keel::IHostFileTransfer; member creation is the session's
// keel::ISessionAutomation::PrepareSourceFileAsync. The kind, mode, library, file and local folder
// of the last successful transfer are kept in the shared settings record.
//
//   TextBox { text: vm.host; onTextEdited: vm.host = text }
//   RadioOption { checked: vm.isStreamFileKind; onClicked: vm.selectFileKindCommand.execute(2) }
//   PrimaryButton { text: vm.actionText; enabled: vm.isIdle; onClicked: vm.transferCommand.execute() }
//
// The main view runs the pickers and hands the chosen path to setLocalFile. The password
// serves one transfer and is emptied when it ends, however it ends. UI thread only.

#include "keel/automation/session_automation.h"
#include "keel/ftp/host_file_kind.h"
#include "keel/ftp/host_file_location.h"
#include "keel/ftp/host_file_transfer_service.h"
#include "keel/ftp/transfer_mode.h"
#include "platform/cancellation.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/elapsed_time_ticker.h"
#include "vitrine/toolkit/message_leaves.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vitrine {

class VITRINE_EXPORT FileTransferViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the session tab.")
    Q_PROPERTY(bool isUpload READ IsUpload NOTIFY directionChanged)
    Q_PROPERTY(bool isDownload READ IsDownload NOTIFY directionChanged)
    BRIDGE_PROPERTY(QString, host, Host, QStringLiteral(""))
    BRIDGE_PROPERTY(QString, portText, PortText, QStringLiteral("21"))
    BRIDGE_PROPERTY(QString, user, User, QStringLiteral(""))
    BRIDGE_PROPERTY(QString, password, Password, QStringLiteral(""))
    BRIDGE_PROPERTY(QString, localPath, LocalPath, QStringLiteral(""))
    // The messages below are translated where they are shown.
    BRIDGE_READONLY_MESSAGE_PROPERTY(localFileInfo, LocalFileInfo)
    Q_PROPERTY(bool hasLocalFileInfo READ HasLocalFileInfo NOTIFY localFileInfoChanged)
    // Host names: upper-cased when set.
    Q_PROPERTY(QString library READ Library WRITE SetLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString file READ File WRITE SetFile NOTIFY fileChanged)
    Q_PROPERTY(QString member READ Member WRITE SetMember NOTIFY memberChanged)
    BRIDGE_PROPERTY(QString, streamFilePath, StreamFilePath, QStringLiteral(""))
    // keel::HostFileKind and keel::TransferMode by number.
    Q_PROPERTY(int fileKind READ FileKindNumber NOTIFY fileKindChanged)
    Q_PROPERTY(bool isMemberKind READ IsMemberKind NOTIFY fileKindChanged)
    Q_PROPERTY(bool isFileKind READ IsFileKind NOTIFY fileKindChanged)
    Q_PROPERTY(bool isStreamFileKind READ IsStreamFileKind NOTIFY fileKindChanged)
    Q_PROPERTY(bool isLibraryKind READ IsLibraryKind NOTIFY fileKindChanged)
    Q_PROPERTY(int transferMode READ TransferModeNumber NOTIFY transferModeChanged)
    Q_PROPERTY(bool isTextMode READ IsTextMode NOTIFY transferModeChanged)
    Q_PROPERTY(bool isBinaryMode READ IsBinaryMode NOTIFY transferModeChanged)
    // Exclude each other: turning one on turns the other off. The replace box belongs to the
    // direction it was ticked for: each direction keeps its own.
    Q_PROPERTY(bool createMember READ CreateMember WRITE SetCreateMember NOTIFY optionsChanged)
    Q_PROPERTY(bool overwrite READ Overwrite WRITE SetOverwrite NOTIFY optionsChanged)
    Q_PROPERTY(bool canCreateMember READ CanCreateMember NOTIFY canCreateMemberChanged)
    // One line of status or validation.
    BRIDGE_MESSAGE_PROPERTY(status, Status)
    // The technical detail of the last result.
    Q_PROPERTY(QString result READ Result NOTIFY resultChanged)
    Q_PROPERTY(bool hasResult READ HasResult NOTIFY resultChanged)
    // The last outcome with its duration.
    BRIDGE_READONLY_MESSAGE_PROPERTY(detail, Detail)
    Q_PROPERTY(bool hasDetail READ HasDetail NOTIFY detailChanged)
    BRIDGE_READONLY_PROPERTY(bool, lastSucceeded, LastSucceeded, false)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isIdle READ IsIdle NOTIFY isBusyChanged)
    BRIDGE_READONLY_MESSAGE_PROPERTY(operationText, OperationText)
    BRIDGE_READONLY_PROPERTY(QString, elapsedText, ElapsedText, QStringLiteral(""))
    // The four captions that follow the direction (and the language).
    Q_PROPERTY(QString titleText READ TitleText NOTIFY captionsChanged)
    Q_PROPERTY(QString localFileCaption READ LocalFileCaption NOTIFY captionsChanged)
    Q_PROPERTY(QString textModeCaption READ TextModeCaption NOTIFY captionsChanged)
    Q_PROPERTY(QString actionText READ ActionText NOTIFY captionsChanged)

    Q_PROPERTY(vitrine::Command* setUploadCommand READ SetUploadCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* setDownloadCommand READ SetDownloadCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectFileKindCommand READ SelectFileKindCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectTransferModeCommand READ SelectTransferModeCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* clearResultCommand READ ClearResultCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* transferCommand READ TransferCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    static constexpr qint32 DefaultPort = 21;
    // Lines longer than this do not fit a source member's usual record.
    static constexpr qint32 WidthLimit = 80;
    // A local file's line is measured whole up to this many bytes; beyond it each byte counts
    // as a character.
    static constexpr qint64 MeasuredLineBytes = 1 << 20;
    // The download name of a stream file without a path, and the extension of a member's.
    static constexpr const char* DefaultStreamFileName = "ifsfile.txt";
    static constexpr const char* SourceFileExtension = ".txt";

    static constexpr const char* TitleUploadKey = "FileTransferTitleUpload";
    static constexpr const char* TitleDownloadKey = "FileTransferTitleDownload";
    static constexpr const char* LocalFileUploadKey = "FileTransferLocalFileUpload";
    static constexpr const char* LocalFileDownloadKey = "FileTransferLocalFileDownload";
    static constexpr const char* TextModeUploadKey = "FileTransferTextModeUpload";
    static constexpr const char* TextModeDownloadKey = "FileTransferTextModeDownload";
    static constexpr const char* ActionUploadKey = "FileTransferActionUpload";
    static constexpr const char* ActionDownloadKey = "FileTransferActionDownload";
    static constexpr const char* MissingUploadFileKey = "FileTransferMissingUploadFile";
    static constexpr const char* MissingDownloadFileKey = "FileTransferMissingDownloadFile";
    static constexpr const char* MissingCredentialsKey = "FileTransferMissingCredentials";
    static constexpr const char* RunningUploadKey = "FileTransferRunningUpload";     // {0} host file
    static constexpr const char* RunningDownloadKey = "FileTransferRunningDownload"; // {0} host file
    static constexpr const char* CancelledKey = "FileTransferCancelled";
    static constexpr const char* FileInfoKey = "FileTransferFileInfo";         // {0} lines, {1} KB, {2} longest line
    static constexpr const char* WidthWarningKey = "FileTransferWidthWarning"; // {0} the info, {1} the limit
    static constexpr const char* SettingsSaveFailedKey = "SettingsSaveFailed"; // {0} message

    // A null session is an ArgumentNullError. Without a settings service: one on the default
    // file; without a transfer service: a keel::HostFileTransferService; without an
    // automation: the session itself (which must then outlive the panel, as its tab makes sure).
    explicit FileTransferViewModel(TerminalSessionViewModel* session,
        std::shared_ptr<SettingsService> settings = nullptr,
        std::shared_ptr<keel::IHostFileTransfer> transfer = nullptr, keel::ISessionAutomation* automation = nullptr,
        QObject* parent = nullptr);
    ~FileTransferViewModel() override;

    bool IsUpload() const { return m_isUpload; }
    bool IsDownload() const { return !m_isUpload; }
    bool HasLocalFileInfo() const { return !m_localFileInfo.IsEmpty(); }
    const QString& Library() const { return m_library; }
    void SetLibrary(const QString& library);
    const QString& File() const { return m_file; }
    void SetFile(const QString& file);
    const QString& Member() const { return m_member; }
    void SetMember(const QString& member);
    keel::HostFileKind FileKind() const { return m_fileKind; }
    void SetFileKind(keel::HostFileKind kind);
    int FileKindNumber() const { return int(m_fileKind); }
    bool IsMemberKind() const { return m_fileKind == keel::HostFileKind::Member; }
    bool IsFileKind() const { return m_fileKind == keel::HostFileKind::File; }
    bool IsStreamFileKind() const { return m_fileKind == keel::HostFileKind::StreamFile; }
    bool IsLibraryKind() const { return !IsStreamFileKind(); }
    keel::TransferMode TransferMode() const { return m_transferMode; }
    void SetTransferMode(keel::TransferMode mode);
    int TransferModeNumber() const { return int(m_transferMode); }
    bool IsTextMode() const { return m_transferMode == keel::TransferMode::Text; }
    bool IsBinaryMode() const { return m_transferMode == keel::TransferMode::Binary; }
    bool CreateMember() const { return m_createMember; }
    void SetCreateMember(bool create);
    bool Overwrite() const { return m_isUpload ? m_overwriteUpload : m_overwriteDownload; }
    void SetOverwrite(bool overwrite);
    bool CanCreateMember() const;
    const QString& Result() const { return m_result; }
    bool HasResult() const { return !m_result.isEmpty(); }
    bool HasDetail() const { return !m_detail.IsEmpty(); }
    bool IsBusy() const { return m_isBusy; }
    bool IsIdle() const { return !m_isBusy; }
    QString TitleText() const;
    QString LocalFileCaption() const;
    QString TextModeCaption() const;
    QString ActionText() const;

    // Called each time the panel opens: the direction; status, results, user and password
    // emptied; the session's host when it has one. Port, local file, names, kind, mode and
    // the two options stay.
    Q_INVOKABLE void clearForm(bool upload);
    // The name the save picker proposes for a download.
    Q_INVOKABLE QString suggestedFileName() const;
    // The path the open or save picker chose, trimmed; an upload's file is described. A file
    // that cannot be read leaves the description empty and says why in the status.
    Q_INVOKABLE void setLocalFile(const QString& path);

    // Does nothing while busy or when the direction is the current one.
    void SetDirection(bool upload);
    // Lines, size and longest line of a local text file; the width warning beyond 80
    // characters; empty for a path that names no file. Throws IoError when it cannot be read.
    static platform::LocalizedMessage DescribeLocalFile(const QString& path);
    keel::HostFileLocation BuildLocation() const;
    // Plain decimal digits from 1 to 65535, else 21.
    qint32 ParsePort() const;
    // Validates, then runs the transfer (creating the member first when asked and possible).
    // Never fails: every outcome becomes the status and the detail.
    QCoro::Task<void> TransferAsync();

    Command* SetUploadCommand();
    Command* SetDownloadCommand();
    Command* SelectFileKindCommand();
    Command* SelectTransferModeCommand();
    Command* ClearResultCommand();
    AsyncCommand* TransferCommand();
    Command* CancelCommand();

Q_SIGNALS:
    void directionChanged();
    void libraryChanged();
    void fileChanged();
    void memberChanged();
    void fileKindChanged();
    void transferModeChanged();
    void optionsChanged();
    void canCreateMemberChanged();
    void resultChanged();
    void isBusyChanged();
    void captionsChanged();

private:
    void SetResult(const QString& result);
    void SetIsBusy(bool busy);
    void ReportResult(const platform::LocalizedMessage& message, bool success);
    void SaveTransferSettings();

    QPointer<TerminalSessionViewModel> m_session;
    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<keel::IHostFileTransfer> m_transfer;
    keel::ISessionAutomation* m_automation;
    ElapsedTimeTicker m_ticker;
    MessageLeaves* m_leaves = nullptr;
    std::unique_ptr<platform::CancellationSource> m_running;

    bool m_isUpload = true;
    QString m_library = QStringLiteral("");
    QString m_file = QStringLiteral("");
    QString m_member = QStringLiteral("");
    keel::HostFileKind m_fileKind = keel::HostFileKind::Member;
    keel::TransferMode m_transferMode = keel::TransferMode::Text;
    bool m_createMember = false;
    bool m_overwriteUpload = false;
    bool m_overwriteDownload = false;
    QString m_result = QStringLiteral("");
    bool m_isBusy = false;

    Command* m_setUploadCommand = nullptr;
    Command* m_setDownloadCommand = nullptr;
    Command* m_selectFileKindCommand = nullptr;
    Command* m_selectTransferModeCommand = nullptr;
    Command* m_clearResultCommand = nullptr;
    AsyncCommand* m_transferCommand = nullptr;
    Command* m_cancelCommand = nullptr;
};

} // namespace vitrine
