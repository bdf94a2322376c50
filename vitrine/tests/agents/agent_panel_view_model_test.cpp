// The agent panel over a real agent folder: the list and its filters, the sample, copies,
// deletes, imports through the store's bounds, the AI set-up gate by provider, the voice tip,
// and store failures reported instead of thrown.

#include "vitrine/agents/agent_panel_view_model.h"

#include "pilot/agents/agent_file_format.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/toolkit/category_palette.h"
#include "vitrine/toolkit/localization_service.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vitrine {
namespace {

using pilot::AgentDefinition;
using pilot::AgentModelProvider;
using pilot::AgentRunSettings;
using pilot::AgentStatus;
using pilot::AgentTable;
using VM = AgentPanelViewModel;

// Builds an expected text from its key through ViewModelBase::FormatText, so a test names a key
// and its arguments instead of wording. Passing {""} leaves the placeholder blank, which the tests
// below use as a prefix for startsWith when the rest of the message varies.
QString Text(const char* key, QVariantList arguments = {})
{
    return ViewModelBase::FormatText(QString::fromLatin1(key), arguments);
}

// Keeps secrets in memory, so a test decides whether a credential exists by editing the public map
// directly. A name not in the map comes back as nullopt, which is how the credential provider sees
// a missing key.
class Secrets : public loupe::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) const override
    {
        return values.contains(name) ? std::optional(values.value(name)) : std::nullopt;
    }
    void Set(const QString& name, const std::optional<QString>& value) override
    {
        values.insert(name, value.value_or(QString()));
    }
    QHash<QString, QString> values;
};

// Stands for a model service that exists but hands out no client. The chat gate still opens with
// this factory, so the gate depends on a factory being present, not on Create succeeding; a null
// factory gives NoModelService instead.
class NoModels : public pilot::IModelClientFactory {
public:
    std::shared_ptr<pilot::IModelClient> Create(const AgentDefinition&, const loupe::AiSettings&) override
    {
        return nullptr;
    }
};

// Serves both as the panel's clock and as the creation time of the agents built here, so time
// checks can be exact equalities.
const QDateTime Now = QDateTime(QDate(2026, 3, 4), QTime(10, 30), Qt::UTC);

// A session as a connected one shows it: its host and user.
class Session : public TerminalSessionViewModel {
public:
    using TerminalSessionViewModel::SetHost;
    using TerminalSessionViewModel::SetUser;
};

AgentTable Table(const char* library, const char* file)
{
    return AgentTable(QString::fromLatin1(library), QString::fromLatin1(file), pilot::AgentTableKind::Ordinary,
        QString(), QString(), 1, QList<pilot::AgentColumn>{pilot::AgentColumn(QStringLiteral("ID"))});
}

// The ready flag sets the status and the editor step together: step 7 for a ready agent, 3 for an
// incomplete one. Leaving modified at ZeroDateTime means the agent counts as not changed, so the
// Changed filter drops it and its list item shows the not-changed text. The colour index is 2 for
// each agent.
AgentDefinition Agent(const char* id, const char* name, QList<AgentTable> tables, bool ready = true,
    QDateTime modified = pilot::ZeroDateTime(), const char* description = "")
{
    return AgentDefinition(QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(description),
        QStringLiteral(""), 2, QStringLiteral("QUSER"), Now, modified,
        QString::fromUtf8(AgentDefinition::DefaultSymbol), ready ? AgentStatus::Ready : AgentStatus::Incomplete,
        ready ? 7 : 3, QStringLiteral("HOST"), tables);
}

