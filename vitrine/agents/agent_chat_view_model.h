#pragma once
// The conversation of the user with one data agent: a question goes through the agent's data
// source (a sign-in form when the session's host needs one, the question kept for after it),
// then the agent's run; the answer shows its text, explanation, statement, rows, statistics
// and token counts, is stored in the run history and can be rated, saved as a question or
// exported as a workbook. A follow-up question continues the conversation of the last
// completed answer, without its oldest exchanges once it grows past MaxHistoryCharacters.
//
//   TextArea { text: chat.question; onTextChanged: chat.question = text }
//   Button { enabled: chat.askCommand.canExecute; onClicked: chat.askCommand.execute() }
//   ListView { model: chat.messages; delegate: AgentMessage { required property var item } }
//
// Voice input (push-to-talk and hands-free) belongs to this class as well: its members join
// the "voice" sections below, and AskAsync's `spoken` flag is how a spoken question is asked.
// UI thread only; the run's progress reaches the answer on the UI thread.

#include "loupe/ai/ai_settings.h"
#include "pilot/agents/agent_definition.h"
#include "pilot/agents/agent_file_store.h"
#include "pilot/history/agent_history_store.h"
#include "pilot/runtime/agent_runner.h"
#include "pilot/runtime/agent_workbook_export.h"
#include "pilot/runtime/model_client.h"
#include "platform/cancellation.h"
#include "vitrine/agents/agent_chat_voice.h"
#include "vitrine/agents/agent_data_source.h"
#include "vitrine/agents/agent_message_view_model.h"
#include "vitrine/agents/agent_table_chip.h"
#include "vitrine/agents/question_suggestion.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vitrine {

// What a chat works with; all but the clock are required.
struct AgentChatServices {
    std::shared_ptr<IAgentDataSource> dataSource;
    std::shared_ptr<pilot::IModelClientFactory> modelClients;
    std::optional<loupe::AiSettings> aiSettings;
    std::shared_ptr<pilot::AgentFileStore> fileStore;
    std::shared_ptr<pilot::AgentHistoryStore> historyStore;
    std::function<QDateTime()> clock;
    // The speech components and settings; none: typed questions only.
    AgentChatVoiceServices voice;
};

