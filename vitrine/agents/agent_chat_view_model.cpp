/*
 * Drives a chat as a chain of coroutines around one busy flag. Typed text, suggestions and repeats
 * end up in AskAsync, which appends a question and an answer, connects, runs the agent, and then
 * fills and stores the answer or marks it failed. A data access failure leads through
 * LoadConnections to the sign-in form with the question parked in m_pendingQuestion; ConnectAsync
 * signs in and hands that question back to AskAsync. ConnectAsync and AskAsync both refuse to
 * start while m_isBusy is set, so they take turns. After each wait they check that the chat still
 * exists before touching a member. Initialize has to follow construction, since it fills the chips
 * and suggestions and opens the form when one is needed.
 */
#include "vitrine/agents/agent_chat_view_model.h"

#include "ledger/data_access_exception.h"
#include "pilot/runtime/agent_run_exception.h"
#include "pilot/runtime/agent_runner.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/agents/agents_log.h"
#include "vitrine/toolkit/category_palette.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/messages.h"

#include <chrono>

namespace vitrine {

namespace {

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// Cuts the fraction off rather than rounding: 1,999,999 ns gives 1, and anything under a
// millisecond gives 0.
qint64 WholeMilliseconds(std::chrono::nanoseconds duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// A data access failure as the chat shows it: its own message (the database's text, with its
// state and code), and the detail after a dash.
platform::LocalizedMessage DataFailureMessage(const ledger::DataAccessException& e)
{
    platform::LocalizedMessage shown = e.UserMessage();
    // Without a message of its own the failure falls back to its display text, so that the part
    // before the dash is not blank.
    if (shown.IsEmpty())
        shown = PlainMessage(e.DisplayText());
    if (e.Detail().isEmpty())
        return shown;
    // The separator holds a dash that Latin-1 lacks, so it is read as UTF-8 here instead of going
    // through Key.
    return ConcatMessage(
        {shown, PlainMessage(QString::fromUtf8(AgentChatViewModel::HintSeparator)), PlainMessage(e.Detail())});
}

} // namespace

AgentChatViewModel::AgentChatViewModel(
    pilot::AgentDefinition definition, TerminalSessionViewModel* session, AgentChatServices services, QObject* parent)
    : ViewModelBase(parent)
    , m_definition(std::move(definition))
    , m_session(session)
    , m_services(std::move(services))
    , m_messages(new ObjectListModel(true, this))
{
    // The services were already moved into m_services by the initializer list, so the checks below
    // look at the member; the parameter is empty-handed by now.
    if (!session)
        throw platform::ArgumentNullError(QStringLiteral("session"));
    if (!m_services.dataSource)
        throw platform::ArgumentNullError(QStringLiteral("dataSource"));
    if (!m_services.modelClients)
        throw platform::ArgumentNullError(QStringLiteral("modelClientFactory"));
    if (!m_services.aiSettings)
        throw platform::ArgumentNullError(QStringLiteral("aiSettings"));
    if (!m_services.fileStore)
        throw platform::ArgumentNullError(QStringLiteral("fileStore"));
    if (!m_services.historyStore)
        throw platform::ArgumentNullError(QStringLiteral("historyStore"));
    // A copy taken once: this chat keeps these settings for its lifetime, whatever the
    // application's settings become later.
    m_aiSettings = *m_services.aiSettings;
    // A definition without run settings starts in push-to-talk; hands-free needs run settings that
    // ask for the voice mode.
    const bool handsFree
        = m_definition.RunSettings() && m_definition.RunSettings()->ChatMode() == pilot::AgentChatMode::Voice;
    m_voice
        = new AgentChatVoice(this, m_services.voice, handsFree ? ChatInputMode::HandsFree : ChatInputMode::PushToTalk);
    // Chip texts are stored already formatted, so they have to be built again in the new language.
    // The other texts are looked up when read, and a change signal is enough to make the bindings
    // read them again. Passing this as the context ends the connection with the chat.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        BuildTableChips();
        Q_EMIT textsChanged();
        Q_EMIT suggestionsChanged();
        Q_EMIT statusMessageChanged();
        Q_EMIT errorMessageChanged();
    });
}

// Gives null for an empty parameter or an object of another type; the commands that use it, or the
// methods they call, check for that.
AgentMessageViewModel* AgentChatViewModel::MessageParameter(const QVariant& parameter)
{
    return qobject_cast<AgentMessageViewModel*>(parameter.value<QObject*>());
}

// The injected clock is optional; without one the local system time is used.
QDateTime AgentChatViewModel::Now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTime();
}

