#pragma once
// The host screen automation over one TerminalSession: the steps that drive a user's terminal
// as a person would (type a host command on the command line, press a key and wait until the
// host has answered, wait for a known screen, read what the host said on its message line),
// and the operations built from them: the spooled-file list reader and the source-member
// operations through the host's source editor.
//
//   HostScreenAutomation automation;
//   automation.SetSession(session);                 // the owner runs the receive loop and,
//   ... after each record:  automation.NoteScreenChanged();
//   co_await automation.RunCommandAsync(QStringLiteral("WRKSPLF"), token);
//
// The owner of the session (the terminal view model, or a test) reads the host's records and
// tells the automation of every screen change; the automation edits the screen locally
// (screenEdited asks the owner to take the edit in) and shows a notice through
// noticeRequested. Everything runs on the thread that made it; every step checks its token at
// each wait. A step that cannot go on throws a SessionAutomationError whose message says why.
//
// Every step may outlive the automation: a wait resumes after the tab was closed. So each step
// asks its QPointer after every wait and ends with OperationCanceled when the automation is
// gone, and a session replaced meanwhile (a reconnect) ends it as not connected.

#include "keel/automation/automation_export.h"
#include "keel/automation/field_text_comparer.h"
#include "keel/automation/session_automation.h"
#include "keel/automation/session_automation_error.h"
#include "keel/spool/host_object_list.h"
#include "keel/terminal/screen_buffer.h"
#include "keel/terminal/screen_field.h"
#include "keel/terminal/source_screen_reader.h"
#include "keel/terminal/terminal_key.h"
#include "keel/terminal/terminal_session.h"
#include "platform/cancellation.h"
#include "platform/localized_message.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace keel {

class KEEL_AUTOMATION_EXPORT HostScreenAutomation : public QObject, public ISessionAutomation {
    Q_OBJECT

public:
    // How long a key waits for the host: the first screen change within KeyWaitLimit, then
    // until SettleWindow passes without a further one.
    static constexpr std::chrono::milliseconds KeyWaitLimit{20000};
    static constexpr std::chrono::milliseconds SettleWindow{250};
    // How many polls a screen wait takes, and how far the list reader pages.
    static constexpr int ScreenWaitPolls = 40;
    static constexpr int LeaveScreenAttempts = 4;
    static constexpr int ListPageLimit = 120;
    static constexpr int EditorPageLimit = 400;
    static constexpr int MaxInsertedLines = 16;
    // The longest line a write takes: the data of a source record. Columns past the editor's
    // window are typed, and read back, through its window command.
    static constexpr int MaxSourceLineLength = 80;

