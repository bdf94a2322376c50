/*
 * Runs the agent panel: it loads the agent files into list items, filters them for the view, and
 * switches between the list, one editor and one chat. Changes to agents go through the file store
 * and are followed by ReloadAgents, which rebuilds the items from disk, so the list is not patched
 * in place. File work runs inside Guarded, which turns an exception into a status message and a
 * false result on which the callers stop. The constructor loads no agents; the list is empty until
 * ReloadAgents runs. Editor and chat are children of the panel and are retired with deleteLater.
 */
#include "vitrine/agents/agent_panel_view_model.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/agents/agents_log.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/messages.h"

#include <QDir>

#include <algorithm>

namespace vitrine {

Q_LOGGING_CATEGORY(lcAgentsWindow, "vitrine.agents")

namespace {

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

} // namespace

AgentPanelViewModel::AgentPanelViewModel(
    TerminalSessionViewModel* session, AgentPanelServices services, QObject* parent)
    : ViewModelBase(parent)
    , m_session(session)
    , m_services(std::move(services))
    , m_agents(new ObjectListModel(false, this))
{
    // The session is required because the data source, new agents, editors and chats are all made
    // with it.
    if (!session)
        throw platform::ArgumentNullError(QStringLiteral("session"));
    // Services that were not handed in get their defaults here. The order matters: the history
    // store's default folder lies inside the file store's folder, so the file store must exist
    // first.
    if (!m_services.fileStore)
        m_services.fileStore = std::make_shared<pilot::AgentFileStore>();
    if (!m_services.dataSource)
        m_services.dataSource = std::make_shared<AgentDataSource>(m_services.dataAccess, session);
    if (!m_services.historyStore)
        m_services.historyStore = std::make_shared<pilot::AgentHistoryStore>(
            QDir(m_services.fileStore->Folder())
                .filePath(QString::fromLatin1(pilot::AgentHistoryStore::HistoryFolderName)));
    if (!m_services.voiceSettingsStore)
        m_services.voiceSettingsStore = std::make_shared<pilot::VoiceSettingsStore>();
    m_aiSettings = m_services.aiSettings.value_or(loupe::AiSettings());
    // Settings handed in win over the stored ones; the store is read only when there are none.
    m_voiceSettings = m_services.voiceSettings ? *m_services.voiceSettings : m_services.voiceSettingsStore->Load();
    // These texts are composed when read, so announcing them again is enough to show them in the
    // new language.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        Q_EMIT titleChanged();
        Q_EMIT countsChanged();
        Q_EMIT aiSettingsChanged();
        Q_EMIT statusMessageChanged();
        Q_EMIT errorMessageChanged();
    });
}

AgentListItem* AgentPanelViewModel::ItemParameter(const QVariant& parameter)
{
    // Gives null when the parameter holds no object or one of another type; the item methods here
    // each handle null.
    return qobject_cast<AgentListItem*>(parameter.value<QObject*>());
}

QDateTime AgentPanelViewModel::Now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
}

void AgentPanelViewModel::SetSearchText(const QString& value)
{
    if (!SetField(m_searchText, value))
        return;
    Q_EMIT searchTextChanged();
    RebuildList();
}

void AgentPanelViewModel::SetLibraryFilter(const QString& value)
{
    if (!SetField(m_libraryFilter, value))
        return;
    Q_EMIT libraryFilterChanged();
    RebuildList();
}

void AgentPanelViewModel::SetListFilter(ListFilter value)
{
    if (!SetField(m_listFilter, value))
        return;
    Q_EMIT listFilterChanged();
    RebuildList();
}

void AgentPanelViewModel::SetListFilterValue(int value)
{
    // Checked before the cast, since an int from outside could otherwise become a filter that no
    // branch knows. The check relies on All being the first enumerator and Incomplete the last.
    if (value < All || value > Incomplete)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("listFilter"), QString::number(value));
    SetListFilter(ListFilter(value));
}

QString AgentPanelViewModel::Title() const
{
    // The mode alone is not enough: the editor or chat may be gone already while the mode still
    // names it, and then the panel's own title is used.
    if (m_mode == Editor && m_editor)
        return m_editor->Title();
    if (m_mode == Chat && m_chat)
        return m_chat->AgentName();
    return Text(Key(TitleKey));
}