// The sign-in check gets an empty question, so a successful sign-in from this first form asks
// nothing by itself.
void AgentChatViewModel::Initialize()
{
    BuildTableChips();
    LoadSuggestions();
    m_voice->LoadInputDevices();
    LoadConnections(QString());
}

// The chips in the language shown now.
void AgentChatViewModel::BuildTableChips()
{
    m_tableChips.clear();
    for (const pilot::AgentTable& table : m_definition.TableList())
        m_tableChips.append(
            AgentTableChip{FormatText(Key(TableChipKey), table.QualifiedName(), int(table.IncludedColumns().size())),
                table.PaletteIndex(), false});
    Q_EMIT tableChipsChanged();
}

// -- what the agent is ---------------------------------------------------------------------

QColor AgentChatViewModel::TintBrush() const
{
    return CategoryPalette::TintAt(m_definition.PaletteIndex());
}

// The agent's own choice wins; only GlobalSetting falls through to the application's settings. An
// agent set to CommandLine gives true even when the application's settings say otherwise.
bool AgentChatViewModel::UsesCommandLine() const
{
    switch (m_definition.EffectiveSettings().Provider()) {
    case pilot::AgentModelProvider::AnthropicApi:
        return false;
    case pilot::AgentModelProvider::CommandLine:
        return true;
    case pilot::AgentModelProvider::GlobalSetting:
        break;
    }
    return m_aiSettings.UsesCommandLineTool();
}

// Joins two looked-up texts with a middle dot, the provider first and the model tier second. The
// tier starts as standard and is replaced for the small and large ones.
QString AgentChatViewModel::ProviderLabel() const
{
    const char* tier = TierStandardKey;
    switch (m_definition.EffectiveSettings().ModelTier()) {
    case pilot::AgentModelTier::Small:
        tier = TierSmallKey;
        break;
    case pilot::AgentModelTier::Large:
        tier = TierLargeKey;
        break;
    case pilot::AgentModelTier::Standard:
        break;
    }
    return Text(Key(UsesCommandLine() ? ProviderToolKey : ProviderApiKey)) + QStringLiteral(" \u00B7 ")
        + Text(Key(tier));
}

// Private is the second mode; AnswerModeLabel and TablesText both pick their wording by this test,
// so that the two labels agree.
bool AgentChatViewModel::UsesSecondAnswerMode() const
{
    return m_definition.EffectiveSettings().AnswerMode() == pilot::AgentAnswerMode::Private;
}

QString AgentChatViewModel::AnswerModeLabel() const
{
    return Text(Key(UsesSecondAnswerMode() ? AnswerModePrivateKey : AnswerModeVerifiedKey));
}

QString AgentChatViewModel::TablesText() const
{
    QStringList names;
    for (const pilot::AgentTable& table : m_definition.TableList())
        names.append(table.File());
    return FormatText(
        Key(UsesSecondAnswerMode() ? TablesPrivateKey : TablesVerifiedKey), names.join(QStringLiteral(", ")));
}

QVariantList AgentChatViewModel::TableChipsVariant() const
{
    QVariantList list;
    for (const AgentTableChip& chip : m_tableChips)
        list.append(QVariant::fromValue(chip));
    return list;
}

// The unchecked cast relies on m_messages holding nothing but AgentMessageViewModel objects, which
// is what AskAsync appends. Putting another type into that model would break this method and its
// callers.
QList<AgentMessageViewModel*> AgentChatViewModel::MessageList() const
{
    QList<AgentMessageViewModel*> list;
    for (QObject* item : m_messages->Items())
        list.append(static_cast<AgentMessageViewModel*>(item));
    return list;
}

QVariantList AgentChatViewModel::SuggestionsVariant() const
{
    QVariantList list;
    for (const QuestionSuggestion& suggestion : m_suggestions)
        list.append(QVariant::fromValue(suggestion));
    return list;
}

// Questions and answers still running do not count. The result is worked out on each read, so
// AskAsync has to announce the change when a run ends.
bool AgentChatViewModel::HasAnswers() const
{
    const QList<AgentMessageViewModel*> messages = MessageList();
    return std::any_of(messages.cbegin(), messages.cend(),
        [](const AgentMessageViewModel* message) { return message->IsAnswer() && message->IsCompleted(); });
}

// Two signals are needed because the name, description and tint listen to definitionChanged, while
// the provider, answer mode and table texts listen to textsChanged.
void AgentChatViewModel::SetDefinition(const pilot::AgentDefinition& definition)
{
    if (!SetField(m_definition, definition))
        return;
    Q_EMIT definitionChanged();
    Q_EMIT textsChanged();
}