// GoogleTest builds a new fixture for each test, so folder, secrets and session start fresh.
// Inside one test they are shared by the panels Make returns, which lets a later panel see what an
// earlier one stored.
class AgentPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // folder that could not be created.
        ASSERT_TRUE(m_dir.isValid());
        // The localization service is one instance for the whole process, so the language is set
        // again before each test instead of relying on what ran earlier.
        LocalizationService::Instance()->SetLanguage(0);
        m_store = std::make_shared<pilot::AgentFileStore>(m_dir.filePath(QStringLiteral("Agents")));
        m_secrets = std::make_shared<Secrets>();
    }

    // Wires a panel to the fixture's store and secrets and loads the list before returning it.
    // Tests therefore save their agents first and call Make afterwards. Passing nullptr for models
    // gives a panel without a model service.
    std::unique_ptr<VM> Make(std::shared_ptr<pilot::IModelClientFactory> models = std::make_shared<NoModels>(),
        loupe::AiSettings settings = loupe::AiSettings())
    {
        AgentPanelServices services;
        services.fileStore = m_store;
        services.modelClients = std::move(models);
        services.aiSettings = settings;
        services.credentials = std::make_shared<loupe::AiCredentialProvider>(m_secrets);
        // Each panel gets its own settings store object over the same voice.json, so what one
        // panel remembers can reach the next through that file.
        services.voiceSettingsStore
            = std::make_shared<pilot::VoiceSettingsStore>(m_dir.filePath(QStringLiteral("voice.json")));
        services.clock = [] { return Now; };
        // The panel receives a plain pointer to the fixture's session, so it must not outlive the
        // test. Keeping panels as locals of the test body ensures that.
        auto panel = std::make_unique<VM>(&m_session, std::move(services));
        panel->ReloadAgents();
        return panel;
    }

    // The data is chosen so that each filter separates the agents: Staff is incomplete and not
    // changed, Stock changed a day before Sales, and one schema is spelled both "common" and
    // "COMMON". Newest change first gives Sales, Stock, Staff, so "common" is the spelling met
    // first.
    void SaveThree()
    {
        m_store->Save(
            Agent("a", "Sales", {Table("SALES", "ORDERS"), Table("common", "ITEMS")}, true, Now, "Orders by month"));
        m_store->Save(Agent("b", "Staff", {Table("HR", "EMPLOYEES")}, false));
        m_store->Save(Agent("c", "Stock", {Table("COMMON", "STOCK")}, true, Now.addDays(-1)));
    }

    // Names are sorted so that the comparison covers which agents pass the filters, not their
    // order. The static_cast is unchecked and relies on the list holding AgentListItem objects.
    static QStringList Shown(const VM& panel)
    {
        QStringList names;
        for (QObject* item : panel.Agents()->Items())
            names.append(static_cast<AgentListItem*>(item)->Name());
        names.sort();
        return names;
    }

    // Returns the full path for the caller to import. QFile closes in its destructor on return, so
    // the bytes are written out before the path is used. The check is an EXPECT because
    // GoogleTest's ASSERT macros need a function returning void.
    QString WriteFile(const char* name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Declared first, so it is destroyed last: the folder is removed after the session, store and
    // secrets are gone.
    QTemporaryDir m_dir;
    Session m_session;
    std::shared_ptr<pilot::AgentFileStore> m_store;
    std::shared_ptr<Secrets> m_secrets;
};

} // namespace

TEST_F(AgentPanel, FiltersBySearchLibraryAndStateWhileTheCountsCoverEveryAgent)
{
    SaveThree();
    auto panel = Make();
    struct Case {
        VM::ListFilter filter;
        const char* search;
        const char* library;
        QStringList shown;
    };
    // Filter, search and library must all match. With Changed and "st", both Staff and Stock match
    // the text, but Staff has no change date, so Stock remains. Incomplete with "common" is empty
    // because Staff, the one incomplete agent, has its table in HR. The search ignores case and
    // outer blanks, so three spaces filter nothing.
    const QList<Case> cases{
        {VM::All, "", "", {"Sales", "Staff", "Stock"}},
        {VM::All, "   ", "", {"Sales", "Staff", "Stock"}},
        {VM::Incomplete, "", "", {"Staff"}},
        {VM::Changed, "", "", {"Sales", "Stock"}},
        {VM::All, "", "Common", {"Sales", "Stock"}},
        {VM::All, "", "hr", {"Staff"}},
        {VM::All, " employ ", "", {"Staff"}}, // a table name
        {VM::All, "BY MONTH", "", {"Sales"}}, // the description
        {VM::Incomplete, "", "common", {}},
        {VM::Changed, "st", "", {"Stock"}},
    };
    // One panel serves all cases, so each round sets all three filters; otherwise a value from the
    // previous case would carry over.
    for (const Case& c : cases) {
        panel->SetListFilter(c.filter);
        panel->SetSearchText(QString::fromLatin1(c.search));
        panel->SetLibraryFilter(QString::fromLatin1(c.library));
        EXPECT_EQ(Shown(*panel), c.shown) << c.filter << " '" << c.search << "' '" << c.library << "'";
        // The total and the summary stay the same in every case, although the number of agents
        // shown ranges from none to three.
        EXPECT_EQ(panel->TotalCount(), 3);
        EXPECT_EQ(panel->FilterSummary(), Text(VM::FilterSummaryKey, {1}));
    }
    // One spelling per schema, the first met in list order (newest change first), sorted.
    EXPECT_EQ(panel->Libraries(), (QStringList{"common", "HR", "SALES"}));
    // An integer outside the filter's range is refused with an exception, not clamped to a valid
    // filter.
    EXPECT_THROW(panel->SetListFilterValue(3), platform::ArgumentOutOfRangeError);
    EXPECT_THROW(VM(nullptr), platform::ArgumentNullError);
}

