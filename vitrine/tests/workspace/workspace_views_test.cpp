// The workspace window's centre and bottom panel, offscreen over a real workspace view model
// and driven by the mouse: a header drag moves the card in grid steps as one undo step, keeps
// it on the surface and under the pointer at any zoom; a row dragged onto another card's row
// relates the two tables; a lost grab leaves no drag behind; a press on a connector selects
// its relation; the card's colour swatches; the five bottom pages with their entry rows, quick
// fixes and copy requests; and the picture of a diagram of three tables.

#include "qml_harness.h"
#include "workspace_fixtures.h"

#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/painted_control.h"

#include "loupe/model/diagram_geometry.h"
#include "loupe/model/model_checker.h"
#include "loupe/model/relation_link.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickPaintedItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using loupe::TableNode;
using testsupport::QmlHarness;
using vitrine::DataModelWorkspaceViewModel;
using namespace workspacetest;

namespace {

const char* const DiagramQml = R"(
import QtQuick
import Bridge

WorkspaceDiagram {
    anchors.fill: parent
}
)";

const char* const PagesQml = R"(
import QtQuick
import Bridge

WorkspaceBottomPages {
    width: 900
    height: 300
}
)";

const char* const EditorsQml = R"(
import QtQuick
import Bridge

Rectangle {
    required property DataModelWorkspaceViewModel viewModel
    width: 340
    height: 1300
    color: Theme.res.ThemePageBrush
    WorkspaceEditors {
        anchors.fill: parent
        viewModel: parent.viewModel
    }
}
)";

QQuickItem* FindBelow(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = FindBelow(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem* FindShown(QQuickItem* item, const QString& name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = FindShown(child, name))
            return found;
    }
    return nullptr;
}

class WorkspaceViews : public WorkspaceFixture {
protected:
    DataModelWorkspaceViewModel& Model()
    {
        DataModelWorkspaceViewModel& vm = Make();
        m_orders = AddTable(vm,
            HostTable(QStringLiteral("ORDERS"),
                {QStringLiteral("ORDNO"), QStringLiteral("CUSNO"), QStringLiteral("AMOUNT")}));
        m_customers = AddTable(vm,
            HostTable(QStringLiteral("CUSTOMERS"),
                {QStringLiteral("CUSNO"), QStringLiteral("NAME"), QStringLiteral("CITY")}));
        // Side by side, so a connector runs between them over the bare surface.
        m_customers->MoveTo(416, 32);
        vm.ClearHistory();
        vm.SetIsModified(false);
        return vm;
    }

    // The component checked first: a view that does not compile says why.
    QQuickItem* Load(const char* qml, DataModelWorkspaceViewModel& vm)
    {
        QQmlComponent component(&m_harness.Engine());
        component.setData(QByteArray(qml), QUrl(QStringLiteral("qrc:/test/Check.qml")));
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        m_root = m_harness.Load(QString::fromUtf8(qml), {{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}});
        if (m_root == nullptr) {
            ADD_FAILURE() << Warnings();
            return nullptr;
        }
        EXPECT_TRUE(QmlHarness::Exposed(m_harness.Window()));
        return m_root;
    }
    QQuickItem* LoadDiagram(DataModelWorkspaceViewModel& vm) { return Load(DiagramQml, vm); }
    QQuickItem* LoadPages(DataModelWorkspaceViewModel& vm) { return Load(PagesQml, vm); }

    std::string Warnings() { return m_harness.TakeWarnings().join(QLatin1Char('\n')).toStdString(); }

    QQuickWindow& Window() { return m_harness.Window(); }
    QQuickItem* Find(const QString& name) { return QmlHarness::Find(Window(), name); }
    QQuickItem* Surface() { return Find(QStringLiteral("diagramNodeLayer")); }

    // The card of a table and a part of it.
    QQuickItem* Card(const TableNode& node) { return Find(QStringLiteral("tableNode_") + node.Name()); }
    QQuickItem* Part(const TableNode& node, const QString& name)
    {
        QQuickItem* card = Card(node);
        return card ? FindBelow(card, name) : nullptr;
    }