// -- plain state ---------------------------------------------------------------------------

void AgentChatViewModel::SetQuestion(const QString& value)
{
    if (!SetField(m_question, value))
        return;
    Q_EMIT questionChanged();
    // The canAsk property and the ask command's own guard are watched separately, so both are
    // notified. The command pointer starts out null, hence the check before using it.
    Q_EMIT canAskChanged();
    if (m_askCommand)
        m_askCommand->RaiseCanExecuteChanged();
}

void AgentChatViewModel::SetIsBusy(bool value)
{
    if (!SetField(m_isBusy, value))
        return;
    Q_EMIT isBusyChanged();
    Q_EMIT canAskChanged();
    if (m_askCommand)
        m_askCommand->RaiseCanExecuteChanged();
    // Voice is told last, when the new state is in place and the property signals have gone out.
    m_voice->OnBusyChanged();
}

void AgentChatViewModel::SetStatusMessage(const platform::LocalizedMessage& value, bool isFailure)
{
    // Both fields are stored before deciding whether to signal, so that one change of text and
    // failure flag together gives one signal. Writing both SetField calls around the || the other
    // way round could skip storing the flag. An empty message is never kept as a failure.
    const bool changed = SetField(m_statusMessage, value);
    if (SetField(m_statusIsFailure, isFailure && !value.IsEmpty()) || changed)
        Q_EMIT statusMessageChanged();
}

void AgentChatViewModel::SetErrorMessage(const platform::LocalizedMessage& value)
{
    if (SetField(m_errorMessage, value))
        Q_EMIT errorMessageChanged();
}

void AgentChatViewModel::SetSelectedConnection(const QString& value)
{
    if (!SetField(m_selectedConnection, value))
        return;
    Q_EMIT selectedConnectionChanged();
    // Choosing another connection reloads the user and password state for it; clearing the choice
    // leaves the fields as they are.
    if (!value.isEmpty())
        ResetConnectFields(value);
    NotifyCanConnect();
}

void AgentChatViewModel::SetConnectionUser(const QString& value)
{
    if (!SetField(m_connectionUser, value))
        return;
    Q_EMIT connectionUserChanged();
    NotifyCanConnect();
}

void AgentChatViewModel::SetConnectionPassword(const QString& value)
{
    if (!SetField(m_connectionPassword, value))
        return;
    Q_EMIT connectionPasswordChanged();
    NotifyCanConnect();
}

// Called after a change to anything CanConnect reads: the selection, the user, the password or the
// stored-password flag.
void AgentChatViewModel::NotifyCanConnect()
{
    Q_EMIT canConnectChanged();
    if (m_connectCommand)
        m_connectCommand->RaiseCanExecuteChanged();
}

// The user name is trimmed for the test, as ConnectAsync trims it before use, but the password is
// not, since spaces may belong to it. A user "ana" with an empty password passes only if a
// password is stored; a user of blanks never passes.
bool AgentChatViewModel::CanConnect() const
{
    return !m_selectedConnection.isEmpty() && !m_connectionUser.trimmed().isEmpty()
        && (!m_connectionPassword.isEmpty() || m_hasStoredPassword);
}

// -- suggestions ---------------------------------------------------------------------------

void AgentChatViewModel::LoadSuggestions()
{
    // Rebuilds the list from scratch in a fixed order: the agent's examples, its saved questions,
    // then up to HistorySuggestionCount runs from the history. Only the history entries carry a
    // time; the others get a null one. AskAsync does not call this, so a run just finished is not
    // offered until the next load.
    m_suggestions.clear();
    for (const pilot::AgentExample& example : m_definition.ExampleList())
        m_suggestions.append(QuestionSuggestion{example.Question(), QuestionSuggestion::Example, QDateTime()});
    for (const QString& saved : m_definition.QuestionList())
        m_suggestions.append(QuestionSuggestion{saved, QuestionSuggestion::SavedQuestion, QDateTime()});
    for (const pilot::StoredAgentRun& run : m_services.historyStore->LoadAll(m_definition.Id(), HistorySuggestionCount))
        m_suggestions.append(QuestionSuggestion{run.Question(), QuestionSuggestion::History, run.AskedAt()});
    Q_EMIT suggestionsChanged();
}

// -- sign-in -------------------------------------------------------------------------------

