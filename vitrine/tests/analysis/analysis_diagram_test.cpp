// The member-reference diagram: where its boxes and lines go, which trees give a picture, and
// what the picture shows, probed by pixel.

#include "vitrine/analysis/analysis_diagram_control.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using loupe::ProgramCallNode;
using vitrine::AnalysisDiagramControl;
using vitrine::AnalysisDiagramLayout;
using vitrine::AnalysisDiagramSnapshot;

namespace {

// Small call trees are checked at three stages: the layout's exact coordinates, the size the
// control asks for on screen, and the pixels of the rendered PNG after decoding. The layout takes
// the tree by pointer and finds a box by the address of its node, so the tree has to stay alive
// and in place while the layout is used. The pixel positions probed in the last test follow from
// the coordinates the layout tests fix.
ProgramCallNode Leaf(const QString& name, bool found = true)
{
    return ProgramCallNode(name, {}, found, false);
}

// The leaves are named SUB0, SUB1 and so on, under one MAIN. A count of 3 therefore gives four
// boxes.
ProgramCallNode WithLeaves(int count)
{
    QList<ProgramCallNode> leaves;
    for (int i = 0; i < count; ++i)
        leaves.append(Leaf(QStringLiteral("SUB%1").arg(i)));
    return ProgramCallNode(QStringLiteral("MAIN"), leaves, true, false);
}

// The buffer reads from the local byte array, which has to outlive it. Data that is not a valid
// PNG gives a null image.
QImage Decoded(const loupe::DocumentImage& picture)
{
    QByteArray bytes = picture.Bytes();
    QBuffer buffer(&bytes);
    return QImageReader(&buffer, "png").read();
}

} // namespace

// Boxes are 116 wide and start 134 apart: 16, 150, 284. The leaves span 16 to 400 with their
// middle at 208, so the parent starts at 208 - 58 = 150. The width is 16 + 3 * 134 + 16 = 434.
TEST(AnalysisDiagram, ThreeLeavesSitUnderTheirCentredParent)
{
    const ProgramCallNode root = WithLeaves(3);
    const AnalysisDiagramLayout layout(&root);
    ASSERT_EQ(layout.Boxes().size(), 4);
    // Children come before their parent in the list, so the root is the last box.
    EXPECT_EQ(layout.Boxes()[0].rect, QRectF(16, 108, 116, 38));
    EXPECT_EQ(layout.Boxes()[1].rect, QRectF(150, 108, 116, 38));
    EXPECT_EQ(layout.Boxes()[2].rect, QRectF(284, 108, 116, 38));
    EXPECT_EQ(layout.Boxes()[3].rect, QRectF(150, 16, 116, 38));
    EXPECT_EQ(layout.Size(), QSizeF(434, 162));
    // Each line runs from the middle of the parent's bottom edge, (208, 54), to the middle of a
    // leaf's top edge, for the first leaf 16 + 58 = 74.
    const QList<QLineF> expected = {QLineF(208, 54, 74, 108), QLineF(208, 54, 208, 108), QLineF(208, 54, 342, 108)};
    EXPECT_EQ(layout.Connectors(), expected);
}

TEST(AnalysisDiagram, AMemberNamedTwiceCentresEachParentOverItsOwnBoxes)
{
    // A and B both call C: equal C nodes, two boxes, each parent over its own.
    const ProgramCallNode root(QStringLiteral("MAIN"),
        {ProgramCallNode(QStringLiteral("A"), {Leaf(QStringLiteral("C"))}, true, false),
            ProgramCallNode(QStringLiteral("B"), {Leaf(QStringLiteral("C"))}, true, false)},
        true, false);
    const AnalysisDiagramLayout layout(&root);
    // Asked for by node address, because the two C nodes are equal in content. MAIN lies halfway
    // between its children: (16 + 150) / 2 = 83.
    EXPECT_EQ(layout.BoxOf(&root.Children()[0]).left(), 16);
    EXPECT_EQ(layout.BoxOf(&root.Children()[1]).left(), 150);
    EXPECT_EQ(layout.BoxOf(&root).left(), 83);
}