    // A point of the surface (unscaled) in the window.
    QPoint OnSurface(double x, double y) { return Surface()->mapToScene(QPointF(x, y)).toPoint(); }
    QPoint HeaderPoint(const TableNode& node) { return OnSurface(node.X() + 60, node.Y() + 16); }
    QPoint RowPoint(const TableNode& node, int row)
    {
        return OnSurface(node.X() + 80, TableNode::RowCenterY(&node, row));
    }

    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(&Window(), button, Qt::NoModifier, at);
    }
    // Moves in a few steps, as a hand would.
    void MoveTo(QPoint from, QPoint to, int steps = 4)
    {
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(&Window(), from + (to - from) * i / steps);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(&Window(), button, Qt::NoModifier, at);
    }
    void Drag(QPoint from, QPoint to)
    {
        Press(from);
        MoveTo(from, to);
        Release(to);
    }

    static bool Flag(QQuickItem* item, const char* name) { return item->property(name).toBool(); }

    // The entry of the orders' CUSNO field.
    static loupe::ModelEntryPtr OrdersCusno(const DataModelWorkspaceViewModel& vm)
    {
        for (const loupe::ModelEntryPtr& candidate : vm.Entries())
            if (candidate->TableName() == QLatin1String("ORDERS") && candidate->FieldName() == QLatin1String("CUSNO"))
                return candidate;
        return nullptr;
    }

    QmlHarness m_harness;
    QQuickItem* m_root = nullptr;
    loupe::TableNodePtr m_orders;
    loupe::TableNodePtr m_customers;
};

TEST_F(WorkspaceViews, AHeaderDragSnapsToTheGridAsOneUndoStepAndAPressAloneRecordsNothing)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    ASSERT_EQ(m_orders->X(), 32);
    ASSERT_EQ(m_orders->Y(), 32);
    QQuickItem* card = Card(*m_orders);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->mapToItem(Surface(), QPointF()), QPointF(32, 32));

    // A press and a release where it was: selected, not moved, nothing to undo.
    const QPoint start = HeaderPoint(*m_orders);
    Press(start);
    Release(start);
    EXPECT_EQ(vm.SelectedTable(), m_orders);
    EXPECT_EQ(vm.Document()->UndoCount(), 0);
    EXPECT_FALSE(vm.IsModified());
    EXPECT_EQ(m_orders->X(), 32);

    // 35 and 50 further: 67 and 82 snap to 64 and 80; many moves, one step.
    const QPoint end = start + QPoint(35, 50);
    Press(start);
    MoveTo(start, end, 6);
    EXPECT_TRUE(Flag(card, "isDragging"));
    Release(end);
    EXPECT_FALSE(Flag(card, "isDragging"));
    EXPECT_EQ(m_orders->X(), 64);
    EXPECT_EQ(m_orders->Y(), 80);
    EXPECT_EQ(card->mapToItem(Surface(), QPointF()), QPointF(64, 80)) << "the card follows its node";
    EXPECT_EQ(vm.Document()->UndoCount(), 1);
    EXPECT_TRUE(vm.IsModified());
    vm.Undo();
    EXPECT_EQ(vm.Tables().first()->X(), 32);
    EXPECT_EQ(vm.Tables().first()->Y(), 32);
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

TEST_F(WorkspaceViews, ARightPressStartsNeitherAMoveNorALinkAndOpensTheMenu)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    QQuickItem* card = Card(*m_orders);
    for (const QPoint start : {HeaderPoint(*m_orders), RowPoint(*m_orders, 1)}) {
        Press(start, Qt::RightButton);
        MoveTo(start, start + QPoint(120, 90));
        Release(start + QPoint(120, 90), Qt::RightButton);
        EXPECT_FALSE(Flag(card, "isDragging"));
        EXPECT_FALSE(Flag(card, "isLinking"));
        EXPECT_EQ(m_orders->X(), 32);
        EXPECT_EQ(m_orders->Y(), 32);
        EXPECT_EQ(vm.Document()->UndoCount(), 0);
        EXPECT_FALSE(vm.LinkPreview());
        QTest::keyClick(&Window(), Qt::Key_Escape);
    }
    EXPECT_TRUE(vm.Relations().isEmpty());
}

TEST_F(WorkspaceViews, AMoveStopsAtTheRightAndBottomEdgesAndAtZero)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    vm.SetZoom(0.5); // the whole surface in the window
    const double width = vm.CanvasWidth();
    const double height = vm.CanvasHeight();
    ASSERT_EQ(width, 900);
    ASSERT_EQ(height, 520);

    // One move far past the corner: surface width - 210 and height - node height, snapped.
    const QPoint start = HeaderPoint(*m_orders);
    Press(start);
    QTest::mouseMove(&Window(), OnSurface(width + 400, height + 400));
    EXPECT_EQ(m_orders->X(), TableNode::SnapToGrid(width - TableNode::NodeWidth));
    EXPECT_EQ(m_orders->Y(), TableNode::SnapToGrid(height - m_orders->Height()));
    // Past the left and top edges: 0.
    QTest::mouseMove(&Window(), OnSurface(-300, -300));
    EXPECT_EQ(m_orders->X(), 0);
    EXPECT_EQ(m_orders->Y(), 0);
    Release(OnSurface(-300, -300));
    EXPECT_EQ(vm.Document()->UndoCount(), 1);
}