void AgentPanelViewModel::SetMode(Mode value)
{
    if (!SetField(m_mode, value))
        return;
    Q_EMIT modeChanged();
    Q_EMIT titleChanged();
}

int AgentPanelViewModel::IncompleteCount() const
{
    // Counts all loaded items, not the filtered ones, so the number does not move while the user
    // searches.
    return int(std::count_if(
        m_allItems.cbegin(), m_allItems.cend(), [](const AgentListItem* item) { return item->IsIncomplete(); }));
}

QString AgentPanelViewModel::CountText() const
{
    return FormatText(Key(CountKey), TotalCount());
}

QString AgentPanelViewModel::FilterSummary() const
{
    return FormatText(Key(FilterSummaryKey), IncompleteCount());
}

void AgentPanelViewModel::SetStatusMessage(const platform::LocalizedMessage& value)
{
    if (SetField(m_statusMessage, value))
        Q_EMIT statusMessageChanged();
}

void AgentPanelViewModel::SetErrorMessage(const platform::LocalizedMessage& value)
{
    if (SetField(m_errorMessage, value))
        Q_EMIT errorMessageChanged();
}

void AgentPanelViewModel::ApplyAiSettings(const loupe::AiSettings& settings)
{
    if (!SetField(m_aiSettings, settings))
        return;
    Q_EMIT aiSettingsChanged();
}

bool AgentPanelViewModel::ApiCredentialMissing() const
{
    // Having no credential provider counts the same as having no credential.
    return !m_services.credentials || !m_services.credentials->GetCredential(m_aiSettings);
}

bool AgentPanelViewModel::RequiresAiSetup() const
{
    // Without model clients no provider can run, so this comes before the question of which one is
    // chosen.
    if (!m_services.modelClients)
        return true;
    return !m_aiSettings.UsesCommandLineTool() && ApiCredentialMissing();
}

bool AgentPanelViewModel::RequiresAiSetupFor(const pilot::AgentDefinition& definition) const
{
    if (!m_services.modelClients)
        return true;
    // Starts from the global choice, which the agent's own provider may override. With the
    // command-line tool chosen globally, an agent set to AnthropicApi still needs a credential;
    // with the API chosen globally, an agent set to CommandLine needs none.
    bool usesApi = !m_aiSettings.UsesCommandLineTool();
    switch (definition.EffectiveSettings().Provider()) {
    case pilot::AgentModelProvider::AnthropicApi:
        usesApi = true;
        break;
    case pilot::AgentModelProvider::CommandLine:
        usesApi = false;
        break;
    case pilot::AgentModelProvider::GlobalSetting:
        break;
    }
    return usesApi && ApiCredentialMissing();
}

QString AgentPanelViewModel::AiSetupText() const
{
    return Text(Key(m_aiSettings.UsesCommandLineTool() ? AiSetupToolKey : AiSetupApiKey));
}

bool AgentPanelViewModel::Guarded(const std::function<void()>& action)
{
    // Runs the action and tells by the result whether it finished. Both kinds of failure leave a
    // status message, but only the unexpected ones are also reported as unhandled exceptions.
    // Callers must stop on false, because values the action was to fill may still be empty.
    try {
        action();
        return true;
    } catch (const platform::IoError& e) {
        // A folder the disk or its rights refuse is the user's to hear of, not a fault.
        qCWarning(lcAgentsWindow).noquote() << "The agent files were not changed:" << e.TechnicalText();
        SetStatusMessage(PanelMessage(Key(ActionFailedKey), FailureDescription(e)));
        return false;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        platform::ReportUnhandledException(Key(CrashSource), failure);
        SetStatusMessage(PanelMessage(Key(ActionFailedKey), FailureDescription(failure)));
        return false;
    }
}