TEST(AnalysisDiagram, ALoneMemberIsOneBoxOnScreenAndNoPicture)
{
    AnalysisDiagramControl control;
    control.SetRoot(Leaf(QStringLiteral("MAIN")));
    ASSERT_EQ(control.BoxCount(), 1);
    EXPECT_EQ(control.Layout().Boxes()[0].rect.topLeft(), QPointF(16, 16));
    // One column and one row with the margins: 16 + 134 + 16 = 166 wide, 16 + 38 + 16 = 70 high.
    EXPECT_EQ(control.implicitWidth(), 166);
    EXPECT_EQ(control.implicitHeight(), 70);
    EXPECT_FALSE(AnalysisDiagramSnapshot::RenderPng(Leaf(QStringLiteral("MAIN"))));
    EXPECT_FALSE(AnalysisDiagramSnapshot::RenderPng(std::nullopt));
    // Clearing the tree must take the size back to 0, with no margins left over from the old one.
    control.SetRoot(std::nullopt);
    EXPECT_EQ(control.BoxCount(), 0);
    EXPECT_EQ(control.DiagramWidth(), 0);
    EXPECT_EQ(control.implicitWidth(), 0);
}

TEST(AnalysisDiagram, SeventeenLeavesGiveAPictureEighteenNone)
{
    const std::optional<loupe::DocumentImage> picture = AnalysisDiagramSnapshot::RenderPng(WithLeaves(17));
    ASSERT_TRUE(picture);
    // 17 leaves give 16 + 17 * 134 + 16 = 2310. One more would give 2444, which is refused, so the
    // widest picture allowed lies between the two.
    EXPECT_EQ(picture->Width(), 2310);
    EXPECT_EQ(picture->Height(), 162);
    const QImage image = Decoded(*picture);
    EXPECT_EQ(image.size(), QSize(2310, 162));
    // 3780 dots per metre is 96 dots per inch, rounded.
    EXPECT_EQ(image.dotsPerMeterX(), 3780);
    EXPECT_FALSE(AnalysisDiagramSnapshot::RenderPng(WithLeaves(18)));
}

TEST(AnalysisDiagram, ThePictureIsWhiteWithTintedLeavesStrongParentsAndDashedMissingMembers)
{
    const ProgramCallNode root(
        QStringLiteral("MAIN"), {Leaf(QStringLiteral("FOUND")), Leaf(QStringLiteral("GONE"), false)}, true, false);
    const std::optional<loupe::DocumentImage> picture = AnalysisDiagramSnapshot::RenderPng(root);
    ASSERT_TRUE(picture);
    const QImage image = Decoded(*picture);
    // This point lies in the 16-pixel margin, outside every box, so it shows the background.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    // Leaves are a light tint of the accent, the parent near the accent itself.
    const QColor leaf = image.pixelColor(20, 112);
    // Four pixels inside the parent's corner at (83, 16), in its fill and clear of the centred
    // name.
    const QColor parent = image.pixelColor(87, 20);
    EXPECT_GT(leaf.lightness(), 200);
    EXPECT_LT(parent.lightness(), 180);
    EXPECT_GT(parent.blue(), parent.red());
    // Along the top border of the found leaf every pixel is dark; the missing one has gaps.
    int gapsFound = 0;
    int gapsGone = 0;
    // The range stays clear of the corners of the first box, which spans 16 to 132. Adding 134
    // gives the same places on the second box. A pixel lighter than 200 counts as a gap.
    for (int x = 30; x < 120; ++x) {
        gapsFound += image.pixelColor(x, 108).lightness() > 200 ? 1 : 0;
        gapsGone += image.pixelColor(x + 134, 108).lightness() > 200 ? 1 : 0;
    }
    EXPECT_EQ(gapsFound, 0);
    // A solid border would give 0 here too; several light pixels can only come from the dashes.
    EXPECT_GT(gapsGone, 4);
}
