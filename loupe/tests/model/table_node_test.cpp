// Table nodes: rows, visible rows and heights, grid snapping, position changes and their
// notifications.

#include "loupe/model/table_node.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

using namespace loupe;
using fixtures::PropertyLog;

namespace {

// Three fields, the second a key field.
std::shared_ptr<TableNode> ThreeRowNode(double y = 0)
{
    // The key is given as ordno and the field as ORDNO, so the node has to match key names without
    // regard to case.
    return fixtures::Node(fixtures::Table("ORDERS",
                              {fixtures::Field("NOTE"), fixtures::Field("ORDNO", "P", 7), fixtures::Field("CUSTNO")},
                              {QStringLiteral("ordno")}),
        0, y);
}

} // namespace

TEST(TableNode, SnapToGridRoundsHalvesToEvenAndNeverGoesBelowZero)
{
    // The grid is 16 wide and a half goes to the even multiple: 24 is 1.5 steps and becomes 2, so
    // 32, while 40 is 2.5 steps and also becomes 2. Negative values end at zero.
    const std::pair<double, double> cases[] = {
        {7.9, 0},
        {8, 0},
        {24, 32},
        {40, 32},
        {100, 96},
        {-50, 0},
        {-0.0, 0},
        {56, 64},
        {16, 16},
    };
    for (const auto& [value, snapped] : cases) {
        const double result = TableNode::SnapToGrid(value);
        EXPECT_EQ(result, snapped) << value;
        // Negative zero compares equal to zero, so the check above cannot catch it; the sign has
        // to be tested separately.
        EXPECT_FALSE(std::signbit(result)) << value;
    }
}

TEST(TableNode, SelectedOnlyShowsKeysAndSelectedFieldsWithTheHiddenStrip)
{
    const auto node = ThreeRowNode();
    ASSERT_EQ(node->Rows().size(), 3);
    EXPECT_FALSE(node->Rows()[0].IsKey());
    EXPECT_TRUE(node->Rows()[1].IsKey());
    EXPECT_EQ(node->Rows()[1].TypeText(), QStringLiteral("7,0 P"));

    PropertyLog log(node.get());
    // Both spellings name one field, so it is kept once, in the spelling that came first. Fields
    // and flag change together and are announced as one group.
    node->SetSelectedFields({QStringLiteral("custno"), QStringLiteral("CUSTNO")}, true);
    EXPECT_EQ(log.Take(),
        (QStringList{QStringLiteral("ShowSelectedOnly"), QStringLiteral("VisibleRows"),
            QStringLiteral("HiddenRowCount"), QStringLiteral("Height")}));
    EXPECT_EQ(node->SelectedFieldNames(), QStringList{QStringLiteral("custno")});
    const QList<NodeRow> visible = node->VisibleRows();
    // ORDNO stays because it is a key and CUSTNO because it is selected; NOTE is hidden. The
    // table's field order is kept.
    ASSERT_EQ(visible.size(), 2);
    EXPECT_EQ(visible[0].Name(), QStringLiteral("ORDNO"));
    EXPECT_EQ(visible[1].Name(), QStringLiteral("CUSTNO"));
    EXPECT_EQ(node->HiddenRowCount(), 1);
    EXPECT_EQ(node->VisibleRowCount(), 2);
    // A header of 34, two rows of 26 and a strip of 26 for the hidden rows: 112.
    EXPECT_EQ(node->Height(), 34 + 52 + 26);
    // The index counts visible rows, not fields. A hidden field and an unknown one both give 0, so
    // 0 does not prove that the field is in the first row.
    EXPECT_EQ(TableNode::FieldRowIndex(node.get(), QStringLiteral("note")), 0);
    EXPECT_EQ(TableNode::FieldRowIndex(node.get(), QStringLiteral("custno")), 1);
    EXPECT_EQ(TableNode::FieldRowIndex(node.get(), QStringLiteral("MISSING")), 0);

    // Its own setter announces itself alone; the operation announces the rows every time.
    node->SetShowSelectedOnly(false);
    EXPECT_EQ(log.Take(), QStringList{QStringLiteral("ShowSelectedOnly")});
    EXPECT_EQ(node->VisibleRows().size(), 3);
    EXPECT_EQ(node->HiddenRowCount(), 0);
    EXPECT_EQ(node->VisibleRowCount(), 3);
    // Nothing is hidden, so the strip goes and a third row comes: 112 again. The height alone does
    // not tell the two states apart.
    EXPECT_EQ(node->Height(), 34 + 78);
    // The flag is already false and is not announced again; the rows are.
    node->SetSelectedFields({}, false);
    EXPECT_EQ(log.Take(),
        (QStringList{QStringLiteral("VisibleRows"), QStringLiteral("HiddenRowCount"), QStringLiteral("Height")}));

    EXPECT_EQ(TableNode::HeightForRows(-2), 34);
    // Top 100, header 34 and half a row, 13, give 147. The index is not limited to the existing
    // rows: 5 adds 130 although the node has three.
    EXPECT_EQ(TableNode::RowCenterY(ThreeRowNode(100).get(), 0), 147);
    EXPECT_EQ(TableNode::RowCenterY(ThreeRowNode(100).get(), 5), 100 + 34 + 130 + 13);
    EXPECT_THROW(TableNode::RowCenterY(nullptr, 0), platform::ArgumentNullError);
}

