// The model checks on the workspace: the findings with their counts, status and badge, the
// quick fixes, the names they choose, the summary line, the bottom panel's tabs and the kinds
// the operations run as.

#include "workspace_fixtures.h"

#include "loupe/model/model_checker.h"

#include <QAbstractItemModelTester>

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using vitrine::CheckFindingItem;
using vitrine::DataModelWorkspaceViewModel;
using namespace workspacetest;

namespace {

// Builds small models through the workspace view model, runs the checks on them and compares the
// findings, the status, the tabs and the effect of the quick fixes. JoinModel prepares a two-table
// join and keeps its nodes in m_a and m_b, while tests that need less call Make themselves. A test
// changes the model, calls RunChecks and only then looks a finding up, because an edit leaves the
// earlier findings stale. Applying a quick fix runs the checks again, so a finding is looked up
// anew after each fix.
class WorkspaceChecks : public WorkspaceFixture {
protected:
    // A joined to B on fields of two types, neither side keyed by them; B's REF a key.
    DataModelWorkspaceViewModel& JoinModel()
    {
        DataModelWorkspaceViewModel& vm = Make();
        vm.SetLibrary(QStringLiteral("SHOPLIB"));
        vm.SetSourceName(QStringLiteral("CUSTLF"));
        // A is added first and so becomes the primary table. This decides which keys and rules
        // below count as set on the wrong table.
        m_a = AddTable(vm,
            loupe::TableDefinition(QStringLiteral("A"), QString(), {fixtures::Field("ID"), fixtures::Field("CODE")},
                QStringList{QStringLiteral("ID")}, QList<QStringList>{{QStringLiteral("ID")}}));
        m_b = AddTable(vm,
            loupe::TableDefinition(QStringLiteral("B"), QString(),
                {fixtures::Field("REF", "P", 5), fixtures::Field("CODE", "P", 5)}, QStringList{QStringLiteral("REF")},
                QList<QStringList>{{QStringLiteral("REF")}}));
        // Rows count from 0, so 1 to 1 joins CODE to CODE. The drag's result is checked with
        // EXPECT because an ASSERT can only stand in a function returning void, and this one
        // returns the view model.
        vm.StartLinkDrag(m_a, 1);
        EXPECT_TRUE(vm.CompleteLinkDrag(m_b, 1));
        // Two included fields named CODE would give a duplicate name finding. Leaving B's out
        // keeps the counts of the first test free of it, until the quick fix test includes the
        // field again.
        Entry(vm, "B", "CODE")->SetIsIncluded(false);
        return vm;
    }
    // Matches the field's own name, not the name the entry may have been given, so B's CODE is
    // still found once it is called CODE1. The result is null when the model has no such pair, and
    // the tests use it unchecked, so they must ask for fields their model holds.
    static loupe::ModelEntryPtr Entry(DataModelWorkspaceViewModel& vm, const char* table, const char* field)
    {
        for (const loupe::ModelEntryPtr& entry : vm.Entries()) {
            if (entry->TableName() == QLatin1String(table) && entry->FieldName() == QLatin1String(field))
                return entry;
        }
        return nullptr;
    }
    // Gives one line per finding, key and target, for the failure messages: a wrong count then
    // shows which findings were there.
    static std::string Findings(const DataModelWorkspaceViewModel& vm)
    {
        std::string text;
        for (const CheckFindingItem* item : vm.Findings()->ToList())
            text += item->MessageKey().toStdString() + " " + item->Target().toStdString() + "\n";
        return text;
    }
    // Returns the first finding with the key, or null. Tests use it both ways, to fetch a finding
    // for fixing and to prove that none of that kind is left.
    static CheckFindingItem* FindingOf(const DataModelWorkspaceViewModel& vm, const char* key)
    {
        for (CheckFindingItem* item : vm.Findings()->ToList()) {
            if (item->MessageKey() == QLatin1String(key))
                return item;
        }
        return nullptr;
    }