class VITRINE_EXPORT AgentChatViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent panel.")
    Q_PROPERTY(QString agentName READ AgentName NOTIFY definitionChanged)
    Q_PROPERTY(QString agentDescription READ AgentDescription NOTIFY definitionChanged)
    Q_PROPERTY(QColor tintBrush READ TintBrush NOTIFY definitionChanged)
    Q_PROPERTY(QString providerLabel READ ProviderLabel NOTIFY textsChanged)
    Q_PROPERTY(QString answerModeLabel READ AnswerModeLabel NOTIFY textsChanged)
    Q_PROPERTY(bool usesSecondAnswerMode READ UsesSecondAnswerMode NOTIFY definitionChanged)
    Q_PROPERTY(QString tablesText READ TablesText NOTIFY textsChanged)
    Q_PROPERTY(QVariantList tableChips READ TableChipsVariant NOTIFY tableChipsChanged)
    Q_PROPERTY(vitrine::ObjectListModel* messages READ Messages CONSTANT)
    Q_PROPERTY(QVariantList suggestions READ SuggestionsVariant NOTIFY suggestionsChanged)
    Q_PROPERTY(QString question READ Question WRITE SetQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool canAsk READ CanAsk NOTIFY canAskChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isNotBusy READ IsNotBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasAnswers READ HasAnswers NOTIFY hasAnswersChanged)
    BRIDGE_PROPERTY(bool, showDetails, ShowDetails, true)
    Q_PROPERTY(QString statusMessage READ StatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool hasStatusMessage READ HasStatusMessage NOTIFY statusMessageChanged)
    // The status says what could not be done (drawn as a warning, not as a success).
    Q_PROPERTY(bool statusIsFailure READ StatusIsFailure NOTIFY statusMessageChanged)
    Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasErrorMessage READ HasErrorMessage NOTIFY errorMessageChanged)
    // The sign-in form.
    BRIDGE_READONLY_PROPERTY(bool, showConnectForm, ShowConnectForm, false)
    BRIDGE_READONLY_PROPERTY(QStringList, connectionNames, ConnectionNames)
    Q_PROPERTY(
        QString selectedConnection READ SelectedConnection WRITE SetSelectedConnection NOTIFY selectedConnectionChanged)
    Q_PROPERTY(QString connectionUser READ ConnectionUser WRITE SetConnectionUser NOTIFY connectionUserChanged)
    Q_PROPERTY(
        QString connectionPassword READ ConnectionPassword WRITE SetConnectionPassword NOTIFY connectionPasswordChanged)
    BRIDGE_PROPERTY(bool, rememberPassword, RememberPassword, true)
    BRIDGE_READONLY_PROPERTY(bool, hasStoredPassword, HasStoredPassword, false)
    Q_PROPERTY(bool canConnect READ CanConnect NOTIFY canConnectChanged)
    Q_PROPERTY(vitrine::Command* toggleDetailsCommand READ ToggleDetailsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* askSuggestionCommand READ AskSuggestionCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* askCommand READ AskCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* dismissMessagesCommand READ DismissMessagesCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* connectCommand READ ConnectCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeConnectFormCommand READ CloseConnectFormCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* askAgainCommand READ AskAgainCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* toggleStatementCommand READ ToggleStatementCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* rerunCommand READ RerunCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* saveQuestionCommand READ SaveQuestionCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* rateHelpfulCommand READ RateHelpfulCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* rateUnhelpfulCommand READ RateUnhelpfulCommand CONSTANT)
    // Voice: push-to-talk and hands-free (chat.voice.isRecording, chat.voice.startRecordingCommand ...).
    Q_PROPERTY(vitrine::AgentChatVoice* voice READ Voice CONSTANT)

