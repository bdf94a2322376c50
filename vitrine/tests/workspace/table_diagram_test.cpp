// The drawn layers of the workspace diagram and its paper form, probed by pixel: the dot
// grid, the connectors of a relation per field pair with one label, the repaint when a node
// moves through its model, the dashed drag line, the renderer's sizes and monochrome cards, and
// the tables that have a card.

#include "loupe/model/diagram_geometry.h"
#include "loupe/model/relation_link.h"
#include "loupe/model/table_node.h"
#include "loupe/model/workspace_model.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/painted_control.h"
#include "vitrine/toolkit/theme.h"
#include "vitrine/workspace/diagram_cards_model.h"
#include "vitrine/workspace/table_diagram_control.h"
#include "vitrine/workspace/table_diagram_renderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using loupe::FieldDefinition;
using loupe::FieldPair;
using loupe::RelationLink;
using loupe::TableDefinition;
using loupe::TableNode;
using vitrine::TableDiagramRenderer;

namespace {

std::shared_ptr<TableNode> Node(const QString& name, double x, double y, int fields = 3)
{
    QList<FieldDefinition> list;
    for (int i = 0; i < fields; ++i)
        list.append(FieldDefinition(QStringLiteral("F%1").arg(i), QStringLiteral("A"), 10, 0, QString(), i + 1));
    return std::make_shared<TableNode>(TableDefinition(name, QString(), list), x, y);
}

bool Painted(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 0;
}

} // namespace

TEST(DiagramCanvas, AFortySquareCanvasHasExactlyFourDots)
{
    vitrine::DiagramCanvasControl canvas;
    canvas.setSize(QSizeF(40, 40));
    const QImage image = canvas.RenderToImage();
    QList<QPoint> dots;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (Painted(image, x, y))
                dots.append(QPoint(x, y));
    EXPECT_EQ(dots, (QList<QPoint>{{16, 16}, {32, 16}, {16, 32}, {32, 32}}));
}

class TableDiagramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A label background no connector has, to find the labels by.
        vitrine::Theme::Instance().SetApplicationResources({{QStringLiteral("DiagramLabelBrush"), QColor(0xFF0000)},
            {QStringLiteral("DiagramLineBrush"), QColor(0x0000FF)}});
        m_relation
            = std::make_unique<RelationLink>(m_from, m_to, FieldPair(QStringLiteral("F0"), QStringLiteral("F0")));
        m_relation->AddFieldPair(FieldPair(QStringLiteral("F1"), QStringLiteral("F1")));
        m_relation->AddFieldPair(FieldPair(QStringLiteral("F2"), QStringLiteral("F2")));
        m_list.Append(m_relation.get());
        m_control.setSize(QSizeF(800, 400));
        m_control.SetRelations(&m_list);
    }
    void TearDown() override
    {
        vitrine::Theme::Instance().SetApplicationResources(
            {{QStringLiteral("DiagramLabelBrush"), QColor()}, {QStringLiteral("DiagramLineBrush"), QColor()}});
    }

    std::shared_ptr<TableNode> m_from = Node(QStringLiteral("ORDERS"), 16, 16);
    std::shared_ptr<TableNode> m_to = Node(QStringLiteral("CUSTOMERS"), 400, 160);
    std::unique_ptr<RelationLink> m_relation;
    vitrine::ObjectListModel m_list;
    vitrine::TableDiagramControl m_control;
};

TEST_F(TableDiagramTest, ThreePairsDrawThreeConnectorsAndOneLabel)
{
    const QImage image = m_control.RenderToImage();
    for (int lane = 0; lane < 3; ++lane) {
        const loupe::ConnectorRoute route
            = loupe::DiagramGeometry::RouteConnector(m_from.get(), lane, m_to.get(), lane, lane);
        // The middle of the first (horizontal) segment carries the line colour.
        const loupe::DiagramPoint a = route.Points()[0];
        const loupe::DiagramPoint b = route.Points()[1];
        const QColor pixel = image.pixelColor(int((a.X + b.X) / 2), int(a.Y));
        EXPECT_GT(pixel.blue(), 200) << "lane " << lane;
        EXPECT_LT(pixel.red(), 60) << "lane " << lane;
    }
    // The label background shows once: its rows span one label's height, not three.
    int top = 400;
    int bottom = -1;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 800; ++x)
            if (image.pixelColor(x, y) == QColor(0xFF0000)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top);
    EXPECT_LT(bottom - top, 24);
}

