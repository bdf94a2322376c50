/*
 * Runs one terminal session from connecting to disposal, as coroutines that share the members of
 * the view model. ConnectAsync stores a session and starts ReceiveLoopAsync; the loop and the key
 * sends turn their results into status, notice and screen refreshes. Because other calls can run
 * during any wait, a coroutine copies the attempt or generation number first, and after the wait
 * checks that the object still exists and the number still matches. DisconnectAsync and
 * DisposeAsync raise the generation, move the session and the loop into locals, and clear the
 * terminal pointer before the session is released.
 */
#include "vitrine/terminal/terminal_session_view_model.h"

#include "keel/terminal/data_stream_exception.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/terminal/terminal_palette.h"
#include "vitrine/toolkit/localization_service.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>

namespace vitrine {
namespace {

Q_LOGGING_CATEGORY(lcSession, "vitrine.terminal.session")

QString Elapsed(const QElapsedTimer& stopwatch)
{
    return ElapsedTimeTicker::FormatElapsed(std::chrono::nanoseconds(stopwatch.nsecsElapsed()));
}

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

std::shared_ptr<ITerminalAlarm> AlarmOrSilence(std::shared_ptr<ITerminalAlarm> alarm)
{
    if (alarm)
        return alarm;
    // The shared instance lives as long as the process: a pointer that owns nothing.
    return std::shared_ptr<ITerminalAlarm>(std::shared_ptr<void>(), &SilentAlarm::Instance());
}

// The key of a send-key command: a keel::TerminalKey, or its number from a binding.
std::optional<keel::TerminalKey> KeyOf(const QVariant& parameter)
{
    // A typed key is taken as it is. Anything else must convert to an int between Enter and AidF7,
    // both included, so a key whose value lies outside that range works as a typed key but not as
    // a number.
    if (parameter.metaType() == QMetaType::fromType<keel::TerminalKey>())
        return parameter.value<keel::TerminalKey>();
    bool isNumber = false;
    const int number = parameter.toInt(&isNumber);
    if (isNumber && number >= int(keel::TerminalKey::Enter) && number <= int(keel::TerminalKey::AidF7))
        return keel::TerminalKey(number);
    return std::nullopt;
}

} // namespace

// Counts a running connect attempt, so that disposal can wait for it to end.
class TerminalSessionViewModel::AttemptScope {
public:
    explicit AttemptScope(TerminalSessionViewModel* owner)
        : m_owner(owner)
    {
        ++owner->m_runningAttempts;
    }
    ~AttemptScope()
    {
        // The view model may have been deleted while the attempt was suspended; then there is no
        // count left to correct.
        if (!m_owner)
            return;
        // The count drops before the signal, because DisposeAsync reads it again as soon as the
        // signal wakes it. The signal comes last, since a listener may go on to delete the view
        // model.
        --m_owner->m_runningAttempts;
        Q_EMIT m_owner->connectAttemptEnded();
    }
    // A copy would lower the count a second time for the same attempt.
    AttemptScope(const AttemptScope&) = delete;
    AttemptScope& operator=(const AttemptScope&) = delete;

private:
    QPointer<TerminalSessionViewModel> m_owner;
};

TerminalSessionViewModel::TerminalSessionViewModel(std::shared_ptr<ITerminalAlarm> alarm, QObject* parent)
    : ViewModelBase(parent)
    , m_alarm(AlarmOrSilence(std::move(alarm)))
    , m_traceBuffer(std::make_shared<keel::ProtocolTraceBuffer>(TraceCapacity))
    , m_lifetime(std::make_unique<platform::CancellationSource>())
    , m_ticker([this](const QString& text) { SetElapsedText(text); })
    , m_automation(new keel::HostScreenAutomation(this))
{
    // The automation's local edits and notices are the view's like the user's own.
    connect(m_automation, &keel::HostScreenAutomation::screenEdited, this, &TerminalSessionViewModel::RefreshStatus);
    // Passing this as the context ends the connection together with the view model, so the lambda
    // cannot run on a deleted object.
    connect(m_automation, &keel::HostScreenAutomation::noticeRequested, this,
        [this](const platform::LocalizedMessage& notice) { ShowNotice(notice); });
    // The start values go straight into the fields: nobody can be connected to the change signals
    // during construction.
    m_status = Message(NotConnectedKey);
    m_cursorPositionText = FormatCursorPosition(1, 1);
    m_paletteName = TerminalPalette::GreenPhosphor().Name();
}

void TerminalSessionViewModel::SetStatusMessage(const platform::LocalizedMessage& message, const QString& detail)
{
    // The detail is set before the status, so a handler of the status change already reads the
    // matching detail. A call without a detail clears the previous one.
    SetStatusDetail(detail.isNull() ? QStringLiteral("") : detail);
    SetStatus(message);
}

TerminalSessionViewModel::~TerminalSessionViewModel()
{
    // Without DisposeAsync: whatever still runs finds itself out of date before the cancel
    // wakes it (a wake may come at once, while this object still stands) and leaves the view
    // model alone; the session's destructor aborts its connection.
    m_disposed = true;
    ++m_attempt;
    ++m_generation;
    // The sources of a running connect attempt and of the receive loop are linked to this one, so
    // the cancel reaches both.
    m_lifetime->Cancel();
    if (m_receiveSource)
        m_receiveSource->Cancel();
}

// The pointer is borrowed: the emulator belongs to the session. It has to be set to null before
// the last owner of that session lets go.
void TerminalSessionViewModel::SetTerminal(keel::TerminalEmulator* terminal)
{
    m_commandLineChanges.reset(); // another screen, whatever its count
    if (SetField(m_terminal, terminal))
        Q_EMIT terminalChanged();
}

void TerminalSessionViewModel::SetIsConnected(bool connected)
{
    if (!SetField(m_isConnected, connected))
        return;
    // Forgetting the count makes the next refresh search for the command line again. Otherwise an
    // unchanged screen could keep the value from before the connection changed.
    m_commandLineChanges.reset();
    Q_EMIT isConnectedChanged();
    if (!connected)
        SetHasCommandLine(false);
}

void TerminalSessionViewModel::SetFailure(const std::optional<keel::ConnectionFailure>& failure)
{
    // One signal covers the flag and all the failure texts, so it is sent only when the failure
    // really differs.
    if (m_failure == failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged();
}

QString TerminalSessionViewModel::FailureTitle() const
{
    // Translated at the time of the call, not when the failure was stored; the technical details
    // further down are passed on untranslated.
    return m_failure ? MessageText(m_failure->Title()) : QString();
}

QString TerminalSessionViewModel::FailureDetail() const
{
    return m_failure ? MessageText(m_failure->Detail()) : QString();
}

QString TerminalSessionViewModel::FailureHint() const
{
    return m_failure ? MessageText(m_failure->Hint()) : QString();
}

QString TerminalSessionViewModel::FailureTechnicalDetails() const
{
    return m_failure ? m_failure->TechnicalDetails() : QString();
}

ProtocolTraceViewModel* TerminalSessionViewModel::createProtocolTraceViewModel() const
{
    // Created without a parent, so deleting this view model does not delete the model of an open
    // trace window.
    return new ProtocolTraceViewModel(m_traceBuffer);
}

QCoro::Task<void> TerminalSessionViewModel::ConnectAsync(keel::ConnectionOptions options)
{
    if (m_disposed)
        co_return;
    QPointer<TerminalSessionViewModel> self(this);
    // Lives in the coroutine's frame, so each way out of this method, early returns and exceptions
    // included, counts the attempt as ended.
    AttemptScope running(this);
    // The number rises before the old attempt is cancelled. If the cancel wakes that attempt at
    // once, it already finds itself replaced and leaves the state alone.
    const quint64 attempt = ++m_attempt;
    // An attempt still running gives way to this one; it ends without reporting.
    if (m_connectSource) {
        m_connectSource->Cancel();
        m_connectSource.reset();
    }

    co_await DisconnectAsync();
    // While the old session was closing, a later ConnectAsync may have taken over or the disposal
    // may have begun; nothing of this attempt has been shown yet.
    if (!self || attempt != m_attempt || m_disposed)
        co_return;

    SetFailure(std::nullopt);
    const QString endpoint = keel::ConnectionFailure::FormatEndpoint(options.Host(), options.Port());
    SetEndpoint(endpoint);
    SetHost(options.Host());
    SetUser(options.UserName().isNull() ? QStringLiteral("") : options.UserName());
    SetUseTls(options.UseTls());
    SetCodePage(options.Ccsid());
    SetDeviceName(options.DeviceName().isNull() ? QStringLiteral("") : options.DeviceName());
    SetStatusMessage(Message(ConnectingKey, {endpoint}));

    // The attempt's own source answers the user's cancel and the view model's disposal; the
    // limit cancels only the inner one, so it reads as a time-out, not as a cancel.
    const std::shared_ptr<platform::CancellationSource> attemptSource
        = platform::CancellationSource::CreateLinked(m_lifetime->Token());
    const std::unique_ptr<platform::CancellationSource> limitSource
        = platform::CancellationSource::CreateLinked(attemptSource->Token());
    // With the default of 45000 ms, a silent host cancels only this source after 45 seconds.
    // attemptSource stays uncancelled, so the branches below report a failure rather than a
    // cancel.
    limitSource->CancelAfter(m_connectLimit);
    m_connectSource = attemptSource;

    SetIsConnecting(true);
    SetConnectingText(Message(ConnectingProgressKey, {endpoint}));
    m_ticker.Start();
    QElapsedTimer stopwatch;
    stopwatch.start();

    std::unique_ptr<keel::TerminalSession> connected;
    std::exception_ptr failure;
    try {
        connected = co_await keel::TerminalSession::ConnectAsync(options, limitSource->Token());
    } catch (...) {
        // C++ allows no co_await inside a catch handler, and the code below may have to await a
        // disposal, so the exception is kept and handled after the block.
        failure = std::current_exception();
    }

    if (!self || attempt != m_attempt) {
        // Replaced by a later attempt (or the view model is gone): that one owns the state.
        if (connected)
            co_await connected->DisposeAsync();
        co_return;
    }

    // DisposeAsync is waiting for this attempt and cannot see its session, so the session is
    // closed here. With the pointer reset, control falls through to the cancelled branch, as the
    // lifetime's cancel has reached attemptSource, and then to the clean-up.
    if (connected && m_disposed) {
        co_await connected->DisposeAsync();
        connected.reset();
        if (!self)
            co_return;
    }
    if (connected) {
        // Shared from here on: the receive loop and each key send hold their own pointer, so the
        // session outlasts their waits.
        std::shared_ptr<keel::TerminalSession> session(std::move(connected));
        // The hooks hold the buffer, not the view model: a trace window may outlive both.
        const std::shared_ptr<keel::ProtocolTraceBuffer> trace = m_traceBuffer;
        session->SetInboundTrace(
            [trace](const QByteArray& record) { trace->Add(keel::TraceDirection::Inbound, record); });
        session->SetOutboundTrace([trace](const keel::OutboundRecord& record) { trace->Add(record); });
        m_session = session;
        m_automation->SetSession(session);
        const quint64 generation = ++m_generation;
        m_receiveSource = platform::CancellationSource::CreateLinked(m_lifetime->Token());
        // The terminal is set before the connected flag, so a handler of isConnectedChanged
        // already finds the emulator.
        SetTerminal(&session->Emulator());
        SetIsConnected(true);
        // What was said about the last session says nothing about this one.
        ShowNotice(platform::LocalizedMessage::Empty());
        SetStatusMessage(Message(ConnectedKey, {Elapsed(stopwatch)}));
        RefreshStatus();
        // Started last, because a QCoro task runs up to its first wait as soon as it is called,
        // and the loop may refresh or end the session that the lines above set up.
        m_receiveTask.emplace(ReceiveLoopAsync(session, m_receiveSource->Token(), generation));
    } else if (attemptSource->IsCancellationRequested()) {
        SetStatusMessage(Message(CancelledKey, {Elapsed(stopwatch)}));
    } else if (failure) {
        const keel::ConnectionFailure described = keel::ConnectionFailure::FromException(failure, options);
        SetFailure(described);
        SetStatusMessage(Message(FailedKey, {QVariant::fromValue(described.Title())}), described.TechnicalDetails());
    }

    // Only the latest attempt gets this far, so the source being dropped is its own.
    m_connectSource.reset();
    SetIsConnecting(false);
    SetConnectingText(platform::LocalizedMessage());
    m_ticker.Stop();
}

void TerminalSessionViewModel::CancelConnect()
{
    // Only gives the signal. ConnectAsync wakes up, sets the status and clears the connecting
    // state itself.
    if (m_connectSource)
        m_connectSource->Cancel();
}

void TerminalSessionViewModel::DismissFailure()
{
    SetFailure(std::nullopt);
}

QCoro::Task<void> TerminalSessionViewModel::DisconnectAsync()
{
    // Without a held session nothing changes, not even the status. ConnectAsync relies on this
    // when it calls here for the first session.
    if (!m_session)
        co_return;
    QPointer<TerminalSessionViewModel> self(this);
    // The loop goes first, so it never reports the end of the session it was reading.
    const quint64 ended = ++m_generation;
    const quint64 attemptAtStart = m_attempt;
    if (m_receiveSource)
        m_receiveSource->Cancel();
    // Session, loop and source leave the members before the first wait, so a connect that runs
    // meanwhile can store its own without a clash.
    const std::shared_ptr<keel::TerminalSession> session = std::move(m_session);
    m_session.reset();
    m_automation->SetSession(nullptr);
    std::optional<QCoro::Task<void>> loop = std::move(m_receiveTask);
    // Moving from an optional leaves it holding an emptied task, so it has to be reset explicitly.
    m_receiveTask.reset();
    m_receiveSource.reset();

    co_await session->DisposeAsync();
    // The loop is awaited so that it has finished with the session before the terminal is taken
    // down.
    if (loop)
        co_await std::move(*loop);
    if (!self)
        co_return;

    // A session connected meanwhile keeps its state; a newer connect attempt keeps its status.
    if (IsCurrent(ended)) {
        SetIsConnected(false);
        // ConnectAsync raises the attempt number before it calls this method, so its own call
        // still shows the disconnected status; only an attempt begun during the waits suppresses
        // it.
        if (attemptAtStart == m_attempt)
            SetStatusMessage(Message(DisconnectedKey));
        SetTerminal(nullptr);
        RefreshStatus();
    }
    // The session (and its emulator) goes only now that nothing shows it.
}

QCoro::Task<void> TerminalSessionViewModel::ReceiveLoopAsync(
    std::shared_ptr<keel::TerminalSession> session, platform::CancellationToken token, quint64 generation)
{
    QPointer<TerminalSessionViewModel> self(this);
    // The order matters: self is tested first, because IsCurrent reads a member of an object that
    // may be gone.
    const auto current = [&] { return self && IsCurrent(generation) && !token.IsCancellationRequested(); };
    try {
        while (current()) {
            const std::optional<QByteArray> record = co_await session->ReceiveAsync(token);
            // A record that arrives after a disconnect is dropped here, before it can refresh the
            // view of a newer session.
            if (!current())
                co_return;
            // An empty optional means that the host closed the connection in an orderly way; a
            // broken one arrives as an exception.
            if (!record) {
                EndSession(Message(ClosedByHostKey));
                co_return;
            }
            // Taken in before the next read: one screen change per record.
            RefreshStatus();
        }
    } catch (const platform::OperationCanceled&) {
        // A disconnect or the disposal: silent.
    } catch (const keel::DataStreamException& e) {
        // Asked again because the exception may have arrived after the view model was deleted or
        // the session let go.
        if (current())
            EndSession(Message(DataStreamErrorKey, {Endpoint()}), e.TechnicalText());
    } catch (...) {
        if (current())
            EndSession(
                Message(ConnectionErrorKey, {Endpoint()}), platform::DescribeException(std::current_exception()));
    }
}

void TerminalSessionViewModel::EndSession(const platform::LocalizedMessage& status, const QString& detail)
{
    // Neither the session nor the generation is touched, so a later DisconnectAsync still finds
    // the session and disposes it.
    SetIsConnected(false);
    SetStatusMessage(status, detail);
}

QCoro::Task<void> TerminalSessionViewModel::SendKeyAsync(keel::TerminalKey key)
{
    const std::shared_ptr<keel::TerminalSession> session = m_session;
    if (!session)
        co_return;
    QPointer<TerminalSessionViewModel> self(this);
    const quint64 generation = m_generation;
    keel::AidSendResult result;
    std::exception_ptr failure;
    try {
        // The lifetime's token is used, so the disposal can end a send that is still waiting.
        result = co_await session->SendAidAsync(key, m_lifetime->Token());
    } catch (...) {
        failure = std::current_exception();
    }
    // Result and failure are both dropped when the session has changed, as they say nothing about
    // the one now shown.
    if (!self || !IsCurrent(generation))
        co_return;
    if (failure) {
        ReportSendFailure(failure);
        co_return;
    }
    // A key that was sent gives an empty notice, which clears the one left by an earlier refusal.
    ShowNotice(KeyNotice(result));
    RefreshStatus();
}

QCoro::Task<void> TerminalSessionViewModel::SendAttentionAsync()
{
    return SendWithoutDataAsync(&keel::TerminalSession::SendAttentionAsync, AttentionSentKey);
}

QCoro::Task<void> TerminalSessionViewModel::SendAidOnlyAsync()
{
    return SendWithoutDataAsync(&keel::TerminalSession::SendAidOnlyAsync, AidOnlySentKey);
}

QCoro::Task<void> TerminalSessionViewModel::SendWithoutDataAsync(SessionSend send, const char* sentKey)
{
    const std::shared_ptr<keel::TerminalSession> session = m_session;
    if (!session)
        co_return;
    QPointer<TerminalSessionViewModel> self(this);
    const quint64 generation = m_generation;
    std::exception_ptr failure;
    try {
        // The session is dereferenced first because shared_ptr has no operator for calling through
        // a member pointer.
        co_await ((*session).*send)(m_lifetime->Token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !IsCurrent(generation))
        co_return;
    if (failure)
        ReportSendFailure(failure);
    else
        ShowNotice(Message(sentKey));
}

void TerminalSessionViewModel::ReportSendFailure(const std::exception_ptr& failure)
{
    // A cancelled send comes from the view model's own shutdown, so it is not reported as a broken
    // connection.
    if (platform::IsOperationCanceled(failure))
        return;
    const QString detail = platform::DescribeException(failure);
    qCInfo(lcSession).noquote() << "a key could not be sent:" << detail;
    ShowNotice(Message(KeyNotSentKey));
    // A stream that refused a write is gone; the receive loop may not have noticed yet.
    EndSession(Message(KeySendFailedKey, {Endpoint()}), detail);
}

platform::LocalizedMessage TerminalSessionViewModel::KeyNotice(const keel::AidSendResult& result) const
{
    // The order decides the text: a sent key needs none, a locked keyboard is named before any
    // field check, and a refusal without a known cause ends at the general notice.
    if (result.Sent())
        return platform::LocalizedMessage::Empty();
    if (result.KeyboardLocked())
        return Message(KeyboardLockedKey);
    switch (result.FieldCheck().Kind()) {
    case keel::FieldCheckKind::MandatoryEntry:
        return FieldNotice(MandatoryEntryAtKey, MandatoryEntryKey, result.FieldCheck().Field());
    case keel::FieldCheckKind::FieldExitRequired:
        return FieldNotice(FieldExitRequiredAtKey, FieldExitRequiredKey, result.FieldCheck().Field());
    case keel::FieldCheckKind::None:
        break;
    }
    return Message(KeyNotSentKey);
}

platform::LocalizedMessage TerminalSessionViewModel::FieldNotice(
    const char* positionalKey, const char* plainKey, const keel::ScreenFieldPtr& field) const
{
    const keel::TerminalEmulator* emulator = Terminal();
    // A position can be given only with both the emulator, whose size turns the field's start into
    // row and column, and the field itself; otherwise the plain text serves.
    if (emulator == nullptr || !field)
        return Message(plainKey);
    const auto [row, column] = emulator->Screen().Size().ToRowColumn(field->DataStart());
    return Message(positionalKey, {qint32(row), qint32(column)});
}

void TerminalSessionViewModel::ResetKeyboard()
{
    // Without an emulator only the notice is cleared and the view refreshed.
    if (keel::TerminalEmulator* emulator = Terminal())
        emulator->ResetKeyboard();
    ShowNotice(platform::LocalizedMessage::Empty());
    RefreshStatus();
}

QCoro::Task<void> TerminalSessionViewModel::DisposeAsync()
{
    if (m_disposed)
        co_return;
    // Set before the first wait, so that a ConnectAsync called from now on returns at once and a
    // second disposal does nothing.
    m_disposed = true;
    QPointer<TerminalSessionViewModel> self(this);
    m_lifetime->Cancel();
    m_ticker.Stop();
    // The attempt number stays as it is, unlike in the destructor: a running connect attempt must
    // still count as the latest to close its session and clear its state.
    ++m_generation;
    if (m_receiveSource)
        m_receiveSource->Cancel();
    const std::shared_ptr<keel::TerminalSession> session = std::move(m_session);
    m_session.reset();
    m_automation->SetSession(nullptr);
    std::optional<QCoro::Task<void>> loop = std::move(m_receiveTask);
    m_receiveTask.reset();
    if (session)
        co_await session->DisposeAsync();
    if (loop)
        co_await std::move(*loop);
    // A connect attempt ends soon after the lifetime's cancel.
    while (self && m_runningAttempts > 0) {
        co_await platform::WaitForSignal(
            this, &TerminalSessionViewModel::connectAttemptEnded, std::chrono::milliseconds(-1));
    }
    if (!self)
        co_return;
    // Nothing may show the emulator of a session about to go.
    SetIsConnected(false);
    // The local pointer still holds the session here, so the emulator exists until the view has
    // been told to let go of it.
    SetTerminal(nullptr);
}

Command* TerminalSessionViewModel::CancelConnectCommand()
{
    return EnsureCommand(m_cancelConnectCommand, [this](const QVariant&) { CancelConnect(); });
}

Command* TerminalSessionViewModel::DismissFailureCommand()
{
    return EnsureCommand(m_dismissFailureCommand, [this](const QVariant&) { DismissFailure(); });
}

AsyncCommand* TerminalSessionViewModel::SendKeyCommand()
{
    return EnsureAsyncCommand(m_sendKeyCommand, [this](QVariant parameter) -> QCoro::Task<void> {
        const std::optional<keel::TerminalKey> key = KeyOf(parameter);
        if (!key) {
            qCWarning(lcSession).noquote() << "the send-key command got no key:" << parameter.typeName();
            // This lambda is not a coroutine, so it has to return a task. The inner coroutine
            // provides one that is already finished, and it captures nothing that could go away.
            return []() -> QCoro::Task<void> { co_return; }();
        }
        return SendKeyAsync(*key);
    });
}

AsyncCommand* TerminalSessionViewModel::SendAttentionCommand()
{
    return EnsureAsyncCommand(m_sendAttentionCommand, [this](QVariant) { return SendAttentionAsync(); });
}

AsyncCommand* TerminalSessionViewModel::SendAidOnlyCommand()
{
    return EnsureAsyncCommand(m_sendAidOnlyCommand, [this](QVariant) { return SendAidOnlyAsync(); });
}

Command* TerminalSessionViewModel::ResetKeyboardCommand()
{
    return EnsureCommand(m_resetKeyboardCommand, [this](const QVariant&) { ResetKeyboard(); });
}

AsyncCommand* TerminalSessionViewModel::DisconnectCommand()
{
    return EnsureAsyncCommand(m_disconnectCommand, [this](QVariant) { return DisconnectAsync(); });
}

// --- The automation, delegated ----------------------------------------------------------

QCoro::Task<void> TerminalSessionViewModel::PrepareSourceFileAsync(
    QString library, QString file, QString member, keel::AutomationProgress progress, platform::CancellationToken token)
{
    // None of these methods is a coroutine: the arguments are moved on and the automation's own
    // task is returned, so its result or failure reaches the caller who awaits it.
    return m_automation->PrepareSourceFileAsync(
        std::move(library), std::move(file), std::move(member), std::move(progress), std::move(token));
}

QCoro::Task<bool> TerminalSessionViewModel::RunMemberCommandAsync(
    QString library, QString file, QString member, platform::CancellationToken token)
{
    return m_automation->RunMemberCommandAsync(
        std::move(library), std::move(file), std::move(member), std::move(token));
}

QCoro::Task<keel::FieldTextMatch> TerminalSessionViewModel::RemoveMemberAsync(
    QString library, QString file, QString member, platform::CancellationToken token)
{
    return m_automation->RemoveMemberAsync(std::move(library), std::move(file), std::move(member), std::move(token));
}

QCoro::Task<void> TerminalSessionViewModel::AddMemberAsync(
    QString library, QString file, QString member, QString sourceType, QString text, platform::CancellationToken token)
{
    // The arguments are nearly all QStrings, so a swapped pair would still compile; the order has
    // to match the automation's method exactly.
    return m_automation->AddMemberAsync(std::move(library), std::move(file), std::move(member), std::move(sourceType),
        std::move(text), std::move(token));
}

QCoro::Task<QStringList> TerminalSessionViewModel::ReadSourceMemberAsync(
    QString library, QString file, QString member, keel::AutomationProgress progress, platform::CancellationToken token)
{
    return m_automation->ReadSourceMemberAsync(
        std::move(library), std::move(file), std::move(member), std::move(progress), std::move(token));
}

QCoro::Task<QStringList> TerminalSessionViewModel::WriteSourceMemberAsync(QString library, QString file, QString member,
    QString sourceType, QStringList lines, QString text, keel::AutomationProgress progress,
    platform::CancellationToken token)
{
    // The lines stand between the source type and the text here, unlike in AddMemberAsync, where
    // those two are neighbours.
    return m_automation->WriteSourceMemberAsync(std::move(library), std::move(file), std::move(member),
        std::move(sourceType), std::move(lines), std::move(text), std::move(progress), std::move(token));
}

} // namespace vitrine
