#pragma once
// The agents of one session tab: the agent files of the user's agent folder as a filtered
// list, and what the list does with them (the sample, duplicates, deletes, imports, exports)
// and whether a chat with one may start. The agents window takes it as its context.
//
//   ListView { model: panel.agents }     TextBox { onTextEdited: panel.searchText = text }
//   Button { onClicked: panel.setListFilterCommand.execute(AgentPanelViewModel.Incomplete) }
//
// An imported agent is stored incomplete at the editor's first step: its tables, columns and
// masking came from a file and decide what host data reaches an outside AI service, so it
// runs no question before the user has stepped through the editor. UI thread only.

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/ai_settings.h"
#include "pilot/agents/agent_file_store.h"
#include "pilot/history/voice_settings_store.h"
#include "pilot/runtime/model_client.h"
#include "vitrine/agents/agent_chat_view_model.h"
#include "vitrine/agents/agent_chat_voice.h"
#include "vitrine/agents/agent_data_source.h"
#include "vitrine/agents/agent_editor_view_model.h"
#include "vitrine/agents/agent_list_item.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/data_connection_access.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vitrine {

// What the panel works with; every member may be left empty and then takes its default: the
// default agent folder, no model service (no chat then), the AI settings' defaults, no
// credential (the API then needs setting up), the default voice settings file, its settings,
// the system clock, no data connection (the chat then cannot connect, the editor reads the
// catalogue over FTP) and the agent editor.
struct AgentPanelServices {
    std::shared_ptr<pilot::AgentFileStore> fileStore;
    std::shared_ptr<pilot::IModelClientFactory> modelClients;
    std::optional<loupe::AiSettings> aiSettings;
    std::shared_ptr<const loupe::AiCredentialProvider> credentials;
    std::shared_ptr<pilot::VoiceSettingsStore> voiceSettingsStore;
    std::optional<pilot::VoiceSettings> voiceSettings;
    // The speech components a chat speaks through; its settings and store are the panel's.
    AgentChatVoiceServices speech;
    std::function<QDateTime()> clock;
    // The application's data connection with its sign-in form, shared by every tab.
    IDataConnectionAccess* dataAccess = nullptr;
    // Where the chat's statements run: AgentDataSource over dataAccess for the session's host
    // unless given; the run history in the default folder unless given.
    std::shared_ptr<IAgentDataSource> dataSource;
    std::shared_ptr<pilot::AgentHistoryStore> historyStore;
    // Makes the editor of a definition, owned by the panel (tests give their own).
    std::function<AgentEditorViewModel*(const pilot::AgentDefinition& definition, QObject* parent)> editors;
};

class VITRINE_EXPORT AgentPanelViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the session tab.")
    Q_PROPERTY(vitrine::ObjectListModel* agents READ Agents CONSTANT)
    Q_PROPERTY(QStringList libraries READ Libraries NOTIFY librariesChanged)
    Q_PROPERTY(QString searchText READ SearchText WRITE SetSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString libraryFilter READ LibraryFilter WRITE SetLibraryFilter NOTIFY libraryFilterChanged)
    Q_PROPERTY(int listFilter READ ListFilterValue WRITE SetListFilterValue NOTIFY listFilterChanged)
    Q_PROPERTY(bool isAllFilter READ IsAllFilter NOTIFY listFilterChanged)
    Q_PROPERTY(bool isChangedFilter READ IsChangedFilter NOTIFY listFilterChanged)
    Q_PROPERTY(bool isIncompleteFilter READ IsIncompleteFilter NOTIFY listFilterChanged)
    Q_PROPERTY(int mode READ ModeValue NOTIFY modeChanged)
    Q_PROPERTY(bool isListMode READ IsListMode NOTIFY modeChanged)
    Q_PROPERTY(bool isEditorMode READ IsEditorMode NOTIFY modeChanged)
    Q_PROPERTY(bool isChatMode READ IsChatMode NOTIFY modeChanged)
    Q_PROPERTY(vitrine::AgentEditorViewModel* editor READ CurrentEditor NOTIFY editorChanged)
    Q_PROPERTY(vitrine::AgentChatViewModel* chat READ CurrentChat NOTIFY chatChanged)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(int totalCount READ TotalCount NOTIFY countsChanged)
    Q_PROPERTY(int incompleteCount READ IncompleteCount NOTIFY countsChanged)
    Q_PROPERTY(QString countText READ CountText NOTIFY countsChanged)
    Q_PROPERTY(QString filterSummary READ FilterSummary NOTIFY countsChanged)
    Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY countsChanged)
    Q_PROPERTY(bool requiresAiSetup READ RequiresAiSetup NOTIFY aiSettingsChanged)
    Q_PROPERTY(bool canRunAgents READ CanRunAgents NOTIFY aiSettingsChanged)
    Q_PROPERTY(QString aiSetupText READ AiSetupText NOTIFY aiSettingsChanged)
    Q_PROPERTY(QString statusMessage READ StatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasErrorMessage READ HasErrorMessage NOTIFY errorMessageChanged)
    BRIDGE_PROPERTY(bool, showAiSetupNotice, ShowAiSetupNotice, false)
    BRIDGE_PROPERTY(bool, showVoiceTip, ShowVoiceTip, false)
    BRIDGE_COMMAND(hideAiSetupNoticeCommand, HideAiSetupNoticeCommand, SetShowAiSetupNotice(false))
    BRIDGE_COMMAND(showAiSetupNoticeCommand, ShowAiSetupNoticeCommand, SetShowAiSetupNotice(true))
    BRIDGE_COMMAND(dismissVoiceTipCommand, DismissVoiceTipCommand, DismissVoiceTip())
    BRIDGE_COMMAND(setListFilterCommand, SetListFilterCommand, SetListFilterValue(IntegerParameter(parameter)))
    BRIDGE_COMMAND(createFromTemplateCommand, CreateFromTemplateCommand, CreateFromTemplate())
    BRIDGE_COMMAND(deleteAgentCommand, DeleteAgentCommand, DeleteAgent(ItemParameter(parameter)))
    BRIDGE_COMMAND(duplicateAgentCommand, DuplicateAgentCommand, DuplicateAgent(ItemParameter(parameter)))
    BRIDGE_COMMAND(newAgentCommand, NewAgentCommand, NewAgent())
    BRIDGE_COMMAND(editAgentCommand, EditAgentCommand, EditAgent(ItemParameter(parameter)))
    BRIDGE_COMMAND(cancelEditCommand, CancelEditCommand, CancelEdit())
    BRIDGE_COMMAND(saveEditCommand, SaveEditCommand, SaveEdit())
    BRIDGE_COMMAND(openChatCommand, OpenChatCommand, OpenChat(ItemParameter(parameter)))
    BRIDGE_COMMAND(backToListCommand, BackToListCommand, BackToList())