TEST_F(TableDiagramTest, MovingANodeThroughItsModelRepaintsTheConnectors)
{
    const int before = m_control.RepaintCount();
    m_to->SetY(240);
    EXPECT_GT(m_control.RepaintCount(), before);
    const loupe::ConnectorRoute route = loupe::DiagramGeometry::RouteConnector(m_from.get(), 0, m_to.get(), 0, 0);
    const QImage image = m_control.RenderToImage();
    const loupe::DiagramPoint end = route.End();
    EXPECT_TRUE(Painted(image, int(end.X - 20), int(end.Y))) << "the connector follows the node";

    // A relation added or removed alone is followed alone: the others keep their repaints.
    const std::shared_ptr<TableNode> left = Node(QStringLiteral("ITEMS"), 16, 260);
    const std::shared_ptr<TableNode> right = Node(QStringLiteral("PARTS"), 400, 300);
    RelationLink second(left, right, FieldPair(QStringLiteral("F0"), QStringLiteral("F0")));
    m_list.Append(&second);
    int count = m_control.RepaintCount();
    right->SetY(320);
    EXPECT_GT(m_control.RepaintCount(), count) << "the added relation's node";
    m_list.RemoveAt(0);
    count = m_control.RepaintCount();
    m_from->SetY(40);
    EXPECT_EQ(m_control.RepaintCount(), count) << "the removed relation";
    right->SetY(340);
    EXPECT_GT(m_control.RepaintCount(), count) << "the one left";
    m_list.Insert(0, m_relation.get());

    // A relation taken out of the list no longer repaints anything.
    m_list.Clear();
    const int cleared = m_control.RepaintCount();
    m_to->SetY(300);
    m_relation->SetIsHighlighted(true);
    EXPECT_EQ(m_control.RepaintCount(), cleared);
}

// Placed over a part of the surface, as the view places it, the control draws that part
// exactly as the whole surface has it, relations that only cross it and labels included.
TEST_F(TableDiagramTest, APartOfTheSurfaceDrawsAsTheWholeDoes)
{
    const QImage whole = m_control.RenderToImage();
    QList<QRect> parts{QRect(0, 0, 200, 200), QRect(200, 0, 200, 200), QRect(400, 200, 200, 200),
        QRect(150, 40, 120, 90), QRect(380, 120, 80, 60), QRect(600, 0, 200, 400), QRect(0, 300, 800, 100)};
    // Just the end marks above each end of a connector, away from its line.
    const loupe::ConnectorRoute route = loupe::DiagramGeometry::RouteConnector(m_from.get(), 0, m_to.get(), 0, 0);
    for (const auto& [point, right] : {std::pair{route.Start(), route.FromRight()}, {route.End(), route.ToRight()}})
        parts.append(QRect(int(right ? point.X + 6 : point.X - 16), int(point.Y - 17), 12, 12));
    for (const QRect& part : parts) {
        m_control.setPosition(part.topLeft());
        m_control.setSize(part.size());
        const QImage image = m_control.RenderToImage();
        ASSERT_EQ(image.size(), part.size());
        int differing = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (image.pixel(x, y) != whole.pixel(part.x() + x, part.y() + y))
                    ++differing;
        EXPECT_EQ(differing, 0) << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
    }
}

TEST_F(TableDiagramTest, TheDragPreviewIsDashedAndGoesWithIt)
{
    m_list.Clear();
    m_control.SetPreviewValue(QVariant::fromValue(vitrine::ConnectorPreview({10, 350}, {410, 350})));
    QImage image = m_control.RenderToImage();
    int on = 0;
    int off = 0;
    for (int x = 20; x < 400; ++x)
        (Painted(image, x, 350) ? on : off) += 1;
    EXPECT_GT(on, 150);
    EXPECT_GT(off, 100);
    m_control.SetPreviewValue(QVariant());
    image = m_control.RenderToImage();
    EXPECT_FALSE(Painted(image, 100, 350));
}