TEST_F(AgentPanel, ListItemsShowTheDefinition)
{
    m_store->Save(Agent("b", "Staff", {Table("HR", "EMPLOYEES")}, false)
                      .WithRunSettings(AgentRunSettings(AgentModelProvider::AnthropicApi)));
    auto panel = Make();
    ASSERT_EQ(panel->AllItems().size(), 1);
    const AgentListItem* item = panel->AllItems().first();
    EXPECT_EQ(item->BadgeText(), QStringLiteral("SQL"));
    EXPECT_EQ(item->ModifiedText(), Text(AgentListItem::NotChangedKey));
    // Step 3 is what the helper gives an incomplete agent, and 7 is the step it gives a ready one.
    EXPECT_EQ(item->SetupStepText(), Text(AgentListItem::SetupStepKey, {3, 7}));
    EXPECT_EQ(item->ProviderLabel(), Text(AgentListItem::ProviderApiKey));
    EXPECT_TRUE(item->UsesApiProvider());
    EXPECT_TRUE(item->IsIncomplete());
    EXPECT_FALSE(item->IsValid());
    ASSERT_EQ(item->Tables().size(), 1);
    EXPECT_EQ(item->Tables().first(), (AgentTableChip{QStringLiteral("EMPLOYEES"), 1, false}));
    EXPECT_EQ(item->SolidBrush(), CategoryPalette::ColorAt(2));
}

// The same file is imported twice to show that the id inside it is not reused: each import gets an
// id of its own, so the second adds an agent and does not replace the first.
TEST_F(AgentPanel, ImportStoresANewIncompleteAgentEachTimeAndABrokenFileChangesNothing)
{
    const AgentDefinition ready = Agent("x", "Sales", {Table("SALES", "ORDERS")}, true, Now);
    const QString path = WriteFile("sales.json", pilot::AgentFileFormat::Serialize(ready).toUtf8());
    auto panel = Make();
    ASSERT_TRUE(panel->ImportAgentFile(path));
    ASSERT_TRUE(panel->ImportAgentFile(path));
    EXPECT_EQ(panel->StatusMessage(), Text(VM::ImportedKey, {"Sales"}));
    ASSERT_EQ(panel->TotalCount(), 2);
    // Definitions are copied out of the items, so the checks do not depend on how long the list
    // items live.
    const AgentDefinition first = panel->AllItems()[0]->Definition();
    const AgentDefinition second = panel->AllItems()[1]->Definition();
    EXPECT_NE(first.Id(), second.Id());
    for (const AgentDefinition& imported : {first, second}) {
        EXPECT_NE(imported.Id(), ready.Id());
        // What a file says about tables and masking is reviewed before any question runs.
        EXPECT_EQ(imported.Status(), AgentStatus::Incomplete);
        EXPECT_EQ(imported.EditorStep(), 1);
        EXPECT_EQ(imported.CreatedAt(), ready.CreatedAt());
        EXPECT_EQ(imported.ModifiedAt(), Now);
        // The expected tables come from a round trip through the file format, not from the
        // original object, so anything the format itself normalises is already allowed for.
        EXPECT_EQ(imported.TableList(),
            pilot::AgentFileFormat::Parse(pilot::AgentFileFormat::Serialize(ready)).Agent()->TableList());
    }
    // The panel has a model factory here, so NotRunnable comes from the incomplete status of the
    // imported agent.
    EXPECT_EQ(panel->CheckChatGate(panel->AllItems()[0]), VM::ChatGate::NotRunnable);

    // An empty message marks the case whose text is checked by prefix, since the parser's details
    // follow it. The first file is JSON cut off in the middle; the second path is a folder, which
    // the store refuses as not being a regular file.
    const struct {
        QString path;
        QString message;
    } broken[]{
        {WriteFile("broken.json", "{\"formatVersion\": 1, \"agent\": "),
            QString()}, // the parse message, checked below by its key
        {m_dir.path(), Text(pilot::AgentFileStore::FileNotRegularKey, {m_dir.path()})},
    };
    for (const auto& c : broken) {
        EXPECT_FALSE(panel->ImportAgentFile(c.path));
        if (c.message.isEmpty())
            EXPECT_TRUE(panel->StatusMessage().startsWith(Text(pilot::AgentFileFormat::FileUnreadableKey, {""})))
                << panel->StatusMessage().toStdString();
        else
            EXPECT_EQ(panel->StatusMessage(), c.message);
        EXPECT_EQ(panel->TotalCount(), 2);
        // Reads the folder again, because the panel's count alone would not show a file left
        // behind by a failed import.
        EXPECT_EQ(m_store->LoadAll().Definitions().size(), 2);
    }
}