    static constexpr const char* NotConnectedKey = "TerminalNotConnected";
    // Failures of the steps (host_screen_automation.cpp).
    static constexpr const char* AutomationBusyKey = "AutomationBusy";
    static constexpr const char* AutomationEditorOpenKey = "AutomationEditorOpen";
    static constexpr const char* AutomationNoCommandLineKey = "AutomationNoCommandLine";
    static constexpr const char* AutomationCommandTooLongKey = "AutomationCommandTooLong"; // {0}: command, {1}: line
    static constexpr const char* AutomationCommandNotTypedKey = "AutomationCommandNotTyped";
    static constexpr const char* AutomationKeyRefusedKey = "AutomationKeyRefused";
    static constexpr const char* AutomationNoAnswerKey = "AutomationNoAnswer";               // {0}: seconds
    static constexpr const char* AutomationHostMessageKey = "AutomationHostMessage";         // {0}: the message line
    static constexpr const char* AutomationWithHostMessageKey = "AutomationWithHostMessage"; // {0}: failure, {1}: host
    // The editor steps' failures and notice (host_screen_automation_members.cpp).
    static constexpr const char* AutomationTextNotTypedKey = "AutomationTextNotTyped"; // {0}: the text
    static constexpr const char* AutomationEditorNotLeftKey = "AutomationEditorNotLeft";
    static constexpr const char* AutomationWrongColumnKey = "AutomationWrongColumn"; // {0}: column shown
    static constexpr const char* AutomationLineWiderThanEditorKey = "AutomationLineWiderThanEditor"; // {0}: column
    static constexpr const char* AutomationEditorClosedKey = "AutomationEditorClosed";         // {0}: line, {1}: lines
    static constexpr const char* AutomationNoFirstInputLineKey = "AutomationNoFirstInputLine"; // {0}, {1}
    static constexpr const char* AutomationNoInputLineKey = "AutomationNoInputLine";           // {0}, {1}, {2}: typed
    static constexpr const char* AutomationLineNotAcceptedKey = "AutomationLineNotAccepted";   // {0}, {1}
    static constexpr const char* AutomationLineTooLongKey
        = "AutomationLineTooLong"; // {0}: line, {1}: length, {2}: room
    static constexpr const char* AutomationWindowsDifferKey = "AutomationWindowsDiffer"; // {0}: column
    // The member operations' progress and failures; {0}-{2}: library, file, member.
    static constexpr const char* MemberCheckingKey = "MemberChecking";
    static constexpr const char* MemberCreatingFileKey = "MemberCreatingFile";
    static constexpr const char* MemberCreatedLibraryKey = "MemberCreatedLibrary"; // {0}: library
    static constexpr const char* MemberCreatedFileKey = "MemberCreatedFile";       // {0}: library, {1}: file
    static constexpr const char* MemberAddingKey = "MemberAdding";                 // {0}: member
    static constexpr const char* MemberCheckingResultKey = "MemberCheckingResult";
    static constexpr const char* MemberOpeningKey = "MemberOpening";
    static constexpr const char* MemberLinesReadKey = "MemberLinesRead"; // {0}: count
    static constexpr const char* MemberClosingKey = "MemberClosing";
    static constexpr const char* MemberOpeningEditorKey = "MemberOpeningEditor";
    static constexpr const char* MemberLinesTypedKey = "MemberLinesTyped"; // {0}: typed, {1}: total
    static constexpr const char* MemberSavingKey = "MemberSaving";
    static constexpr const char* MemberDiscardingKey = "MemberDiscarding";
    static constexpr const char* MemberVerifyingKey = "MemberVerifying";
    static constexpr const char* MemberSettingAttributesKey = "MemberSettingAttributes"; // {0}: source type
    static constexpr const char* MemberCannotOpenKey = "MemberCannotOpen";
    static constexpr const char* MemberCannotEditKey = "MemberCannotEdit";
    static constexpr const char* MemberExistsKey = "MemberExists";
    static constexpr const char* MemberAddFailedKey = "MemberAddFailed"; // {3}: host message
    static constexpr const char* MemberAddFailedShortKey = "MemberAddFailedShort";
    static constexpr const char* MemberMissingAfterAddKey = "MemberMissingAfterAdd"; // {3}: host message
    static constexpr const char* MemberMissingAfterAddShortKey = "MemberMissingAfterAddShort";
    static constexpr const char* MemberChangeTypeFailedKey = "MemberChangeTypeFailed"; // {0}: command, {1}-{3}
    static constexpr const char* MemberNothingReadKey = "MemberNothingRead";
    static constexpr const char* MemberLineControlCharacterKey = "MemberLineControlCharacter"; // {0}: line
    static constexpr const char* MemberLineNotEncodableKey = "MemberLineNotEncodable"; // {0}: line, {1}: character
    static constexpr const char* MemberNotRemovedKey = "MemberNotRemoved"; // {0}: failure, {1}: remove command
    // The list reader's progress, failures and notice (host_screen_automation_list_reader.cpp).
    static constexpr const char* HostListOpeningKey = "HostListOpening";
    static constexpr const char* HostListEntriesReadKey = "HostListEntriesRead"; // {0}: count
    static constexpr const char* HostListClosingKey = "HostListClosing";
    static constexpr const char* HostListNoScreenKey = "HostListNoScreen";
    static constexpr const char* HostListWrongViewKey = "HostListWrongView"; // {0}: expected, {1}: shown
    static constexpr const char* HostListMergeFailedKey = "HostListMergeFailed";
    static constexpr const char* HostListNotLeftKey = "HostListNotLeft";