void AgentPanelViewModel::ReloadAgents()
{
    std::optional<pilot::AgentFolderLoadResult> loaded;
    // Loading comes before anything is cleared, so when the folder can't be read the old list
    // stays on screen.
    if (!Guarded([&] { loaded = m_services.fileStore->LoadAll(); }))
        return;
    // The model lets go of the items before they are retired. They go through deleteLater, not
    // delete, because a reload can start from a call that still holds one of them, as DeleteAgent
    // does.
    m_agents->Clear();
    const QList<AgentListItem*> old = std::exchange(m_allItems, {});
    for (AgentListItem* item : old)
        item->deleteLater();
    for (const pilot::AgentDefinition& definition : loaded->Definitions())
        m_allItems.append(new AgentListItem(definition, this));
    // Files that could not be loaded are only counted, and the others are still listed. A reload
    // without failures clears the earlier message.
    SetErrorMessage(loaded->FailedFiles().isEmpty()
            ? platform::LocalizedMessage()
            : PanelMessage(Key(LoadIssuesKey), int(loaded->FailedFiles().size())));

    // Gathers each library once for the filter, ignoring case: of SALES and Sales the spelling met
    // first is kept.
    QStringList libraries;
    for (const AgentListItem* item : std::as_const(m_allItems)) {
        for (const pilot::AgentTable& table : item->Definition().TableList()) {
            if (!libraries.contains(table.Library(), Qt::CaseInsensitive))
                libraries.append(table.Library());
        }
    }
    std::stable_sort(libraries.begin(), libraries.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Signalled only on a real change, so a reload with the same libraries does not make the view
    // rebuild its choices.
    if (libraries != m_libraries) {
        m_libraries = libraries;
        Q_EMIT librariesChanged();
    }
    RebuildList();
}

// The list filter, the library filter and the search must all accept the item. The search itself
// is wider: a match in the name, the description or one table's file is enough, and blanks alone
// search for nothing.
bool AgentPanelViewModel::FilterAccepts(const AgentListItem& item) const
{
    const pilot::AgentDefinition& definition = item.Definition();
    if (m_listFilter == Incomplete && !item.IsIncomplete())
        return false;
    // ZeroDateTime marks a definition without a time of change.
    if (m_listFilter == Changed && definition.ModifiedAt() == pilot::ZeroDateTime())
        return false;
    const QList<pilot::AgentTable>& tables = definition.TableList();
    if (!m_libraryFilter.isEmpty()
        && std::none_of(tables.cbegin(), tables.cend(), [this](const pilot::AgentTable& table) {
               return table.Library().compare(m_libraryFilter, Qt::CaseInsensitive) == 0;
           }))
        return false;
    const QString search = m_searchText.trimmed();
    if (search.isEmpty())
        return true;
    if (definition.Name().contains(search, Qt::CaseInsensitive)
        || definition.Description().contains(search, Qt::CaseInsensitive))
        return true;
    return std::any_of(tables.cbegin(), tables.cend(),
        [&search](const pilot::AgentTable& table) { return table.File().contains(search, Qt::CaseInsensitive); });
}

void AgentPanelViewModel::RebuildList()
{
    QList<QObject*> shown;
    for (AgentListItem* item : std::as_const(m_allItems)) {
        if (FilterAccepts(*item))
            shown.append(item);
    }
    // The model gets the same item objects again, not copies; m_allItems keeps the hidden ones for
    // the next filter.
    m_agents->Reset(shown);
    Q_EMIT countsChanged();
}

// Decides whether a chat may open and sets the message or notice for the refusal. The order
// decides which one the user sees: a missing model service is told first, then an agent that is
// not valid is refused silently, and only a valid one can raise the AI setup notice.
AgentPanelViewModel::ChatGate AgentPanelViewModel::CheckChatGate(AgentListItem* item)
{
    if (!item)
        return ChatGate::NotRunnable;
    if (!m_services.modelClients) {
        SetStatusMessage(PanelMessage(Key(AiUnavailableKey)));
        return ChatGate::NoModelService;
    }
    if (!item->IsValid())
        return ChatGate::NotRunnable;
    if (RequiresAiSetupFor(item->Definition())) {
        SetShowAiSetupNotice(true);
        return ChatGate::NeedsAiSetup;
    }
    // The tip is only a hint and does not hold up the chat. It is raised for agents in Verified
    // mode until it has been dismissed.
    if (!m_voiceSettings.VoiceTipDismissed()
        && item->Definition().EffectiveSettings().AnswerMode() == pilot::AgentAnswerMode::Verified)
        SetShowVoiceTip(true);
    return ChatGate::Opens;
}

void AgentPanelViewModel::CreateFromTemplate()
{
    // The sample's language follows the interface: language 1 gives "es", any other "en".
    const pilot::AgentDefinition sample = pilot::AgentDefinition::CreateSample(m_session->User(), m_session->Host(),
        Now(), LocalizationService::Instance()->Language() == 1 ? QStringLiteral("es") : QStringLiteral("en"));
    if (!Guarded([&] { m_services.fileStore->Save(sample); }))
        return;
    SetStatusMessage(PanelMessage(Key(SampleCreatedKey), sample.Name()));
    ReloadAgents();
}

void AgentPanelViewModel::DeleteAgent(AgentListItem* item)
{
    if (!item)
        return;
    // A copy, so the id and the name in the message don't depend on the item, which the reload
    // retires.
    const pilot::AgentDefinition definition = item->Definition();
    if (!Guarded([&] { m_services.fileStore->Delete(definition.Id()); }))
        return;
    SetStatusMessage(PanelMessage(Key(DeletedKey), definition.Name()));
    ReloadAgents();
}

void AgentPanelViewModel::DuplicateAgent(AgentListItem* item)
{
    if (!item)
        return;
    const QDateTime now = Now();
    // The new id makes the copy an agent of its own beside the original, and both times start at
    // the same moment.
    const pilot::AgentDefinition copy = item->Definition()
                                            .WithId(pilot::AgentFileStore::NewId())
                                            .WithName(FormatText(Key(CopyOfKey), item->Definition().Name()))
                                            .WithCreatedAt(now)
                                            .WithModifiedAt(now);
    if (Guarded([&] { m_services.fileStore->Save(copy); }))
        ReloadAgents();
}

QString AgentPanelViewModel::ExportAgentText(AgentListItem* item) const
{
    if (!item)
        throw platform::ArgumentNullError(QStringLiteral("item"));
    return pilot::AgentFileFormat::Serialize(item->Definition());
}

bool AgentPanelViewModel::ImportAgentFile(const QString& path)
{
    std::optional<pilot::AgentLoadResult> read;
    if (!Guarded([&] { read = pilot::AgentFileStore::ReadFile(path); }))
        return false;
    // A file that was read but holds no usable agent is no exception; its own error becomes the
    // status message.
    if (!read->Succeeded() || !read->Agent()) {
        SetStatusMessage(read->Error());
        return false;
    }
    // The new id keeps the import apart from an agent already here with the same one. Whatever
    // status the file claims, the agent arrives as Incomplete at step 1, so CheckChatGate refuses
    // it until it has been completed.
    const pilot::AgentDefinition imported = read->Agent()
                                                ->WithId(pilot::AgentFileStore::NewId())
                                                .WithModifiedAt(Now())
                                                .WithStatus(pilot::AgentStatus::Incomplete)
                                                .WithEditorStep(1);
    if (!Guarded([&] { m_services.fileStore->Save(imported); }))
        return false;
    SetStatusMessage(PanelMessage(Key(ImportedKey), imported.Name()));
    ReloadAgents();
    return true;
}

void AgentPanelViewModel::DismissVoiceTip()
{
    SetShowVoiceTip(false);
    // CheckChatGate reads this copy, so the tip stays away in this panel at once; saving keeps it
    // away for later ones.
    m_voiceSettings = m_voiceSettings.WithVoiceTipDismissed(true);
    m_services.voiceSettingsStore->Save(m_voiceSettings);
}

} // namespace vitrine