void AgentChatViewModel::LoadConnections(const QString& pendingQuestion)
{
    // Does nothing when the source needs no sign-in, and then the pending question is not kept
    // either. The same holds when no connection is on offer: the status explains it and the form
    // stays as it was.
    const std::shared_ptr<IAgentDataSource>& source = m_services.dataSource;
    if (!source->NeedsSignIn())
        return;
    SetConnectionNames(source->ConnectionNames());
    if (m_connectionNames.isEmpty()) {
        // Only the session's host is offered: without a profile for it there is nothing to sign in to.
        SetStatusMessage(AgentDataSource::NoConnectionMessage(m_session ? m_session->Host() : QString()), true);
        return;
    }
    // The profile matching the session's host is preferred, with the first name as the fallback.
    // The session pointer clears itself when the session is destroyed, so the host may be empty
    // here.
    QString selection = source->FindConnectionForHost(m_session ? m_session->Host() : QString());
    if (selection.isEmpty())
        selection = m_connectionNames.first();
    // SetSelectedConnection returns early for an unchanged name and would leave old form contents
    // in place. When the form opens again for the same connection, the fields are therefore reset
    // here.
    if (selection == m_selectedConnection)
        ResetConnectFields(selection);
    SetSelectedConnection(selection);
    m_pendingQuestion = pendingQuestion;
    SetShowConnectForm(true);
}

void AgentChatViewModel::ResetConnectFields(const QString& name)
{
    const std::shared_ptr<IAgentDataSource>& source = m_services.dataSource;
    // The selection has to reach the source first, because the user name and stored-password flag
    // read below are those of the source's current connection.
    source->SelectConnection(name);
    SetConnectionUser(source->UserName());
    // Cleared so that a password typed for one connection is not sent to another.
    SetConnectionPassword(QString());
    SetHasStoredPassword(source->HasStoredPassword());
    SetRememberPassword(true);
    // The setters above notify only on a change of user or password, while a changed
    // stored-password flag also affects CanConnect.
    NotifyCanConnect();
}

QCoro::Task<void> AgentChatViewModel::ConnectAsync()
{
    if (m_isBusy)
        co_return;
    // The chat may be destroyed while the sign-in is waiting. The guarded pointer reveals that
    // afterwards, and the shared pointer below keeps the source alive until then.
    QPointer<AgentChatViewModel> self(this);
    const std::shared_ptr<IAgentDataSource> source = m_services.dataSource;
    // The source takes the credentials before the next line wipes the password from the form.
    // After a failed attempt it has to be typed again, unless one is stored.
    source->SetCredentials(m_connectionUser.trimmed(), m_connectionPassword, m_rememberPassword);
    SetConnectionPassword(QString());
    SetStatusMessage({});
    SetErrorMessage({});
    SetIsBusy(true);
    m_connectCancellation = std::make_shared<platform::CancellationSource>();
    const platform::CancellationToken token = m_connectCancellation->Token();
    bool connected = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::shared_ptr<pilot::IAgentQueryExecutor>> connecting = source->ConnectAsync(token);
        const std::shared_ptr<pilot::IAgentQueryExecutor> executor = co_await std::move(connecting);
        connected = executor != nullptr;
    } catch (...) {
        // The exception is only held here and sorted out further down, once it is known that the
        // chat is still there to show it.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Dropped once the attempt is over, so that closing the form later has nothing to cancel.
    m_connectCancellation.reset();
    if (connected)
        SetShowConnectForm(false);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ledger::DataAccessException& e) {
            SetStatusMessage(PanelMessage(Key(CouldNotConnectKey)), true);
            SetErrorMessage(DataFailureMessage(e));
            // Read again because the flag decides whether the form can be sent with an empty
            // password; the source is asked for its state after the failed attempt.
            SetHasStoredPassword(source->HasStoredPassword());
        } catch (const platform::OperationCanceled&) {
            SetStatusMessage(PanelMessage(Key(CancelledKey)));
        } catch (...) {
            platform::ReportUnhandledException(Key(CrashSource), std::current_exception());
            SetStatusMessage(PanelMessage(Key(CouldNotConnectKey)), true);
            SetErrorMessage(FailureDescription(std::current_exception()));
        }
    }
    NotifyCanConnect();
    // Has to come before the pending question is asked: AskAsync returns at once while the chat is
    // busy, and the question would be lost.
    SetIsBusy(false);
    if (!connected)
        co_return;
    // Taken and cleared in one step, so that a later sign-in does not ask it again. If the form
    // was closed during the wait, the question is already gone and the sign-in ends here.
    const QString pending = std::exchange(m_pendingQuestion, QString());
    if (pending.isEmpty())
        co_return;
    SetQuestion(pending);
    QCoro::Task<void> asking = AskAsync();
    co_await std::move(asking);
}