    explicit HostScreenAutomation(QObject* parent = nullptr);
    ~HostScreenAutomation() override;

    // The session driven, or null. Setting one (or null) ends what ran on the one before as
    // not connected, when it comes back.
    void SetSession(std::shared_ptr<TerminalSession> session);
    const std::shared_ptr<TerminalSession>& Session() const { return m_session; }
    // The held session's emulator, or null.
    TerminalEmulator* Emulator() const { return m_session ? &m_session->Emulator() : nullptr; }

    // The owner took a host record (or a local edit) in: one step of ScreenVersion.
    void NoteScreenChanged();
    qint32 ScreenVersion() const { return m_screenVersion; }
    // Waits for the host's answer to a key pressed when ScreenVersion was versionBefore: true
    // once a screen change has come (within the key wait) and SettleWindow has passed without
    // a further one, false when none came. Throws OperationCanceled when the token fires.
    QCoro::Task<bool> WaitForHostAnswerAsync(qint32 versionBefore, platform::CancellationToken token);

    // How long a key waits for the host's first answer, and how many pages the list reader
    // takes (KeyWaitLimit and ListPageLimit unless a test changes them).
    void SetKeyWaitLimit(std::chrono::milliseconds limit) { m_keyWaitLimit = limit; }
    void SetListPageLimit(int pages) { m_listPageLimit = pages; }

    // The screen report stored when a step failed; null until then (and without a session).
    const QString& LastScreenReport() const { return m_lastScreenReport; }
    void SetLastScreenReport(const QString& report) { m_lastScreenReport = report; }

    // Only one operation drives a session at a time: an operation holds an AutomationScope
    // for as long as it runs, and a second one fails at once with the busy message.
    class KEEL_AUTOMATION_EXPORT AutomationScope {
    public:
        explicit AutomationScope(HostScreenAutomation& owner);
        ~AutomationScope();
        AutomationScope(const AutomationScope&) = delete;
        AutomationScope& operator=(const AutomationScope&) = delete;

    private:
        QPointer<HostScreenAutomation> m_owner;
    };
    bool IsRunning() const { return m_running; }

    // --- The steps ----------------------------------------------------------------------
    // Types the command on the command line (erased first) and presses Enter; how the line
    // looks afterwards: Empty when the host took the command, Equal when it kept it (a failed
    // command, its message on the message line), Different otherwise. Refuses, pressing
    // nothing, when the source editor or its exit screen is shown (leaving it would drop the
    // user's edits), when the screen has no command line, and when the command is longer
    // than the line.
    QCoro::Task<FieldTextMatch> RunCommandAsync(QString command, platform::CancellationToken token);
    // Sends the key, then waits for the host's first screen change and until SettleWindow
    // passes without a further one.
    QCoro::Task<void> SendKeyAndWaitAsync(TerminalKey key, platform::CancellationToken token);
    // Polls every SettleWindow, ScreenWaitPolls times, until the screen is a spooled-file list
    // (or a source-editing screen); false when it did not come.
    QCoro::Task<bool> WaitForListScreenAsync(platform::CancellationToken token);
    QCoro::Task<bool> WaitForSourceScreenAsync(platform::CancellationToken token);
    // The command line's text; null without one.
    QString CommandLineText() const;
    // The last row without trailing blanks and plus signs, trimmed; null when that is empty.
    QString MessageLineText() const;
    // Erases the command line when it still shows the last command typed (the host kept it).
    void ClearStaleCommandLine();
    // Keeps the screen report (LastScreenReport), reads the message line and clears a stale
    // command line; the message line.
    QString CaptureFailureContext();
    // The failures of the steps.
    static SessionAutomationError NotConnectedError();
    static SessionAutomationError ScreenError(const char* key, QVariantList arguments = {});
    // The message, and after it the host's message line when there is one.
    static SessionAutomationError ScreenErrorWithHostMessage(
        const platform::LocalizedMessage& message, const QString& hostMessage);

