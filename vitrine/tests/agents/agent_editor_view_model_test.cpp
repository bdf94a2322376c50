// The agent editor: its steps, loading a definition, the catalogue of a library (through a
// catalogue service of the test's where a case needs a catalogue ftphost does not serve, and
// through ftphost beside the TN5250 host when no data connection is open), tables and their
// colours, columns and their details, guidance, and the definition it builds with its limits
// held to their ranges.

#include "vitrine/agents/agent_editor_view_model.h"

#include "qml_harness.h"
#include "shared_hosts.h"

#include "keel/ftp/ftp_client.h"
#include "ledger/data_feature_switches.h"
#include "ledger/odbc/odbc_connector.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/toolkit/localization_service.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <testsupport/refused_port.h>
#include <testsupport/sqlite_catalogue.h>
#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <gtest/gtest.h>

namespace vitrine {
namespace {

using pilot::AgentCatalog;
using pilot::AgentCatalogColumn;
using pilot::AgentCatalogEntry;
using pilot::AgentColumn;
using pilot::AgentDefinition;
using pilot::AgentRunSettings;
using pilot::AgentTable;
using pilot::DescriptionSource;
using VM = AgentEditorViewModel;

// Expected texts are looked up by key through the same base class the view models use, so an
// assertion compares against whatever language is in force at that moment instead of a literal
// wording.
QString Text(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

template <typename... Args>
QString Format(const char* key, Args&&... arguments)
{
    return ViewModelBase::FormatText(QString::fromLatin1(key), std::forward<Args>(arguments)...);
}

// With no columns given, the entry gets three that differ on purpose: ID is a key with a text,
// NAME has no text, and AMOUNT has a text and two decimals. Later counts rest on this, such as two
// suggested descriptions for three columns. Kind 0 shows as a table and kind 1 as a logical file.
AgentCatalogEntry Entry(const QString& name, qint32 kind = 0, QList<AgentCatalogColumn> columns = {})
{
    if (columns.isEmpty()) {
        columns = {
            AgentCatalogColumn(QStringLiteral("ID"), QStringLiteral("P"), 7, 0, QStringLiteral("Number"), 1, true),
            AgentCatalogColumn(QStringLiteral("NAME"), QStringLiteral("A"), 30, 0, QString(), 2, false),
            AgentCatalogColumn(QStringLiteral("AMOUNT"), QStringLiteral("P"), 9, 2, QStringLiteral("Total"), 3, false)};
    }
    // The entry's text is its name followed by " text", which lets the search cases match on the
    // text as well as on the name.
    return AgentCatalogEntry(QStringLiteral("SHOPLIB"), name, kind, name + QStringLiteral(" text"), 1234567,
        std::move(columns), std::nullopt, QString());
}

// An entry without columns carries a message key as its reason. The editor still lists it, shows
// the reason, and refuses to add it as a table.
AgentCatalogEntry Unavailable(const QString& name)
{
    return AgentCatalogEntry(QStringLiteral("SHOPLIB"), name, 0, QString(), std::nullopt, {}, std::nullopt,
        QString::fromLatin1(AgentCatalogEntry::NoColumnsKey));
}

// Serves a catalogue of its own and records what it was asked; fails or waits for a cancel
// when told to.
class RecordingCatalog : public pilot::IAgentCatalogService {
public:
    QCoro::Task<QStringList> ListLibrariesAsync(platform::CancellationToken) override { co_return QStringList(); }
    // The request is recorded before anything can wait or fail, so the size of libraries counts
    // every call that arrived, including cancelled and failed ones. After that come the progress
    // report, the wait, the failure and the result, in that order.
    QCoro::Task<AgentCatalog> LoadLibraryAsync(
        QString library, loupe::ProgressSink progress, platform::CancellationToken token) override
    {
        libraries.append(library);
        if (progress)
            progress(
                platform::LocalizedMessage::Create(QString::fromLatin1(pilot::AgentCatalogService::StepKey), {1, 4}));
        // This records only that the editor passed a progress sink. What the editor shows while
        // loading is not captured here.
        if (progress)
            progressSeen = true;
        // The hour stands for a host that does not answer: in a test only the token ends it. The
        // cancellation is counted and thrown on, because the editor has to see it to report a
        // cancelled load.
        if (waits) {
            try {
                QCoro::Task<void> wait = platform::Delay(std::chrono::hours(1), token);
                co_await std::move(wait);
            } catch (const platform::OperationCanceled&) {
                ++cancelled;
                throw;
            }
        }
        // The failure stays set after it is thrown, so each later load fails the same way until a
        // test assigns an empty pointer.
        if (failure)
            std::rethrow_exception(failure);
        // The same entries come back whatever library was asked for. Tests check the requested
        // name through libraries, not through the result.
        co_return AgentCatalog{library, entries, partial};
    }
    void ClearCache() override { ++cleared; }

    QList<AgentCatalogEntry> entries;
    bool partial = false;
    bool waits = false;
    std::exception_ptr failure;
    QStringList libraries;
    bool progressSeen = false;
    int cleared = 0;
    int cancelled = 0;
};

// The sample agent has two tables with uneven inclusion. CUSTOMERS includes ID and CITY but not
// NAME, and ORDERS includes its single column, so three columns are included over the whole agent.
// Only CITY has a description, which gives the progress of 1/3 checked after loading.
AgentDefinition Definition()
{
    const QList<AgentColumn> columns{AgentColumn(QStringLiteral("ID"), QStringLiteral("P"), 7, 0, true),
        AgentColumn(QStringLiteral("NAME"), QStringLiteral("A"), 30, 0, false, false),
        AgentColumn(QStringLiteral("CITY"), QStringLiteral("A"), 20, 0, false, true, QStringLiteral("Town"))};
    return AgentDefinition(QStringLiteral("a1"), QStringLiteral("Sales"), QStringLiteral("Sales questions"))
        .WithPaletteIndex(3)
        .WithHostName(QStringLiteral("old.example"))
        .WithEditorStep(3)
        .WithTables(QList<AgentTable>{AgentTable(QStringLiteral("SHOPLIB"), QStringLiteral("CUSTOMERS"),
                                          pilot::AgentTableKind::Ordinary, QString(), QString(), 1, columns),
            AgentTable(QStringLiteral("SHOPLIB"), QStringLiteral("ORDERS"), pilot::AgentTableKind::Ordinary, QString(),
                QString(), 2, QList<AgentColumn>{AgentColumn(QStringLiteral("ORDNO"))})})
        .WithRelations(QList<pilot::AgentRelation>{pilot::AgentRelation(
            QStringLiteral("ORDERS"), QStringLiteral("CUSNO"), QStringLiteral("CUSTOMERS"), QStringLiteral("ID"))})
        .WithRules(QList<QString>{QStringLiteral("Amounts are in euros.")})
        .WithHints(QList<QString>{QStringLiteral("ID is the customer.")})
        .WithExamples(QList<pilot::AgentExample>{pilot::AgentExample(
            QStringLiteral("How many?"), QStringLiteral("SELECT COUNT(*) FROM SHOPLIB.CUSTOMERS"))});
}

// A fixed time with a fixed offset of one hour, so the modification time of a built definition can
// be compared exactly and does not depend on the machine's clock or time zone.
const QDateTime Now = QDateTime(QDate(2026, 3, 4), QTime(10, 30), Qt::OffsetFromUTC, 3600);

class AgentEditorTest : public ::testing::Test {
protected:
    // Returns an editor that is already loaded. The editor gets the fixture's session as a plain
    // pointer, so it must be gone before the fixture is; the tests ensure that by keeping it in a
    // local variable.
    std::unique_ptr<VM> Make(AgentDefinition definition = Definition(), bool withCatalog = true)
    {
        AgentEditorServices services;
        if (withCatalog)
            services.catalog = m_catalog;
        services.clock = [] { return Now; };
        auto vm = std::make_unique<VM>(std::move(definition), &m_session, std::move(services));
        vm->Load();
        return vm;
    }

    // The name is read as a dynamic property, so one helper serves tables, columns, column details
    // and catalogue entries alike. An item without that property would give an empty string, not
    // an error.
    static QStringList Names(const ObjectListModel* list)
    {
        QStringList names;
        for (QObject* item : list->Items())
            names.append(item->property("name").toString());
        return names;
    }

    // Searches only the entries that pass the current section and search filter, comparing the
    // exact case. A filtered-out entry gives null, and most callers use the result at once, so set
    // the filter with that in mind.
    static CatalogTableItem* EntryNamed(const VM& vm, const QString& name)
    {
        for (CatalogTableItem* item : vm.CatalogEntries()->ToList()) {
            if (item->Name() == name)
                return item;
        }
        return nullptr;
    }

    // Goes through the command, not the operation behind it, so a failing load ends in the status
    // message here and does not throw into the test.
    void LoadCatalog(VM& vm, const QString& library = QStringLiteral("SHOPLIB"))
    {
        vm.SetLibraryText(library);
        testsupport::Run(vm.LoadCatalogCommand()->ExecuteAsync());
    }

    // This session is not connected and so has no host. Built definitions therefore keep the host
    // name of their source, which the limits test checks.
    TerminalSessionViewModel m_session;
    // Shared between the fixture and the editors, so a test can change the entries or the failure
    // between two loads, and can still read the counters after an editor has been destroyed.
    std::shared_ptr<RecordingCatalog> m_catalog = std::make_shared<RecordingCatalog>();
};

TEST_F(AgentEditorTest, StepsOutsideOneToSevenChangeNothingAndTheStepBarFollows)
{
    const auto vm = Make();
    EXPECT_EQ(vm->Step(), 3) << "the definition's step";
    // Going to a step out of range is ignored, not moved to the nearest step: from 3, asking for
    // 0, 8 or -1 stays on 3. A step stored in a definition is treated differently, as the loop
    // further down shows.
    for (const int ignored : {0, 8, -1}) {
        vm->GoToStep(ignored);
        EXPECT_EQ(vm->Step(), 3) << ignored;
    }
    vm->GoToStepCommand()->Execute(1);
    // At the first step going back does nothing, and there is no text for the button either. The
    // same holds in the other direction at step 7, except that the forward text becomes the one
    // for saving.
    vm->PreviousStep();
    EXPECT_EQ(vm->Step(), 1);
    EXPECT_FALSE(vm->CanGoBack());
    EXPECT_EQ(vm->PreviousStepText(), QString());
    EXPECT_EQ(vm->NextStepText(), Format("AgentEditor.NextStep", Text("AgentEditor.Step2")));

    vm->GoToStep(7);
    vm->NextStep();
    EXPECT_EQ(vm->Step(), 7);
    EXPECT_TRUE(vm->IsStep7() && vm->IsStep4Or7());
    EXPECT_EQ(vm->NextStepText(), Text("AgentEditor.Save"));
    EXPECT_EQ(vm->PreviousStepText(), Format("AgentEditor.PreviousStep", Text("AgentEditor.Step6")));
    EXPECT_EQ(vm->CurrentStepLabel(), Text("AgentEditor.Step7"));

    vm->GoToStep(4);
    QStringList badges;
    // The star is added by this loop to mark the current item and is not part of the badge. At
    // step 4 the three steps before it show a tick, and the current and later ones show their
    // number.
    for (const AgentOptionItem* item : vm->StepItems()->ToList())
        badges.append(item->BadgeText() + (item->IsCurrent() ? QStringLiteral("*") : QString()));
    EXPECT_EQ(badges.join(u' '), QStringLiteral("\u2713 \u2713 \u2713 4* 5 6 7"));
    EXPECT_TRUE(vm->IsStep4Or7());
    EXPECT_FALSE(vm->HasChanges()) << "moving between steps is no edit";

    // A stored step is brought into 1 to 7 on loading: 0 and -5 open at 1, 9 opens at 7, and 5
    // stays.
    for (const auto& [stored, opened] : {std::pair{0, 1}, {9, 7}, {-5, 1}, {5, 5}})
        EXPECT_EQ(Make(Definition().WithEditorStep(stored))->Step(), opened) << stored;

    // A language switch reaches the step texts.
    QSignalSpy steps(vm.get(), &VM::stepChanged);
    QSignalSpy labels(vm->StepItems()->At(0), &AgentOptionItem::textsChanged);
    LocalizationService::Instance()->SetLanguage(1);
    const QString spanish = vm->CurrentStepLabel();
    // The language belongs to one shared instance, so it has to return to 0 or the following tests
    // would run in the other language. The Spanish text is copied beforehand for the comparison,
    // and the two switches account for the count of two on each spy.
    LocalizationService::Instance()->SetLanguage(0);
    EXPECT_EQ(spanish, LocalizationService::Lookup(QStringLiteral("AgentEditor.Step4"), 1));
    EXPECT_NE(spanish, vm->CurrentStepLabel());
    EXPECT_EQ(steps.count(), 2);
    EXPECT_EQ(labels.count(), 2);
}

TEST_F(AgentEditorTest, LoadFillsEveryListFromTheDefinitionAndTwiceGivesTheSameState)
{
    const auto vm = Make();
    // Gathers what a user would see into one list of strings, so that the state after the second
    // load can be compared with the first in a single step. The last element is the change flag, 0
    // when nothing has been edited.
    const auto state = [&vm] {
        return QStringList{Names(vm->Tables()).join(u','), QString::number(vm->Rules()->Count()),
            QString::number(vm->Notes()->Count()), QString::number(vm->Examples()->Count()), vm->LibraryText(),
            vm->SelectedTableName(), Names(vm->Columns()).join(u','), Names(vm->ColumnDetails()).join(u','), vm->Name(),
            QString::number(vm->HasChanges())};
    };
    const QStringList first = state();
    EXPECT_EQ(first,
        (QStringList{QStringLiteral("CUSTOMERS,ORDERS"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
            QStringLiteral("SHOPLIB"), QStringLiteral("SHOPLIB/CUSTOMERS"), QStringLiteral("ID,NAME,CITY"),
            QStringLiteral("ID,CITY"), QStringLiteral("Sales"), QStringLiteral("0")}));
    // The inclusion box has three states: true for all columns, false for none, and an empty
    // variant for some. Here CUSTOMERS includes two of its three columns.
    EXPECT_EQ(vm->AllColumnsIncludedVariant(), QVariant()) << "some columns included";
    EXPECT_EQ(vm->IncludedColumnsText(), Format("AgentEditor.IncludedColumns", 2, 3));
    // These counts run over all tables, while the text above covers only the selected one.
    // Included are ID, CITY and ORDNO, and of these only CITY is described, so the progress is 1
    // of 3.
    EXPECT_EQ(vm->DescribedColumnCount(), 1);
    EXPECT_EQ(vm->IncludedColumnCount(), 3);
    EXPECT_DOUBLE_EQ(vm->DescriptionProgress(), 1.0 / 3);
    EXPECT_EQ(vm->RelationTexts(), QStringList{QStringLiteral("ORDERS.CUSNO \u2192 CUSTOMERS.ID")});
    EXPECT_EQ(vm->Title(), Format("AgentEditor.TitleEdit", QStringLiteral("Sales"), QString()));

    // Three different kinds of change, a field, a list entry and the selection, so the reload has
    // to undo each of them. The title gains its star from the first two before the reload takes it
    // away.
    vm->SetName(QStringLiteral("Sales 2"));
    vm->AddRule();
    vm->SelectTable(vm->Tables()->At(1));
    EXPECT_EQ(vm->Title(), Format("AgentEditor.TitleEdit", QStringLiteral("Sales 2"), QStringLiteral(" *")));
    vm->Load();
    EXPECT_EQ(state(), first);
    EXPECT_EQ(vm->Title(), Format("AgentEditor.TitleEdit", QStringLiteral("Sales"), QString()));

    // An agent without tables has no selected table and no library to propose. The inclusion state
    // is then a definite false, not the empty variant that means some.
    const auto fresh = Make(AgentDefinition(QStringLiteral("n1")));
    EXPECT_EQ(fresh->Title(), Format("AgentEditor.TitleNew", Text("AgentEditor.Untitled"), QString()));
    EXPECT_EQ(fresh->LibraryText(), QString());
    EXPECT_EQ(fresh->SelectedTable(), nullptr);
    EXPECT_EQ(fresh->AllColumnsIncludedVariant(), QVariant(false));
    EXPECT_EQ(fresh->ValidationText(), Text("Agents.NameMissing"));
    EXPECT_EQ(fresh->IncludedColumnsText(), QString());
}

TEST_F(AgentEditorTest, ALibraryIsAskedTrimmedInUpperCaseAndItsEntriesFollowSectionAndSearch)
{
    m_catalog->entries = {Entry(QStringLiteral("CUSTOMERS")), Entry(QStringLiteral("CUSTLF"), 1),
        Entry(QStringLiteral("ORDERS")), Unavailable(QStringLiteral("EMPTY"))};
    const auto vm = Make(AgentDefinition(QStringLiteral("n1")));
    EXPECT_FALSE(vm->NeedsSignIn()) << "a service was given";
    EXPECT_EQ(vm->CatalogHint(), Text("AgentEditor.LibraryHint"));

    vm->SetLibraryText(QStringLiteral("   "));
    EXPECT_FALSE(vm->CanLoadCatalog());
    // Calling the operation directly goes round the command's own check, which shows that the
    // operation itself also turns away a library name of blanks.
    testsupport::Run(vm->LoadCatalogAsync({}));
    EXPECT_TRUE(m_catalog->libraries.isEmpty()) << "blanks load nothing";

    LoadCatalog(*vm, QStringLiteral(" shopLib "));
    EXPECT_EQ(m_catalog->libraries, QStringList{QStringLiteral("SHOPLIB")});
    EXPECT_TRUE(m_catalog->progressSeen);
    EXPECT_FALSE(vm->IsBusy());
    EXPECT_EQ(vm->ProgressText(), QString());
    EXPECT_EQ(vm->StatusMessage(), QString());
    // The entries keep the order in which the service returned them; the editor does not sort
    // them, as CUSTOMERS standing before CUSTLF shows.
    EXPECT_EQ(Names(vm->CatalogEntries()),
        (QStringList{
            QStringLiteral("CUSTOMERS"), QStringLiteral("CUSTLF"), QStringLiteral("ORDERS"), QStringLiteral("EMPTY")}));
    EXPECT_EQ(vm->CatalogStatusText(), Format("AgentEditor.CatalogStatus", 4, 4, QStringLiteral("SHOPLIB")));

    const CatalogTableItem* customers = EntryNamed(*vm, QStringLiteral("CUSTOMERS"));
    EXPECT_EQ(customers->KeyColumnsText(), Format("AgentEditor.KeyColumns", QStringLiteral("ID")));
    EXPECT_EQ(customers->KindText(), Text("AgentEditor.KindTable"));
    EXPECT_EQ(EntryNamed(*vm, QStringLiteral("CUSTLF"))->KindText(), Text("AgentEditor.KindLogical"));
    EXPECT_EQ(EntryNamed(*vm, QStringLiteral("EMPTY"))->UnavailableText(), Text("AgentCatalog.NoColumns"));

    // Section and search apply together. The search is trimmed, ignores case and also looks at the
    // entry's text: " ORDERS TEXT " finds ORDERS through "ORDERS text". EMPTY counts as a table
    // since its kind is 0. The last row has to stay last, because the status check after the loop
    // expects 0 of 4 shown.
    const std::vector<std::tuple<int, const char*, QStringList>> filters{
        {VM::TablesSection, "", {QStringLiteral("CUSTOMERS"), QStringLiteral("ORDERS"), QStringLiteral("EMPTY")}},
        {VM::OtherSection, "", {QStringLiteral("CUSTLF")}},
        {VM::AllSection, "cust", {QStringLiteral("CUSTOMERS"), QStringLiteral("CUSTLF")}},
        {VM::AllSection, " ORDERS TEXT ", {QStringLiteral("ORDERS")}},
        {VM::OtherSection, "orders", {}},
    };
    for (const auto& [section, search, expected] : filters) {
        vm->SetCatalogSection(section);
        vm->SetCatalogSearchText(QString::fromLatin1(search));
        EXPECT_EQ(Names(vm->CatalogEntries()), expected) << section << " " << search;
    }
    EXPECT_EQ(vm->CatalogStatusText(), Format("AgentEditor.CatalogStatus", 0, 4, QStringLiteral("SHOPLIB")));

    // Refreshing clears the service's cache once and asks for the library again, which makes two
    // requests in all. A plain load leaves the cache alone.
    testsupport::Run(vm->RefreshCatalogCommand()->ExecuteAsync());
    EXPECT_EQ(m_catalog->cleared, 1);
    EXPECT_EQ(m_catalog->libraries.size(), 2);
}

TEST_F(AgentEditorTest, CatalogueFailuresEndInTheStatusAndWhatTheyLetEscapeInTheCrashLogToo)
{
    const auto vm = Make(AgentDefinition(QStringLiteral("n1")));
    // The message borrows a key that exists in the texts, so the status can be compared with a
    // real translation. The exception's second argument, "detail", must not show up in the status.
    const platform::LocalizedMessage refused
        = platform::LocalizedMessage::Create(QStringLiteral("AgentCatalog.NoColumns"), {});
    m_catalog->failure = std::make_exception_ptr(loupe::HostChannelException(refused, QStringLiteral("detail")));
    LoadCatalog(*vm);
    EXPECT_EQ(vm->StatusMessage(), Text("AgentCatalog.NoColumns")) << "the channel's message";
    EXPECT_FALSE(vm->IsBusy());

    m_catalog->failure = {};
    m_catalog->partial = true;
    testsupport::Run(vm->LoadCatalogCommand()->ExecuteAsync());
    EXPECT_EQ(vm->StatusMessage(), Text("AgentEditor.CatalogPartial")) << "a partial catalogue says so";
    // It follows a language switch.
    QSignalSpy statusShown(vm.get(), &VM::statusMessageChanged);
    LocalizationService::Instance()->SetLanguage(1);
    const QString spanish = vm->StatusMessage();
    LocalizationService::Instance()->SetLanguage(0);
    EXPECT_EQ(spanish, LocalizationService::Lookup(QStringLiteral("AgentEditor.CatalogPartial"), 1));
    EXPECT_EQ(statusShown.count(), 2);

    // What the Parts let escape: the command keeps it in the crash log and says it in the status.
    QStringList reported;
    // The handler is shared by the whole process, so the previous one is kept and put back right
    // after the load. Leaving this one in place would let it write to a local list that no longer
    // exists.
    const platform::UnhandledExceptionHandler previous = platform::SetUnhandledExceptionHandler(
        [&reported](const QString& context, std::exception_ptr) { reported.append(context); });
    // Unlike the channel's exception, this type is not turned into a status by the load itself.
    // The command catches it, reports it under its own source name and shows it, after which it
    // can be run again.
    m_catalog->failure = std::make_exception_ptr(platform::InvalidOperationError(QStringLiteral("broken reply")));
    testsupport::Run(vm->LoadCatalogCommand()->ExecuteAsync());
    platform::SetUnhandledExceptionHandler(previous);
    EXPECT_EQ(reported, QStringList{QString::fromLatin1(VM::CrashSource)});
    EXPECT_EQ(vm->StatusMessage(), Format("AgentEditor.CatalogFailed", QStringLiteral("broken reply")));
    EXPECT_FALSE(vm->IsBusy());
    EXPECT_TRUE(vm->LoadCatalogCommand()->CanExecute());
    EXPECT_THROW(testsupport::Run(vm->LoadCatalogAsync({})), platform::InvalidOperationError)
        << "the operation itself lets it through";

    // A cancelled load says so, and a second load waits for the first.
    m_catalog->failure = {};
    m_catalog->waits = true;
    EXPECT_TRUE(vm->LoadCatalogCommand()->Execute());
    // Execute only starts the load and returns, so the test has to wait until the editor is busy
    // before it can say anything about a load in progress.
    ASSERT_TRUE(testsupport::WaitUntil([&vm] { return vm->IsBusy(); }));
    EXPECT_FALSE(vm->CanLoadCatalog());
    const qsizetype asked = m_catalog->libraries.size();
    // The call comes back while the first load is still waiting and adds no request to the
    // service, so an overlapping load is dropped and not run a second time.
    testsupport::Run(vm->LoadCatalogAsync({}));
    EXPECT_EQ(m_catalog->libraries.size(), asked);
    vm->CancelCatalogCommand()->Execute();
    ASSERT_TRUE(testsupport::WaitUntil([&vm] { return !vm->IsBusy(); }));
    EXPECT_EQ(vm->StatusMessage(), Text("AgentEditor.CatalogCancelled"));
    EXPECT_EQ(m_catalog->cancelled, 1);

    // An editor closed while it reads ends the read, which then touches nothing of it.
    auto closing = Make(AgentDefinition(QStringLiteral("n2")));
    closing->SetLibraryText(QStringLiteral("SHOPLIB"));
    EXPECT_TRUE(closing->LoadCatalogCommand()->Execute());
    closing.reset();
    // The counter already stands at 1 from the cancelled load above, so 2 means that destroying
    // the editor cancelled its own read. The service is still there to count it because the
    // fixture shares ownership.
    EXPECT_TRUE(testsupport::WaitUntil([this] { return m_catalog->cancelled == 2; }));
}

TEST_F(AgentEditorTest, TablesTakeTheNextFreeColourAndTheNinthStartsTheRoundAgain)
{
    // The numbers are padded to two digits, giving T01 to T10. That lets the search for "t0"
    // further down match T01 to T09 and leave out T10.
    for (int i = 1; i <= 10; ++i)
        m_catalog->entries.append(Entry(QStringLiteral("T%1").arg(i, 2, 10, QChar(u'0'))));
    m_catalog->entries.append(Unavailable(QStringLiteral("EMPTY")));
    const auto vm = Make(AgentDefinition(QStringLiteral("n1")));
    LoadCatalog(*vm);

    vm->ToggleCatalogEntry(EntryNamed(*vm, QStringLiteral("EMPTY")));
    vm->ToggleCatalogEntry(nullptr);
    EXPECT_EQ(vm->Tables()->Count(), 0) << "an unavailable entry or none adds nothing";
    EXPECT_FALSE(vm->HasChanges());

    QList<int> colours;
    for (int i = 1; i <= 9; ++i) {
        // The entry is passed as a QObject pointer inside a variant, the form in which markup
        // hands an item to a command. The other calls in this test use the typed method.
        vm->ToggleCatalogEntryCommand()->Execute(
            QVariant::fromValue<QObject*>(EntryNamed(*vm, QStringLiteral("T%1").arg(i, 2, 10, QChar(u'0')))));
        colours.append(vm->Tables()->At(i - 1)->ColorIndex());
    }
    // There are eight colours. The first eight tables use them all up, so the ninth has no free
    // one and starts again at 1.
    EXPECT_EQ(colours, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 1}));
    EXPECT_EQ(vm->SelectedTableName(), QStringLiteral("SHOPLIB/T09")) << "an added table is selected";
    EXPECT_TRUE(EntryNamed(*vm, QStringLiteral("T09"))->IsSelected());
    EXPECT_TRUE(vm->HasChanges());

    // Removing the table of colour 2 frees it; removing the selected one selects the first.
    vm->ToggleCatalogEntry(EntryNamed(*vm, QStringLiteral("T02")));
    EXPECT_FALSE(EntryNamed(*vm, QStringLiteral("T02"))->IsSelected());
    // After T02 is gone the tables hold 1, 3 to 8 and 1 again, so 2 is the lowest colour not in
    // use. The next colour is found from the gaps, not from the number of tables.
    EXPECT_EQ(vm->NextColorIndex(), 2);
    vm->ToggleCatalogEntry(EntryNamed(*vm, QStringLiteral("T09")));
    EXPECT_EQ(vm->SelectedTableName(), QStringLiteral("SHOPLIB/T01"));
    EXPECT_TRUE(vm->Tables()->At(0)->IsSelected());

    // The catalogue's entries know the agent's tables after a reload, names compared ignoring case.
    vm->SetCatalogSearchText(QStringLiteral("t0"));
    EXPECT_TRUE(EntryNamed(*vm, QStringLiteral("T01"))->IsSelected());
    EXPECT_FALSE(EntryNamed(*vm, QStringLiteral("T09"))->IsSelected());
}

TEST_F(AgentEditorTest, ColumnDetailsFollowInclusionChangesKeepingTheirEdits)
{
    m_catalog->entries = {Entry(QStringLiteral("ORDERS"))};
    const auto vm = Make(AgentDefinition(QStringLiteral("n1")));
    // The tester checks the model's row signals on every change and aborts the run on the first
    // inconsistency. Columns entering and leaving the details must therefore announce exactly the
    // rows they insert or remove.
    QAbstractItemModelTester tester(vm->ColumnDetails(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    LoadCatalog(*vm);
    vm->ToggleCatalogEntry(EntryNamed(*vm, QStringLiteral("ORDERS")));
    EXPECT_EQ(Names(vm->ColumnDetails()),
        (QStringList{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("AMOUNT")}));
    // ID brings "Number" and AMOUNT brings "Total" from the catalogue. NAME has an empty text
    // there, so it is not counted as a suggestion.
    EXPECT_EQ(vm->SuggestedDescriptionCount(), 2) << "the catalogue's texts are suggestions";
    EXPECT_EQ(vm->AllColumnsIncludedVariant(), QVariant(true));

    AgentColumnEditItem* amount = vm->ColumnDetails()->At(2);
    amount->SetDescription(QStringLiteral("Order total in euros"));
    EXPECT_EQ(amount->DescriptionSource(), DescriptionSource::Edited);
    amount->SetValuesText(QStringLiteral("0=none"));
    amount->SetIsFlagged(true);
    EXPECT_EQ(vm->Columns()->At(2)->Description(), QStringLiteral("Order total in euros"))
        << "the column list shows it";
    EXPECT_FALSE(vm->Columns()->At(2)->HasNoDescription());

    // Only ID is a key, so AMOUNT leaves the details although it was just edited. From here on the
    // item is fetched again from the list, and the earlier pointer is not used any more.
    vm->IncludeKeyColumns();
    EXPECT_EQ(Names(vm->ColumnDetails()), QStringList{QStringLiteral("ID")});
    EXPECT_EQ(vm->AllColumnsIncludedVariant(), QVariant());
    // The column list holds every column whether included or not, so AMOUNT is at 2 there. In the
    // details it comes back at 1, since NAME is still excluded and the table's order is kept.
    vm->Columns()->At(2)->SetIsIncluded(true);
    EXPECT_EQ(Names(vm->ColumnDetails()), (QStringList{QStringLiteral("ID"), QStringLiteral("AMOUNT")}));
    const AgentColumnEditItem* back = vm->ColumnDetails()->At(1);
    EXPECT_EQ(back->Description(), QStringLiteral("Order total in euros")) << "the edit came back with the column";
    EXPECT_EQ(back->ValuesText(), QStringLiteral("0=none"));
    EXPECT_TRUE(back->IsFlagged());
    EXPECT_EQ(vm->IncludedColumnsText(), Format("AgentEditor.IncludedColumns", 2, 3));

    vm->AcceptSuggestedDescriptions();
    EXPECT_EQ(vm->SuggestedDescriptionCount(), 0);
    // Reading and writing the empty variant mean different things. Read, it says that some columns
    // are included; written, it excludes all of them.
    vm->SetAllColumnsIncludedVariant(QVariant());
    EXPECT_FALSE(vm->HasColumnDetails()) << "none excludes every column";
    vm->SetAllColumnsIncludedVariant(true);

    const QList<AgentColumn> built = vm->BuildDefinition().TableList().first().ColumnList();
    ASSERT_EQ(built.size(), 3);
    // The three columns cover three ways a description can end up: ID's suggestion was accepted,
    // NAME never had a text, and AMOUNT was rewritten by hand. Excluding and including them all
    // again in between has not changed that.
    EXPECT_EQ(built[0].DescriptionSource(), DescriptionSource::Accepted);
    EXPECT_EQ(built[1].DescriptionSource(), DescriptionSource::None) << "no text, no suggestion";
    EXPECT_EQ(built[2].Description(), QStringLiteral("Order total in euros"));
    EXPECT_EQ(built[2].DescriptionSource(), DescriptionSource::Edited);
    EXPECT_EQ(built[2].Kind(), pilot::AgentColumnKind::Amount);
    EXPECT_TRUE(built[2].Marked());
    EXPECT_EQ(built[2].ValueList(),
        QList<pilot::AgentNamedText>{pilot::AgentNamedText(QStringLiteral("0"), QStringLiteral("none"))});
    EXPECT_TRUE(built[1].Included());
    EXPECT_EQ(vm->DescribedColumnCount(), 2);
}

TEST_F(AgentEditorTest, TheBuiltDefinitionHoldsTheLimitsToTheirRangesAndDropsBlankGuidance)
{
    const AgentDefinition source = Definition();
    const auto vm = Make(source);
    // The first two rows go past opposite ends of each range and the third lies inside and passes
    // unchanged. Together they give 1 to 20 steps, 1 to 100000 rows, 1 to 500 rows shown and 5 to
    // 600 for the spare limit.
    const std::vector<std::tuple<int, int, int, int, int, int, int, int>> limits{
        // max steps, row limit, rows shown, spare limit -> as saved
        {0, 250000, 0, 1, 1, 100000, 1, 5},
        {21, 0, 501, 601, 20, 1, 500, 600},
        {7, 5000, 40, 90, 7, 5000, 40, 90},
    };
    for (const auto& [steps, rows, shown, spare, savedSteps, savedRows, savedShown, savedSpare] : limits) {
        vm->SetMaxSteps(steps);
        vm->SetRowLimit(rows);
        vm->SetRowsShown(shown);
        vm->SetSecondaryLimit(spare);
        const AgentRunSettings saved = *vm->BuildDefinition().RunSettings();
        EXPECT_EQ(saved.MaxSteps(), savedSteps);
        EXPECT_EQ(saved.MaxRows(), savedRows);
        EXPECT_EQ(saved.RowsShown(), savedShown);
        EXPECT_EQ(saved.SpareLimit(), savedSpare);
        EXPECT_EQ(AgentRunSettings::SpareLimitRange.Clamp(spare), savedSpare);
        // Clamping the saved settings once more changes nothing, so the built definition does not
        // hold any other setting outside its range either.
        EXPECT_EQ(saved, saved.Clamped());
    }
    vm->SetProviderCommand()->Execute(2);
    vm->SetAnswerMode(1);
    vm->SetInputMode(1);
    EXPECT_TRUE(vm->UsesCommandLineProvider() && vm->SkipsAnswerNumberCheck() && vm->UsesHandsFree());

    vm->SetName(QStringLiteral("  Sales desk  "));
    // The only rule is blanked and a second, empty one is added. Both are dropped on building, and
    // the field then holds no list at all instead of an empty one.
    vm->Rules()->At(0)->SetText(QStringLiteral("   "));
    vm->AddRule();
    vm->AddNote();
    vm->Notes()->At(1)->SetText(QStringLiteral("  Orders ship weekly.  "));
    vm->AddExample();
    // A statement without a question is not enough for an example to be kept, so the built list
    // still has just the one from the source.
    vm->Examples()->At(1)->SetStatement(QStringLiteral("SELECT 1"));
    vm->GoToStep(7);

    const AgentDefinition built = vm->BuildDefinition();
    EXPECT_EQ(built.Name(), QStringLiteral("Sales desk"));
    EXPECT_EQ(built.Rules(), std::nullopt) << "only blank rules: none at all";
    EXPECT_EQ(built.HintList(),
        (QList<QString>{QStringLiteral("ID is the customer."), QStringLiteral("Orders ship weekly.")}));
    EXPECT_EQ(built.ExampleList().size(), 1) << "the example without a question is dropped";
    EXPECT_EQ(built.EditorStep(), 7);
    EXPECT_EQ(built.ModifiedAt(), Now);
    EXPECT_EQ(built.Status(), pilot::AgentStatus::Ready);
    EXPECT_EQ(built.HostName(), QStringLiteral("old.example")) << "a session without a host keeps the agent's";
    EXPECT_EQ(built.Relations(), source.Relations()) << "relations pass through";
    EXPECT_EQ(built.Id(), source.Id());
    // Provider 2 is the command line and input mode 1 is voice. The language was not touched in
    // the editor and so has to come through from the source settings.
    EXPECT_EQ(built.EffectiveSettings().Provider(), pilot::AgentModelProvider::CommandLine);
    EXPECT_EQ(built.EffectiveSettings().ChatMode(), pilot::AgentChatMode::Voice);
    EXPECT_EQ(built.EffectiveSettings().Language(), source.EffectiveSettings().Language());
    EXPECT_EQ(vm->SourceDefinition(), source) << "the source is never changed";

    // Without an included column the agent is saved incomplete, and the preview says why.
    for (AgentTableItem* table : vm->Tables()->ToList()) {
        vm->SelectTable(table);
        vm->IncludeNoColumns();
    }
    EXPECT_EQ(vm->BuildDefinition().Status(), pilot::AgentStatus::Incomplete);
    EXPECT_EQ(vm->ValidationText(), Text("Agents.ColumnsMissing"));
}

// The members the editor's pages bind read and write from markup, typed, without a warning.
TEST_F(AgentEditorTest, MarkupReadsAndWritesTheEditorAndItsItems)
{
    const auto vm = Make();
    testsupport::WindowHarness harness;
    QQmlComponent component(&harness.Engine());
    component.setData(R"(import QtQml
import Bridge
QtObject {
    required property AgentEditorViewModel editor
    readonly property string title: editor.title
    readonly property string table: editor.selectedTable ? editor.selectedTable.qualifiedName : ""
    readonly property string kindLabel: editor.columnDetails.get(0).kindChoices[3].label
    readonly property int kindIndex: editor.columnDetails.get(0).selectedKindIndex
    readonly property var all: editor.allColumnsIncluded
    readonly property string badge: editor.stepItems.get(0).badgeText
    readonly property int details: editor.columnDetails.count
    function edit() {
        editor.name = "Desk"
        editor.columnDetails.get(0).selectedKindIndex = 1
        editor.columnDetails.get(1).valuesText = "A=Active"
        editor.columns.get(1).isIncluded = true
        editor.maxSteps = 9
        editor.goToStepCommand.execute(5)
        editor.addRuleCommand.execute()
        editor.rules.get(1).text = "Be brief."
        editor.setProviderCommand.execute(1)
    }
}
)",
        QUrl());
    // The page holds a plain pointer to the editor and depends on the harness's engine. Locals are
    // destroyed in reverse order, so the page goes first; keep it declared after both.
    std::unique_ptr<QObject> page(component.createWithInitialProperties({{"editor", QVariant::fromValue(vm.get())}}));
    ASSERT_NE(page, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(page->property("table").toString(), QStringLiteral("SHOPLIB/CUSTOMERS"));
    EXPECT_EQ(page->property("kindLabel").toString(), Text("AgentEditor.KindQuantity"));
    EXPECT_EQ(page->property("kindIndex").toInt(), 0);
    // The empty variant may reach markup as undefined or as null, and either is accepted here. A
    // real true or false would fail the check.
    EXPECT_FALSE(page->property("all").isValid() && !page->property("all").isNull()) << "some are included";
    EXPECT_EQ(page->property("badge").toString(), QStringLiteral("\u2713"));
    // The order inside edit matters. The details first hold ID and CITY, so index 1 is CITY when
    // its values are set. Including NAME afterwards inserts it between them and moves CITY to 2,
    // so doing that first would give NAME the values.
    QMetaObject::invokeMethod(page.get(), "edit");
    EXPECT_EQ(page->property("title").toString(),
        Format("AgentEditor.TitleEdit", QStringLiteral("Desk"), QStringLiteral(" *")));
    EXPECT_EQ(page->property("all").toBool(), true) << "the binding followed the inclusion";
    EXPECT_EQ(page->property("details").toInt(), 3);
    EXPECT_EQ(page->property("kindIndex").toInt(), 1);
    EXPECT_EQ(vm->Step(), 5);
    const AgentDefinition built = vm->BuildDefinition();
    // The sample agent already has one rule, so the added one stands at index 1 in markup and last
    // in the built list.
    EXPECT_EQ(built.RuleList().last(), QStringLiteral("Be brief."));
    EXPECT_EQ(built.EffectiveSettings().MaxSteps(), 9);
    EXPECT_EQ(built.EffectiveSettings().Provider(), pilot::AgentModelProvider::AnthropicApi);
    EXPECT_EQ(built.TableList().first().ColumnList()[2].ValueList().size(), 1);
    // Markup errors, such as a misspelt property in a binding, show up as warnings instead of
    // failing the page, so an empty list is part of what this test proves.
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

TEST(AgentEditorItems, TheValuesTextKeepsOnlyCodesWithAMeaning)
{
    using Values = QList<pilot::AgentNamedText>;
    const auto named = [](const char* code, const char* meaning) {
        return pilot::AgentNamedText(QString::fromUtf8(code), QString::fromUtf8(meaning));
    };
    // Semicolon, bar and line break separate the pairs, and the first equals sign splits code from
    // meaning, so "I=Idle = long" keeps the second one in its meaning. Blanks are trimmed. A part
    // without an equals sign or without a code is dropped, while "X=" stays with an empty meaning.
    // When nothing is left the result is no list.
    const std::vector<std::pair<const char*, pilot::OptionalList<pilot::AgentNamedText>>> cases{
        {"A=Active; B", Values{named("A", "Active")}},
        {"B", std::nullopt},
        {" ; =orphan ;; ", std::nullopt},
        {"", std::nullopt},
        {" A = Active | I=Idle = long\nX=", Values{named("A", "Active"), named("I", "Idle = long"), named("X", "")}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(AgentColumnEditItem::ParseValues(QString::fromUtf8(text)), expected) << text;
    // Formatting writes semicolons whatever separator was typed, so a text that has been parsed
    // and written back may look different while holding the same pairs.
    EXPECT_EQ(AgentColumnEditItem::FormatValues(Values{named("A", "Active"), named("I", "Idle")}),
        QStringLiteral("A=Active; I=Idle"));

    int changes = 0;
    AgentColumnEditItem item(AgentColumn(QStringLiteral("ST"), QStringLiteral("A"), 1, 0, true, true,
                                 QStringLiteral("Status"), DescriptionSource::Suggested),
        [&changes] { ++changes; });
    EXPECT_EQ(item.Caption(), Format("AgentEditor.KeyCaption", QStringLiteral("1 A")));
    item.SetSelectedKindIndex(3);
    EXPECT_EQ(item.Kind(), pilot::AgentColumnKind::Quantity) << "quantities stand fourth";
    item.SetSelectedKind(std::nullopt);
    EXPECT_EQ(item.Kind(), pilot::AgentColumnKind::Quantity) << "none changes nothing";
    item.AcceptSuggestion();
    // Compare this with a text that is still only a suggestion: changing that one makes its source
    // Edited, as AMOUNT shows in the column details test. Accepting first changes the outcome.
    item.SetDescription(QStringLiteral("State"));
    EXPECT_EQ(item.DescriptionSource(), DescriptionSource::Accepted) << "an accepted text stays accepted";
    EXPECT_EQ(changes, 2);
    QList<int> kinds;
    for (const AgentColumnKindChoice& choice : AgentColumnKindChoice::All())
        kinds.append(choice.KindValue());
    // The order of the choices is not that of the values behind them: the fourth choice has value
    // 7. An index from the selection must therefore go through this list and not be cast to a
    // kind.
    EXPECT_EQ(kinds, (QList<int>{0, 1, 2, 7, 3, 4, 5, 6, 8}));
    EXPECT_THROW(AgentTextItem(QString(), {}), platform::ArgumentNullError);
    EXPECT_THROW(VM(AgentDefinition(QStringLiteral("x")), nullptr), platform::ArgumentNullError);
}

// No data connection: the catalogue comes over FTP from ftphost beside the session's TN5250 host.
TEST(AgentEditorOverFtp, WithoutADataConnectionTheCatalogueComesThroughFtpAfterASignIn)
{
    sharedhosts::SharedHosts hosts;
    TerminalSessionViewModel session;
    hosts.Connect(session);
    AgentEditorServices services;
    // The editor is pointed at the port the test's own FTP host is listening on, while the host
    // address comes from the connected session.
    services.ftpPort = hosts.Ftp().Port();
    VM vm(AgentDefinition(QStringLiteral("n1")), &session, services);
    vm.Load();
    vm.SetLibraryText(QStringLiteral("shoplib"));
    EXPECT_TRUE(vm.NeedsSignIn());
    EXPECT_TRUE(vm.NeedsCredentials());
    EXPECT_FALSE(vm.CanLoadCatalog());
    EXPECT_FALSE(vm.LoadCatalogCommand()->CanExecute());
    EXPECT_EQ(vm.CatalogHint(), Text("AgentEditor.CredentialsHint"));

    // The user name is typed with blanks around it and stays that way for the second attempt,
    // which succeeds, so surrounding blanks do not spoil a sign-in.
    vm.SetCatalogUser(QStringLiteral(" TESTUSR "));
    vm.SetCatalogPassword(QStringLiteral("WRONG"));
    EXPECT_TRUE(vm.LoadCatalogCommand()->CanExecute());
    testsupport::Run(vm.LoadCatalogCommand()->ExecuteAsync());
    EXPECT_FALSE(vm.StatusMessage().isEmpty());
    EXPECT_TRUE(vm.NeedsSignIn()) << "a failed sign-in leaves no service";
    // After a refused sign-in the password stays in its field so it can be corrected. It is
    // cleared only once a sign-in has worked.
    EXPECT_EQ(vm.CatalogPassword(), QStringLiteral("WRONG"));
    EXPECT_TRUE(vm.CatalogEntries()->Count() == 0);

    vm.SetCatalogPassword(QStringLiteral("TESTPSW"));
    testsupport::Run(vm.LoadCatalogCommand()->ExecuteAsync());
    EXPECT_EQ(vm.StatusMessage(), QString());
    EXPECT_EQ(vm.CatalogPassword(), QString()) << "the password is not kept";
    EXPECT_FALSE(vm.NeedsSignIn());
    EXPECT_TRUE(vm.CanLoadCatalog()) << "later loads need no password";
    QStringList names;
    for (const CatalogTableItem* item : vm.CatalogEntries()->ToList())
        names.append(item->Name());
    // The lower-case "notes" stands between ITEMS and ORDERS, so case does not count in the order.
    // By character code it would come last, and the entry taken by index 5 below would no longer
    // be ORDERS.
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("CUSTOMERS"), QStringLiteral("CUSTVIEW"), QStringLiteral("EMPTYTAB"),
            QStringLiteral("ITEMS"), QStringLiteral("notes"), QStringLiteral("ORDERS")}));
    EXPECT_EQ(vm.Catalog()->Library, QStringLiteral("SHOPLIB"));

    vm.ToggleCatalogEntry(vm.CatalogEntries()->At(5));
    vm.SetName(QStringLiteral("Orders"));
    const AgentDefinition built = vm.BuildDefinition();
    // Here the session is connected, so its host is written into the built definition. With an
    // unconnected session the source's host name is kept instead.
    EXPECT_EQ(built.HostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(built.TableList().first().QualifiedName(), QStringLiteral("SHOPLIB/ORDERS"));
    EXPECT_EQ(built.Status(), pilot::AgentStatus::Ready);

    // Refreshing reads the host again over the same channel.
    const int sessions = hosts.Ftp().AcceptedCount();
    testsupport::Run(vm.RefreshCatalogCommand()->ExecuteAsync());
    EXPECT_EQ(vm.StatusMessage(), QString());
    EXPECT_EQ(vm.CatalogEntries()->Count(), 6);
    EXPECT_EQ(hosts.Ftp().AcceptedCount(), sessions);
}

// The host's catalogue as SQLite holds it, attached to the ODBC connection the guard opens.
class CatalogueConnector : public ledger::IDataSourceConnector {
public:
    explicit CatalogueConnector(QString catalogue)
        : m_catalogue(std::move(catalogue))
    {
    }
    QCoro::Task<std::shared_ptr<ledger::IDataSource>> ConnectAsync(
        ledger::DataAccessRequest request, platform::CancellationToken token) override
    {
        // Attaching needs a connection that may write; nothing here writes after it.
        const ledger::DataAccessRequest attaching(request.Host(), request.Port(), request.User(), request.Password(),
            request.Provider(), request.Libraries(), request.Naming(), request.ExtraProperties(), false);
        ledger::OdbcConnector odbc(ledger::DataProviderKind::OdbcDsn);
        std::shared_ptr<ledger::IDataSource> source = co_await odbc.ConnectAsync(attaching, token);
        // SQLite attaches a database to one connection only, so the statement has to run on each
        // new source before it is handed out. Otherwise the catalogue's tables could not be found.
        const QString attach = testsupport::AttachCatalogueStatement(m_catalogue);
        co_await source->ExecuteAsync(attach, token);
        co_return source;
    }

private:
    QString m_catalogue;
};

// A host that never greets: the user's cancel and the channel's own time-out end the sign-in,
// each said as what it is, and the password stays for the next try.
// The editor loaded, SHOPLIB typed and the sample host's sign-in filled in.
void LoadedForSignIn(VM& vm)
{
    // Loading comes first because it fills the editor's fields from its definition; what the user
    // types has to go on top of that.
    vm.Load();
    vm.SetLibraryText(QStringLiteral("SHOPLIB"));
    vm.SetCatalogUser(QStringLiteral("TESTUSR"));
    vm.SetCatalogPassword(QStringLiteral("TESTPSW"));
}

// The FTP port typed in the editor is the one the catalogue is read from: a port nothing
// listens on is refused by name, the host's own port then loads.
TEST(AgentEditorOverFtp, TheCatalogueComesFromTheFtpPortTyped)
{
    sharedhosts::SharedHosts hosts;
    TerminalSessionViewModel session;
    hosts.Connect(session);
    // Kept for the whole test so that the port stays reserved as one that refuses connections,
    // both for the first load and for the comparison after the rejected entry.
    const testsupport::RefusedPort closed;
    AgentEditorServices services;
    services.ftpPort = closed.Port();
    VM vm(AgentDefinition(QStringLiteral("n1")), &session, services);
    LoadedForSignIn(vm);
    testsupport::Run(vm.LoadCatalogCommand()->ExecuteAsync());
    EXPECT_EQ(vm.StatusMessage(),
        ViewModelBase::FormatText(
            QStringLiteral("Transfer.ConnectionRefused"), QStringLiteral("127.0.0.1"), qint32(closed.Port())));
    EXPECT_TRUE(vm.NeedsSignIn());

    QSignalSpy announced(&vm, &VM::ftpPortChanged);
    // 70000 is above 65535, the highest TCP port, so the port in force stays. The signal is still
    // sent although the value is the same, because a bound input box would otherwise go on showing
    // 70000.
    vm.SetFtpPort(70000);
    EXPECT_EQ(vm.FtpPort(), closed.Port()) << "out of range";
    EXPECT_EQ(announced.count(), 1) << "the box shows the port in force again";
    // Only the port changes. The sign-in data from the failed attempt is still there, so the load
    // works without typing it again.
    vm.SetFtpPort(hosts.Ftp().Port());
    testsupport::Run(vm.LoadCatalogCommand()->ExecuteAsync());
    EXPECT_EQ(vm.StatusMessage(), QString());
    EXPECT_FALSE(vm.NeedsSignIn());
    EXPECT_EQ(vm.CatalogEntries()->Count(), 6);
}

TEST(AgentEditorOverFtp, ASilentHostEndsInACancelOrATimeOutAndKeepsThePassword)
{
    sharedhosts::SharedHosts hosts;
    TerminalSessionViewModel session;
    hosts.Connect(session);
    ftphost::FtpHostState state = ftphost::FtpHostState::Sample();
    // This host accepts the connection but does not send the greeting an FTP client waits for
    // first, so the sign-in hangs at its very first reply.
    state.faults.insert(ftphost::FtpHostFault::GreetingSilent);
    ftphost::FtpHostServer silent(std::move(state));
    ASSERT_TRUE(silent.Listen());
    AgentEditorServices services;
    services.ftpPort = silent.Port();
    VM vm(AgentDefinition(QStringLiteral("n1")), &session, services);
    LoadedForSignIn(vm);

    ASSERT_TRUE(vm.LoadCatalogCommand()->Execute());
    // Waiting for the accepted connection makes the cancel arrive during the sign-in. Cancelling
    // straight after Execute might end the load before it reached the host.
    ASSERT_TRUE(testsupport::WaitUntil([&silent] { return silent.AcceptedCount() == 1; }));
    vm.CancelCatalogLoad();
    ASSERT_TRUE(testsupport::WaitUntil([&vm] { return !vm.IsBusy(); }));
    EXPECT_EQ(vm.StatusMessage(), Text("AgentEditor.CatalogCancelled"));

    // The time-out is shortened only now, after the cancel part, so that it cannot end the first
    // load before the cancel does. It goes back when the object leaves its scope.
    const keel::FtpClient::ScopedCommandTimeout shortened(std::chrono::milliseconds(150));
    testsupport::Run(vm.LoadCatalogCommand()->ExecuteAsync());
    EXPECT_EQ(vm.StatusMessage(), Text("AgentEditor.CatalogTimedOut"));
    EXPECT_EQ(vm.CatalogPassword(), QStringLiteral("TESTPSW")) << "no channel, so the password stays";
    EXPECT_TRUE(vm.NeedsSignIn());
}

// A data connection reaching the session's host carries the catalogue: no sign-in, no FTP.
// One to another host is not used.
TEST(AgentEditorOverSql, ADataConnectionToTheSessionsHostServesTheCatalogueWithoutASignIn)
{
    ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
    testsupport::SqliteOdbcDriver driver;
    QTemporaryDir folder;
    const QString mainDb = folder.filePath(QStringLiteral("main.db"));
    // The main database needs no catalogue content, just a table to exist as a file. What the
    // editor reads is in the second database, which the connector attaches.
    testsupport::SqliteDatabase(mainDb).Execute(QStringLiteral("CREATE TABLE placeholder (x INTEGER);"));
    testsupport::WriteCatalogueDatabase(folder.filePath(QStringLiteral("qsys2.db")), ibmi::HostCatalogue::Sample());
    const auto guard = std::make_shared<ledger::DataAccessGuard>(
        ledger::DataFeatureSwitches(true, false, true, false, false, false));
    // The guard opens connections of this kind through the registered connector, so every
    // connection made below has the catalogue attached.
    guard->RegisterConnector(ledger::DataProviderKind::OdbcDsn,
        std::make_shared<CatalogueConnector>(folder.filePath(QStringLiteral("qsys2.db"))));
    const auto connection = std::make_shared<ledger::DataConnection>(guard);
    // The host name only labels the request; the data comes from the SQLite file in the connection
    // string, which is why "other.example" can be opened too. The assertion inside leaves just
    // this lambda, so a failure there is recorded but the test runs on.
    const auto connect = [&connection, &mainDb](const char* host) {
        const ledger::DataAccessRequest request(QString::fromLatin1(host), 8471, QStringLiteral("CLERK"),
            QStringLiteral("db-secret"), ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(mainDb), true);
        testsupport::Run(connection->ConnectAsync(request, QStringLiteral("profile"), {}));
        ASSERT_TRUE(connection->IsOpen());
    };

    sharedhosts::SharedHosts hosts;
    TerminalSessionViewModel session;
    hosts.Connect(session);
    AgentEditorServices services;
    services.connection = connection;
    // An FTP host that works is offered as well, so the editor really has a choice. The count of
    // zero accepted connections at the end of the load then shows that it took the data
    // connection.
    services.ftpPort = hosts.Ftp().Port();
    VM vm(AgentDefinition(QStringLiteral("n1")), &session, services);
    vm.Load();
    vm.SetLibraryText(QStringLiteral("shoplib"));

    connect("other.example");
    EXPECT_TRUE(vm.NeedsSignIn()) << "another host's connection does not count";
    EXPECT_FALSE(vm.CanLoadCatalog());
    // The host is given with blanks around it and still matches the session's, so the comparison
    // ignores them. The editor learns of the new connection by itself, without a reload.
    connect(" 127.0.0.1 ");
    EXPECT_FALSE(vm.NeedsSignIn()) << "the connection's change is heard";
    EXPECT_FALSE(vm.NeedsCredentials());
    ASSERT_TRUE(vm.LoadCatalogCommand()->CanExecute());

    testsupport::Run(vm.LoadCatalogCommand()->ExecuteAsync());
    EXPECT_EQ(vm.StatusMessage(), QString());
    EXPECT_EQ(vm.CatalogEntries()->Count(), 6);
    EXPECT_EQ(vm.CatalogEntries()->At(0)->RowCountText(), QLocale().toString(42));
    EXPECT_EQ(hosts.Ftp().AcceptedCount(), 0) << "nothing went over FTP";

    // The channel read the connection as it was: once it points elsewhere it serves no more.
    connect("other.example");
    EXPECT_TRUE(vm.NeedsSignIn());
    // Coming back to the session's host is enough to be served again, and the refresh that follows
    // has to read through the connection as it is now.
    connect("127.0.0.1");
    EXPECT_FALSE(vm.NeedsSignIn());
    testsupport::Run(vm.RefreshCatalogCommand()->ExecuteAsync());
    EXPECT_EQ(vm.StatusMessage(), QString());
    EXPECT_EQ(vm.CatalogEntries()->Count(), 6);
    // A closed connection counts as none, so the editor falls back to asking for an FTP sign-in.
    testsupport::Run(connection->DisconnectAsync());
    EXPECT_TRUE(vm.NeedsSignIn());
}

// An FTP connection the host dropped is said as such, and the next load signs in again.
TEST(AgentEditorOverFtp, ADroppedConnectionAsksForTheSignInAgain)
{
    sharedhosts::SharedHosts hosts;
    TerminalSessionViewModel session;
    hosts.Connect(session);
    // The server is held by a pointer of its own so the test can destroy it halfway through. The
    // FTP host that comes with the shared hosts is not used here.
    auto ftp = std::make_unique<ftphost::FtpHostServer>();
    ASSERT_TRUE(ftp->Listen());
    AgentEditorServices services;
    services.ftpPort = ftp->Port();
    VM vm(AgentDefinition(QStringLiteral("n1")), &session, services);
    LoadedForSignIn(vm);
    testsupport::Run(vm.LoadCatalogCommand()->ExecuteAsync());
    // The test stops here if the first load failed, because dropping a connection that was not
    // established would prove nothing about the refresh.
    ASSERT_EQ(vm.CatalogEntries()->Count(), 6) << vm.StatusMessage().toStdString();

    ftp.reset();
    // The crash log's handler is replaced for the refresh only, to show that a lost connection
    // does not reach it. This is the opposite of the broken reply in the catalogue failures test,
    // which has to be reported.
    QStringList reported;
    const platform::UnhandledExceptionHandler previous = platform::SetUnhandledExceptionHandler(
        [&reported](const QString& context, std::exception_ptr) { reported.append(context); });
    testsupport::Run(vm.RefreshCatalogCommand()->ExecuteAsync());
    platform::SetUnhandledExceptionHandler(previous);
    EXPECT_TRUE(reported.isEmpty()) << "a broken connection is no fault of the program";
    // Only the host's address is looked for, since the exact wording depends on how the lost
    // connection comes to light.
    EXPECT_TRUE(vm.StatusMessage().contains(QStringLiteral("127.0.0.1"))) << vm.StatusMessage().toStdString();
    EXPECT_FALSE(vm.IsBusy());
    EXPECT_TRUE(vm.NeedsSignIn());
    EXPECT_TRUE(vm.NeedsCredentials()) << "the password went with the first sign-in";
}

} // namespace
} // namespace vitrine
