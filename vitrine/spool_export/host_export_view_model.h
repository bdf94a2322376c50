#pragma once
// The host export panel of a session tab: reads the host's list of spooled files through the
// tab's own terminal (TerminalSessionViewModel::ReadHostListAsync), filters, sorts and selects
// them, and exports the selected ones over FTP into a local folder as PDF, workbook or text
// files (keel::ISpooledFileExporter). The root view model opens it (Open) from the Session
// menu; the main view's HostExportPanel binds it and sets targetFolder from its folder picker.
//
//   HostExportPanel { exportPanel: tab.hostExport }
//   vm.loadListCommand.execute(); ... item.isSelected = true; vm.exportCommand.execute()
//
// One list read or export at a time; cancelCommand stops it. The FTP password is taken out of
// the panel when an export starts, so it is never kept. FTP sends it over the network in
// clear, which the panel's credentials block says.
//
// Status, results and progress are messages, translated where they are shown, so they follow a
// language switch.

#include "keel/ftp/spooled_file_export.h"
#include "platform/cancellation.h"
#include "vitrine/spool_export/host_export_item_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/elapsed_time_ticker.h"
#include "vitrine/toolkit/message_leaves.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vitrine {

class TerminalSessionViewModel;

class VITRINE_EXPORT HostExportViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the session tab.")
    // The selection of the list command: a user, *CURRENT (also when empty) or *ALL.
    BRIDGE_PROPERTY(QString, user, User)
    Q_PROPERTY(QString textFilter READ TextFilter WRITE SetTextFilter NOTIFY textFilterChanged)
    // The visible items: filtered and sorted.
    Q_PROPERTY(vitrine::ObjectListModel* items READ Items CONSTANT)
    Q_PROPERTY(QString targetFolder READ TargetFolder WRITE SetTargetFolder NOTIFY targetFolderChanged)
    Q_PROPERTY(QString ftpUser READ FtpUser WRITE SetFtpUser NOTIFY ftpUserChanged)
    Q_PROPERTY(QString ftpPassword READ FtpPassword WRITE SetFtpPassword NOTIFY ftpPasswordChanged)
    // As the root view model and the folder picker write it.
    BRIDGE_MESSAGE_PROPERTY(status, Status)
    BRIDGE_READONLY_MESSAGE_PROPERTY(progressText, ProgressText)
    BRIDGE_READONLY_MESSAGE_PROPERTY(progressDetail, ProgressDetail)
    BRIDGE_READONLY_PROPERTY(QString, elapsedText, ElapsedText)
    BRIDGE_READONLY_MESSAGE_PROPERTY(resultText, ResultText)
    BRIDGE_READONLY_PROPERTY(bool, resultSucceeded, ResultSucceeded, false)
    BRIDGE_READONLY_MESSAGE_PROPERTY(resultDetail, ResultDetail)
    // Files still being written, and job logs, are left out unless asked for.
    Q_PROPERTY(
        bool hideSpecialEntries READ HideSpecialEntries WRITE SetHideSpecialEntries NOTIFY hideSpecialEntriesChanged)
    Q_PROPERTY(bool showReservedNameEntries READ ShowReservedNameEntries WRITE SetShowReservedNameEntries NOTIFY
            showReservedNameEntriesChanged)
    // 0 keeps the host's order; 1-8 sort by a column (SortModes).
    Q_PROPERTY(int sortMode READ SortMode NOTIFY sortChanged)
    Q_PROPERTY(bool sortDescending READ SortDescending NOTIFY sortChanged)
    // A keel::SpoolExportFormat: 0 PDF, 1 workbook, 2 text.
    Q_PROPERTY(int format READ FormatValue NOTIFY formatChanged)
    Q_PROPERTY(bool isPdf READ IsPdf NOTIFY formatChanged)
    Q_PROPERTY(bool isWorkbook READ IsWorkbook NOTIFY formatChanged)
    Q_PROPERTY(bool isText READ IsText NOTIFY formatChanged)
    // The export's options: the PDF drawn here (else the host's), report columns as cells
    // (else whole lines), one sheet per page, the header atop every sheet, form feeds between
    // text pages, existing files replaced.
    BRIDGE_PROPERTY(bool, firstOptionOff, FirstOptionOff, true)
    BRIDGE_PROPERTY(bool, secondOptionOff, SecondOptionOff, true)
    BRIDGE_PROPERTY(bool, exportFlag1, ExportFlag1, true)
    BRIDGE_PROPERTY(bool, exportFlag2, ExportFlag2, false)
    BRIDGE_PROPERTY(bool, exportFlag3, ExportFlag3, true)
    BRIDGE_PROPERTY(bool, exportFlag4, ExportFlag4, false)
    // Whether the view shows the format's options.
    BRIDGE_PROPERTY(bool, showOptions, ShowOptions, true)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    // A list read has filled the list (possibly with nothing).
    Q_PROPERTY(bool hasListed READ HasListed NOTIFY hasListedChanged)
    // Computed; they change together.
    Q_PROPERTY(QString validationText READ ValidationText NOTIFY stateChanged)
    Q_PROPERTY(bool canExport READ CanExport NOTIFY stateChanged)
    Q_PROPERTY(bool hasVisibleItems READ HasVisibleItems NOTIFY stateChanged)
    Q_PROPERTY(bool canSelectAll READ CanSelectAll NOTIFY stateChanged)
    Q_PROPERTY(bool canSelectNone READ CanSelectNone NOTIFY stateChanged)
    Q_PROPERTY(QString selectionSummary READ SelectionSummary NOTIFY stateChanged)
    Q_PROPERTY(QString countText READ CountText NOTIFY stateChanged)
    Q_PROPERTY(QString outputNamePreview READ OutputNamePreview NOTIFY stateChanged)
    Q_PROPERTY(bool isListEmptyAfterListing READ IsListEmptyAfterListing NOTIFY stateChanged)
    // The column captions of the sort buttons, in SortModes order, the active one marked.
    Q_PROPERTY(QStringList sortCaptions READ SortCaptions NOTIFY stateChanged)
    Q_PROPERTY(QList<int> sortModes READ SortModes CONSTANT)
    Q_PROPERTY(bool isConnected READ IsConnected NOTIFY sessionStateChanged)
    Q_PROPERTY(bool canLoadList READ CanLoadList NOTIFY sessionStateChanged)
    Q_PROPERTY(vitrine::AsyncCommand* loadListCommand READ LoadListCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* exportCommand READ ExportCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* clearResultCommand READ ClearResultCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectAllCommand READ SelectAllCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectNoneCommand READ SelectNoneCommand CONSTANT)
    // Executed with a sort mode: the active one again reverses the order, another sorts up.
    Q_PROPERTY(vitrine::Command* sortCommand READ SortCommand CONSTANT)
    // Executed with a keel::SpoolExportFormat value.
    Q_PROPERTY(vitrine::Command* setFormatCommand READ SetFormatCommand CONSTANT)