TEST_F(WorkspaceViews, AtZoomOneAndAHalfTheDraggedCardStaysUnderThePointer)
{
    DataModelWorkspaceViewModel& vm = Model();
    vm.SetZoom(1.5);
    ASSERT_TRUE(LoadDiagram(vm));
    QQuickItem* card = Card(*m_orders);
    const QPoint start = HeaderPoint(*m_orders);
    const QPointF grabbed = card->mapFromScene(start);
    // 48 and 72 window pixels are 32 and 48 surface pixels: whole grid steps.
    const QPoint end = start + QPoint(48, 72);
    Drag(start, end);
    EXPECT_EQ(m_orders->X(), 64);
    EXPECT_EQ(m_orders->Y(), 80);
    const QPointF under = card->mapToScene(grabbed);
    EXPECT_NEAR(under.x(), end.x(), 1);
    EXPECT_NEAR(under.y(), end.y(), 1);
}

TEST_F(WorkspaceViews, CtrlWheelZoomsAboutThePointer)
{
    DataModelWorkspaceViewModel& vm = Model();
    // Large enough to scroll both ways, so the point can stay where it is.
    vm.SetZoom(1.5);
    ASSERT_TRUE(LoadDiagram(vm));
    // A point of the bare surface between the cards.
    const QPointF surfacePoint(330, 300);
    const QPoint at = OnSurface(surfacePoint.x(), surfacePoint.y());
    QWheelEvent wheel(at, Window().mapToGlobal(at), QPoint(), QPoint(0, 2 * QWheelEvent::DefaultDeltasPerStep),
        Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&Window(), &wheel);
    EXPECT_DOUBLE_EQ(vm.ZoomLevel(), 1.7);
    const QPointF now = Surface()->mapToScene(surfacePoint);
    EXPECT_NEAR(now.x(), at.x(), 1);
    EXPECT_NEAR(now.y(), at.y(), 1);
    EXPECT_EQ(m_orders->X(), 32) << "the wheel moves no card";
}

// A card is made only in the view; one made stays through a zoom in and out (the same card,
// not made again) and goes once the view is far from it.
TEST_F(WorkspaceViews, CardsAreMadeInTheViewAndKeptThroughAZoom)
{
    DataModelWorkspaceViewModel& vm = Model();
    // At the right edge of the view (900 wide) at zoom 1, outside it at zoom 2; just past the
    // edge; and far away.
    m_customers->MoveTo(800, 32);
    const loupe::TableNodePtr beside = AddTable(vm, HostTable(QStringLiteral("LINES"), {QStringLiteral("LINENO")}));
    beside->MoveTo(912, 32);
    const loupe::TableNodePtr far = AddTable(vm, HostTable(QStringLiteral("ITEMS"), {QStringLiteral("ITEMNO")}));
    far->MoveTo(6000, 32);
    ASSERT_TRUE(LoadDiagram(vm));
    ASSERT_NE(Card(*m_orders), nullptr);
    EXPECT_EQ(Card(*beside), nullptr) << "outside the view";
    EXPECT_EQ(Card(*far), nullptr) << "far outside the view";
    const QPointer<QQuickItem> edge = Card(*m_customers);
    ASSERT_FALSE(edge.isNull());

    vm.SetZoom(2.0);
    QCoreApplication::processEvents();
    QmlHarness::RunDeferredDeletes();
    EXPECT_FALSE(edge.isNull()) << "kept while near the view";
    vm.SetZoom(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Card(*m_customers), edge.data()) << "the same card, not made again";

    QQuickItem* flickable = Find(QStringLiteral("diagramFlickable"));
    ASSERT_NE(flickable, nullptr);
    ASSERT_TRUE(flickable->setProperty("contentX", 100));
    QCoreApplication::processEvents();
    EXPECT_NE(Card(*beside), nullptr) << "made as a scroll brings it in";
    ASSERT_TRUE(flickable->setProperty("contentX", 5800));
    QCoreApplication::processEvents();
    QmlHarness::RunDeferredDeletes();
    EXPECT_NE(Card(*far), nullptr) << "made once in view";
    EXPECT_TRUE(edge.isNull()) << "gone once the view is far from it";
}

