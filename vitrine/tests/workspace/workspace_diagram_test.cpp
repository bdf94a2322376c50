// Diagram editing on the workspace: where tables land and which colours they take, the primary
// table, the hit test of connectors, the link drag, the selected relation's texts and the
// relation suggestions; the list models checked by QAbstractItemModelTester throughout.

#include "workspace_fixtures.h"

#include "loupe/model/diagram_geometry.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using vitrine::DataModelWorkspaceViewModel;
using namespace workspacetest;

namespace {

// Edits a diagram through the workspace view model and compares positions, colours, selection,
// relations and suggestions. Tests start from Checked, which puts testers on the list models while
// they are still empty, and then fill the model with Add or AddTable. A relation is made in two
// calls, StartLinkDrag with a table and a row, then CompleteLinkDrag with another pair or
// CompleteLinkDragAt with a point. A finished drag leaves the new relation selected, which some
// tests rely on and others have to undo first.
class WorkspaceDiagram : public WorkspaceFixture {
protected:
    DataModelWorkspaceViewModel& Checked()
    {
        DataModelWorkspaceViewModel& vm = Make();
        using Mode = QAbstractItemModelTester::FailureReportingMode;
        // The models have different classes, and a braced list can only be looped over when its
        // elements share one type, hence the casts to the common base.
        for (QAbstractItemModel* model :
            {static_cast<QAbstractItemModel*>(vm.TablesModel()), static_cast<QAbstractItemModel*>(vm.RelationsModel()),
                static_cast<QAbstractItemModel*>(vm.EntryEditor()->EntriesModel()),
                static_cast<QAbstractItemModel*>(vm.HostTables()),
                static_cast<QAbstractItemModel*>(vm.FilteredHostTables())})
            m_testers.push_back(std::make_unique<QAbstractItemModelTester>(model, Mode::Fatal));
        return vm;
    }
    // Without fields of its own a table gets ID and NAME, so row 0 is ID and row 1 is NAME in the
    // drags below.
    loupe::TableNodePtr Add(DataModelWorkspaceViewModel& vm, const char* name, QStringList fields = {})
    {
        if (fields.isEmpty())
            fields = {QStringLiteral("ID"), QStringLiteral("NAME")};
        return AddTable(vm, HostTable(QString::fromLatin1(name), fields));
    }