// The form's sign-in has a cancellation source of its own, so this does not stop a running
// question. Clearing the pending question matters even if the sign-in still succeeds, since
// ConnectAsync then finds nothing to ask.
void AgentChatViewModel::CloseConnectForm()
{
    if (m_connectCancellation)
        m_connectCancellation->Cancel();
    SetShowConnectForm(false);
    SetConnectionPassword(QString());
    m_pendingQuestion.clear();
}

// Reaches the run and the connect made inside AskAsync, which share one token. A sign-in started
// from the form is ended by CloseConnectForm instead.
void AgentChatViewModel::Cancel()
{
    if (m_runCancellation)
        m_runCancellation->Cancel();
}

// -- asking --------------------------------------------------------------------------------

QString AgentChatViewModel::UiLanguageCode() const
{
    // Language number 1 gives "es"; any other number gives "en". The code is passed to the runner
    // with the question.
    return LocalizationService::Instance()->Language() == 1 ? QStringLiteral("es") : QStringLiteral("en");
}

QString AgentChatViewModel::ProgressText(const pilot::AgentProgress& event) const
{
    // An accepted statement shows its step against the limit, so step 2 of 8 fills the text with
    // "2" and "8". Done gives an empty text, which clears the progress line, and a started step
    // uses the thinking text.
    switch (event.Kind) {
    case pilot::AgentProgressKind::StatementAccepted:
        return FormatText(Key(ProgressStatementKey), QString::number(event.Step), QString::number(event.StepLimit));
    case pilot::AgentProgressKind::Finishing:
        return Text(Key(ProgressFinishingKey));
    case pilot::AgentProgressKind::Done:
        return QString();
    case pilot::AgentProgressKind::StepStarted:
        break;
    }
    return Text(Key(ProgressThinkingKey));
}

QList<pilot::ConversationMessage> AgentChatViewModel::BoundedHistory(
    const QList<pilot::ConversationMessage>& conversation, qsizetype limit)
{
    // Exchanges start at each question; whatever comes before the first belongs to it.
    QList<qsizetype> starts{0};
    // Starts at 1 because index 0 is already in the list, whether or not it is a question; this
    // also keeps an empty conversation within bounds.
    for (qsizetype i = 1; i < conversation.size(); ++i) {
        if (conversation[i].Role() == pilot::ConversationRole::Goal)
            starts.append(i);
    }
    qsizetype total = 0;
    for (const pilot::ConversationMessage& message : conversation)
        total += message.Text().size();
    qsizetype first = 0;
    // With exchanges of 30000, 25000 and 20000 characters and a limit of 60000, the total is
    // 75000. Dropping the first leaves 45000, so the loop stops and the second exchange becomes
    // the start. The exchange + 1 bound keeps the last one even when it is over the limit alone.
    // Whole exchanges go, so the result never opens in the middle of one.
    for (qsizetype exchange = 0; exchange + 1 < starts.size() && total > limit; ++exchange) {
        for (qsizetype i = starts[exchange]; i < starts[exchange + 1]; ++i)
            total -= conversation[i].Text().size();
        first = starts[exchange + 1];
    }
    return conversation.mid(first);
}

QList<pilot::ConversationMessage> AgentChatViewModel::PreviousConversation(const AgentMessageViewModel* answer) const
{
    const QList<AgentMessageViewModel*> messages = MessageList();
    // Searches from the newest message back. The answer just appended is skipped, as are answers
    // that did not complete, so a failed question does not break the thread: the next one
    // continues from the last completed answer.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (*it != answer && (*it)->IsAnswer() && (*it)->IsCompleted())
            return BoundedHistory((*it)->Conversation());
    }
    return {};
}