// A card's rows are one drawn control: the row under the pointer is marked and no other, and
// the picture is drawn at the zoom's size, so the names stay sharp.
TEST_F(WorkspaceViews, TheRowsFollowThePointerAndAreDrawnAtTheZoomsSize)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    auto* rows = qobject_cast<QQuickPaintedItem*>(Part(*m_orders, QStringLiteral("nodeRows")));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->height(), 3 * TableNode::RowHeight);
    EXPECT_EQ(rows->property("hoveredRow").toInt(), -1);
    for (int row : {2, 0, 1}) {
        QTest::mouseMove(&Window(), RowPoint(*m_orders, row));
        EXPECT_EQ(rows->property("hoveredRow").toInt(), row);
    }
    QTest::mouseMove(&Window(), HeaderPoint(*m_orders));
    EXPECT_EQ(rows->property("hoveredRow").toInt(), -1) << "the header is no row";

    EXPECT_EQ(rows->textureSize(), rows->size().toSize());
    vm.SetZoom(2.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(rows->textureSize(), (rows->size() * 2).toSize());
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

// A card that shows only its selected fields has the strip that counts the rows hidden; its
// button shows them all again, and the strip hides.
TEST_F(WorkspaceViews, TheHiddenRowsStripCountsThemAndShowsAllAgain)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    QQuickItem* strip = Part(*m_orders, QStringLiteral("nodeFooter"));
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible()) << "no strip while all rows show";
    vm.ToggleShowSelectedFields(m_orders);
    QCoreApplication::processEvents();
    const int hiddenRows = m_orders->HiddenRowCount();
    ASSERT_GT(hiddenRows, 0);
    EXPECT_TRUE(strip->isVisible());
    QQuickItem* hidden = Part(*m_orders, QStringLiteral("nodeHiddenRows"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->property("text").toString().contains(QString::number(hiddenRows)));
    QQuickItem* button = Part(*m_orders, QStringLiteral("nodeShowAllFields"));
    ASSERT_NE(button, nullptr);
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, centre);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_orders->ShowSelectedOnly());
    EXPECT_EQ(m_orders->HiddenRowCount(), 0);
    EXPECT_FALSE(strip->isVisible());
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

TEST_F(WorkspaceViews, ARowDroppedOnAnotherCardsRowRelatesTheTwoTables)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    QQuickItem* card = Card(*m_orders);
    const QPoint from = RowPoint(*m_orders, 1);
    const QPoint to = RowPoint(*m_customers, 0);
    Press(from);
    MoveTo(from, to);
    EXPECT_TRUE(Flag(card, "isLinking"));
    ASSERT_TRUE(vm.LinkPreview());
    EXPECT_EQ(vm.LinkPreview()->Start().X, m_orders->X() + TableNode::NodeWidth);
    EXPECT_NEAR(vm.LinkPreview()->End().X, m_customers->X() + 80, 1) << "the end in surface pixels";
    Release(to);
    EXPECT_FALSE(Flag(card, "isLinking"));
    EXPECT_FALSE(vm.LinkPreview());
    ASSERT_EQ(vm.Relations().size(), 1);
    const loupe::RelationLinkPtr relation = vm.Relations().first();
    EXPECT_EQ(relation->From(), m_orders);
    EXPECT_EQ(relation->To(), m_customers);
    EXPECT_EQ(relation->Pairs(), (QList<loupe::FieldPair>{{QStringLiteral("CUSNO"), QStringLiteral("CUSNO")}}));
    EXPECT_EQ(vm.SelectedRelation(), relation);

    // A drop on a card's header relates nothing.
    Drag(RowPoint(*m_orders, 0), HeaderPoint(*m_customers));
    EXPECT_EQ(vm.Relations().size(), 1);
    EXPECT_EQ(relation->Pairs().size(), 1);
}

TEST_F(WorkspaceViews, ARowThatIsNotShownStartsNoLink)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    QQuickItem* card = Card(*m_orders);
    const QVariantMap leftPress{{QStringLiteral("button"), int(Qt::LeftButton)}};
    // What a row left behind by a change of the shown rows would say: its old place, its field.
    for (const auto& [index, field] : {std::pair{1, "AMOUNT"}, std::pair{5, "CUSNO"}, std::pair{-1, "ORDNO"}}) {
        QVariant started;
        ASSERT_TRUE(
            QMetaObject::invokeMethod(card, "beginLink", Q_RETURN_ARG(QVariant, started), Q_ARG(QVariant, QVariant()),
                Q_ARG(QVariant, leftPress), Q_ARG(QVariant, index), Q_ARG(QVariant, QString::fromLatin1(field))));
        EXPECT_FALSE(started.toBool()) << field;
        EXPECT_FALSE(Flag(card, "isLinking"));
        EXPECT_FALSE(vm.LinkPreview());
    }
    // The same call for a row that is shown does start one.
    QVariant started;
    ASSERT_TRUE(
        QMetaObject::invokeMethod(card, "beginLink", Q_RETURN_ARG(QVariant, started), Q_ARG(QVariant, QVariant()),
            Q_ARG(QVariant, leftPress), Q_ARG(QVariant, 1), Q_ARG(QVariant, QStringLiteral("CUSNO"))));
    EXPECT_TRUE(started.toBool());
    EXPECT_TRUE(vm.LinkPreview());
}

