// The session-automation steps of the terminal session view model: typing a host command on
// the command line, pressing a key and waiting for the host, waiting for a known screen, and
// the failures these steps raise. The list reader (terminal_session_list_reader.cpp) and the
// member operations are built from them.
//
// Every step may outlive the view model: a wait resumes after the tab was closed. So each step
// asks its QPointer after every wait and ends with OperationCanceled when the view model is
// gone, and a session replaced meanwhile (a reconnect) ends it as not connected.

#include "keel/terminal/host_object_list_parser.h"
#include "keel/terminal/source_screen_reader.h"
#include "platform/async.h"
#include "platform/text.h"
#include "vitrine/terminal/automation_support.h"
#include "vitrine/terminal/terminal_session_view_model.h"

namespace vitrine {
namespace {

using automation::Message;
using automation::ThrowIfGone;

} // namespace

TerminalSessionViewModel::AutomationScope::AutomationScope(TerminalSessionViewModel& owner)
    : m_owner(&owner)
{
    // Throwing here leaves the flag to the operation that already holds it: a constructor that
    // throws gets no destructor call, so the refused scope cannot clear it.
    if (owner.m_automationRunning)
        throw owner.ScreenError(AutomationBusyKey);
    owner.m_automationRunning = true;
}

TerminalSessionViewModel::AutomationScope::~AutomationScope()
{
    // Runs on every way out of an operation, a thrown step included. The check covers an owner
    // that went away while the operation was waiting.
    if (m_owner)
        m_owner->m_automationRunning = false;
}

SessionAutomationError TerminalSessionViewModel::NotConnectedError() const
{
    return ScreenError(NotConnectedKey);
}

SessionAutomationError TerminalSessionViewModel::ScreenError(const char* key, QVariantList arguments) const
{
    // The error carries both the message, which can be translated again later, and its text as it
    // reads now.
    const platform::LocalizedMessage message = Message(key, std::move(arguments));
    return SessionAutomationError(message, MessageText(message));
}

SessionAutomationError TerminalSessionViewModel::ScreenErrorWithHostMessage(
    const platform::LocalizedMessage& message, const QString& hostMessage) const
{
    // Only a null string means that the host said nothing; an empty one would still be combined.
    // MessageLineText keeps to this by returning null for a blank line.
    if (hostMessage.isNull())
        return SessionAutomationError(message, MessageText(message));
    // The message, then what the host said, as one message that translates whole.
    const platform::LocalizedMessage host = Message(AutomationHostMessageKey, {hostMessage});
    const platform::LocalizedMessage combined
        = Message(AutomationWithHostMessageKey, {QVariant::fromValue(message), QVariant::fromValue(host)});
    return SessionAutomationError(combined, MessageText(combined));
}

QString TerminalSessionViewModel::CommandLineText() const
{
    const keel::ScreenFieldPtr field = FindCommandLineField();
    if (!field || Terminal() == nullptr)
        return QString();
    const keel::ScreenBuffer& screen = Terminal()->Screen();
    // The lock is held while the field's text is read, so the screen cannot change halfway through
    // the copy.
    const std::lock_guard lock(screen.Lock());
    return screen.FieldText(*field);
}

QString TerminalSessionViewModel::MessageLineText() const
{
    if (Terminal() == nullptr)
        return QString();
    const keel::ScreenBuffer& screen = Terminal()->Screen();
    QString text;
    {
        const std::lock_guard lock(screen.Lock());
        text = screen.RowText(screen.Size().Rows());
    }
    // The trailing blanks go first, or a plus sign before them would not be found at the end. "Not
    // found.  +  " becomes "Not found.  +", then loses the plus, and the last trim leaves "Not
    // found."
    text = platform::TrimEnd(text);
    while (text.endsWith(u'+'))
        text.chop(1);
    text = text.trimmed();
    return text.isEmpty() ? QString() : text;
}

void TerminalSessionViewModel::ClearStaleCommandLine()
{
    const keel::ScreenFieldPtr field = FindCommandLineField();
    // Erases only when the line still holds the command that RunCommandAsync typed; other text
    // there may be the user's and stays.
    if (!field || Terminal() == nullptr || !FieldTextComparer::CompareTrimmed(m_lastTypedCommand, CommandLineText()))
        return;
    keel::TerminalEmulator* emulator = Terminal();
    emulator->SetCursorPosition(field->DataStart());
    emulator->EraseToEndOfField();
    m_lastTypedCommand.clear();
    RefreshStatus();
}

QString TerminalSessionViewModel::CaptureFailureContext()
{
    // The report and the message are taken before the command line is cleared, so both show the
    // screen as the failed step left it.
    SetLastScreenReport(BuildScreenReport());
    const QString message = MessageLineText();
    ClearStaleCommandLine();
    return message;
}

QCoro::Task<void> TerminalSessionViewModel::SendKeyAndWaitAsync(
    keel::TerminalKey key, platform::CancellationToken token)
{
    // The local pointer keeps the session alive across the waits, even if a disconnect lets go of
    // the member meanwhile.
    const std::shared_ptr<keel::TerminalSession> session = m_session;
    if (!session)
        throw NotConnectedError();
    token.ThrowIfCancellationRequested();
    QPointer<TerminalSessionViewModel> self(this);
    const quint64 generation = m_generation;
    // Read before the key goes out, so an answer that arrives while the send is still being
    // awaited counts as a change too.
    const qint32 versionBefore = ScreenVersion();
    const keel::AidSendResult result = co_await session->SendAidAsync(key, token);
    ThrowIfGone(self);
    if (!IsCurrent(generation))
        throw NotConnectedError();
    if (!result.Sent())
        throw ScreenError(AutomationKeyRefusedKey);
    const bool answered = co_await WaitForHostAnswerAsync(versionBefore, token);
    ThrowIfGone(self);
    if (!IsCurrent(generation))
        throw NotConnectedError();
    // The limit is cut to whole seconds for the message: 2500 ms would read as 2.
    if (!answered)
        throw ScreenError(
            AutomationNoAnswerKey, {qint32(std::chrono::duration_cast<std::chrono::seconds>(m_keyWaitLimit).count())});
    RefreshStatus();
}

QCoro::Task<FieldTextMatch> TerminalSessionViewModel::RunCommandAsync(
    QString command, platform::CancellationToken token)
{
    // Null is a caller's mistake, while an empty command passes and presses Enter on an emptied
    // line.
    if (command.isNull())
        throw platform::ArgumentNullError(QStringLiteral("command"));
    keel::TerminalEmulator* emulator = Terminal();
    if (emulator == nullptr || !m_session)
        throw NotConnectedError();
    token.ThrowIfCancellationRequested();
    {
        const keel::ScreenBuffer& screen = emulator->Screen();
        const std::lock_guard lock(screen.Lock());
        // Leaving the editor unsaved would drop what the user typed there: refuse instead.
        if (keel::SourceScreenReader::IsSupportedScreen(screen))
            throw ScreenError(AutomationEditorOpenKey);
    }
    const keel::ScreenFieldPtr field = FindCommandLineField();
    if (!field)
        throw ScreenError(AutomationNoCommandLineKey);
    // Checked before the line is touched, so a command that is too long leaves the user's text in
    // place.
    if (command.size() > field->Length())
        throw ScreenError(AutomationCommandTooLongKey, {qint32(command.size()), qint32(field->Length())});
    emulator->SetCursorPosition(field->DataStart());
    // Without this, a short command could leave the end of a longer one behind it: "DIR" typed
    // over "DELETE" could read "DIRETE".
    emulator->EraseToEndOfField();
    if (emulator->TypeText(command) != keel::EditResult::Ok) {
        // The line has been erased and perhaps partly filled by now, so the view is brought up to
        // date before the step fails.
        RefreshStatus();
        throw ScreenError(AutomationCommandNotTypedKey);
    }
    // Remembered before the wait, so that ClearStaleCommandLine can recognise the command even if
    // the key or the answer fails.
    m_lastTypedCommand = command.trimmed();
    QPointer<TerminalSessionViewModel> self(this);
    co_await SendKeyAndWaitAsync(keel::TerminalKey::Enter, token);
    ThrowIfGone(self);
    // Compares what was typed with what the line holds after the answer, so the caller can tell
    // whether the host left the command standing.
    co_return FieldTextComparer::Compare(command, CommandLineText());
}

QCoro::Task<bool> TerminalSessionViewModel::WaitForScreenAsync(
    bool (*test)(const keel::ScreenBuffer&), platform::CancellationToken token)
{
    QPointer<TerminalSessionViewModel> self(this);
    // Uses the view model directly, so it may run only before the first wait or after ThrowIfGone
    // has passed.
    const auto shown = [this, test] {
        const keel::TerminalEmulator* emulator = Terminal();
        if (emulator == nullptr)
            return false;
        const std::lock_guard lock(emulator->Screen().Lock());
        return test(emulator->Screen());
    };
    // Tests before each delay and once more after the last one: with 3 polls there are up to 4
    // tests and 3 delays. A screen that is already there costs no wait.
    for (int poll = 0; poll < ScreenWaitPolls; ++poll) {
        if (shown())
            co_return true;
        co_await platform::Delay(SettleWindow, token);
        ThrowIfGone(self);
    }
    co_return shown();
}

QCoro::Task<bool> TerminalSessionViewModel::WaitForListScreenAsync(platform::CancellationToken token)
{
    return WaitForScreenAsync(&keel::HostObjectListParser::IsListScreen, std::move(token));
}

QCoro::Task<bool> TerminalSessionViewModel::WaitForSourceScreenAsync(platform::CancellationToken token)
{
    return WaitForScreenAsync(&keel::SourceScreenReader::IsSourceEditScreen, std::move(token));
}

} // namespace vitrine