public:
    enum Mode { List = 0, Editor = 1, Chat = 2 };
    Q_ENUM(Mode)
    enum ListFilter { All = 0, Changed = 1, Incomplete = 2 };
    Q_ENUM(ListFilter)
    // Why a chat does or does not open.
    enum class ChatGate { Opens, NotRunnable, NoModelService, NeedsAiSetup };

    static constexpr const char* TitleKey = "AgentPanel.Title";
    // {0}: how many agent files could not be read.
    static constexpr const char* LoadIssuesKey = "AgentPanel.LoadIssues";
    static constexpr const char* AiUnavailableKey = "AgentPanel.AiUnavailable";
    static constexpr const char* AiSetupApiKey = "AgentPanel.AiSetupApi";
    static constexpr const char* AiSetupToolKey = "AgentPanel.AiSetupTool";
    // {0}: the agent's name.
    static constexpr const char* SampleCreatedKey = "AgentPanel.SampleCreated";
    static constexpr const char* DeletedKey = "AgentPanel.Deleted";
    static constexpr const char* CopyOfKey = "AgentPanel.CopyOf";
    static constexpr const char* ImportedKey = "AgentPanel.Imported";
    static constexpr const char* SavedKey = "AgentPanel.Saved";
    static constexpr const char* CountKey = "AgentPanel.Count";
    static constexpr const char* FilterSummaryKey = "AgentPanel.FilterSummary";
    // {0}: what went wrong.
    static constexpr const char* ActionFailedKey = "AgentPanel.ActionFailed";
    static constexpr const char* CrashSource = "agent panel";

    // A null session is an ArgumentNullError.
    explicit AgentPanelViewModel(
        TerminalSessionViewModel* session, AgentPanelServices services = {}, QObject* parent = nullptr);

    ObjectListModel* Agents() const { return m_agents; }
    // Every loaded item, whatever the filters.
    const QList<AgentListItem*>& AllItems() const { return m_allItems; }
    const QStringList& Libraries() const { return m_libraries; }
    const QString& SearchText() const { return m_searchText; }
    void SetSearchText(const QString& value);
    const QString& LibraryFilter() const { return m_libraryFilter; }
    void SetLibraryFilter(const QString& value);
    ListFilter CurrentListFilter() const { return m_listFilter; }
    void SetListFilter(ListFilter value);
    int ListFilterValue() const { return int(m_listFilter); }
    void SetListFilterValue(int value);
    bool IsAllFilter() const { return m_listFilter == All; }
    bool IsChangedFilter() const { return m_listFilter == Changed; }
    bool IsIncompleteFilter() const { return m_listFilter == Incomplete; }
    Mode CurrentMode() const { return m_mode; }
    int ModeValue() const { return int(m_mode); }
    bool IsListMode() const { return m_mode == List; }
    bool IsEditorMode() const { return m_mode == Editor; }
    bool IsChatMode() const { return m_mode == Chat; }
    void SetMode(Mode value);
    // The open editor's view model, or null.
    AgentEditorViewModel* CurrentEditor() const { return m_editor; }
    // The open chat, or null.
    AgentChatViewModel* CurrentChat() const { return m_chat; }
    const std::shared_ptr<IAgentDataSource>& DataSource() const { return m_services.dataSource; }
    TerminalSessionViewModel* Session() const { return m_session; }
    IDataConnectionAccess* DataAccess() const { return m_services.dataAccess; }
    QDateTime Now() const;
    QString Title() const;
    int TotalCount() const { return int(m_allItems.size()); }
    int IncompleteCount() const;
    QString CountText() const;
    QString FilterSummary() const;
    bool IsEmpty() const { return m_allItems.isEmpty(); }
    // Kept as messages, so that they follow a language switch.
    QString StatusMessage() const { return MessageText(m_statusMessage); }
    QString ErrorMessage() const { return MessageText(m_errorMessage); }
    bool HasErrorMessage() const { return !m_errorMessage.IsEmpty(); }

    const loupe::AiSettings& AiSettings() const { return m_aiSettings; }
    // Replaces the AI settings (after the AI settings window closed); equal settings change nothing.
    void ApplyAiSettings(const loupe::AiSettings& settings);
    // The application's AI service cannot answer: no model service, or the API chosen without
    // its credential.
    bool RequiresAiSetup() const;
    bool CanRunAgents() const { return !RequiresAiSetup(); }
    QString AiSetupText() const;
    // The same for one agent, by the provider it runs on: its own choice, else the application's.
    bool RequiresAiSetupFor(const pilot::AgentDefinition& definition) const;
    const pilot::VoiceSettings& VoiceSettings() const { return m_voiceSettings; }

    // Reads the agent folder again; unreadable files are counted in ErrorMessage.
    Q_INVOKABLE void ReloadAgents();
    // Whether a chat with the item may open; sets the status, the AI set-up notice and the
    // voice tip as the answer asks.
    ChatGate CheckChatGate(AgentListItem* item);
    void CreateFromTemplate();
    void DeleteAgent(AgentListItem* item);
    void DuplicateAgent(AgentListItem* item);
    // The agent file's text, for a save picker. A null item is an ArgumentNullError.
    QString ExportAgentText(AgentListItem* item) const;
    // Reads the file through the agent store's bounds and stores its agent under a new
    // identifier; false (with the reason in StatusMessage) when it holds none.
    Q_INVOKABLE bool ImportAgentFile(const QString& path);
    void DismissVoiceTip();
    // What the agents window reports of its own work (a file written, a count of runs).
    void ShowStatus(const platform::LocalizedMessage& message) { SetStatusMessage(message); }

    // A new agent of the session's host and user in the editor; nothing is stored until the
    // editor saves.
    void NewAgent();
    void EditAgent(AgentListItem* item);
    // Stores the editor's definition and goes back to the list.
    Q_INVOKABLE void SaveEdit();
    Q_INVOKABLE void CancelEdit();
    // Opens the chat with a runnable agent once the AI service can answer (else the AI set-up
    // notice, or the status that there is no AI service).
    Q_INVOKABLE void OpenChat(vitrine::AgentListItem* item);
    // Ends the chat's running question and shows the list again.
    Q_INVOKABLE void BackToList();