TEST_F(WorkspaceViews, ALostGrabEndsAMoveKeepingItsStepAndCancelsALink)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    QQuickItem* card = Card(*m_orders);
    QQuickItem* header = Part(*m_orders, QStringLiteral("nodeHeaderArea"));
    ASSERT_TRUE(header);

    // A move, then the grab lost (the handle turned off under the pointer): the move stays as
    // one step, and later moves do nothing.
    QPoint start = HeaderPoint(*m_orders);
    Press(start);
    MoveTo(start, start + QPoint(64, 0));
    ASSERT_EQ(m_orders->X(), 96);
    header->setEnabled(false);
    EXPECT_FALSE(Flag(card, "isDragging"));
    header->setEnabled(true);
    QTest::mouseMove(&Window(), start + QPoint(200, 0));
    Release(start + QPoint(200, 0));
    EXPECT_EQ(m_orders->X(), 96);
    EXPECT_EQ(vm.Document()->UndoCount(), 1);

    // A link drag, then the card hidden under the pointer: no drag, no line, no relation.
    const QPoint from = RowPoint(*m_orders, 1);
    const QPoint to = RowPoint(*m_customers, 0);
    Press(from);
    MoveTo(from, to);
    ASSERT_TRUE(vm.LinkPreview());
    card->setVisible(false);
    EXPECT_FALSE(Flag(card, "isLinking"));
    EXPECT_FALSE(vm.LinkPreview());
    Release(to);
    card->setVisible(true);
    EXPECT_TRUE(vm.Relations().isEmpty());
    EXPECT_FALSE(vm.CompleteLinkDrag(m_customers, 0)) << "no drag is left to complete";
    EXPECT_TRUE(vm.Relations().isEmpty());
}

TEST_F(WorkspaceViews, APressOnAConnectorSelectsItsRelationAndARightPressOffersItsMenu)
{
    DataModelWorkspaceViewModel& vm = Model();
    vm.StartLinkDrag(m_orders, 1);
    ASSERT_TRUE(vm.CompleteLinkDrag(m_customers, 0));
    const loupe::RelationLinkPtr relation = vm.Relations().first();
    vm.SelectTable(m_orders);
    ASSERT_TRUE(LoadDiagram(vm));

    const loupe::ConnectorRoute route
        = loupe::DiagramGeometry::RouteConnector(m_orders.get(), 1, m_customers.get(), 0, 0);
    ASSERT_GE(route.Points().size(), 2);
    // Halfway along the first leg, off both cards.
    const loupe::DiagramPoint a = route.Points()[0];
    const loupe::DiagramPoint b = route.Points()[1];
    const QPoint onLine = OnSurface((a.X + b.X) / 2, (a.Y + b.Y) / 2);
    QmlHarness::Click(*Surface()); // somewhere bare: nothing selected
    EXPECT_FALSE(vm.SelectedRelation());
    EXPECT_FALSE(vm.SelectedTable());
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, onLine);
    EXPECT_EQ(vm.SelectedRelation(), relation);

    QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, onLine);
    QObject* menu = m_root->findChild<QObject*>(QStringLiteral("relationMenu"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->property("visible").toBool());
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QQuickItem* kind1 = Find(QStringLiteral("relationMenuKind1"));
    ASSERT_TRUE(kind1);
    QmlHarness::Click(*kind1);
    EXPECT_EQ(vm.SelectedRelationKindName(), vm.RelationKindNames().at(1));
}

TEST_F(WorkspaceViews, AColourSwatchOfTheCardMenuColoursTheTable)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    ASSERT_NE(m_orders->ColorIndex(), 6);
    QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, HeaderPoint(*m_orders));
    EXPECT_EQ(vm.SelectedTable(), m_orders) << "opening the menu selects the table";
    QQuickItem* menus = Find(QStringLiteral("cardMenus"));
    ASSERT_TRUE(menus);
    QObject* colours = menus->property("colorMenu").value<QObject*>();
    ASSERT_TRUE(colours);
    QMetaObject::invokeMethod(colours, "open");
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QQuickItem* swatch = FindShown(Window().contentItem(), QStringLiteral("nodeColorSwatch6"));
    ASSERT_TRUE(swatch);
    QmlHarness::Click(*swatch);
    EXPECT_EQ(m_orders->ColorIndex(), 6);
    EXPECT_EQ(vm.Document()->UndoCount(), 1);
}