TEST_F(AgentPanel, SampleCopyAndDeleteGoThroughTheStore)
{
    auto panel = Make();
    EXPECT_TRUE(panel->IsEmpty());
    panel->CreateFromTemplate();
    ASSERT_EQ(panel->TotalCount(), 1);
    const AgentDefinition sample = panel->AllItems().first()->Definition();
    EXPECT_EQ(panel->StatusMessage(), Text(VM::SampleCreatedKey, {sample.Name()}));

    // The command takes its item as a QVariant holding a QObject pointer, so the AgentListItem
    // pointer is converted to that type explicitly.
    panel->DuplicateAgentCommand()->Execute(QVariant::fromValue<QObject*>(panel->AllItems().first()));
    ASSERT_EQ(panel->TotalCount(), 2);
    // This list has to stay a named local: copy is an iterator into it and is used until the end
    // of the test.
    const auto copies = m_store->LoadAll().Definitions();
    // Looks the copy up by its differing id, so the test does not rely on the order in which the
    // store returns agents.
    const auto copy
        = std::find_if(copies.cbegin(), copies.cend(), [&](const auto& d) { return d.Id() != sample.Id(); });
    ASSERT_NE(copy, copies.cend());
    EXPECT_EQ(copy->Name(), Text(VM::CopyOfKey, {sample.Name()}));
    EXPECT_EQ(copy->TableList(), sample.TableList());
    EXPECT_EQ(copy->CreatedAt(), Now);

    // The original is found again by id, because the list has changed since the sample was created
    // and its position is not assumed.
    AgentListItem* original = nullptr;
    for (AgentListItem* item : panel->AllItems())
        if (item->Id() == sample.Id())
            original = item;
    ASSERT_NE(original, nullptr);
    panel->DeleteAgent(original);
    EXPECT_EQ(panel->StatusMessage(), Text(VM::DeletedKey, {sample.Name()}));
    ASSERT_EQ(panel->TotalCount(), 1);
    EXPECT_EQ(panel->AllItems().first()->Id(), copy->Id());
    // The exported text must equal the serialised form of the definition read back from the store,
    // so export and storage agree on the agent's content.
    EXPECT_EQ(panel->ExportAgentText(panel->AllItems().first()), pilot::AgentFileFormat::Serialize(*copy));
    EXPECT_THROW(panel->ExportAgentText(nullptr), platform::ArgumentNullError);
}

// A folder that refuses the files is no fault of the program: the status says so, a warning
// is logged, and nothing reaches the crash log.
TEST_F(AgentPanel, StoreFailuresReachTheStatusAndAWarningInsteadOfEscaping)
{
    int reported = 0;
    // The handler captures a local counter by reference, so the previous handler must be back
    // before this function returns. The test uses EXPECT throughout, since a failing ASSERT would
    // return early and leave the handler pointing at a dead variable.
    const auto previous
        = platform::SetUnhandledExceptionHandler([&](const QString&, std::exception_ptr) { ++reported; });
    // The agent folder's path is taken by a file: nothing can be saved there.
    WriteFile("Agents", "not a folder");
    // This file is a valid agent, so the import gets past parsing and fails when the store tries
    // to save it.
    const QString path = WriteFile(
        "sales.json", pilot::AgentFileFormat::Serialize(Agent("x", "Sales", {Table("SALES", "ORDERS")})).toUtf8());
    auto panel = Make();
    EXPECT_TRUE(panel->IsEmpty());
    panel->CreateFromTemplate();
    EXPECT_TRUE(panel->StatusMessage().startsWith(Text(VM::ActionFailedKey, {""})));
    EXPECT_FALSE(panel->ImportAgentFile(path));
    EXPECT_EQ(reported, 0);
    EXPECT_TRUE(panel->StatusMessage().startsWith(Text(VM::ActionFailedKey, {""})));
    EXPECT_TRUE(panel->IsEmpty());
    platform::SetUnhandledExceptionHandler(previous);
}