    // Reads the host's list of spooled files of the selection (see HostCommandText): opens
    // it, reads every page in views 2, 3 and 4 (F11) and merges them, pages on (PageDown) to
    // its end or the page limit, and leaves the list again (F3), also after a failure. The
    // progress gets the steps.
    QCoro::Task<HostObjectListRequest> ReadHostListAsync(
        AutomationProgress progress, QString selection, platform::CancellationToken token);

    // The member operations (host_screen_automation_members.cpp): the member commands on the
    // command line, and the host's source editor driven page by page. A user's open editor is
    // never left behind their back (RunCommandAsync refuses); the operations leave the editor
    // they opened again, also after a failure or a cancel (leaving itself is not cancelled;
    // its keys are bounded). Reading gives whole lines only: a line that goes on past the
    // editor's window raises HostScreenException. Writing refuses lines with a control
    // character, a character of no code page or longer than MaxSourceLineLength before
    // anything is sent; it types the columns past the editor's window in further passes
    // through the window command, and reads the member back window by window, joining each
    // line's columns. It saves only when every line went in, and removes the member it created
    // when it fails (the failure names the remove command when that fails too).
    QCoro::Task<void> PrepareSourceFileAsync(QString library, QString file, QString member, AutomationProgress progress,
        platform::CancellationToken token) override;
    // By the command line the host leaves: cleared, the member is there; kept (refused), it is
    // not; anything else, the editor is asked. No message is read: its language is the host's.
    QCoro::Task<bool> RunMemberCommandAsync(
        QString library, QString file, QString member, platform::CancellationToken token) override;
    QCoro::Task<FieldTextMatch> RemoveMemberAsync(
        QString library, QString file, QString member, platform::CancellationToken token) override;
    QCoro::Task<void> AddMemberAsync(QString library, QString file, QString member, QString sourceType, QString text,
        platform::CancellationToken token) override;
    QCoro::Task<QStringList> ReadSourceMemberAsync(QString library, QString file, QString member,
        AutomationProgress progress, platform::CancellationToken token) override;
    QCoro::Task<QStringList> WriteSourceMemberAsync(QString library, QString file, QString member, QString sourceType,
        QStringList lines, QString text, AutomationProgress progress, platform::CancellationToken token) override;

