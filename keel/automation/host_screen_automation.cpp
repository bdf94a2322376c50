// The steps of the host screen automation: typing a host command on the command line,
// pressing a key and waiting for the host, waiting for a known screen, and the failures these
// steps raise. The list reader (host_screen_automation_list_reader.cpp) and the member
// operations (host_screen_automation_members.cpp) are built from them.

#include "keel/automation/host_screen_automation.h"
#include "keel/automation/automation_support.h"
#include "keel/automation/host_screen.h"
#include "keel/terminal/host_object_list_parser.h"
#include "keel/terminal/source_screen_reader.h"
#include "platform/async.h"
#include "platform/text.h"

namespace keel {
namespace {

using automation::Message;
using automation::ThrowIfGone;

} // namespace

HostScreenAutomation::HostScreenAutomation(QObject* parent)
    : QObject(parent)
{
}

HostScreenAutomation::~HostScreenAutomation() = default;

// Stepping the generation, even when the same session is set again, is what ends a key step
// already waiting: SendKeyAndWaitAsync compares the number it took at its start and throws as not
// connected.
void HostScreenAutomation::SetSession(std::shared_ptr<TerminalSession> session)
{
    m_session = std::move(session);
    ++m_generation;
}

// The version is stepped before the signal, so a step woken by it already reads the new number.
void HostScreenAutomation::NoteScreenChanged()
{
    ++m_screenVersion;
    Q_EMIT screenVersionChanged();
}

QCoro::Task<bool> HostScreenAutomation::WaitForHostAnswerAsync(qint32 versionBefore, platform::CancellationToken token)
{
    // The answer may have come while the key was still being sent. Its signal has then passed, and
    // waiting for another would run into the key limit, so a moved version goes straight to
    // settling.
    if (ScreenVersion() == versionBefore) {
        const bool changed = co_await platform::WaitForSignal(
            this, &HostScreenAutomation::screenVersionChanged, m_keyWaitLimit, token);
        if (!changed)
            co_return false;
    }
    // A host may answer in several records, and each change starts the window again: with changes
    // at 100 ms and 300 ms, the wait ends at about 550 ms.
    for (;;) {
        const bool changed
            = co_await platform::WaitForSignal(this, &HostScreenAutomation::screenVersionChanged, SettleWindow, token);
        if (!changed)
            co_return true;
    }
}

void HostScreenAutomation::KeepScreenReport()
{
    const TerminalEmulator* emulator = Emulator();
    m_lastScreenReport = emulator == nullptr ? QString() : HostScreen::Report(emulator->Screen());
}

ScreenFieldPtr HostScreenAutomation::FindCommandLineField() const
{
    const TerminalEmulator* emulator = Emulator();
    return emulator == nullptr ? nullptr : HostScreen::FindCommandLineField(emulator->Screen());
}

HostScreenAutomation::AutomationScope::AutomationScope(HostScreenAutomation& owner)
    : m_owner(&owner)
{
    // Throwing here leaves the flag alone: a constructor that throws gets no destructor call, so
    // the operation already running stays marked as running.
    if (owner.m_running)
        throw owner.ScreenError(AutomationBusyKey);
    owner.m_running = true;
}

HostScreenAutomation::AutomationScope::~AutomationScope()
{
    // The automation can be destroyed while an operation is suspended; the QPointer is then null
    // and there is no flag to reset.
    if (m_owner)
        m_owner->m_running = false;
}

SessionAutomationError HostScreenAutomation::NotConnectedError()
{
    return ScreenError(NotConnectedKey);
}

SessionAutomationError HostScreenAutomation::ScreenError(const char* key, QVariantList arguments)
{
    const platform::LocalizedMessage message = Message(key, std::move(arguments));
    return SessionAutomationError(message);
}

SessionAutomationError HostScreenAutomation::ScreenErrorWithHostMessage(
    const platform::LocalizedMessage& message, const QString& hostMessage)
{
    // Tests for null, not empty, which fits MessageLineText: it returns null when the line holds
    // nothing to show.
    if (hostMessage.isNull())
        return SessionAutomationError(message);
    // The message, then what the host said, as one message that translates whole.
    const platform::LocalizedMessage host = Message(AutomationHostMessageKey, {hostMessage});
    const platform::LocalizedMessage combined
        = Message(AutomationWithHostMessageKey, {QVariant::fromValue(message), QVariant::fromValue(host)});
    return SessionAutomationError(combined);
}

QString HostScreenAutomation::CommandLineText() const
{
    // The field is looked up before the lock below, because HostScreen::FindCommandLineField takes
    // the screen's lock itself.
    const ScreenFieldPtr field = FindCommandLineField();
    if (!field || Emulator() == nullptr)
        return QString();
    const ScreenBuffer& screen = Emulator()->Screen();
    const std::lock_guard lock(screen.Lock());
    return screen.FieldText(*field);
}

QString HostScreenAutomation::MessageLineText() const
{
    if (Emulator() == nullptr)
        return QString();
    const ScreenBuffer& screen = Emulator()->Screen();
    QString text;
    {
        const std::lock_guard lock(screen.Lock());
        text = screen.RowText(screen.Size().Rows());
    }
    text = platform::TrimEnd(text);
    // Trailing blanks had to go first, or a plus sign before them would not be at the end: "Not
    // found.  +   " becomes "Not found.  +", then "Not found.  ", and the trim below leaves "Not
    // found."
    while (text.endsWith(u'+'))
        text.chop(1);
    text = text.trimmed();
    return text.isEmpty() ? QString() : text;
}

void HostScreenAutomation::ClearStaleCommandLine()
{
    const ScreenFieldPtr field = FindCommandLineField();
    // Erases only while the line still matches the last typed command, so anything else now
    // standing there is kept.
    if (!field || Emulator() == nullptr || !FieldTextComparer::CompareTrimmed(m_lastTypedCommand, CommandLineText()))
        return;
    TerminalEmulator* emulator = Emulator();
    emulator->SetCursorPosition(field->DataStart());
    emulator->EraseToEndOfField();
    m_lastTypedCommand.clear();
    EditDone();
}

QString HostScreenAutomation::CaptureFailureContext()
{
    // The order matters: the report and the message line are taken from the screen as the failed
    // step left it, before clearing the command line edits it.
    KeepScreenReport();
    const QString message = MessageLineText();
    ClearStaleCommandLine();
    return message;
}

QCoro::Task<void> HostScreenAutomation::SendKeyAndWaitAsync(TerminalKey key, platform::CancellationToken token)
{
    // This own reference keeps the session alive through the send, even when SetSession replaces
    // the member meanwhile.
    const std::shared_ptr<TerminalSession> session = m_session;
    if (!session)
        throw NotConnectedError();
    token.ThrowIfCancellationRequested();
    QPointer<HostScreenAutomation> self(this);
    const quint64 generation = m_generation;
    // Read before the send, so that an answer arriving during it counts as a change.
    const qint32 versionBefore = ScreenVersion();
    const AidSendResult result = co_await session->SendAidAsync(key, token);
    ThrowIfGone(self);
    // Checked before the send result, so a replaced session is reported as not connected and not
    // as a refused key.
    if (!IsCurrent(generation))
        throw NotConnectedError();
    if (!result.Sent())
        throw ScreenError(AutomationKeyRefusedKey);
    const bool answered = co_await WaitForHostAnswerAsync(versionBefore, token);
    ThrowIfGone(self);
    if (!IsCurrent(generation))
        throw NotConnectedError();
    if (!answered)
        throw ScreenError(
            AutomationNoAnswerKey, {qint32(std::chrono::duration_cast<std::chrono::seconds>(m_keyWaitLimit).count())});
    EditDone();
}

QCoro::Task<FieldTextMatch> HostScreenAutomation::RunCommandAsync(QString command, platform::CancellationToken token)
{
    if (command.isNull())
        throw platform::ArgumentNullError(QStringLiteral("command"));
    TerminalEmulator* emulator = Emulator();
    if (emulator == nullptr || !m_session)
        throw NotConnectedError();
    token.ThrowIfCancellationRequested();
    {
        const ScreenBuffer& screen = emulator->Screen();
        const std::lock_guard lock(screen.Lock());
        // Leaving the editor unsaved would drop what the user typed there: refuse instead.
        if (SourceScreenReader::IsSupportedScreen(screen))
            throw ScreenError(AutomationEditorOpenKey);
    }
    // The lock above is released by now, since this lookup takes it itself, and no lock is held
    // across the waits below.
    const ScreenFieldPtr field = FindCommandLineField();
    if (!field)
        throw ScreenError(AutomationNoCommandLineKey);
    if (command.size() > field->Length())
        throw ScreenError(AutomationCommandTooLongKey, {qint32(command.size()), qint32(field->Length())});
    emulator->SetCursorPosition(field->DataStart());
    emulator->EraseToEndOfField();
    if (emulator->TypeText(command) != EditResult::Ok) {
        // Part of the command may already be on the screen, so the owner is told of the edit
        // before the throw.
        EditDone();
        throw ScreenError(AutomationCommandNotTypedKey);
    }
    // Set before Enter is sent, so that ClearStaleCommandLine can recognise the command even when
    // the key step throws.
    m_lastTypedCommand = command.trimmed();
    QPointer<HostScreenAutomation> self(this);
    co_await SendKeyAndWaitAsync(TerminalKey::Enter, token);
    ThrowIfGone(self);
    co_return FieldTextComparer::Compare(command, CommandLineText());
}

QCoro::Task<bool> HostScreenAutomation::WaitForScreenAsync(
    bool (*test)(const ScreenBuffer&), platform::CancellationToken token)
{
    QPointer<HostScreenAutomation> self(this);
    // The emulator is looked up anew at each poll, so the session held at that moment is the one
    // tested; without one the poll just counts as not shown.
    const auto shown = [this, test] {
        const TerminalEmulator* emulator = Emulator();
        if (emulator == nullptr)
            return false;
        const std::lock_guard lock(emulator->Screen().Lock());
        return test(emulator->Screen());
    };
    // With 40 polls 250 ms apart this waits about 10 seconds, and the test after the loop covers a
    // screen that came during the last delay.
    for (int poll = 0; poll < ScreenWaitPolls; ++poll) {
        if (shown())
            co_return true;
        co_await platform::Delay(SettleWindow, token);
        ThrowIfGone(self);
    }
    co_return shown();
}

QCoro::Task<bool> HostScreenAutomation::WaitForListScreenAsync(platform::CancellationToken token)
{
    return WaitForScreenAsync(&HostObjectListParser::IsListScreen, std::move(token));
}

QCoro::Task<bool> HostScreenAutomation::WaitForSourceScreenAsync(platform::CancellationToken token)
{
    return WaitForScreenAsync(&SourceScreenReader::IsSourceEditScreen, std::move(token));
}

} // namespace keel
