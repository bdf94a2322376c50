#pragma once
// The view model of one terminal session tab. It owns the tab's TerminalSession while one is
// connected, the session's protocol trace for the whole life of the tab, and the receive loop
// that keeps the screen current. The terminal control draws `terminal` and sends attention
// keys through `sendKeyCommand`; the root view model connects, disconnects and presses keys;
// the main view binds the status line, the notice, the failure card and the connection details.
//
//   TerminalControl {
//       session: session               // the control reaches the rest in C++
//       paletteName: session.paletteName;  guideMode: session.guideMode
//   }
//
// Life of a session (terminal_session_view_model.cpp): ConnectAsync closes the session held,
// connects under a time limit and starts the receive loop, which reads one record at a time
// and takes each screen change in (RefreshStatus, one ScreenVersion step per record) before
// it reads the next. Each loop owns its session and its own cancellation and carries the
// generation of the session it reads: a disconnect cancels the loop first, and whatever an
// old loop, an old key send or a replaced connect attempt brings back late is dropped, so it
// never lands on a newer session. The screen side (terminal_session_view_model_screen.cpp):
// RefreshStatus, the command-line search and the screen report.
//
// Everything runs on the UI thread; the socket work is coroutines there. The owner (the
// session tab) awaits DisposeAsync before it deletes the view model.

#include "keel/automation/host_screen_automation.h"
#include "keel/automation/session_automation.h"
#include "keel/spool/host_object_list.h"
#include "keel/terminal/connection_failure.h"
#include "keel/terminal/connection_options.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "keel/terminal/screen_field.h"
#include "keel/terminal/terminal_emulator.h"
#include "keel/terminal/terminal_key.h"
#include "keel/terminal/terminal_session.h"
#include "platform/cancellation.h"
#include "vitrine/terminal/protocol_trace_view_model.h"
#include "vitrine/terminal/terminal_alarm.h"
#include "vitrine/terminal/terminal_emulator_metatype.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/elapsed_time_ticker.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT TerminalSessionViewModel : public vitrine::ViewModelBase, public keel::ISessionAutomation {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the session tab.")
    // Texts of the status bar and the connection details. The status, the notice and the
    // connect progress are messages, translated where they are shown (Tr.message), so they
    // follow a language switch; plain text written into them stays as it is.
    BRIDGE_READONLY_MESSAGE_PROPERTY(status, Status)
    // What lies behind a failure status (the transport's own text), for a tool tip; empty
    // for every other status.
    BRIDGE_READONLY_PROPERTY(QString, statusDetail, StatusDetail)
    // A short notice over the terminal; the terminal control and the main view write it too
    // (the control in C++, the view for its own actions). A new session starts without one.
    BRIDGE_MESSAGE_PROPERTY(notice, Notice)
    BRIDGE_READONLY_MESSAGE_PROPERTY(connectingText, ConnectingText)
    BRIDGE_READONLY_PROPERTY(QString, elapsedText, ElapsedText)
    // "host:port", host, user, device name, TLS flag and CCSID of the last connect attempt.
    BRIDGE_READONLY_PROPERTY(QString, endpoint, Endpoint)
    BRIDGE_READONLY_PROPERTY(QString, host, Host)
    BRIDGE_READONLY_PROPERTY(QString, user, User)
    BRIDGE_READONLY_PROPERTY(QString, deviceName, DeviceName)
    BRIDGE_READONLY_PROPERTY(bool, useTls, UseTls, false)
    BRIDGE_READONLY_PROPERTY(qint32, codePage, CodePage, 0)
    // The emulator of the held session, or null; set after connecting, cleared by disconnecting.
    Q_PROPERTY(keel::TerminalEmulator* terminal READ Terminal NOTIFY terminalChanged)
    // One step after every screen change; the terminal control redraws when it moves.
    BRIDGE_READONLY_PROPERTY(qint32, screenVersion, ScreenVersion, 0)
    Q_PROPERTY(bool isConnected READ IsConnected NOTIFY isConnectedChanged FINAL)
    BRIDGE_READONLY_PROPERTY(bool, isConnecting, IsConnecting, false)
    // Connected, and the screen has a host command line.
    BRIDGE_READONLY_PROPERTY(bool, hasCommandLine, HasCommandLine, false)
    // Copies of the emulator's state, taken by RefreshStatus.
    BRIDGE_READONLY_PROPERTY(bool, isKeyboardLocked, IsKeyboardLocked, true)
    BRIDGE_READONLY_PROPERTY(bool, isMessageWaiting, IsMessageWaiting, false)
    // The emulator's insert mode, taken by RefreshStatus like the rest.
    BRIDGE_READONLY_PROPERTY(bool, isInsertMode, IsInsertMode, false)
    BRIDGE_READONLY_PROPERTY(QString, cursorPositionText, CursorPositionText)
    // The host's alarm is sounded; set by the root view model from the settings.
    BRIDGE_PROPERTY(bool, isAlarmEnabled, IsAlarmEnabled, true)
    // How the terminal control draws this session: the palette by name and the guide ruler
    // (1 shows it); set by the root view model from the settings.
    BRIDGE_PROPERTY(QString, paletteName, PaletteName)
    BRIDGE_PROPERTY(qint32, guideMode, GuideMode, 0)
    // The last failed connect attempt, translated; empty texts without one.
    Q_PROPERTY(bool hasFailure READ HasFailure NOTIFY failureChanged)
    Q_PROPERTY(QString failureTitle READ FailureTitle NOTIFY failureChanged)
    Q_PROPERTY(QString failureDetail READ FailureDetail NOTIFY failureChanged)
    Q_PROPERTY(QString failureHint READ FailureHint NOTIFY failureChanged)
    Q_PROPERTY(QString failureTechnicalDetails READ FailureTechnicalDetails NOTIFY failureChanged)
    Q_PROPERTY(vitrine::Command* cancelConnectCommand READ CancelConnectCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* dismissFailureCommand READ DismissFailureCommand CONSTANT)
    // Executed with a keel::TerminalKey (or its number).
    Q_PROPERTY(vitrine::AsyncCommand* sendKeyCommand READ SendKeyCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* sendAttentionCommand READ SendAttentionCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* sendAidOnlyCommand READ SendAidOnlyCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* resetKeyboardCommand READ ResetKeyboardCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* disconnectCommand READ DisconnectCommand CONSTANT)

