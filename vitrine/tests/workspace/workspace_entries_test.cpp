// The entries in step with the tables, the entry panel, the condition choices and the
// select/omit rules with their editors.

#include "workspace_fixtures.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace vitrine {

// A table read again replaces its node under the workspace, as the catalogue's next read may.
struct WorkspaceTestAccess {
    // Swaps the node in the private table list and then calls SyncEntries, since a direct change
    // of the list does not bring the entries along. The old node must be in the diagram: for an
    // unknown one indexOf gives -1, which is no valid index for replace.
    static void ReplaceNode(
        DataModelWorkspaceViewModel& vm, const loupe::TableNodePtr& old, const loupe::TableNodePtr& replacement)
    {
        vm.m_tables.replace(vm.m_tables.indexOf(old), replacement);
        vm.SyncEntries();
    }
};

} // namespace vitrine

using vitrine::DataModelWorkspaceViewModel;
using vitrine::EntryCodeOption;
using vitrine::EntryGroupItemViewModel;
using vitrine::EntryGroupListEditorViewModel;
using namespace workspacetest;

namespace {

// Adds nothing to the fixture; the class gives this file's tests a suite name of their own.
class WorkspaceEntries : public WorkspaceFixture { };

TEST_F(WorkspaceEntries, EntriesFollowTheTablesAndSurviveACaseOnlyRename)
{
    DataModelWorkspaceViewModel& vm = Make();
    QAbstractItemModelTester tester(
        vm.EntryEditor()->EntriesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const loupe::TableNodePtr notes
        = AddTable(vm, HostTable(QStringLiteral("notes"), {QStringLiteral("ID"), QStringLiteral("NOTE")}));
    ASSERT_EQ(vm.Entries().size(), 2);
    // Three edits that have to survive the replacement further down: a name and a heading on the
    // second entry, and the exclusion of the first.
    vm.Entries().at(1)->SetName(QStringLiteral("remark"));
    vm.Entries().at(1)->SetHeading(QStringLiteral("Remark"));
    vm.Entries().at(0)->SetIsIncluded(false);

    // Moving the table keeps the very entries.
    const loupe::ModelEntryPtr kept = vm.Entries().at(1);
    notes->MoveTo(400, 400);
    vm.SyncEntries();
    EXPECT_EQ(vm.Entries().at(1), kept);

    // A new node with the same fields, whose table name differs only in case. The old entries are
    // matched to it without regard to case, so their edits carry over while Node() changes to the
    // new one.
    const auto upper = std::make_shared<loupe::TableNode>(
        HostTable(QStringLiteral("NOTES"), {QStringLiteral("ID"), QStringLiteral("NOTE")}), 32, 32);
    vitrine::WorkspaceTestAccess::ReplaceNode(vm, notes, upper);
    ASSERT_EQ(vm.Entries().size(), 2);
    EXPECT_EQ(vm.Entries().at(1)->Node(), upper) << "the entries belong to the node now shown";
    EXPECT_EQ(vm.Entries().at(1)->Name(), QStringLiteral("REMARK"));
    EXPECT_EQ(vm.Entries().at(1)->Heading(), QStringLiteral("Remark"));
    EXPECT_FALSE(vm.Entries().at(0)->IsIncluded());
    // Of ID and NOTE only NOTE is included, hence "1". The state for all entries has three values:
    // true, false, and no value when they differ, as here.
    EXPECT_EQ(vm.IncludedEntryCountText(), QStringLiteral("1"));
    EXPECT_EQ(vm.AllEntriesIncluded(), std::nullopt) << "mixed";
    vm.SetAllEntriesIncluded(true);
    EXPECT_EQ(vm.AllEntriesIncluded(), std::optional<bool>(true));
}

TEST_F(WorkspaceEntries, TheEntryPanelEditsTheSelectedEntry)
{
    DataModelWorkspaceViewModel& vm = Make();
    AddTable(vm, HostTable(QStringLiteral("CUST"), {QStringLiteral("CUSNO"), QStringLiteral("NAME")}));
    // With nothing selected the panel still answers with fixed values, so its fields can be shown
    // before the first selection.
    EXPECT_EQ(vm.EntryDecimals(), -1) << "without an entry";
    EXPECT_EQ(vm.FormatNumber1(), 1);
    const loupe::ModelEntryPtr entry = vm.Entries().at(1);
    vm.SelectEntry(entry);
    EXPECT_TRUE(entry->IsSelected());
    EXPECT_FALSE(vm.Entries().at(0)->IsSelected());
    EXPECT_EQ(vm.SelectedEntryCaption(), QStringLiteral("CUST.NAME"));

    // Counted after the selection, so that the four format changes below are all that is added:
    // kind, parameters, second number and object name.
    const qsizetype undos = vm.Document()->UndoCount();
    // Choosing the kind fills in a complete format at once: the entry's own field, start 1 and
    // length 0. The later setters change single parts of it.
    vm.SetSelectedFormatKindOption(vitrine::FormatKindOption(loupe::FormatKind::Substring));
    EXPECT_EQ(entry->Format(),
        loupe::FormatSpec(loupe::FormatKind::Substring, QStringList{QStringLiteral("NAME")}, 1, 0, QString()));
    EXPECT_TRUE(vm.IsFormatKind2());
    // Commas and blanks both separate and empty pieces fall out, so the comma with its blank and
    // the double blank each count as one separator and three names remain.
    vm.SetFormatParameters(QStringLiteral("NAME, CITY  X"));
    EXPECT_EQ(entry->Format().FieldsOrEmpty(),
        (QStringList{QStringLiteral("NAME"), QStringLiteral("CITY"), QStringLiteral("X")}));
    vm.SetFormatNumber2(5);
    vm.SetFormatObjectName(QStringLiteral(" lib/tbl "));
    EXPECT_EQ(entry->Format().Length(), 5);
    EXPECT_EQ(entry->Format().ObjectName(), QStringLiteral("LIB/TBL"));
    EXPECT_EQ(vm.Document()->UndoCount(), undos + 4) << "one step per change";

    vm.SetEntryDataType(QString());
    EXPECT_EQ(entry->DataType(), QChar(u' '));
    EXPECT_EQ(vm.EntryDataType(), QString()) << "a blank reads back empty";
    // Of the text typed only the first character after the blanks counts, as a capital: " pz"
    // becomes P.
    vm.SetEntryDataType(QStringLiteral(" pz"));
    EXPECT_EQ(vm.EntryDataType(), QStringLiteral("P"));
    vm.SetEntryJoinReference(2);
    vm.SetEntryLength(12);
    vm.SetEntryDecimals(2);
    EXPECT_EQ(std::tuple(entry->JoinReference(), entry->Length(), entry->Decimals()), std::tuple(2, 12, 2));
    vm.SetSelectedUsageOption(vitrine::FieldUsageOption(loupe::FieldUsage::InputOnly));
    EXPECT_EQ(entry->Usage(), loupe::FieldUsage::InputOnly);
    // Going back to None discards the whole format, so the three fields, the length 5 and LIB/TBL
    // are gone as well.
    vm.SetSelectedFormatKindOption(vitrine::FormatKindOption(loupe::FormatKind::None));
    EXPECT_EQ(entry->Format(), loupe::FormatSpec::Default());
}

TEST_F(WorkspaceEntries, TheConditionChoicesAndTheirTexts)
{
    // The order is part of what is tested: ConditionsGoToTheModelAndComeBack picks its options by
    // their position in this list.
    const QList<EntryCodeOption>& all = EntryCodeOption::All();
    ASSERT_EQ(all.size(), 12);
    const char* expected[] = {EntryCodeOption::EqualKey, EntryCodeOption::NotEqualKey, EntryCodeOption::GreaterKey,
        EntryCodeOption::GreaterOrEqualKey, EntryCodeOption::LessKey, EntryCodeOption::LessOrEqualKey,
        EntryCodeOption::ValuesKey, EntryCodeOption::RangeKey, EntryCodeOption::IsNullKey,
        EntryCodeOption::IsNotNullKey, EntryCodeOption::NotLessKey, EntryCodeOption::NotGreaterKey};
    QSet<QString> codes;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(all[i].TranslationKey(), QString::fromLatin1(expected[i])) << i;
        if (all[i].Kind() == loupe::ConditionKind::Comparison)
            codes.insert(all[i].Code());
    }
    // Twelve choices less the value list, the range and the two null tests leave eight
    // comparisons. A set drops doubles, so a size of 8 means that no two share a code.
    EXPECT_EQ(codes.size(), 8) << "the seven comparisons differ from each other and from the built-in code";
    EXPECT_EQ(QString::fromLatin1(EntryCodeOption::BuiltInCode).size(), 10);
    // A code the list does not know, and a one-letter one, are equal comparisons.
    EXPECT_EQ(EntryCodeOption(QStringLiteral("E"), loupe::ConditionKind::Comparison).TranslationKey(),
        QString::fromLatin1(EntryCodeOption::EqualKey));
    EXPECT_EQ(EntryCodeOption(QStringLiteral("ge"), loupe::ConditionKind::Comparison).TranslationKey(),
        QString::fromLatin1(EntryCodeOption::GreaterOrEqualKey));
}

TEST_F(WorkspaceEntries, ConditionsGoToTheModelAndComeBack)
{
    int changes = 0;
    const vitrine::ChangeCallback count = [&changes] { ++changes; };
    struct Case {
        loupe::EntryGroup group;
        int option;
    };
    // Each group is paired with the position of the option it should show. The two null tests
    // differ only in their code, EQ for null and NE for not null, and "lt" shows that the case of
    // a code does not matter.
    const Case cases[] = {
        {loupe::EntryGroup(QStringLiteral("CITY"), loupe::ConditionKind::Comparison, QStringLiteral("EQ"),
             QStringList{QStringLiteral("Madrid")}, false, QString()),
            0},
        {loupe::EntryGroup(QStringLiteral("QTY"), loupe::ConditionKind::Comparison, QStringLiteral("lt"),
             QStringList{QStringLiteral("-1")}, true, QString()),
            4},
        {loupe::EntryGroup(QStringLiteral("ITEM"), loupe::ConditionKind::ValueList, QStringLiteral("COMPARISON"),
             QStringList{QStringLiteral("A1"), QStringLiteral("B2")}, false, QString()),
            6},
        {loupe::EntryGroup(QStringLiteral("QTY"), loupe::ConditionKind::Range, QStringLiteral("COMPARISON"),
             QStringList{QStringLiteral("1"), QStringLiteral("100")}, true, QString()),
            7},
        {loupe::EntryGroup(QStringLiteral("CITY"), loupe::ConditionKind::NullTest, QStringLiteral("EQ"), std::nullopt,
             false, QString()),
            8},
        {loupe::EntryGroup(QStringLiteral("CITY"), loupe::ConditionKind::NullTest, QStringLiteral("NE"), std::nullopt,
             false, QString()),
            9},
    };
    for (const Case& c : cases) {
        EntryGroupItemViewModel item(count, c.group);
        EXPECT_EQ(item.CodeOption(), EntryCodeOption::All().at(c.option)) << c.group.ToString().toStdString();
        const loupe::EntryGroup back = item.ToModel();
        // The parts are compared one by one, not the groups as wholes: kind, values and resulting
        // keyword must come back.
        EXPECT_EQ(back.Kind(), c.group.Kind());
        EXPECT_EQ(back.ValuesOrEmpty(), c.group.ValuesOrEmpty());
        EXPECT_EQ(back.ConditionKeyword(), c.group.ConditionKeyword()) << c.group.ToString().toStdString();
    }
    EXPECT_EQ(changes, 0) << "building an item tells nobody";

    // A new editor starts with one condition on the given field. That is why the removal below is
    // refused and AddItem makes the second one, at index 1.
    EntryGroupListEditorViewModel editor(count, loupe::SelectOmitKind::Omit, QStringLiteral("CITY"));
    QAbstractItemModelTester tester(editor.Items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(editor.CanRemoveItem());
    editor.RemoveItem(editor.Items()->At(0));
    EXPECT_EQ(editor.Items()->Count(), 1) << "the last condition stays";
    editor.AddItem();
    // Semicolons and commas both separate, blanks are trimmed and the empty piece between the two
    // commas is dropped: "a; b,,c" gives a, b and c.
    editor.Items()->At(1)->SetValueList(QStringLiteral("a; b,,c"));
    editor.Items()->At(1)->SetCodeOption(EntryCodeOption::All().at(6));
    EXPECT_EQ(editor.ToModel().Conditions().at(1).ValuesOrEmpty(),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(editor.ToModel().Kind(), loupe::SelectOmitKind::Omit);
    // AddItem, SetValueList and SetCodeOption each report once. Building the editor and the
    // refused removal report nothing.
    EXPECT_EQ(changes, 3);
}

TEST_F(WorkspaceEntries, ADefaultListRoundTripsAndRulesFindTheirFields)
{
    DataModelWorkspaceViewModel& vm = Make();
    QAbstractItemModelTester tester(vm.EntryGroupLists(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    AddTable(vm, HostTable(QStringLiteral("CUST"), {QStringLiteral("CUSNO"), QStringLiteral("CITY")}));
    // The name is compared with the entries without regard to case as well, so " city " finds
    // CITY.
    vm.AddEntryGroupList(0, QStringLiteral(" city "));
    EXPECT_EQ(vm.CurrentBottomPanelPage(), vitrine::BottomPanelPage::EntryGroups);
    EXPECT_TRUE(vm.EntryGroupLists()->At(0)->Items()->At(0)->FieldFound()) << "blanks around the name";
    // A field that no entry has does not stop the list from being added; its condition is only
    // marked as not found.
    vm.AddEntryGroupList(1, QStringLiteral("NOWHERE"));
    EXPECT_FALSE(vm.EntryGroupLists()->At(1)->Items()->At(0)->FieldFound());
    EXPECT_EQ(vm.EntryGroupLists()->At(1)->Number(), 2);
    // Moves the list up by one. Number follows the position and counts from 1, so the moved list,
    // number 2 before, now reads 1.
    vm.EntryEditor()->MoveEntryGroupList(vm.EntryGroupLists()->At(1), -1);
    EXPECT_EQ(vm.EntryGroupLists()->At(0)->Kind(), 1);
    EXPECT_EQ(vm.EntryGroupLists()->At(0)->Number(), 1);
    vm.EntryEditor()->MoveEntryGroupList(vm.EntryGroupLists()->At(0), -1);
    EXPECT_EQ(vm.EntryGroupLists()->At(0)->Kind(), 1) << "nothing above the first";

    vm.SetIsDefaultKind1(true);
    // The rules read as sentences, each ended with a full stop.
    const QString summary = vm.EntryGroupSummaryText();
    // Two lists and the default rule make three sentences.
    EXPECT_EQ(summary.count(u'.'), 3) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(u'.')) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral(". and"))) << "an and-line goes on with its rule";
    const QList<loupe::EntryGroupList> built = vm.BuildEntryGroupLists();
    // The default is no list in the editor; it is appended when the lists are built, as a last one
    // with IsAll set.
    ASSERT_EQ(built.size(), 3);
    EXPECT_TRUE(built.last().IsAll());
    EXPECT_EQ(built.last().Kind(), loupe::SelectOmitKind::Omit);

    vm.LoadEntryGroupLists({});
    EXPECT_TRUE(vm.UsesNoDefaultList());
    // The way back: the list with IsAll turns into the choice of default again, so two editors
    // remain of three lists, and building once more gives the same three.
    vm.LoadEntryGroupLists(built);
    EXPECT_EQ(vm.EntryGroupLists()->Count(), 2) << "no editor for the flagged list";
    EXPECT_TRUE(vm.IsDefaultKind1());
    EXPECT_EQ(vm.BuildEntryGroupLists(), built);
    // Behaves like one button of a group: false changes nothing, and the default moves only when
    // another choice is set to true.
    vm.SetIsDefaultKind1(false);
    EXPECT_TRUE(vm.IsDefaultKind1()) << "switching off chooses nothing";
}

} // namespace