// GlobalSetting defers to the application's provider; any other choice by the agent overrides it.
// The API needs a stored key, the command line tool does not.
TEST_F(AgentPanel, ChatAsksForAiSetupOnlyWhenTheAgentsProviderIsTheApiWithoutItsCredential)
{
    struct Case {
        loupe::AiProvider global;
        AgentModelProvider agent;
        bool hasKey;
        VM::ChatGate gate;
    };
    const QList<Case> cases{
        {loupe::AiProvider::CommandLineTool, AgentModelProvider::GlobalSetting, false, VM::ChatGate::Opens},
        {loupe::AiProvider::CommandLineTool, AgentModelProvider::AnthropicApi, false, VM::ChatGate::NeedsAiSetup},
        {loupe::AiProvider::CommandLineTool, AgentModelProvider::AnthropicApi, true, VM::ChatGate::Opens},
        {loupe::AiProvider::AnthropicApi, AgentModelProvider::GlobalSetting, false, VM::ChatGate::NeedsAiSetup},
        {loupe::AiProvider::AnthropicApi, AgentModelProvider::CommandLine, false, VM::ChatGate::Opens},
        {loupe::AiProvider::AnthropicApi, AgentModelProvider::GlobalSetting, true, VM::ChatGate::Opens},
    };
    for (const Case& c : cases) {
        // The id is the same in every round, so each save replaces the agent of the round before
        // and the list's first item is the one under test.
        m_store->Save(Agent("a", "Sales", {Table("SALES", "ORDERS")}).WithRunSettings(AgentRunSettings(c.agent)));
        // The secret store outlives the round, so a key from an earlier case has to be removed
        // first.
        m_secrets->values.clear();
        if (c.hasKey)
            m_secrets->values.insert(QString::fromLatin1(loupe::SecretNames::ApiKeyEntry), QStringLiteral("sk-test"));
        auto panel = Make(std::make_shared<NoModels>(), loupe::AiSettings().WithProvider(c.global));
        // This looks at the global provider alone, while the gate follows the agent's. With the
        // command line tool as global and an API agent without a key, it is false although the
        // gate asks for set-up; with the two providers swapped, it is true although the gate
        // opens.
        EXPECT_EQ(panel->RequiresAiSetup(), c.global == loupe::AiProvider::AnthropicApi && !c.hasKey);
        EXPECT_EQ(panel->CheckChatGate(panel->AllItems().first()), c.gate) << int(c.global) << int(c.agent) << c.hasKey;
        EXPECT_EQ(panel->ShowAiSetupNotice(), c.gate == VM::ChatGate::NeedsAiSetup);
    }

    // The key from the last case is still stored, so the missing factory is what makes set-up
    // required here. The gate then reports the missing service instead of asking for set-up.
    auto panel = Make(nullptr);
    EXPECT_TRUE(panel->RequiresAiSetup());
    EXPECT_EQ(panel->CheckChatGate(panel->AllItems().first()), VM::ChatGate::NoModelService);
    EXPECT_EQ(panel->StatusMessage(), Text(VM::AiUnavailableKey));
}

TEST_F(AgentPanel, TheDismissedVoiceTipStaysDismissedForLaterPanels)
{
    m_store->Save(Agent("a", "Sales", {Table("SALES", "ORDERS")}));
    auto panel = Make();
    EXPECT_EQ(panel->CheckChatGate(panel->AllItems().first()), VM::ChatGate::Opens);
    // The tip appears once the gate has opened a chat, which is why the gate is checked again
    // before each later look at the tip.
    EXPECT_TRUE(panel->ShowVoiceTip());
    panel->DismissVoiceTipCommand()->Execute({});
    EXPECT_FALSE(panel->ShowVoiceTip());
    panel->CheckChatGate(panel->AllItems().first());
    EXPECT_FALSE(panel->ShowVoiceTip());
    // The new panel shares no voice settings object with the first, so the dismissal can reach it
    // only through voice.json.
    auto next = Make();
    next->CheckChatGate(next->AllItems().first());
    EXPECT_FALSE(next->ShowVoiceTip());
}