Q_SIGNALS:
    void librariesChanged();
    void searchTextChanged();
    void libraryFilterChanged();
    void listFilterChanged();
    void modeChanged();
    void titleChanged();
    void countsChanged();
    void aiSettingsChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    void editorChanged();
    void chatChanged();

private:
    static AgentListItem* ItemParameter(const QVariant& parameter);
    bool FilterAccepts(const AgentListItem& item) const;
    void RebuildList();
    void OpenEditor(const pilot::AgentDefinition& definition);
    void CloseEditor();
    bool ApiCredentialMissing() const;
    void SetStatusMessage(const platform::LocalizedMessage& value);
    void SetErrorMessage(const platform::LocalizedMessage& value);
    // Runs a store call; a failure goes to the crash log and the status text.
    bool Guarded(const std::function<void()>& action);

    QPointer<TerminalSessionViewModel> m_session;
    AgentPanelServices m_services;
    loupe::AiSettings m_aiSettings;
    pilot::VoiceSettings m_voiceSettings;
    QList<AgentListItem*> m_allItems;
    ObjectListModel* m_agents;
    QStringList m_libraries;
    QString m_searchText;
    QString m_libraryFilter;
    ListFilter m_listFilter = All;
    Mode m_mode = List;
    platform::LocalizedMessage m_statusMessage;
    platform::LocalizedMessage m_errorMessage;
    QPointer<AgentEditorViewModel> m_editor;
    QPointer<AgentChatViewModel> m_chat;
};

} // namespace vitrine