TEST_F(WorkspaceViews, ARowMenuAddsARuleOnItsFieldAndTheCardMenuSetsThePrimaryTable)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadDiagram(vm));
    QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, RowPoint(*m_orders, 1));
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QQuickItem* omit = FindShown(Window().contentItem(), QStringLiteral("rowMenuAddOmit"));
    ASSERT_TRUE(omit);
    QmlHarness::Click(*omit);
    ASSERT_EQ(vm.EntryGroupLists()->Count(), 1);
    EXPECT_TRUE(vm.EntryGroupLists()->At(0)->IsOmit());
    EXPECT_EQ(vm.EntryGroupLists()->At(0)->Items()->At(0)->FieldName(), QStringLiteral("CUSNO"));
    EXPECT_TRUE(vm.IsEntryGroupsPage());

    ASSERT_FALSE(m_customers->IsPrimary());
    QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, HeaderPoint(*m_customers));
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    // The cards share one menu, opened over this card.
    QQuickItem* primary = FindShown(Window().contentItem(), QStringLiteral("nodeMenuSetPrimary"));
    ASSERT_TRUE(primary);
    QmlHarness::Click(*primary);
    EXPECT_TRUE(m_customers->IsPrimary());
    EXPECT_FALSE(m_orders->IsPrimary());
}

TEST_F(WorkspaceViews, EachBottomPageShowsWhileItsFlagIsSet)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadPages(vm));
    const QStringList pages = {QStringLiteral("pageEntries"), QStringLiteral("pageEntryGroups"),
        QStringLiteral("pageReport"), QStringLiteral("pageQuery"), QStringLiteral("pageFindings")};
    vm.AddEntryGroupList(1, QStringLiteral("CUSNO"));
    for (int page = 0; page < int(pages.size()); ++page) {
        vm.Pages()->SetIntPage(page);
        QmlHarness::Screenshot(Window(), QStringLiteral("views/workspace-%1.png").arg(pages[page]));
        for (int other = 0; other < int(pages.size()); ++other) {
            QQuickItem* item = Find(pages[other]);
            ASSERT_TRUE(item) << pages[other].toStdString();
            EXPECT_EQ(item->isVisible(), other == page) << "page " << page << ", " << pages[other].toStdString();
        }
    }
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

TEST_F(WorkspaceViews, AnEntryRowPressSelectsTheEntryAndTheCopyButtonsAskTheWindow)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadPages(vm));
    vm.SetBottomPanelPage(vitrine::BottomPanelPage::Entries);
    ASSERT_TRUE(vm.ShowsEntryList());
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QQuickItem* row = Find(QStringLiteral("entryRow_ORDERS_CUSNO"));
    ASSERT_TRUE(row);
    QmlHarness::Click(*row);
    ASSERT_TRUE(vm.SelectedEntry());
    EXPECT_EQ(vm.SelectedEntry()->TableName(), QStringLiteral("ORDERS"));
    EXPECT_EQ(vm.SelectedEntry()->FieldName(), QStringLiteral("CUSNO"));

    QSignalSpy report(m_root, SIGNAL(copyModelReportRequested()));
    QSignalSpy query(m_root, SIGNAL(copyQueryTextRequested()));
    vm.SetBottomPanelPage(vitrine::BottomPanelPage::Report);
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QmlHarness::Click(*Find(QStringLiteral("reportCopy")));
    vm.SetBottomPanelPage(vitrine::BottomPanelPage::Query);
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QmlHarness::Click(*Find(QStringLiteral("queryCopy")));
    EXPECT_EQ(report.count(), 1);
    EXPECT_EQ(query.count(), 1);
}

// An entry row's check box includes and leaves out its entry, by the mouse and by Space once
// it has the keyboard.
TEST_F(WorkspaceViews, AnEntrysCheckBoxTogglesItByClickAndSpace)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadPages(vm));
    vm.SetBottomPanelPage(vitrine::BottomPanelPage::Entries);
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QQuickItem* row = Find(QStringLiteral("entryRow_ORDERS_CUSNO"));
    ASSERT_TRUE(row);
    QQuickItem* check = FindBelow(row, QStringLiteral("entryIncluded"));
    ASSERT_TRUE(check);
    const loupe::ModelEntryPtr entry = OrdersCusno(vm);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->IsIncluded());
    EXPECT_TRUE(check->property("checked").toBool());

    QmlHarness::Click(*check);
    EXPECT_FALSE(entry->IsIncluded());
    EXPECT_FALSE(check->property("checked").toBool());
    EXPECT_TRUE(check->hasActiveFocus()) << "a click gives it the keyboard";
    QTest::keyClick(&Window(), Qt::Key_Space);
    EXPECT_TRUE(entry->IsIncluded());
    EXPECT_TRUE(check->property("checked").toBool());
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