TEST_F(AgentPanel, TheEditorStartsANewAgentOfTheSessionAndOnlyItsSaveStoresIt)
{
    m_session.SetHost(QStringLiteral("AS400.EXAMPLE"));
    m_session.SetUser(QStringLiteral("CLERK"));
    m_store->Save(Agent("a", "Sales", {Table("SALES", "ORDERS")}));
    auto panel = Make();
    panel->NewAgentCommand()->Execute({});
    ASSERT_NE(panel->CurrentEditor(), nullptr);
    // Copied by value, because closing the editor further down sets CurrentEditor back to null.
    const AgentDefinition fresh = panel->CurrentEditor()->SourceDefinition();
    EXPECT_FALSE(fresh.Id().isEmpty());
    EXPECT_EQ(fresh.Status(), AgentStatus::Incomplete);
    EXPECT_EQ(fresh.EditorStep(), 1);
    EXPECT_EQ(fresh.HostName(), QStringLiteral("AS400.EXAMPLE"));
    EXPECT_EQ(fresh.Author(), QStringLiteral("CLERK"));
    EXPECT_EQ(fresh.CreatedAt(), Now);
    EXPECT_TRUE(fresh.TableList().isEmpty());
    EXPECT_EQ(panel->CurrentMode(), VM::Editor);
    EXPECT_EQ(panel->Title(), panel->CurrentEditor()->Title());
    // The one stored agent is Sales; the new agent already has an id but exists only in the
    // editor.
    EXPECT_EQ(m_store->LoadAll().Definitions().size(), 1) << "nothing stored before the save";

    // The editor's close goes back to the list and stores nothing.
    panel->CurrentEditor()->CloseCommand()->Execute({});
    EXPECT_EQ(panel->CurrentMode(), VM::List);
    EXPECT_EQ(panel->CurrentEditor(), nullptr);
    EXPECT_EQ(panel->Title(), Text(VM::TitleKey));
    EXPECT_EQ(m_store->LoadAll().Definitions().size(), 1);

    // Its save stores what it built.
    panel->EditAgentCommand()->Execute(QVariant::fromValue<QObject*>(panel->AllItems().first()));
    ASSERT_NE(panel->CurrentEditor(), nullptr);
    EXPECT_EQ(panel->CurrentEditor()->SourceDefinition().Id(), QStringLiteral("a"));
    // Taken before the save, because saving returns the panel to the list. The name it holds is
    // the one the status message must show.
    const AgentDefinition built = panel->CurrentEditor()->BuildDefinition();
    panel->CurrentEditor()->SaveCommand()->Execute({});
    EXPECT_EQ(panel->StatusMessage(), Text(VM::SavedKey, {built.Name()}));
    EXPECT_EQ(panel->CurrentMode(), VM::List);
    ASSERT_EQ(panel->TotalCount(), 1);
    // The list item must match what is read back from the folder, so the panel shows the stored
    // state after a save. The count of one and the id "a" show that the save replaced the agent.
    EXPECT_EQ(panel->AllItems().first()->Definition(), m_store->LoadAll().Definitions().first());
    EXPECT_EQ(m_store->LoadAll().Definitions().first().Id(), QStringLiteral("a"));
}

// The smallest index from 1 to 8 not yet used wins, so {2, 5} gives 1, and values outside that
// range, such as 9 and 0, block nothing. Once all eight are used, the length of the list decides,
// duplicates included: 8 entries give 8 % 8 + 1 = 1, 9 give 2, and 15 give 8.
TEST(CategoryPaletteNext, TakesTheSmallestFreeIndexElseGoesRound)
{
    const struct {
        QList<int> used;
        int next;
    } cases[]{
        {{}, 1},
        {{1, 2}, 3},
        {{2, 5}, 1},
        {{9, 0}, 1},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 1},
        {{1, 2, 3, 4, 5, 6, 7, 8, 3}, 2},
        {{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7}, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CategoryPalette::NextColorIndex(c.used), c.next) << c.used.size();
}

} // namespace vitrine