QCoro::Task<void> AgentChatViewModel::AskAsync(bool spoken)
{
    // A blank question or a busy chat returns before the voice mark is taken. Once past this test
    // the mark is consumed even if the caller passed spoken itself, because TakeNextQuestionSpoken
    // stands first in the ||.
    const QString question = m_question.trimmed();
    if (question.isEmpty() || m_isBusy)
        co_return;
    // A question the voice flow filled in is asked as spoken; its mark goes with this ask.
    spoken = m_voice->TakeNextQuestionSpoken() || spoken;
    SetQuestion(QString());
    SetErrorMessage({});
    SetStatusMessage({});
    // One time serves both the answer and the stored run.
    const QDateTime start = Now();
    AgentMessageViewModel* answer = AgentMessageViewModel::CreateAnswer(question, start);
    m_messages->Append(AgentMessageViewModel::CreateQuestion(question, spoken));
    m_messages->Append(answer);
    // Set before the first wait, so that a second ask or a sign-in started meanwhile is turned
    // away.
    SetIsBusy(true);
    m_runCancellation = std::make_shared<platform::CancellationSource>();
    const platform::CancellationToken token = m_runCancellation->Token();

    // What the run needs stays alive in this frame, whatever happens to the chat meanwhile.
    QPointer<AgentChatViewModel> self(this);
    // The answer can go away separately from the chat, so it has its own guard. The progress
    // callback captures both guards and drops reports that arrive too late.
    const QPointer<AgentMessageViewModel> shown(answer);
    const std::shared_ptr<IAgentDataSource> source = m_services.dataSource;
    const std::shared_ptr<pilot::IModelClientFactory> models = m_services.modelClients;
    const pilot::AgentDefinition definition = m_definition;
    const loupe::AiSettings settings = m_aiSettings;
    // The new answer is already in the message list, so it is passed along to be left out of the
    // search.
    const QList<pilot::ConversationMessage> history = PreviousConversation(answer);
    const bool usesCommandLine = UsesCommandLine();
    const QString language = UiLanguageCode();
    const pilot::AgentProgressSink progress = [self, shown](const pilot::AgentProgress& event) {
        if (self && shown)
            shown->ShowProgress(self->ProgressText(event));
    };

    std::optional<pilot::AgentRunResult> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::shared_ptr<pilot::IAgentQueryExecutor>> connecting = source->ConnectAsync(token);
        const std::shared_ptr<pilot::IAgentQueryExecutor> executor = co_await std::move(connecting);
        // A cancel may arrive while the connect still completes normally; this stops the ask
        // before a model client is created.
        token.ThrowIfCancellationRequested();
        const std::shared_ptr<pilot::IModelClient> client = models->Create(definition, settings);
        const auto runner = std::make_shared<pilot::AgentRunner>(client, executor);
        // The runner gets a pointer to the definition. It points at this frame's copy, which
        // outlives the awaited run even if SaveQuestion replaces m_definition meanwhile.
        QCoro::Task<pilot::AgentRunResult> running
            = runner->RunAsync(&definition, question, history, progress, spoken, language, token);
        pilot::AgentRunResult finished = co_await std::move(running);
        result = std::move(finished);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the chat or its answer gone, a finished result is dropped here and does not reach the
    // history.
    if (!self || !shown)
        co_return;

    if (result) {
        try {
            answer->ApplyRunResult(*result, usesCommandLine);
            // The answer is filled before the run is stored. An exception from either step lands
            // in failure and is handled below like one from the run. An empty identifier makes
            // UpdateStoredRun ignore ratings for this answer.
            answer->SetRunId(StoreRun(*result, question, spoken, start));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const platform::OperationCanceled&) {
            // A cancelled run is told on the answer itself, with no status or error message beside
            // it.
            answer->Fail(platform::LocalizedMessage::Create(Key(CancelledKey)));
        } catch (const pilot::AgentRunException& e) {
            answer->Fail(e.Error());
            SetErrorMessage(PlainMessage(e.ReplyExcerpt()));
        } catch (const ledger::DataAccessException& e) {
            answer->Fail(platform::LocalizedMessage::Create(Key(DatabaseUnavailableKey)));
            const platform::LocalizedMessage told = DataFailureMessage(e);
            // Opens the sign-in form with the question parked, if the source needs a sign-in. It
            // runs before the error is set because it may write the status message that the next
            // step compares with.
            LoadConnections(question);
            // The status may say it already (no profile for the host): once is enough.
            SetErrorMessage(told == m_statusMessage ? platform::LocalizedMessage() : told);
        } catch (...) {
            // Nothing else should come out of a run: it is kept for the crash log.
            const std::exception_ptr unexpected = std::current_exception();
            platform::ReportUnhandledException(Key(CrashSource), unexpected);
            answer->Fail(platform::LocalizedMessage::Create(Key(RunFailedKey)));
            SetErrorMessage(FailureDescription(unexpected));
            SetStatusMessage(PanelMessage(Key(RunFailedKey)), true);
        }
    }
    // Reached by success and failure alike: the progress line goes, the chat accepts questions
    // again, and hasAnswers is read anew.
    answer->ShowProgress(QString());
    SetIsBusy(false);
    Q_EMIT hasAnswersChanged();
}