public:
    // The conversation handed to the next question: whole earlier exchanges go, oldest
    // first, past this many characters; the last exchange always stays.
    static constexpr qsizetype MaxHistoryCharacters = 60000;
    // Runs of the history offered as suggestions.
    static constexpr qint32 HistorySuggestionCount = 12;

    // {0}: the qualified name, {1}: included columns.
    static constexpr const char* TableChipKey = "AgentChat.TableChip";
    static constexpr const char* ProviderApiKey = "AgentChat.ProviderApi";
    static constexpr const char* ProviderToolKey = "AgentChat.ProviderTool";
    static constexpr const char* TierSmallKey = "AgentChat.TierSmall";
    static constexpr const char* TierStandardKey = "AgentChat.TierStandard";
    static constexpr const char* TierLargeKey = "AgentChat.TierLarge";
    static constexpr const char* AnswerModeVerifiedKey = "AgentChat.AnswerModeVerified";
    static constexpr const char* AnswerModePrivateKey = "AgentChat.AnswerModePrivate";
    // {0}: the table names.
    static constexpr const char* TablesVerifiedKey = "AgentChat.TablesVerified";
    static constexpr const char* TablesPrivateKey = "AgentChat.TablesPrivate";
    // {0}: statements run, {1}: the step limit.
    static constexpr const char* ProgressStatementKey = "AgentChat.ProgressStatement";
    static constexpr const char* ProgressFinishingKey = "AgentChat.ProgressFinishing";
    static constexpr const char* ProgressThinkingKey = "AgentChat.ProgressThinking";
    static constexpr const char* CancelledKey = "AgentChat.Cancelled";
    static constexpr const char* DatabaseUnavailableKey = "AgentChat.DatabaseUnavailable";
    static constexpr const char* RunFailedKey = "AgentChat.RunFailed";
    static constexpr const char* CouldNotConnectKey = "AgentChat.CouldNotConnect";
    static constexpr const char* QuestionSavedKey = "AgentChat.QuestionSaved";
    // {0}: the file.
    static constexpr const char* ExportedKey = "AgentChat.Exported";
    // {0}: what went wrong.
    static constexpr const char* ExportFailedKey = "AgentChat.ExportFailed";
    static constexpr const char* CrashSource = "agent chat";
    // Between a failure's text and its hint.
    static constexpr const char* HintSeparator = " \u2014 ";

    // A missing service is an ArgumentNullError naming it. Call Initialize once made.
    AgentChatViewModel(pilot::AgentDefinition definition, TerminalSessionViewModel* session, AgentChatServices services,
        QObject* parent = nullptr);

    // The table chips, the suggestions, and the sign-in form when the host needs one.
    void Initialize();

    const pilot::AgentDefinition& Definition() const { return m_definition; }
    QString AgentName() const { return m_definition.Name(); }
    QString AgentDescription() const { return m_definition.Description(); }
    QColor TintBrush() const;
    QString ProviderLabel() const;
    QString AnswerModeLabel() const;
    bool UsesSecondAnswerMode() const;
    QString TablesText() const;
    const QList<AgentTableChip>& TableChips() const { return m_tableChips; }
    QVariantList TableChipsVariant() const;
    ObjectListModel* Messages() const { return m_messages; }
    QList<AgentMessageViewModel*> MessageList() const;
    const QList<QuestionSuggestion>& Suggestions() const { return m_suggestions; }
    QVariantList SuggestionsVariant() const;
    const QString& Question() const { return m_question; }
    void SetQuestion(const QString& value);
    bool CanAsk() const { return !m_isBusy && !m_question.trimmed().isEmpty(); }
    bool IsBusy() const { return m_isBusy; }
    bool IsNotBusy() const { return !m_isBusy; }
    bool HasAnswers() const;
    // Kept as messages, so that they follow a language switch.
    QString StatusMessage() const { return MessageText(m_statusMessage); }
    bool HasStatusMessage() const { return !m_statusMessage.IsEmpty(); }
    bool StatusIsFailure() const { return m_statusIsFailure; }
    QString ErrorMessage() const { return MessageText(m_errorMessage); }
    bool HasErrorMessage() const { return !m_errorMessage.IsEmpty(); }
    const QString& SelectedConnection() const { return m_selectedConnection; }
    void SetSelectedConnection(const QString& value);
    const QString& ConnectionUser() const { return m_connectionUser; }
    void SetConnectionUser(const QString& value);
    const QString& ConnectionPassword() const { return m_connectionPassword; }
    void SetConnectionPassword(const QString& value);
    bool CanConnect() const;
    // The question that waits for the sign-in.
    const QString& PendingQuestion() const { return m_pendingQuestion; }
    // The agent's provider is the command-line tool (its own choice, else the application's).
    bool UsesCommandLine() const;

    // Asks Question (spoken: it came from voice input). Nothing for a blank question or while busy.
    QCoro::Task<void> AskAsync(bool spoken = false);
    // Signs in with the form, then asks the question that waited for it.
    QCoro::Task<void> ConnectAsync();
    // Hides the form and ends a sign-in still running; the waiting question is dropped.
    Q_INVOKABLE void CloseConnectForm();
    // Ends the running question, and a connect it is waiting for.
    Q_INVOKABLE void Cancel();
    void SaveQuestion(AgentMessageViewModel* message);
    // Rates the stored run; the same rating again clears it.
    void UpdateStoredRun(AgentMessageViewModel* message, int value);
    // The workbook request of an answer; none for a question or null.
    std::optional<pilot::AgentExportRequest> CreateExport(AgentMessageViewModel* message) const;
    // Writes the answer's workbook to the file (replaced only once it is whole); false with the
    // reason in StatusMessage when it could not be written.
    Q_INVOKABLE bool ExportAnswer(QObject* message, const QString& path);
    // The file name an answer's workbook is offered under.
    Q_INVOKABLE QString SuggestExportName(QObject* message) const;
    void LoadSuggestions();
    // What the agents window reports of its own work (a table copied, workbooks written).
    void ShowStatus(const platform::LocalizedMessage& message, bool isFailure = false)
    {
        SetStatusMessage(message, isFailure);
    }

    // The conversation without its oldest whole exchanges past the limit; the last exchange stays.
    static QList<pilot::ConversationMessage> BoundedHistory(
        const QList<pilot::ConversationMessage>& conversation, qsizetype limit = MaxHistoryCharacters);

    Command* ToggleDetailsCommand();
    Command* AskSuggestionCommand();
    AsyncCommand* AskCommand();
    Command* CancelCommand();
    Command* DismissMessagesCommand();
    AsyncCommand* ConnectCommand();
    Command* CloseConnectFormCommand();
    Command* AskAgainCommand();
    Command* ToggleStatementCommand();
    Command* RerunCommand();
    Command* SaveQuestionCommand();
    Command* RateHelpfulCommand();
    Command* RateUnhelpfulCommand();

    // Voice: push-to-talk and hands-free, one job of its own.
    AgentChatVoice* Voice() const { return m_voice; }