// An entry row's texts are one drawn control over the row's own entry, and draw what the entry
// holds now: a new name in the logical file changes the picture.
TEST_F(WorkspaceViews, AnEntryRowRedrawsItsTextsWhenItsNameChanges)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadPages(vm));
    vm.SetBottomPanelPage(vitrine::BottomPanelPage::Entries);
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QQuickItem* row = Find(QStringLiteral("entryRow_ORDERS_CUSNO"));
    ASSERT_TRUE(row);
    auto* texts = qobject_cast<vitrine::PaintedControl*>(FindBelow(row, QStringLiteral("entryTexts")));
    ASSERT_TRUE(texts);
    const loupe::ModelEntryPtr entry = OrdersCusno(vm);
    ASSERT_TRUE(entry);
    EXPECT_EQ(texts->property("entry").value<QObject*>(), entry.get());
    const QImage before = texts->RenderToImage();
    EXPECT_FALSE(before.isNull());
    entry->SetName(QStringLiteral("CUSTNO"));
    const QImage after = texts->RenderToImage();
    EXPECT_NE(before, after) << "the new name is drawn";
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

TEST_F(WorkspaceViews, AQuickFixOfTheFindingsPageApplies)
{
    DataModelWorkspaceViewModel& vm = Model();
    // Both tables include a CUSNO: two entries of one name.
    vm.StartLinkDrag(m_orders, 1);
    ASSERT_TRUE(vm.CompleteLinkDrag(m_customers, 0));
    ASSERT_TRUE(LoadPages(vm));
    vm.RunChecks();
    ASSERT_TRUE(vm.IsFindingsPage());
    int index = -1;
    for (int i = 0; i < vm.Findings()->Count(); ++i) {
        if (vm.Findings()->At(i)->MessageKey() == QLatin1String(loupe::ModelChecker::DuplicateNameKey))
            index = i;
    }
    ASSERT_GE(index, 0);
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QQuickItem* finding = Find(QStringLiteral("finding%1").arg(index));
    ASSERT_TRUE(finding);
    QQuickItem* fix = FindBelow(finding, QStringLiteral("findingFix"));
    ASSERT_TRUE(fix);
    ASSERT_TRUE(fix->isVisible());
    QmlHarness::Click(*fix);
    for (const vitrine::CheckFindingItem* item : vm.Findings()->ToList())
        EXPECT_NE(item->MessageKey(), QLatin1String(loupe::ModelChecker::DuplicateNameKey)) << "fixed, checked again";
}