TEST(TableNode, PositionChangesBelowAHundredthAreDropped)
{
    // The steps run in turn on one node, so x and y are the position after all steps so far, and
    // inserting a step shifts the expectations of those behind it.
    struct Step {
        const char* what;
        void (*apply)(TableNode&);
        double x;
        double y;
        QStringList notified;
    };
    // Single coordinates are stored without snapping, as 10.01 shows, whereas MoveTo snaps both:
    // (-20, 8) ends at (0, 0), and (3, 7) snaps to the same place and so announces nothing. A new
    // caption is stored without any event.
    const Step steps[] = {
        {"x by half a hundredth", [](TableNode& n) { n.SetX(10.005); }, 10, 20, {}},
        {"x by a hundredth", [](TableNode& n) { n.SetX(10.01); }, 10.01, 20, {QStringLiteral("X")}},
        {"y back by a hundredth", [](TableNode& n) { n.SetY(19.99); }, 10.01, 19.99, {QStringLiteral("Y")}},
        {"move snaps and clamps", [](TableNode& n) { n.MoveTo(-20, 8); }, 0, 0,
            {QStringLiteral("X"), QStringLiteral("Y")}},
        {"move to where it is", [](TableNode& n) { n.MoveTo(3, 7); }, 0, 0, {}},
        {"primary", [](TableNode& n) { n.SetIsPrimary(true); }, 0, 0, {QStringLiteral("IsPrimary")}},
        {"primary again", [](TableNode& n) { n.SetIsPrimary(true); }, 0, 0, {}},
        {"colour", [](TableNode& n) { n.SetColorIndex(3); }, 0, 0, {QStringLiteral("ColorIndex")}},
        {"caption", [](TableNode& n) { n.SetCaption(QStringLiteral("C")); }, 0, 0, {}},
    };
    const auto node = fixtures::Node(fixtures::Table("T", {fixtures::Field("A")}), 10, 20);
    PropertyLog log(node.get());
    for (const Step& step : steps) {
        step.apply(*node);
        EXPECT_EQ(node->X(), step.x) << step.what;
        EXPECT_EQ(node->Y(), step.y) << step.what;
        EXPECT_EQ(log.Take(), step.notified) << step.what;
    }
    EXPECT_EQ(node->Caption(), QStringLiteral("C"));
}

TEST(TableNode, TheConstructorKeepsItsPositionUnsnapped)
{
    // MoveTo would turn this position into (0, 0); the constructor takes it as given. Without
    // fields the height is the header alone.
    const auto node = fixtures::Node(fixtures::Table("T", {}), 7.3, -4);
    EXPECT_EQ(node->X(), 7.3);
    EXPECT_EQ(node->Y(), -4);
    EXPECT_EQ(node->Height(), 34);
    EXPECT_TRUE(node->VisibleRows().isEmpty());
}