    // The editor steps the member operations are made of.
    // Leaves the editor: F3, and on its exit screen the answer (save or not) and Enter; at most
    // LeaveScreenAttempts keys. The notice says so when the editor is still shown.
    QCoro::Task<void> ReturnToKnownScreenAsync(bool save, platform::CancellationToken token);
    // Makes the editor show its first column (the window command); HostScreenException when
    // it does not.
    QCoro::Task<void> EnsureFirstColumnAsync(platform::CancellationToken token);
    // The editor's empty new lines: the longest input field of each such row, in screen order.
    QList<ScreenFieldPtr> SourceInputFields() const;
    // Asks the editor for `count` new lines after the last line (or the top marker).
    QCoro::Task<void> InsertSourceLinesAsync(int count, platform::CancellationToken token);
    // Types the lines into new editor lines, a page per Enter; an empty line as one blank.
    QCoro::Task<void> WriteSourceLinesAsync(
        QStringList lines, AutomationProgress progress, platform::CancellationToken token);
    // The text in the field, cut to its length, a character of no code page as '?'.
    void TypeIntoField(const ScreenFieldPtr& field, const QString& text);

Q_SIGNALS:
    // One step of ScreenVersion.
    void screenVersionChanged();
    // The steps changed the screen locally (typed, erased, reset the keyboard): the owner
    // takes the change in (its status copies) and calls NoteScreenChanged.
    void screenEdited();
    // A notice for the user over the terminal (the editor or the list could not be left).
    void noticeRequested(const platform::LocalizedMessage& notice);

private:
    // The member operations' steps, run under the caller's AutomationScope.
    QCoro::Task<bool> MemberExistsAsync(
        QString library, QString file, QString member, platform::CancellationToken token);
    QCoro::Task<void> PrepareSourceFileStepsAsync(
        QString library, QString file, QString member, AutomationProgress progress, platform::CancellationToken token);
    QCoro::Task<void> AddMemberStepsAsync(QString library, QString file, QString member, QString sourceType,
        QString text, platform::CancellationToken token);
    // With joinedColumns, the windows after the first are read as far as that column and on
    // while a line fills its window, and each line's columns joined; without (0), a line that
    // fills the window fails the read.
    QCoro::Task<QStringList> ReadSourceMemberStepsAsync(QString library, QString file, QString member,
        AutomationProgress progress, platform::CancellationToken token, qint32 joinedColumns = 0);
    QCoro::Task<QStringList> WriteSourceMemberStepsAsync(QString library, QString file, QString member,
        QString sourceType, QStringList lines, QString text, AutomationProgress progress,
        platform::CancellationToken token);
    void TypeIntoRowField(int row, const QString& text);
    // Shows the column through the editor's window command; whether it is shown.
    QCoro::Task<bool> ShowColumnAsync(qint32 column, platform::CancellationToken token);
    // A line fills the window of textWidth columns: HostScreenException when any line goes
    // on past it; else back to the first column.
    QCoro::Task<void> CheckNothingPastWindowAsync(qint32 textWidth, platform::CancellationToken token);
    // The editor's first page (its top marker shown): the top command, else pages back;
    // whether it is shown.
    QCoro::Task<bool> ShowTopAsync(platform::CancellationToken token);
    // Types the columns of each line from firstColumn on into the lines already in the editor,
    // window by window of `window` columns, from its top; back to the first column afterwards.
    QCoro::Task<void> WriteFurtherColumnsAsync(QStringList lines, qint32 window, platform::CancellationToken token);
    // The lines' texts in the window that starts at the column, from the top to the end.
    QCoro::Task<QList<SourceLine>> ReadWindowAsync(qint32 firstColumn, platform::CancellationToken token);

    // The list reader's steps.
    QCoro::Task<void> AlignListViewAsync(platform::CancellationToken token);
    HostObjectListPage ReadListPage(qint32 expectedKind) const;
    QCoro::Task<void> LeaveListScreenAsync(platform::CancellationToken token);
    QCoro::Task<bool> WaitForScreenAsync(bool (*test)(const ScreenBuffer&), platform::CancellationToken token);

    ScreenFieldPtr FindCommandLineField() const;
    // The screen report of the screen shown now (null without a session).
    void KeepScreenReport();
    bool IsCurrent(quint64 generation) const { return generation == m_generation; }
    void EditDone() { Q_EMIT screenEdited(); }
    void ShowNotice(const platform::LocalizedMessage& notice) { Q_EMIT noticeRequested(notice); }

    std::shared_ptr<TerminalSession> m_session;
    // Steps with every SetSession; what comes back late for another generation ends.
    quint64 m_generation = 0;
    qint32 m_screenVersion = 0;
    QString m_lastScreenReport;
    // The trimmed command RunCommandAsync typed last; what ClearStaleCommandLine erases.
    QString m_lastTypedCommand;
    bool m_running = false;
    std::chrono::milliseconds m_keyWaitLimit = KeyWaitLimit;
    int m_listPageLimit = ListPageLimit;
};

} // namespace keel