namespace vitrine {

void AgentPanelViewModel::OpenEditor(const pilot::AgentDefinition& definition)
{
    AgentEditorViewModel* editor = nullptr;
    // The new editor is made and loaded before the current one is closed, so a failure leaves the
    // open editor as it was.
    const bool made = Guarded([&] {
        if (m_services.editors) {
            editor = m_services.editors(definition, this);
        } else {
            AgentEditorServices services;
            services.connection = m_services.dataAccess ? m_services.dataAccess->Connection() : nullptr;
            services.clock = m_services.clock;
            editor = new AgentEditorViewModel(definition, m_session, std::move(services), this);
        }
        if (editor)
            editor->Load();
    });
    if (!made || editor == nullptr)
        return;
    CloseEditor();
    // An editor from the factory may come with another parent; from here on the panel owns it.
    editor->setParent(this);
    m_editor = editor;
    connect(editor, &AgentEditorViewModel::saveRequested, this, &AgentPanelViewModel::SaveEdit);
    connect(editor, &AgentEditorViewModel::closeRequested, this, &AgentPanelViewModel::CancelEdit);
    connect(editor, &AgentEditorViewModel::titleChanged, this, &AgentPanelViewModel::titleChanged);
    Q_EMIT editorChanged();
    SetMode(Editor);
    // SetMode signals only when the mode changes. When one editor replaces another the mode stays
    // the same, so the title needs its own signal.
    Q_EMIT titleChanged();
}

void AgentPanelViewModel::CloseEditor()
{
    if (!m_editor)
        return;
    // Deletion is deferred because SaveEdit and CancelEdit get here from a signal of this very
    // editor. The pointer is cleared before editorChanged, so readers no longer find the old one.
    m_editor->deleteLater();
    m_editor = nullptr;
    Q_EMIT editorChanged();
}

void AgentPanelViewModel::NewAgent()
{
    const QDateTime now = Now();
    // Nothing is written to disk yet: the definition lives only in the editor until SaveEdit, so
    // cancelling leaves no file behind.
    const pilot::AgentDefinition definition(pilot::AgentFileStore::NewId(), QStringLiteral(""), QStringLiteral(""),
        QString::fromUtf8(pilot::AgentDefinition::DefaultBadge), 0, m_session->User(), now, now,
        QString::fromUtf8(pilot::AgentDefinition::DefaultSymbol), pilot::AgentStatus::Incomplete, 1, m_session->Host());
    OpenEditor(definition);
}

void AgentPanelViewModel::EditAgent(AgentListItem* item)
{
    if (item)
        OpenEditor(item->Definition());
}

void AgentPanelViewModel::SaveEdit()
{
    if (!m_editor)
        return;
    std::optional<pilot::AgentDefinition> built;
    // Building and saving share one guard. If either fails, the editor stays open with what the
    // user typed.
    if (!Guarded([&] {
            built = m_editor->BuildDefinition();
            m_services.fileStore->Save(*built);
        }))
        return;
    SetStatusMessage(PanelMessage(Key(SavedKey), built->Name()));
    // The reload comes last and makes the saved agent appear as a fresh item built from its file.
    CloseEditor();
    SetMode(List);
    ReloadAgents();
}

void AgentPanelViewModel::OpenChat(AgentListItem* item)
{
    if (CheckChatGate(item) != ChatGate::Opens)
        return;
    AgentChatServices services;
    services.dataSource = m_services.dataSource;
    services.modelClients = m_services.modelClients;
    services.aiSettings = m_aiSettings;
    services.fileStore = m_services.fileStore;
    services.historyStore = m_services.historyStore;
    services.clock = m_services.clock;
    // The voice settings as stored now: what the voice settings window saved reaches the chat.
    services.voice = m_services.speech;
    services.voice.settings
        = m_services.voiceSettings ? *m_services.voiceSettings : m_services.voiceSettingsStore->Load();
    services.voice.settingsStore = m_services.voiceSettingsStore;
    auto* chat = new AgentChatViewModel(item->Definition(), m_session, std::move(services), this);
    // The chat is initialized before it replaces the old one, so the view first meets it ready for
    // use.
    chat->Initialize();
    if (m_chat)
        m_chat->deleteLater();
    m_chat = chat;
    Q_EMIT chatChanged();
    SetMode(Chat);
    // Needed when one chat replaces another: the mode does not change then, but the agent's name
    // does.
    Q_EMIT titleChanged();
}

void AgentPanelViewModel::BackToList()
{
    if (m_chat) {
        // Cancelled explicitly, since deleteLater leaves the chat alive until the event loop gets
        // to it.
        m_chat->Cancel();
        m_chat->deleteLater();
        m_chat = nullptr;
        Q_EMIT chatChanged();
    }
    SetMode(List);
    ReloadAgents();
}

void AgentPanelViewModel::CancelEdit()
{
    // Also serves the editor's closeRequested signal. Edits are dropped without asking here, and
    // the list is read from disk again.
    CloseEditor();
    SetMode(List);
    ReloadAgents();
}

} // namespace vitrine