TEST(TableDiagramRenderer, MeasuresWithAMarginOnEverySide)
{
    EXPECT_EQ(TableDiagramRenderer::Measure({}), vitrine::DiagramSize(48, 48));
    const std::shared_ptr<TableNode> node = Node(QStringLiteral("ITEMS"), 0, 0, 3);
    EXPECT_EQ(node->Height(), 112);
    EXPECT_EQ(TableDiagramRenderer::Measure({node}), vitrine::DiagramSize(258, 160));
}

TEST(TableDiagramRenderer, MonochromePrimaryCardIsInkWithAGreyHeaderAndNoStrip)
{
    const std::shared_ptr<TableNode> node = Node(QStringLiteral("ITEMS"), 0, 0, 2);
    node->SetIsPrimary(true);
    node->SetColorIndex(2);
    const loupe::WorkspaceModel model(loupe::DocumentSource(), {node}, {}, {});
    const auto draw = [&](bool monochrome) {
        return vitrine::PaintedImage::Render(QSize(258, 160), [&](QPainter& painter) {
            painter.fillRect(QRect(0, 0, 258, 160), Qt::white);
            TableDiagramRenderer::Draw(painter, model, monochrome);
        });
    };
    const QImage colour = draw(false);
    const QImage mono = draw(true);
    // The strip under the top border: the category colour, or the grey band in monochrome.
    const QColor strip = colour.pixelColor(120, 26);
    const QColor band = mono.pixelColor(120, 26);
    EXPECT_NE(strip, band);
    EXPECT_EQ(band.red(), band.green());
    EXPECT_EQ(band.green(), band.blue());
    // The left border, two wide: the accent in colour, ink in monochrome.
    const QColor border = mono.pixelColor(24, 100);
    EXPECT_LT(border.lightness(), 60);
    EXPECT_GT(colour.pixelColor(24, 100).green(), colour.pixelColor(24, 100).red());
}

// The cards follow the tables: a table moved into the view gets one, a table moved far away
// or removed loses it, a table moved just past the view's edge keeps it, and the cards keep
// the tables' order whichever came in last.
TEST(DiagramCards, CardsFollowTheTablesPlacesAndOrder)
{
    const auto a = Node(QStringLiteral("A"), 0, 0);
    const auto b = Node(QStringLiteral("B"), 3000, 0);
    const auto c = Node(QStringLiteral("C"), 300, 0);
    vitrine::ObjectListModel tables;
    tables.Reset({a.get(), b.get(), c.get()});
    vitrine::DiagramCardsModel cards;
    cards.SetTables(&tables);
    const auto shown = [&cards] {
        QStringList names;
        for (const TableNode* node : cards.Cards())
            names.append(node->Name());
        return names.join(u',');
    };
    EXPECT_EQ(shown(), QString()) << "no view, no cards";
    cards.SetView(QRectF(0, 0, 800, 600));
    EXPECT_EQ(shown(), QStringLiteral("A,C"));

    b->MoveTo(400, 300);
    EXPECT_EQ(shown(), QStringLiteral("A,B,C")) << "in the tables' order";
    EXPECT_EQ(cards.rowCount(), 3);
    EXPECT_EQ(cards.data(cards.index(1), vitrine::DiagramCardsModel::ItemRole).value<QObject*>(), b.get());
    c->MoveTo(1200, 0);
    EXPECT_EQ(shown(), QStringLiteral("A,B,C")) << "near the view: kept";
    c->MoveTo(5000, 0);
    EXPECT_EQ(shown(), QStringLiteral("A,B")) << "far from it: gone";
    c->MoveTo(1200, 0);
    EXPECT_EQ(shown(), QStringLiteral("A,B")) << "near, but never made there";

    tables.Remove(a.get());
    EXPECT_EQ(shown(), QStringLiteral("B"));
    tables.Insert(0, a.get());
    tables.Move(0, 1);
    EXPECT_EQ(shown(), QStringLiteral("B,A"));
    tables.Clear();
    EXPECT_EQ(shown(), QString());
}