// Findings of a model changed since its check show as out of date, their fixes held back; a
// document opened starts without the findings of the one before.
TEST_F(WorkspaceViews, FindingsGoOutOfDateWithTheModelAndLeaveWithItsDocument)
{
    DataModelWorkspaceViewModel& vm = Model();
    ASSERT_TRUE(LoadPages(vm));
    vm.RunChecks();
    ASSERT_GT(vm.Findings()->Count(), 0);
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    QQuickItem* stale = Find(QStringLiteral("findingsOutOfDate"));
    ASSERT_TRUE(stale);
    EXPECT_FALSE(stale->isVisible());

    vm.StartLinkDrag(m_orders, 1);
    ASSERT_TRUE(vm.CompleteLinkDrag(m_customers, 0));
    Window().grabWindow();
    EXPECT_TRUE(stale->isVisible()) << "related since the check";
    for (int i = 0; i < vm.Findings()->Count(); ++i) {
        QQuickItem* fix = FindBelow(Find(QStringLiteral("finding%1").arg(i)), QStringLiteral("findingFix"));
        EXPECT_FALSE(fix && fix->isVisible()) << "no fix of a stale finding";
    }
    vm.RunChecks();
    Window().grabWindow();
    EXPECT_FALSE(stale->isVisible());

    const QString document = vm.SerializeModel();
    vm.NewDocument();
    AddTable(vm, HostTable(QStringLiteral("NOTES"), {QStringLiteral("NOTE")}));
    AddTable(vm, HostTable(QStringLiteral("OTHER"), {QStringLiteral("NOTE")}));
    vm.RunChecks();
    ASSERT_GT(vm.Findings()->Count(), 0);
    ASSERT_TRUE(vm.LoadModel(document, m_folder.filePath(QStringLiteral("a.datamodel"))));
    EXPECT_EQ(vm.Findings()->Count(), 0) << "the other document's findings are gone";
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

// The entry editor sets every property of the entry: its name in the file, its key position
// and descending switch, and the overrides, which show empty while the field's own value holds.
TEST_F(WorkspaceViews, TheEntryEditorSetsTheKeyTheNameAndTheOverrides)
{
    DataModelWorkspaceViewModel& vm = Model();
    const loupe::ModelEntryPtr entry = vm.Entries().at(1); // ORDERS.CUSNO
    ASSERT_EQ(entry->FieldName(), QStringLiteral("CUSNO"));
    vm.SelectEntry(entry);
    ASSERT_TRUE(Load(EditorsQml, vm));
    Window().resize(340, 1300);
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    auto box = [&](const char* name) -> QQuickItem& {
        QQuickItem* found = Find(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        static QQuickItem missing;
        return found ? *found : missing;
    };
    EXPECT_EQ(box("workspaceEntryLength").property("text").toString(), QString()) << "no override shows empty";
    EXPECT_EQ(box("workspaceEntryDecimals").property("text").toString(), QString());
    EXPECT_EQ(box("workspaceEntryKeyPosition").property("text").toString(), QString());
    EXPECT_FALSE(box("workspaceEntryDescending").isEnabled()) << "only a key descends";

    // A click into the box, all it holds replaced by the text, then Tab away.
    auto typeInto = [&](const char* name, const QString& text) {
        Window().grabWindow();
        QmlHarness::Click(box(name));
        QTest::keySequence(&Window(), QKeySequence::SelectAll);
        QTest::keyClick(&Window(), Qt::Key_Delete);
        for (const QChar c : text)
            QTest::keyClick(&Window(), c.toLatin1());
        QTest::keyClick(&Window(), Qt::Key_Tab);
    };
    typeInto("workspaceEntryKeyPosition", QStringLiteral("2"));
    EXPECT_EQ(entry->KeyPosition(), 2);
    Window().grabWindow();
    ASSERT_TRUE(box("workspaceEntryDescending").isEnabled());
    QmlHarness::Click(box("workspaceEntryDescending"));
    EXPECT_TRUE(entry->Descending());
    typeInto("workspaceEntryName", QStringLiteral("custno2"));
    EXPECT_EQ(entry->Name(), QStringLiteral("CUSTNO2"));
    typeInto("workspaceEntryDecimals", QStringLiteral("0"));
    EXPECT_EQ(entry->Decimals(), 0) << "zero decimals is an override";
    typeInto("workspaceEntryLength", QStringLiteral("12"));
    EXPECT_EQ(entry->Length(), 12);
    EXPECT_TRUE(vm.IsModified());

    // Each edit is one undo step; no longer a key, the switch goes too.
    vm.Undo();
    EXPECT_EQ(vm.Entries().at(1)->Length(), 0);
    vm.SelectEntry(vm.Entries().at(1));
    typeInto("workspaceEntryKeyPosition", QString());
    EXPECT_EQ(vm.Entries().at(1)->KeyPosition(), 0);
    EXPECT_FALSE(vm.Entries().at(1)->Descending());
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

TEST_F(WorkspaceViews, PicturesOfTheEntryEditorWithItsKeyFields)
{
    DataModelWorkspaceViewModel& vm = Model();
    const loupe::ModelEntryPtr entry = vm.Entries().at(0);
    entry->SetKeyPosition(1);
    entry->SetDescending(true);
    entry->SetName(QStringLiteral("ORDER"));
    vm.SelectEntry(entry);
    ASSERT_TRUE(Load(EditorsQml, vm));
    Window().resize(340, 1300);
    ASSERT_TRUE(QmlHarness::Exposed(Window()));
    for (const int language : {0, 1}) {
        vitrine::LocalizationService::Instance()->SetLanguage(language);
        QCoreApplication::processEvents();
        QmlHarness::Screenshot(
            Window(), QStringLiteral("screenshots/workspace-entry-editor-%1.png").arg(language == 0 ? "en" : "es"));
    }
    vitrine::LocalizationService::Instance()->SetLanguage(0);
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

TEST_F(WorkspaceViews, APictureOfThreeTablesAndARelation)
{
    DataModelWorkspaceViewModel& vm = Model();
    const loupe::TableNodePtr items = AddTable(vm,
        HostTable(QStringLiteral("ORDITEMS"),
            {QStringLiteral("ORDNO"), QStringLiteral("LINE"), QStringLiteral("ITEMNO"), QStringLiteral("QTY")}));
    items->MoveTo(32, 240);
    vm.StartLinkDrag(m_orders, 1);
    ASSERT_TRUE(vm.CompleteLinkDrag(m_customers, 0));
    vm.SelectTable(m_customers);
    ASSERT_TRUE(LoadDiagram(vm));
    const QImage picture = QmlHarness::Screenshot(Window(), QStringLiteral("screenshots/workspace-diagram.png"));
    // The selected card's accent border and a card's tinted header are there.
    QQuickItem* card = Card(*m_customers);
    const QPoint header = card->mapToScene(QPointF(100, 10)).toPoint();
    EXPECT_NE(picture.pixelColor(header), picture.pixelColor(OnSurface(700, 500)));
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

} // namespace