public:
    // The FTP port of IBM i hosts; tests pass their loopback host's.
    static constexpr int DefaultFtpPort = 21;
    // Beside the user's home, the folder whose subfolder takes the exports; else the
    // platform's documents folder.
    static constexpr const char* HomeDocumentsFolder = "Documents";
    static constexpr const char* ExportSubfolder = "Spool";
    // A sort mode's caption ends in one of these.
    static constexpr const char* AscendingMark = " \u25B2";
    static constexpr const char* DescendingMark = " \u25BC";
    // Between the parts of the selection summary and between exported file names.
    static constexpr const char* SummarySeparator = " \u00B7 ";
    // Between the parts of a result text.
    static constexpr const char* ResultSeparator = ", ";
    // The file name shown before any list was read.
    static constexpr const char* PlaceholderFileName = "SPOOLFILE_000000_1";

    // Status texts.
    static constexpr const char* NotConnectedKey = "HostExportNotConnected";
    static constexpr const char* NoCommandLineKey = "HostExportNoCommandLine";
    static constexpr const char* AllUsersReadyKey = "HostExportAllUsersReady";
    static constexpr const char* ReadyKey = "HostExportReady"; // {0}: the user
    static constexpr const char* ListCancelledKey = "HostExportListCancelled";
    static constexpr const char* ExportCancelledKey = "HostExportExportCancelled";
    // Results.
    static constexpr const char* ListSummaryKey = "HostExportListSummary"; // {0}: selection, {1}: files, {2}: users
    static constexpr const char* AllUsersKey = "HostExportAllUsers";
    static constexpr const char* ListTruncatedKey = "HostExportListTruncated";
    static constexpr const char* ExportedKey = "HostExportExported"; // {0}: count, {1}: format
    static constexpr const char* ExportedHintKey = "HostExportExportedHint";
    static constexpr const char* ExportedCountKey = "HostExportExportedCount"; // {0}: count
    static constexpr const char* CleanupLeftKey = "HostExportCleanupLeft";     // {0}: the host command
    static constexpr const char* AlsoFailedKey = "HostExportAlsoFailed";       // {0}: the other names
    static constexpr const char* ExportFailedKey = "HostExportFailed";         // {0}: the failure
    static constexpr const char* ProgressKey = "HostExportProgress";           // {0}: step, {1}: n, {2}: total
    static constexpr const char* FormatPdfKey = "HostExportFormatPdf";
    static constexpr const char* FormatWorkbookKey = "HostExportFormatWorkbook";
    static constexpr const char* FormatTextKey = "HostExportFormatText";
    // The validation message, first that applies.
    static constexpr const char* BusyKey = "HostExportBusy";
    static constexpr const char* NothingSelectedKey = "HostExportNothingSelected";
    static constexpr const char* NoFolderKey = "HostExportNoFolder";
    static constexpr const char* NoFtpUserKey = "HostExportNoFtpUser";
    static constexpr const char* NoFtpPasswordKey = "HostExportNoFtpPassword";
    // The list's texts.
    static constexpr const char* SelectedCountKey = "HostExportSelectedCount"; // {0}: selected, {1}: visible
    static constexpr const char* PageTotalKey = "HostExportPageTotal";         // {0}: pages
    static constexpr const char* UserCountKey = "HostExportUserCount";         // {0}: users
    static constexpr const char* ShownCountKey = "HostExportShownCount";       // {0}: shown, {1}: read
    static constexpr const char* OutputNameKey = "HostExportOutputName";       // {0}: a file name
    static constexpr const char* PickerUnavailableKey = "FolderPickerUnavailable";

    // A null session is an ArgumentNullError; a null exporter makes a keel::SpooledFileExporter.
    explicit HostExportViewModel(TerminalSessionViewModel* session,
        std::shared_ptr<keel::ISpooledFileExporter> exporter = nullptr, int ftpPort = DefaultFtpPort,
        QObject* parent = nullptr);
    ~HostExportViewModel() override;

    // Called each time the panel is shown: clears the last result and says what can be done.
    void Open();
    QCoro::Task<void> LoadListAsync();
    QCoro::Task<void> RunExportAsync();
    // Cancels what runs and waits (a few seconds at most) until it has ended: the tab calls it
    // before it disposes the terminal.
    QCoro::Task<void> StopAsync();

    ObjectListModel* Items() const { return m_items; }
    QList<HostExportItemViewModel*> AllItems() const { return m_allItems; }
    QList<HostExportItemViewModel*> VisibleItems() const;
    const QString& TextFilter() const { return m_textFilter; }
    void SetTextFilter(const QString& value);
    const QString& TargetFolder() const { return m_targetFolder; }
    void SetTargetFolder(const QString& value);
    const QString& FtpUser() const { return m_ftpUser; }
    void SetFtpUser(const QString& value);
    const QString& FtpPassword() const { return m_ftpPassword; }
    void SetFtpPassword(const QString& value);
    bool HideSpecialEntries() const { return m_hideSpecialEntries; }
    void SetHideSpecialEntries(bool value);
    bool ShowReservedNameEntries() const { return m_showReservedNameEntries; }
    void SetShowReservedNameEntries(bool value);
    int SortMode() const { return m_sortMode; }
    bool SortDescending() const { return m_sortDescending; }
    void Sort(int mode);
    keel::SpoolExportFormat Format() const { return m_format; }
    int FormatValue() const { return int(m_format); }
    void SetFormat(keel::SpoolExportFormat format);
    bool IsPdf() const { return m_format == keel::SpoolExportFormat::Pdf; }
    bool IsWorkbook() const { return m_format == keel::SpoolExportFormat::Workbook; }
    bool IsText() const { return m_format == keel::SpoolExportFormat::Text; }
    bool IsBusy() const { return m_isBusy; }
    bool HasListed() const { return m_hasListed; }

    platform::LocalizedMessage ValidationMessage() const;
    QString ValidationText() const { return MessageText(ValidationMessage()); }
    bool CanExport() const { return ValidationMessage().IsEmpty(); }
    bool HasVisibleItems() const { return m_items->Count() > 0; }
    bool CanSelectAll() const;
    bool CanSelectNone() const;
    QString SelectionSummary() const;
    QString CountText() const;
    QString OutputNamePreview() const;
    bool IsListEmptyAfterListing() const { return m_hasListed && m_allItems.isEmpty(); }
    QStringList SortCaptions() const;
    static QList<int> SortModes();
    bool IsConnected() const;
    bool CanLoadList() const;
    // The export options the option properties give.
    keel::SpooledFileExportOptions ExportOptions() const;
    // The default target folder (see HomeDocumentsFolder).
    static QString DefaultFolder();
    // The folder picker's choice: its local path becomes the target folder; a folder without
    // one (a picker that gives none) leaves the folder and says so.
    Q_INVOKABLE void setTargetFolderUrl(const QUrl& folder);

    AsyncCommand* LoadListCommand();
    AsyncCommand* ExportCommand();
    Command* CancelCommand();
    Command* ClearResultCommand();
    Command* SelectAllCommand();
    Command* SelectNoneCommand();
    Command* SortCommand();
    Command* SetFormatCommand();