Q_SIGNALS:
    void definitionChanged();
    void textsChanged();
    void tableChipsChanged();
    void suggestionsChanged();
    void questionChanged();
    void canAskChanged();
    void isBusyChanged();
    void hasAnswersChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    void selectedConnectionChanged();
    void connectionUserChanged();
    void connectionPasswordChanged();
    void canConnectChanged();

private:
    void BuildTableChips();
    static AgentMessageViewModel* MessageParameter(const QVariant& parameter);
    QDateTime Now() const;
    QString UiLanguageCode() const;
    QString ProgressText(const pilot::AgentProgress& event) const;
    void SetIsBusy(bool value);
    void SetStatusMessage(const platform::LocalizedMessage& value, bool isFailure = false);
    void SetErrorMessage(const platform::LocalizedMessage& value);
    void SetDefinition(const pilot::AgentDefinition& definition);
    // CanConnect and the connect command's guard may have changed.
    void NotifyCanConnect();
    void LoadConnections(const QString& pendingQuestion);
    void ResetConnectFields(const QString& name);
    // The stored run's identifier, empty when the history could not take it.
    QString StoreRun(const pilot::AgentRunResult& result, const QString& question, bool spoken, const QDateTime& start);
    // The Conversation of the last completed answer before `answer`, bounded; empty without one.
    QList<pilot::ConversationMessage> PreviousConversation(const AgentMessageViewModel* answer) const;
    void AskText(const QString& text);

    pilot::AgentDefinition m_definition;
    QPointer<TerminalSessionViewModel> m_session;
    AgentChatServices m_services;
    loupe::AiSettings m_aiSettings;
    std::shared_ptr<platform::CancellationSource> m_runCancellation;
    std::shared_ptr<platform::CancellationSource> m_connectCancellation;
    QList<AgentTableChip> m_tableChips;
    ObjectListModel* m_messages;
    QList<QuestionSuggestion> m_suggestions;
    QString m_question;
    bool m_isBusy = false;
    platform::LocalizedMessage m_statusMessage;
    bool m_statusIsFailure = false;
    platform::LocalizedMessage m_errorMessage;
    QString m_pendingQuestion;
    QString m_selectedConnection;
    QString m_connectionUser;
    QString m_connectionPassword;
    // Voice: the recorder, the hands-free loop and the next-question-is-spoken flag.
    friend class AgentChatVoice;
    AgentChatVoice* m_voice = nullptr;

    Command* m_toggleDetailsCommand = nullptr;
    Command* m_askSuggestionCommand = nullptr;
    AsyncCommand* m_askCommand = nullptr;
    Command* m_cancelCommand = nullptr;
    Command* m_dismissMessagesCommand = nullptr;
    AsyncCommand* m_connectCommand = nullptr;
    Command* m_closeConnectFormCommand = nullptr;
    Command* m_askAgainCommand = nullptr;
    Command* m_toggleStatementCommand = nullptr;
    Command* m_rerunCommand = nullptr;
    Command* m_saveQuestionCommand = nullptr;
    Command* m_rateHelpfulCommand = nullptr;
    Command* m_rateUnhelpfulCommand = nullptr;
};

} // namespace vitrine