public:
    static constexpr std::chrono::milliseconds ConnectLimit{45000};
    // How long a key waits for the host (see HostScreenAutomation).
    static constexpr std::chrono::milliseconds KeyWaitLimit = keel::HostScreenAutomation::KeyWaitLimit;
    static constexpr std::chrono::milliseconds SettleWindow = keel::HostScreenAutomation::SettleWindow;
    static constexpr int TraceCapacity = 500;

    // Status texts.
    static constexpr const char* NotConnectedKey = "TerminalNotConnected";
    static constexpr const char* ConnectingKey = "TerminalConnecting";                 // {0}: endpoint
    static constexpr const char* ConnectingProgressKey = "TerminalConnectingProgress"; // {0}: endpoint
    static constexpr const char* ConnectedKey = "TerminalConnected";                   // {0}: elapsed time
    static constexpr const char* CancelledKey = "TerminalConnectCancelled";            // {0}: elapsed time
    static constexpr const char* FailedKey = "TerminalConnectFailed";                  // {0}: the failure's title
    static constexpr const char* ClosedByHostKey = "TerminalClosedByHost";
    // The session ended under the user: the host's data could not be read, the connection
    // broke off, a key could not be written. {0}: endpoint; the detail holds the cause.
    static constexpr const char* DataStreamErrorKey = "TerminalSessionUnreadable";
    static constexpr const char* ConnectionErrorKey = "TerminalSessionBroken";
    static constexpr const char* KeySendFailedKey = "TerminalKeySendFailed";
    static constexpr const char* DisconnectedKey = "TerminalDisconnected";
    // Notices of the keys.
    static constexpr const char* KeyboardLockedKey = "TerminalKeyboardLocked";
    static constexpr const char* MandatoryEntryKey = "TerminalMandatoryEntry";
    static constexpr const char* MandatoryEntryAtKey = "TerminalMandatoryEntryAt"; // {0}: row, {1}: column
    static constexpr const char* FieldExitRequiredKey = "TerminalFieldExitRequired";
    static constexpr const char* FieldExitRequiredAtKey = "TerminalFieldExitRequiredAt"; // {0}: row, {1}: column
    static constexpr const char* KeyNotSentKey = "TerminalKeyNotSent";
    static constexpr const char* AttentionSentKey = "TerminalAttentionSent";
    static constexpr const char* AidOnlySentKey = "TerminalAidOnlySent";
    // The automation's failure when a second operation would drive the session.
    static constexpr const char* AutomationBusyKey = keel::HostScreenAutomation::AutomationBusyKey;
    static constexpr const char* AutomationEditorOpenKey = keel::HostScreenAutomation::AutomationEditorOpenKey;

    // A null alarm stays silent (SilentAlarm).
    explicit TerminalSessionViewModel(std::shared_ptr<ITerminalAlarm> alarm = nullptr, QObject* parent = nullptr);
    // Abandons what still runs; the owner awaits DisposeAsync first.
    ~TerminalSessionViewModel() override;

    keel::TerminalEmulator* Terminal() const { return m_terminal; }

    // The status line as the root view model writes it when it refuses or explains an action
    // on this session (an incomplete connection form, a panel that needs a connection).
    void ShowStatus(const platform::LocalizedMessage& message) { SetStatusMessage(message); }
    void ShowStatus(const QString& text) { SetStatusMessage(PlainMessage(text)); }
    void ShowNotice(const platform::LocalizedMessage& message) { SetNotice(message); }
    // The same for the view's own notices: a translation key and its arguments.
    Q_INVOKABLE void showNotice(const QString& key, const QVariantList& arguments = {})
    {
        ShowNotice(platform::LocalizedMessage::Create(key, arguments));
    }

    bool IsConnected() const { return m_isConnected; }
    // False also clears HasCommandLine.
    void SetIsConnected(bool connected);

    const std::optional<keel::ConnectionFailure>& Failure() const { return m_failure; }
    void SetFailure(const std::optional<keel::ConnectionFailure>& failure);
    bool HasFailure() const { return m_failure.has_value(); }
    QString FailureTitle() const;
    QString FailureDetail() const;
    QString FailureHint() const;
    QString FailureTechnicalDetails() const;

    // The screen report stored when an automation step failed; null until then. Not notified.
    const QString& LastScreenReport() const { return m_automation->LastScreenReport(); }
    void SetLastScreenReport(const QString& report) { m_automation->SetLastScreenReport(report); }

    // Kept for the life of the view model, across sessions; shared with trace windows.
    const std::shared_ptr<keel::ProtocolTraceBuffer>& TraceBuffer() const { return m_traceBuffer; }
    // A trace window's view model over the buffer, owned by the caller (DesktopWindows takes it).
    Q_INVOKABLE vitrine::ProtocolTraceViewModel* createProtocolTraceViewModel() const;

    // The connect attempt's limit (ConnectLimit unless changed, e.g. by a test).
    std::chrono::milliseconds ConnectLimitUsed() const { return m_connectLimit; }
    void SetConnectLimit(std::chrono::milliseconds limit) { m_connectLimit = limit; }
    // How long a key waits for the host's first answer, and how many pages the list reader
    // takes (KeyWaitLimit and ListPageLimit unless a test changes them).
    void SetKeyWaitLimit(std::chrono::milliseconds limit) { m_automation->SetKeyWaitLimit(limit); }
    void SetListPageLimit(int pages) { m_automation->SetListPageLimit(pages); }

    // Closes the held session, then connects under the limit and starts the receive loop.
    // Never fails: a failure becomes Failure and the status, a cancel the cancelled status.
    // A later ConnectAsync replaces an attempt still running, which then ends silently.
    QCoro::Task<void> ConnectAsync(keel::ConnectionOptions options);
    void CancelConnect();
    void DismissFailure();
    // Cancels the receive loop, disposes the held session, shows the disconnected status.
    QCoro::Task<void> DisconnectAsync();

    // The keys. Without a session nothing happens. A refusal becomes the notice; a failure of
    // the send itself (a broken connection) becomes the status and never leaves the call.
    QCoro::Task<void> SendKeyAsync(keel::TerminalKey key);
    QCoro::Task<void> SendAttentionAsync();
    QCoro::Task<void> SendAidOnlyAsync();
    void ResetKeyboard();

    // Waits for the host's answer to a key pressed when ScreenVersion was versionBefore: true
    // once a screen change has come (within KeyWaitLimit) and SettleWindow has passed without
    // a further one, false when none came. Throws OperationCanceled when the token fires.
    QCoro::Task<bool> WaitForHostAnswerAsync(qint32 versionBefore, platform::CancellationToken token)
    {
        return m_automation->WaitForHostAnswerAsync(versionBefore, std::move(token));
    }

    // Re-reads the emulator after a screen change and steps ScreenVersion; also called by the
    // terminal control and the key bars after their local edits.
    void RefreshStatus();
    // The host command line of the screen (the input field of at least 20 positions on the
    // first row with the command prompt, else the lowest one near the bottom), or null.
    keel::ScreenFieldPtr FindCommandLineField() const;
    // The screen as text for a file or a failure report: size, rows, input fields, the rows of
    // new source-editor lines. Non-display fields read as blanks. The not-connected text
    // without a terminal.
    QString BuildScreenReport() const;
    Q_INVOKABLE QString buildScreenReport() const { return BuildScreenReport(); }
    // "03 / 017": two-digit row and three-digit column, 1-based, in the current culture.
    static QString FormatCursorPosition(int row, int column);

    // Cancels everything, disposes the held session and waits for the receive loop and a
    // running connect attempt to end. A second call does nothing.
    QCoro::Task<void> DisposeAsync();

    Command* CancelConnectCommand();
    Command* DismissFailureCommand();
    AsyncCommand* SendKeyCommand();
    AsyncCommand* SendAttentionCommand();
    AsyncCommand* SendAidOnlyCommand();
    Command* ResetKeyboardCommand();
    AsyncCommand* DisconnectCommand();

    // --- Session automation -----------------------------------------------------------------
    // The host screen automation over the held session (keel/automation): typed commands, the
    // spooled-file list reader, the source member operations. The view model tells it of each
    // screen change and takes its local edits and notices in; the panels call it through
    // keel::ISessionAutomation or Automation().
    keel::HostScreenAutomation& Automation() { return *m_automation; }
    bool IsAutomationRunning() const { return m_automation->IsRunning(); }
    QCoro::Task<keel::HostObjectListRequest> ReadHostListAsync(
        keel::AutomationProgress progress, QString selection, platform::CancellationToken token)
    {
        return m_automation->ReadHostListAsync(std::move(progress), std::move(selection), std::move(token));
    }
    QCoro::Task<void> PrepareSourceFileAsync(QString library, QString file, QString member,
        keel::AutomationProgress progress, platform::CancellationToken token) override;
    QCoro::Task<bool> RunMemberCommandAsync(
        QString library, QString file, QString member, platform::CancellationToken token) override;
    QCoro::Task<keel::FieldTextMatch> RemoveMemberAsync(
        QString library, QString file, QString member, platform::CancellationToken token) override;
    QCoro::Task<void> AddMemberAsync(QString library, QString file, QString member, QString sourceType, QString text,
        platform::CancellationToken token) override;
    QCoro::Task<QStringList> ReadSourceMemberAsync(QString library, QString file, QString member,
        keel::AutomationProgress progress, platform::CancellationToken token) override;
    QCoro::Task<QStringList> WriteSourceMemberAsync(QString library, QString file, QString member, QString sourceType,
        QStringList lines, QString text, keel::AutomationProgress progress, platform::CancellationToken token) override;