Q_SIGNALS:
    void textFilterChanged();
    void targetFolderChanged();
    void ftpUserChanged();
    void ftpPasswordChanged();
    void hideSpecialEntriesChanged();
    void showReservedNameEntriesChanged();
    void sortChanged();
    void formatChanged();
    void isBusyChanged();
    void hasListedChanged();
    void stateChanged();
    void sessionStateChanged();

private:
    void SetResult(const platform::LocalizedMessage& text, bool succeeded,
        const platform::LocalizedMessage& detail = platform::LocalizedMessage::Empty());
    void ClearResult();
    void SetProgress(const platform::LocalizedMessage& text,
        const platform::LocalizedMessage& detail = platform::LocalizedMessage::Empty());
    void BeginBusy();
    void EndBusy();
    void ReplaceItems(const QList<keel::HostObjectListEntry>& entries);
    void RefreshVisibleItems();
    void RaiseStateChanged();
    void SetIsBusy(bool busy);
    void SelectVisible(bool selected);

    TerminalSessionViewModel* m_session;
    std::shared_ptr<keel::ISpooledFileExporter> m_exporter;
    int m_ftpPort;
    ElapsedTimeTicker m_ticker;
    QList<HostExportItemViewModel*> m_allItems;
    ObjectListModel* m_items;
    std::unique_ptr<platform::CancellationSource> m_running;

    QString m_textFilter;
    QString m_targetFolder;
    QString m_ftpUser;
    QString m_ftpPassword;
    bool m_hideSpecialEntries = true;
    bool m_showReservedNameEntries = false;
    int m_sortMode = 0;
    bool m_sortDescending = false;
    keel::SpoolExportFormat m_format = keel::SpoolExportFormat::Pdf;
    bool m_isBusy = false;
    bool m_hasListed = false;

    AsyncCommand* m_loadListCommand = nullptr;
    AsyncCommand* m_exportCommand = nullptr;
    Command* m_cancelCommand = nullptr;
    Command* m_clearResultCommand = nullptr;
    Command* m_selectAllCommand = nullptr;
    Command* m_selectNoneCommand = nullptr;
    Command* m_sortCommand = nullptr;
    Command* m_setFormatCommand = nullptr;
};

} // namespace vitrine