    // Filled by JoinModel alone; both stay null in a test that calls Make directly.
    loupe::TableNodePtr m_a;
    loupe::TableNodePtr m_b;
};

TEST_F(WorkspaceChecks, OneErrorAndThreeWarningsGiveBadgeFourWithItsWarningMark)
{
    DataModelWorkspaceViewModel& vm = JoinModel();
    // The testers are attached before the checks run, so they watch the rows being filled in. In
    // Fatal mode a broken model signal ends the test program at once.
    QAbstractItemModelTester findings(vm.Findings(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester tabs(vm.BottomPanelTabs(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The access path of another file, yet keys of its own: a warning.
    vm.SetAccessPathReference(QStringLiteral("SHOPLIB/OTHER"));
    // B is not the primary table, so a key on its REF gives the one error.
    Entry(vm, "B", "REF")->SetKeyPosition(1);
    vm.RunChecks();
    // The status has a text of its own for exactly one error, so the lines below make sense only
    // if this count holds.
    ASSERT_EQ(vm.ErrorCount(), 1) << Findings(vm);
    EXPECT_EQ(vm.WarningCount(), 3) << Findings(vm);
    EXPECT_EQ(vm.Status(), Text(DataModelWorkspaceViewModel::OneErrorKey));
    // These two answer different questions: ChecksCurrent says whether the findings still belong
    // to the model as it stands, ChecksPassed whether the outcome was good.
    EXPECT_TRUE(vm.ChecksCurrent());
    EXPECT_FALSE(vm.ChecksPassed()) << "an error, and no library checked";
    EXPECT_EQ(vm.CurrentBottomPanelPage(), vitrine::BottomPanelPage::Findings);
    EXPECT_GE(vm.BottomPanelHeight(), vitrine::WorkspaceLayout::TallBottomPanelHeight);
    // The badge adds both severities, 1 error + 3 warnings = 4.
    const vitrine::BottomPanelTab* tab = vm.BottomPanelTabs()->At(4);
    EXPECT_EQ(tab->BadgeText(), QStringLiteral("4"));
    EXPECT_TRUE(tab->IsWarning());
    EXPECT_TRUE(tab->IsSelected());
    // Two fields of A and two of B. The excluded CODE of B is counted as well, so the badge shows
    // all entries and not just the included ones.
    EXPECT_EQ(vm.BottomPanelTabs()->At(0)->BadgeText(), QStringLiteral("4")) << "four entries";
    EXPECT_FALSE(vm.BottomPanelTabs()->At(0)->IsSelected());

    const CheckFindingItem* error = FindingOf(vm, loupe::ModelChecker::KeyNotOnPrimaryKey);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->CanFix());
    EXPECT_EQ(error->SeverityMark(), QString(QChar(CheckFindingItem::ErrorMark)));
    // The argument is the gap between mark and text. The error heads the list although three
    // warnings stand beside it.
    EXPECT_EQ(vm.Checks()->FindingLines(QStringLiteral("  ")).first(),
        error->SeverityMark() + QStringLiteral("  ") + error->Text());
    // Only the end is compared: the counts of tables, relations and fields stand in front of it.
    EXPECT_TRUE(vm.SummaryText().endsWith(Text(DataModelWorkspaceViewModel::SummaryOneErrorKey)
        + QLatin1String(DataModelWorkspaceViewModel::SummarySeparator)
        + Format(DataModelWorkspaceViewModel::SummaryWarningsKey, 3)))
        << vm.SummaryText().toStdString();

    // Any edit makes the findings stale.
    vm.SetTableColor(m_a, 5);
    EXPECT_FALSE(vm.ChecksCurrent());
}

TEST_F(WorkspaceChecks, ACheckWithoutFindingsLeavesTheBottomPageAndAnEmptyModelSumsUpInThreeLines)
{
    DataModelWorkspaceViewModel& vm = Make();
    // Taken before any check has run: three zero counts and no part about errors or warnings.
    EXPECT_EQ(vm.SummaryText(),
        QStringList({Format(DataModelWorkspaceViewModel::SummaryTablesKey, 0),
                        Format(DataModelWorkspaceViewModel::SummaryRelationsKey, 0),
                        Format(DataModelWorkspaceViewModel::SummaryFieldsKey, 0)})
            .join(QLatin1String(DataModelWorkspaceViewModel::SummarySeparator)));
    vm.SetLibrary(QStringLiteral("SHOPLIB"));
    vm.SetSourceName(QStringLiteral("CUSTLF"));
    vm.SetSourceKind(loupe::DocumentSourceKind::SingleFile);
    AddTable(vm, HostTable(QStringLiteral("CUST"), {QStringLiteral("CUSNO")}));
    // A page other than Findings is chosen first. A check that finds something opens the Findings
    // page, as the test above shows, so the Report page still being open afterwards proves that
    // nothing switched it.
    vm.SetBottomPanelPage(vitrine::BottomPanelPage::Report);
    vm.RunChecks();
    ASSERT_EQ(vm.FindingCount(), 0) << Findings(vm);
    EXPECT_EQ(vm.Status(), Text(DataModelWorkspaceViewModel::AllClearKey));
    EXPECT_EQ(vm.CurrentBottomPanelPage(), vitrine::BottomPanelPage::Report);
    EXPECT_FALSE(vm.ModelReportText().isEmpty());
}

// The three fixes run one after another on the same model, so each part starts from what the fix
// before it left behind.
TEST_F(WorkspaceChecks, QuickFixesAnswerTheMarkedFindings)
{
    DataModelWorkspaceViewModel& vm = JoinModel();
    // A key off the primary table: the key goes, and the field orders the join's duplicates.
    vm.SelectRelation(vm.Relations().first());
    // The setter works on the selected relation, hence the selection just before it. Name 1 is the
    // left outer join.
    vm.SetSelectedRelationKindName(vm.RelationKindNames().at(1));
    Entry(vm, "B", "REF")->SetKeyPosition(1);
    vm.RunChecks();
    CheckFindingItem* key = FindingOf(vm, loupe::ModelChecker::KeyNotOnPrimaryKey);
    ASSERT_TRUE(key) << Findings(vm);
    // Read after the preparation, so that the difference belongs to the fix alone. It changes two
    // things, the entry's key position and the relation's duplicate order, yet must be undone in
    // one step.
    const qsizetype undos = vm.Document()->UndoCount();
    vm.ApplyQuickFix(key);
    EXPECT_EQ(Entry(vm, "B", "REF")->KeyPosition(), 0);
    EXPECT_EQ(vm.Relations().first()->DuplicateOrder(), QStringLiteral("REF"));
    EXPECT_EQ(vm.Document()->UndoCount(), undos + 1);
    EXPECT_FALSE(FindingOf(vm, loupe::ModelChecker::KeyNotOnPrimaryKey)) << "the checks ran again";

    // A rule on the secondary file: dynamic selection.
    vm.AddEntryGroupList(0, QStringLiteral("REF"));
    // The new list comes with one item for REF already in it; REF belongs to B, the secondary
    // table.
    vm.EntryGroupLists()->At(0)->Items()->At(0)->SetValue1(QStringLiteral("1"));
    vm.RunChecks();
    CheckFindingItem* secondary = FindingOf(vm, loupe::ModelChecker::RuleOnSecondaryFileKey);
    ASSERT_TRUE(secondary) << Findings(vm);
    vm.ApplyQuickFix(secondary);
    EXPECT_TRUE(vm.DynamicSelect());

    // Two included fields of one name: the field of the table the finding names is renamed to a
    // free name, the first holder (the primary table's) keeps its own.
    Entry(vm, "B", "CODE")->SetIsIncluded(true);
    // A.CODE and B.CODE are both included now and clash.
    vm.RunChecks();
    CheckFindingItem* duplicate = FindingOf(vm, loupe::ModelChecker::DuplicateNameKey);
    ASSERT_TRUE(duplicate) << Findings(vm);
    // The arguments are the shared name, the table that keeps it and the table whose field is
    // renamed, in that order.
    EXPECT_EQ(duplicate->Text(),
        Format(
            loupe::ModelChecker::DuplicateNameKey, QStringLiteral("CODE"), QStringLiteral("A"), QStringLiteral("B")));
    vm.ApplyQuickFix(duplicate);
    EXPECT_EQ(Entry(vm, "B", "CODE")->Name(), QStringLiteral("CODE1"));
    // An empty name means the entry goes by its field's name, so A's field is still CODE without
    // having been touched.
    EXPECT_EQ(Entry(vm, "A", "CODE")->Name(), QString());
    EXPECT_FALSE(FindingOf(vm, loupe::ModelChecker::DuplicateNameKey));

    // A marked finding without a fix of its own offers none.
    const CheckFindingItem plain(
        loupe::CheckFinding(loupe::FindingSeverity::Error,
            platform::LocalizedMessage::Create(QString::fromLatin1(loupe::ModelChecker::RedundantRelationKey)),
            QString(), true),
        vitrine::WorkspaceChecks::HasQuickFix(QString::fromLatin1(loupe::ModelChecker::RedundantRelationKey)));
    // The finding itself is flagged as fixable, but HasQuickFix knows no fix for this key, and
    // that answer decides.
    EXPECT_FALSE(plain.CanFix());
}

// MakeUniqueEntryName only proposes a name and changes no entry, which is why it can be asked
// about the same entry repeatedly. It adds a digit even when nobody else holds the name.
TEST_F(WorkspaceChecks, UniqueNamesTakeADigit)
{
    DataModelWorkspaceViewModel& vm = Make();
    AddTable(vm,
        HostTable(QStringLiteral("T"), {QStringLiteral("CUSTOMERNO"), QStringLiteral("SHORT"), QStringLiteral("X")}));
    const loupe::ModelEntryPtr longName = vm.Entries().at(0);
    const loupe::ModelEntryPtr shortName = vm.Entries().at(1);
    const loupe::ModelEntryPtr other = vm.Entries().at(2);
    // CUSTOMERNO already fills the ten characters a name may have, so its last one gives way to
    // the digit: CUSTOMERN + 1.
    EXPECT_EQ(vm.MakeUniqueEntryName(*longName), QStringLiteral("CUSTOMERN1")) << "ten characters: the first nine";
    EXPECT_EQ(vm.MakeUniqueEntryName(*shortName), QStringLiteral("SHORT1"));
    // SHORT1 is now held by an included entry, so the count goes on to 2.
    other->SetName(QStringLiteral("SHORT1"));
    EXPECT_EQ(vm.MakeUniqueEntryName(*shortName), QStringLiteral("SHORT2"));
    other->SetIsIncluded(false);
    EXPECT_EQ(vm.MakeUniqueEntryName(*shortName), QStringLiteral("SHORT1")) << "an excluded entry takes no name";
}

// The kind starts as an SQL view each time; running the operations as a logical file replaces it
// by one that suits the number of tables, a single file for one and a join for two.
TEST_F(WorkspaceChecks, TheOperationsRunAsTheKindTheModelAllows)
{
    DataModelWorkspaceViewModel& vm = Make();
    // CPF9801 is the host's message for an object it cannot find, so the existence check answers
    // that nothing is there yet.
    m_access->channel->Refuse(QStringLiteral("CHKOBJ"), QStringLiteral("CPF9801"));
    vm.SetHostUser(QStringLiteral("U"));
    vm.SetHostPassword(QStringLiteral("P"));
    AddTable(vm, HostTable(QStringLiteral("CUST"), {QStringLiteral("CUSNO")}));
    vm.SetSourceKind(loupe::DocumentSourceKind::SqlView);
    testsupport::Run(vm.Host()->RunOperationsAsLogicalFile());
    EXPECT_EQ(vm.SourceKind(), loupe::DocumentSourceKind::SingleFile);
    EXPECT_TRUE(vm.IsOperationsVisible());
    AddTable(vm, HostTable(QStringLiteral("ORD"), {QStringLiteral("ORDNO")}));
    // Set back to the SQL view, since the first run has left the single file kind behind.
    vm.SetSourceKind(loupe::DocumentSourceKind::SqlView);
    testsupport::Run(vm.Host()->RunOperationsAsLogicalFile());
    EXPECT_EQ(vm.SourceKind(), loupe::DocumentSourceKind::Join);
    vm.ShowReportOptions();
    EXPECT_TRUE(vm.IsReportOptionsOpen());
}

} // namespace