    // The testers have no parent, so this list owns them. As members of the derived fixture they
    // are destroyed before anything the base fixture holds.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

// Tables go down a column of two before the next column starts, and each takes the lowest colour
// from 1 to 8 that no table uses.
TEST_F(WorkspaceDiagram, TablesFillTwoRowsAndTakeTheFirstFreeColour)
{
    DataModelWorkspaceViewModel& vm = Checked();
    const loupe::TableNodePtr first = Add(vm, "T1");
    const loupe::TableNodePtr second = Add(vm, "T2");
    const loupe::TableNodePtr third = Add(vm, "T3");
    // The second table lies 240 below the first, 32 + 240 = 272; the third opens a new column 352
    // to the right, 32 + 352 = 384, at the top again.
    EXPECT_EQ(std::pair(first->X(), first->Y()), std::pair(32.0, 32.0));
    EXPECT_EQ(std::pair(second->X(), second->Y()), std::pair(32.0, 272.0));
    EXPECT_EQ(std::pair(third->X(), third->Y()), std::pair(384.0, 32.0));
    EXPECT_TRUE(first->IsPrimary());
    EXPECT_FALSE(second->IsPrimary());
    // The list of host tables mirrors the model: its row takes the table's colour and can no
    // longer be added.
    EXPECT_EQ(vm.HostTables()->At(0)->ColorIndex(), 1);
    EXPECT_TRUE(vm.HostTables()->At(0)->IsInModel());
    EXPECT_FALSE(vm.HostTables()->At(0)->CanAdd());

    // T4 to T8 bring the model to eight tables, which uses up the eight colours.
    for (int i = 4; i <= 8; ++i)
        Add(vm, QStringLiteral("T%1").arg(i).toLatin1().constData());
    EXPECT_EQ(Add(vm, "T9")->ColorIndex(), 1) << "all eight in use: (8 mod 8) + 1";
    // Index 2 is T3, the only table with colour 3. Colour 1 is held by both T1 and T9, so 3 is the
    // lowest one free.
    vm.RemoveTable(vm.Tables().at(2));
    EXPECT_EQ(Add(vm, "T10")->ColorIndex(), 3) << "the colour of the removed table is free again";
    // Nine added, one removed, one added. The view's model has to agree with the list behind it.
    EXPECT_EQ(vm.Tables().size(), 9);
    EXPECT_EQ(vm.TablesModel()->Count(), 9);
}

TEST_F(WorkspaceDiagram, RemovingThePrimaryTableMakesTheFirstLeftPrimaryAndTakesItsRelations)
{
    DataModelWorkspaceViewModel& vm = Checked();
    const loupe::TableNodePtr a = Add(vm, "A");
    const loupe::TableNodePtr b = Add(vm, "B");
    const loupe::TableNodePtr c = Add(vm, "C");
    vm.StartLinkDrag(a, 0);
    ASSERT_TRUE(vm.CompleteLinkDrag(b, 0));
    // The drag has just selected the new relation. Without this line DeleteSelected would find
    // that relation selected, not the table.
    vm.SelectTable(a);
    vm.DeleteSelected();
    // The tables left keep their order, so B, the first of them, becomes the primary one.
    EXPECT_EQ(vm.Tables(), (QList<loupe::TableNodePtr>{b, c}));
    EXPECT_TRUE(b->IsPrimary());
    EXPECT_TRUE(vm.Relations().isEmpty());
    // The row stays in the host list; only its mark is taken away, so the table can be told apart
    // from those in use.
    EXPECT_FALSE(vm.HostTables()->At(0)->IsInModel());
    EXPECT_EQ(vm.Entries().first()->TableName(), QStringLiteral("B")) << "the primary table's entries come first";
}

TEST_F(WorkspaceDiagram, AConnectorWithinFivePixelsIsHitAndOneFurtherIsNot)
{
    DataModelWorkspaceViewModel& vm = Checked();
    const loupe::TableNodePtr a = Add(vm, "A");
    const loupe::TableNodePtr b = Add(vm, "B");
    // Puts B to the right of A at the same height, with room for the connector between them.
    b->MoveTo(640, 32);
    vm.StartLinkDrag(a, 1);
    ASSERT_TRUE(vm.CompleteLinkDrag(b, 1));
    const loupe::RelationLinkPtr relation = vm.Relations().first();
    // Calculates the route for the same two tables and rows as the drag, so the test knows where
    // the line runs.
    const loupe::ConnectorRoute route = loupe::DiagramGeometry::RouteConnector(a.get(), 1, b.get(), 1, 0);
    // A point straight above the first horizontal segment.
    const loupe::DiagramPoint start = route.Points().at(0);
    // Ten pixels along the segment, away from its end, so the distance to the line is purely
    // vertical.
    const double x = start.X + 10;
    // The drag left the relation selected. Cleared here, or the next checks would pass even if the
    // click hit nothing.
    vm.SelectRelation(nullptr);
    // Exactly 5 pixels still counts, 5.01 does not. A miss also drops the selection and the
    // highlight, so clicking beside a connector deselects it.
    EXPECT_TRUE(vm.SelectRelationAt(x, start.Y - 5));
    EXPECT_EQ(vm.SelectedRelation(), relation);
    EXPECT_TRUE(relation->IsHighlighted());
    EXPECT_FALSE(vm.SelectRelationAt(x, start.Y - 5.01));
    EXPECT_EQ(vm.SelectedRelation(), nullptr);
    EXPECT_FALSE(relation->IsHighlighted());
}

TEST_F(WorkspaceDiagram, ALinkDragDroppedOnAHeaderOrOnTheSameTableMakesNoRelation)
{
    DataModelWorkspaceViewModel& vm = Checked();
    const loupe::TableNodePtr a = Add(vm, "A");
    const loupe::TableNodePtr b = Add(vm, "B", {QStringLiteral("ID"), QStringLiteral("A_ID"), QStringLiteral("X")});
    vm.StartLinkDrag(a, 0);
    ASSERT_TRUE(vm.LinkPreview());
    // The preview's loose end follows the pointer exactly, without snapping to a row or the grid.
    vm.UpdateLinkDrag(300, 290);
    EXPECT_EQ(vm.LinkPreview()->End(), (loupe::DiagramPoint{300, 290}));
    // B is the second table and lies at 32, 272, so the drop is at 52, 282. A refused drop still
    // ends the drag: the preview is gone and the next attempt has to start afresh.
    EXPECT_FALSE(vm.CompleteLinkDragAt(b->X() + 20, b->Y() + 10)) << "the header does not count";
    EXPECT_FALSE(vm.LinkPreview());
    EXPECT_TRUE(vm.Relations().isEmpty());

    vm.StartLinkDrag(a, 0);
    // Another row of the same table is refused too, and here the status gives the reason.
    EXPECT_FALSE(vm.CompleteLinkDrag(a, 1));
    EXPECT_EQ(vm.Status(), Text(DataModelWorkspaceViewModel::SelfRelationKey));

    // Below the last row's middle, still inside the body: the last row.
    vm.StartLinkDrag(a, 0);
    // One pixel above the lower edge. B has three rows, so the drop lands on row 2, the field X.
    ASSERT_TRUE(vm.CompleteLinkDragAt(b->X() + 20, b->Y() + b->Height() - 1));
    ASSERT_EQ(vm.Relations().size(), 1);
    EXPECT_EQ(vm.Relations().first()->Pairs(),
        QList<loupe::FieldPair>{loupe::FieldPair(QStringLiteral("ID"), QStringLiteral("X"))});
    // A second drag between the two, the other way round, adds a pair to that relation.
    vm.StartLinkDrag(b, 1);
    ASSERT_TRUE(vm.CompleteLinkDrag(a, 1));
    ASSERT_EQ(vm.Relations().size(), 1);
    // Dragged from B's A_ID to A's NAME, but stored in the relation's own direction from A to B,
    // so NAME comes first.
    EXPECT_EQ(vm.Relations().first()->Pairs().at(1), loupe::FieldPair(QStringLiteral("NAME"), QStringLiteral("A_ID")));
    EXPECT_EQ(vm.Status(),
        Format(DataModelWorkspaceViewModel::RelationExtendedKey, QStringLiteral("A"), QStringLiteral("B")));
}

TEST_F(WorkspaceDiagram, TheSelectedRelationsTextsAndSetters)
{
    DataModelWorkspaceViewModel& vm = Checked();
    const loupe::TableNodePtr a = Add(vm, "A");
    const loupe::TableNodePtr b = Add(vm, "B", {QStringLiteral("ID"), QStringLiteral("ORDER")});
    vm.StartLinkDrag(a, 0);
    ASSERT_TRUE(vm.CompleteLinkDrag(b, 0));
    EXPECT_EQ(vm.SelectedRelationCaption(), QStringLiteral("A - B"));
    // Table and field, two spaces, then length and type.
    EXPECT_EQ(vm.SelectedRelationFromText(), QStringLiteral("A.ID  10 A"));
    EXPECT_TRUE(vm.SelectedRelationTypesMatch());
    // The choices are the text for no field followed by the fields of B, the relation's second
    // table.
    EXPECT_EQ(vm.Diagram()->RelationDuplicateOrderOptions(),
        (QStringList{
            Text(DataModelWorkspaceViewModel::NoOrderFieldKey), QStringLiteral("ID"), QStringLiteral("ORDER")}));

    // Two setters follow, and each must add one step: undos + 2.
    const qsizetype undos = vm.Document()->UndoCount();
    vm.SetSelectedRelationKindName(vm.RelationKindNames().at(1));
    EXPECT_EQ(vm.SelectedRelation()->Kind(), loupe::RelationKind::LeftOuter);
    vm.SetSelectedRelationDuplicateOrder(QStringLiteral("ORDER"));
    EXPECT_EQ(vm.SelectedRelationDuplicateOrder(), QStringLiteral("ORDER"));
    EXPECT_EQ(vm.Document()->UndoCount(), undos + 2) << "each change is an edit of its own";
    // The placeholder text is recognised as a choice of no field, and the getter gives the same
    // text back.
    vm.SetSelectedRelationDuplicateOrder(Text(DataModelWorkspaceViewModel::NoOrderFieldKey));
    EXPECT_EQ(vm.SelectedRelationDuplicateOrder(), Text(DataModelWorkspaceViewModel::NoOrderFieldKey));
}

// Both tables share three field names, and each pair of them tests one condition: CUSNO meets
// both, NAME fails on its length of 30 against 20, REGION matches in type but is no key.
TEST_F(WorkspaceDiagram, SuggestionsNeedTheSameTypeAndASingleFieldKey)
{
    DataModelWorkspaceViewModel& vm = Checked();
    const loupe::TableDefinition customers(QStringLiteral("CUST"), QString(),
        {fixtures::Field("CUSNO", "P", 7), fixtures::Field("NAME", "A", 30), fixtures::Field("REGION", "A", 2)},
        QStringList{QStringLiteral("CUSNO")}, QList<QStringList>{{QStringLiteral("CUSNO")}});
    const loupe::TableDefinition orders(QStringLiteral("ORD"), QString(),
        {fixtures::Field("ORDNO", "P", 9), fixtures::Field("CUSNO", "P", 7), fixtures::Field("NAME", "A", 20),
            fixtures::Field("REGION", "A", 2)},
        QStringList{QStringLiteral("ORDNO")}, QList<QStringList>{{QStringLiteral("ORDNO")}});
    AddTable(vm, customers);
    AddTable(vm, orders);
    // NAME differs in length, REGION is no key on either side: only CUSNO is suggested.
    ASSERT_EQ(vm.RelationSuggestions().size(), 1);
    const vitrine::RelationSuggestion suggestion = vm.RelationSuggestions().first();
    // The suggestion starts at the table keyed by the field, CUST, and leads to the one that
    // merely holds it.
    EXPECT_EQ(suggestion.DisplayText(), QStringLiteral("CUST.CUSNO -> ORD.CUSNO"));
    // The reason names the common type, 7 digits with 0 decimals, and the table whose key it is.
    EXPECT_EQ(suggestion.Description(),
        Format(DataModelWorkspaceViewModel::SuggestedBecauseKey, QStringLiteral("7,0 P"), QStringLiteral("CUST")));
    vm.ApplySuggestion(suggestion);
    ASSERT_EQ(vm.Relations().size(), 1);
    EXPECT_EQ(vm.Relations().first()->From()->Name(), QStringLiteral("CUST"));
    EXPECT_TRUE(vm.RelationSuggestions().isEmpty()) << "a related pair is suggested no more";
}

TEST_F(WorkspaceDiagram, AutoLayoutPutsTheJoinInColumnsAndTheCanvasGrowsWithIt)
{
    DataModelWorkspaceViewModel& vm = Checked();
    const loupe::TableNodePtr a = Add(vm, "A");
    const loupe::TableNodePtr b = Add(vm, "B");
    const loupe::TableNodePtr c = Add(vm, "C");
    // D is joined to nothing, so the layout cannot reach it from the primary table.
    const loupe::TableNodePtr lonely = Add(vm, "D");
    vm.StartLinkDrag(a, 0);
    vm.CompleteLinkDrag(b, 0);
    vm.StartLinkDrag(a, 0);
    vm.CompleteLinkDrag(c, 0);
    vm.AutoLayout();
    // The distance between two tables of a column: the height of a table with six rows plus 40,
    // snapped to the grid, although the tables here have two fields each.
    const double step = loupe::TableNode::SnapToGrid(loupe::TableNode::HeightForRows(6) + 40);
    EXPECT_EQ(std::pair(a->X(), a->Y()), std::pair(32.0, 32.0));
    EXPECT_EQ(std::pair(b->X(), b->Y()), std::pair(384.0, 32.0));
    // B and C both hang on A, so they share the second column, with C one step further down.
    EXPECT_EQ(std::pair(c->X(), c->Y()), std::pair(384.0, loupe::TableNode::SnapToGrid(32 + step)));
    // The third column, counted from 0: 2 * 350 + 40 = 740 before snapping.
    EXPECT_EQ(lonely->X(), loupe::TableNode::SnapToGrid(2 * 350 + 40)) << "unreached tables take the next column";
    // The canvas ends a fixed 210 + 60 beyond the left edge of the rightmost table, so moving D
    // out widens it.
    EXPECT_EQ(vm.CanvasWidth(), lonely->X() + 210 + 60);
    EXPECT_EQ(vm.CanvasHeight(), 520);
}

} // namespace