QString AgentChatViewModel::StoreRun(
    const pilot::AgentRunResult& result, const QString& question, bool spoken, const QDateTime& start)
{
    const std::optional<pilot::QueryResultTable>& table = result.ResultTable();
    // The stored run holds one step, the final statement. A run without a result table is recorded
    // with 0 rows and 0 ms.
    const pilot::StoredQueryStep step(result.FinalStatement(), table ? table->RowCount() : 0,
        table ? WholeMilliseconds(table->Elapsed()) : 0, false, QStringLiteral(""));
    const QString id = pilot::AgentFileStore::NewId();
    const pilot::StoredAgentRun run(id, m_definition.Id(), m_definition.Name(),
        m_session ? m_session->User() : QString(), m_session ? m_session->Host() : QString(), start, question, spoken,
        result.Decision().Answer(), QList<pilot::StoredQueryStep>{step}, m_definition.EffectiveSettings().Provider(),
        result.ModelName(), result.Tokens().InputTokens, result.Tokens().OutputTokens,
        WholeMilliseconds(result.Duration()), pilot::RunRating::None);
    // A run the history could not take has nothing to rate later.
    return m_services.historyStore->Save(run) ? id : QString();
}

// Overwrites whatever is in the question field, then starts the ask without waiting for it. The
// busy test comes first so that a draft is not replaced by a question that AskAsync would refuse.
void AgentChatViewModel::AskText(const QString& text)
{
    if (text.isEmpty() || m_isBusy)
        return;
    SetQuestion(text);
    platform::FireAndForget(AskAsync(), Key(CrashSource));
}

// -- what the answers offer ----------------------------------------------------------------

void AgentChatViewModel::SaveQuestion(AgentMessageViewModel* message)
{
    if (!message || message->QuestionText().isEmpty() || message->IsQuestionSaved())
        return;
    const QString question = message->QuestionText();
    const QList<QString>& saved = m_definition.QuestionList();
    // Case is ignored, so "Sales by region" counts as saved when "sales by Region" is on the list.
    // The message is then only marked, and no file is written.
    if (std::any_of(saved.cbegin(), saved.cend(),
            [&question](const QString& text) { return text.compare(question, Qt::CaseInsensitive) == 0; })) {
        message->SetQuestionSaved(true);
        return;
    }
    QList<QString> questions = saved;
    questions.append(question);
    // The change is made on a copy and written to the file first. If the write fails, m_definition
    // and the message stay unchanged and the question can be saved again.
    const pilot::AgentDefinition changed = m_definition.WithSuggestedQuestions(questions);
    try {
        m_services.fileStore->Save(changed);
    } catch (const platform::IoError& e) {
        qCWarning(lcAgentsWindow).noquote() << "The agent's file was not written:" << e.TechnicalText();
        SetStatusMessage(FailureDescription(e), true);
        return;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        platform::ReportUnhandledException(Key(CrashSource), failure);
        SetStatusMessage(FailureDescription(failure), true);
        return;
    }
    SetDefinition(changed);
    message->SetQuestionSaved(true);
    // Comes after SetDefinition because the list is built from m_definition; the saved question
    // then shows up among the suggestions.
    LoadSuggestions();
    SetStatusMessage(PanelMessage(Key(QuestionSavedKey)));
}

void AgentChatViewModel::UpdateStoredRun(AgentMessageViewModel* message, int value)
{
    if (!message || message->RunId().isEmpty())
        return;
    // Giving the current rating again turns it into 0. From 1, another 1 clears the rating, while
    // a 2 replaces it. Messages without a stored run were turned away above.
    if (message->Feedback() == value)
        value = 0;
    message->SetFeedback(value);
    m_services.historyStore->Update(message->RunId(), message->Timestamp(), pilot::RunRating(value));
}

std::optional<pilot::AgentExportRequest> AgentChatViewModel::CreateExport(AgentMessageViewModel* message) const
{
    if (!message || message->IsQuestion())
        return std::nullopt;
    // The session may have been destroyed since the answer was given; user and host are then
    // exported as empty text.
    return pilot::AgentExportRequest(m_definition, message->QuestionText(), message->Text(), message->Explanation(),
        message->StatementText(), message->ResultTable(), message->Timestamp(),
        m_session ? m_session->User() : QString(), m_session ? m_session->Host() : QString());
}

bool AgentChatViewModel::ExportAnswer(QObject* message, const QString& path)
{
    const std::optional<pilot::AgentExportRequest> request
        = CreateExport(qobject_cast<AgentMessageViewModel*>(message));
    // A null object, a question or an empty path returns false without touching the status; the
    // failures below do set it.
    if (!request || path.isEmpty())
        return false;
    try {
        pilot::AgentWorkbookExport::SaveWorkbook(path, *request);
    } catch (const platform::IoError& e) {
        // A write that failed (a full disk, a folder without rights) is the user's to hear of,
        // not a fault of the program: a warning, and the reason in the status.
        qCWarning(lcAgentsWindow).noquote()
            << "The answer's workbook" << path << "was not written:" << e.TechnicalText();
        SetStatusMessage(PanelMessage(Key(ExportFailedKey), FailureDescription(e)), true);
        return false;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        platform::ReportUnhandledException(Key(CrashSource), failure);
        SetStatusMessage(PanelMessage(Key(ExportFailedKey), FailureDescription(failure)), true);
        return false;
    }
    SetStatusMessage(PanelMessage(Key(ExportedKey), path));
    return true;
}

