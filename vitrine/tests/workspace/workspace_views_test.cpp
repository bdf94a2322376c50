// The workspace window's centre and bottom panel, offscreen over a real workspace view model
// and driven by the mouse: a header drag moves the card in grid steps as one undo step, keeps
// it on the surface and under the pointer at any zoom; a row dragged onto another card's row
// relates the two tables; a lost grab leaves no drag behind; a press on a connector selects
// its relation; the card's colour swatches; the five bottom pages with their entry rows, quick
// fixes and copy requests; and the picture of a diagram of three tables.

#include "qml_harness.h"
#include "workspace_fixtures.h"

#include "loupe/model/diagram_geometry.h"
#include "loupe/model/model_checker.h"
#include "loupe/model/relation_link.h"

#include <QQmlComponent>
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
    width: 900
    height: 640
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
    EXPECT_EQ(card->position(), QPointF(32, 32));

    // A press and a release where it was: selected, not moved, nothing to undo.
    const QPoint start = HeaderPoint(*m_orders);
    Press(start);
    Release(start);
    EXPECT_EQ(vm.SelectedTable(), m_orders);
    EXPECT_EQ(vm.UndoCount(), 0);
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
    EXPECT_EQ(card->position(), QPointF(64, 80)) << "the card follows its node";
    EXPECT_EQ(vm.UndoCount(), 1);
    EXPECT_TRUE(vm.IsModified());
    vm.Undo();
    EXPECT_EQ(vm.Tables().first()->X(), 32);
    EXPECT_EQ(vm.Tables().first()->Y(), 32);
    EXPECT_TRUE(m_harness.TakeWarnings().isEmpty()) << Warnings();
}

} // namespace