Q_SIGNALS:
    void terminalChanged();
    void isConnectedChanged();
    void failureChanged();
    // A connect attempt has ended, whatever its outcome (a replaced one too).
    void connectAttemptEnded();

private:
    QCoro::Task<void> ReceiveLoopAsync(
        std::shared_ptr<keel::TerminalSession> session, platform::CancellationToken token, quint64 generation);
    // The held session is closed or broken: not connected, with the status; it stays held and
    // its last screen stays shown.
    void EndSession(const platform::LocalizedMessage& status, const QString& detail = QString());
    void SetStatusMessage(const platform::LocalizedMessage& message, const QString& detail = QString());
    // Attention and AID-only: sends that carry no field data and answer with a fixed notice.
    using SessionSend = QCoro::Task<void> (keel::TerminalSession::*)(platform::CancellationToken);
    QCoro::Task<void> SendWithoutDataAsync(SessionSend send, const char* sentKey);
    // A key send failed: the notice and the status say so (silent for a cancellation).
    void ReportSendFailure(const std::exception_ptr& failure);
    platform::LocalizedMessage KeyNotice(const keel::AidSendResult& result) const;
    platform::LocalizedMessage FieldNotice(
        const char* positionalKey, const char* plainKey, const keel::ScreenFieldPtr& field) const;
    bool IsCurrent(quint64 generation) const { return generation == m_generation; }
    void SetTerminal(keel::TerminalEmulator* terminal);

    class AttemptScope;

    std::shared_ptr<ITerminalAlarm> m_alarm;
    std::shared_ptr<keel::ProtocolTraceBuffer> m_traceBuffer;
    std::unique_ptr<platform::CancellationSource> m_lifetime;
    ElapsedTimeTicker m_ticker;
    std::chrono::milliseconds m_connectLimit = ConnectLimit;
    // The running connect attempt's own source (the user's cancel), or null.
    std::shared_ptr<platform::CancellationSource> m_connectSource;
    // Counts connect attempts; an attempt acts on the view model only while it is the last.
    quint64 m_attempt = 0;
    int m_runningAttempts = 0;
    std::shared_ptr<keel::TerminalSession> m_session;
    // Steps when a session is stored and when one is let go; what a loop, a key or a
    // disconnect brings back late for another generation is dropped.
    quint64 m_generation = 0;
    std::unique_ptr<platform::CancellationSource> m_receiveSource;
    std::optional<QCoro::Task<void>> m_receiveTask;
    keel::TerminalEmulator* m_terminal = nullptr;
    bool m_isConnected = false;
    std::optional<keel::ConnectionFailure> m_failure;
    // The messages behind status, notice and connectingText; empty when plain text was set.
    // What CursorPositionText was made from: formatting in the culture costs more than the
    // rest of a status refresh, which comes twice for every key.
    struct CursorTextSource {
        int row = 0;
        int column = 0;
        QLocale culture;
        bool operator==(const CursorTextSource&) const = default;
    };
    std::optional<CursorTextSource> m_cursorTextSource;
    // The screen's change count when HasCommandLine was last looked for: the search reads
    // every row, and a refresh after a key finds the screen as it was.
    std::optional<uint64_t> m_commandLineChanges;
    bool m_disposed = false;
    keel::HostScreenAutomation* m_automation = nullptr;

    Command* m_cancelConnectCommand = nullptr;
    Command* m_dismissFailureCommand = nullptr;
    AsyncCommand* m_sendKeyCommand = nullptr;
    AsyncCommand* m_sendAttentionCommand = nullptr;
    AsyncCommand* m_sendAidOnlyCommand = nullptr;
    Command* m_resetKeyboardCommand = nullptr;
    AsyncCommand* m_disconnectCommand = nullptr;
};

} // namespace vitrine