QString AgentChatViewModel::SuggestExportName(QObject* message) const
{
    const auto* answer = qobject_cast<AgentMessageViewModel*>(message);
    // Only null or another type of object gives an empty name; unlike CreateExport, this does not
    // turn questions away.
    if (!answer)
        return QString();
    return pilot::AgentWorkbookExport::SuggestFileName(
        m_definition.Name(), answer->QuestionText(), answer->Timestamp());
}

// -- commands ------------------------------------------------------------------------------

Command* AgentChatViewModel::ToggleDetailsCommand()
{
    return EnsureCommand(m_toggleDetailsCommand, [this](const QVariant&) { SetShowDetails(!ShowDetails()); });
}

Command* AgentChatViewModel::AskSuggestionCommand()
{
    return EnsureCommand(m_askSuggestionCommand, [this](const QVariant& parameter) {
        // A parameter that does not hold a suggestion is ignored.
        if (parameter.canConvert<QuestionSuggestion>())
            AskText(parameter.value<QuestionSuggestion>().text);
    });
}

AsyncCommand* AgentChatViewModel::AskCommand()
{
    // The command's guard is CanAsk, which is why SetQuestion and SetIsBusy tell it to check
    // again.
    return EnsureAsyncCommand(
        m_askCommand, [this](QVariant) { return AskAsync(); }, [this] { return CanAsk(); });
}

Command* AgentChatViewModel::CancelCommand()
{
    return EnsureCommand(m_cancelCommand, [this](const QVariant&) { Cancel(); });
}

Command* AgentChatViewModel::DismissMessagesCommand()
{
    return EnsureCommand(m_dismissMessagesCommand, [this](const QVariant&) {
        SetStatusMessage({});
        SetErrorMessage({});
    });
}

AsyncCommand* AgentChatViewModel::ConnectCommand()
{
    return EnsureAsyncCommand(
        m_connectCommand, [this](QVariant) { return ConnectAsync(); }, [this] { return CanConnect(); });
}

Command* AgentChatViewModel::CloseConnectFormCommand()
{
    return EnsureCommand(m_closeConnectFormCommand, [this](const QVariant&) { CloseConnectForm(); });
}

Command* AgentChatViewModel::AskAgainCommand()
{
    // Takes the question as plain text, while RerunCommand takes a message and asks its question.
    // A parameter with no text becomes an empty string, which AskText ignores.
    return EnsureCommand(m_askAgainCommand, [this](const QVariant& parameter) { AskText(parameter.toString()); });
}

Command* AgentChatViewModel::ToggleStatementCommand()
{
    // Changes only the message handed in, so the lambda captures nothing of the chat.
    return EnsureCommand(m_toggleStatementCommand, [](const QVariant& parameter) {
        if (AgentMessageViewModel* message = MessageParameter(parameter))
            message->SetIsStatementVisible(!message->IsStatementVisible());
    });
}

Command* AgentChatViewModel::RerunCommand()
{
    return EnsureCommand(m_rerunCommand, [this](const QVariant& parameter) {
        if (AgentMessageViewModel* message = MessageParameter(parameter))
            AskText(message->QuestionText());
    });
}

Command* AgentChatViewModel::SaveQuestionCommand()
{
    return EnsureCommand(
        m_saveQuestionCommand, [this](const QVariant& parameter) { SaveQuestion(MessageParameter(parameter)); });
}

Command* AgentChatViewModel::RateHelpfulCommand()
{
    // Helpful is passed as 1 and unhelpful as 2; UpdateStoredRun turns these into the history's
    // rating, so the numbers have to keep matching that enumeration.
    return EnsureCommand(
        m_rateHelpfulCommand, [this](const QVariant& parameter) { UpdateStoredRun(MessageParameter(parameter), 1); });
}

Command* AgentChatViewModel::RateUnhelpfulCommand()
{
    return EnsureCommand(
        m_rateUnhelpfulCommand, [this](const QVariant& parameter) { UpdateStoredRun(MessageParameter(parameter), 2); });
}

} // namespace vitrine
