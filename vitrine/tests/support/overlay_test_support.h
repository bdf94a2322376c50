#pragma once
// What the tests of the main view's overlays share: one overlay loaded into the offscreen
// harness with its view models set, lookups that fail the test when an item is missing, and
// typing into a text box the way a user does.

#include "qml_harness.h"

#include "vitrine/toolkit/view_model_base.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QTest>
#include <QVariant>
#include <QWheelEvent>

#include <cstdlib>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

// Readable failures: texts print as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace overlaytest {

using testsupport::QmlHarness;
using testsupport::WindowHarness;

inline QString Text(const char* key)
{
    return vitrine::ViewModelBase::Text(QString::fromLatin1(key));
}

// The overlay `type` filling the harness's window, with its inputs (its view model) set as it
// is made, as the main view's places make it.
inline QQuickItem* LoadOverlay(
    QmlHarness& harness, const char* type, const std::vector<std::pair<const char*, QVariant>>& properties)
{
    QVariantMap initial;
    for (const auto& [name, value] : properties)
        initial.insert(QString::fromLatin1(name), value);
    QQuickItem* overlay = harness.Load(QStringLiteral("import QtQuick\nimport Bridge\n%1 { width: 900; height: 700 }\n")
                                           .arg(QString::fromLatin1(type)),
        initial);
    if (overlay == nullptr) {
        ADD_FAILURE() << type << " did not load: " << harness.TakeWarnings().join(u'\n').toStdString();
        return nullptr;
    }
    EXPECT_TRUE(WindowHarness::Exposed(harness.Window()));
    return overlay;
}

inline QQuickItem& Require(QmlHarness& harness, const char* objectName)
{
    QQuickItem* item = WindowHarness::Find(harness.Window(), QString::fromLatin1(objectName));
    if (item == nullptr) {
        ADD_FAILURE() << "no item " << objectName;
        static QQuickItem missing;
        return missing;
    }
    return *item;
}

// The first item below `item` (depth first) with this object name, or null.
inline QQuickItem* FindBelow(QQuickItem& item, const QString& objectName)
{
    for (QQuickItem* child : item.childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem* found = FindBelow(*child, objectName))
            return found;
    }
    return nullptr;
}

// The first object below `root` with this object name, through the QObject children and, for
// items, the child items as well: what a Repeater or a Loader of the main view made has its
// item for its parent only.
inline QObject* FindObject(QObject& root, const QString& objectName)
{
    QList<QObject*> below = root.children();
    if (auto* item = qobject_cast<QQuickItem*>(&root)) {
        for (QQuickItem* child : item->childItems())
            if (!below.contains(child))
                below.append(child);
    }
    for (QObject* child : below) {
        if (child->objectName() == objectName)
            return child;
        if (QObject* found = FindObject(*child, objectName))
            return found;
    }
    return nullptr;
}

inline QString TextOf(const QQuickItem& item)
{
    return item.property("text").toString();
}

// A click on the item where it is drawn now: positioners move items only when the window
// renders, so a frame is rendered first.
inline void Press(QQuickItem& item)
{
    item.window()->grabWindow();
    WindowHarness::Click(item);
}

// Focuses the box with a click, selects what it holds and types the text (Latin-1) over it.
inline void TypeInto(QQuickItem& box, const QString& text)
{
    Press(box);
    QQuickWindow* window = box.window();
    QTest::keySequence(window, QKeySequence::SelectAll);
    QTest::keyClick(window, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    QCoreApplication::processEvents();
}

// Notches of the mouse wheel (up for a positive count) over the middle of what is seen of the
// item (within every clipping item above it), as a mouse sends them: each a little later than
// the last, since a Flickable reads the wheel's pace from the events' times. The frame is
// rendered first and the scrolling each starts is let end.
inline void Wheel(QQuickItem& item, int notches)
{
    static ulong timestamp = 0;
    QQuickWindow* window = item.window();
    window->grabWindow();
    QRectF seen = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    for (QQuickItem* up = item.parentItem(); up != nullptr; up = up->parentItem()) {
        if (up->clip())
            seen &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    seen &= QRectF(0, 0, window->width(), window->height());
    ASSERT_FALSE(seen.isEmpty()) << "nothing of " << item.objectName().toStdString() << " is in view";
    const QPointF at = seen.center();
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(),
            QPoint(0, notches > 0 ? QWheelEvent::DefaultDeltasPerStep : -QWheelEvent::DefaultDeltasPerStep),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        timestamp += 500;
        event.setTimestamp(timestamp);
        QCoreApplication::sendEvent(window, &event);
        // Until every list or view under the pointer has stopped moving.
        QTest::qWait(20);
        for (QQuickItem* up = &item; up != nullptr; up = up->parentItem()) {
            if (up->inherits("QQuickFlickable")) {
                EXPECT_TRUE(QTest::qWaitFor([up] { return !up->property("moving").toBool(); }, 2000));
            }
        }
    }
}

// The scrolled content of the panel the item is in.
inline QQuickItem& PanelScroller(QQuickItem& item)
{
    QQuickItem* up = &item;
    while (up->parentItem() != nullptr && up->objectName() != QStringLiteral("overlayScroller"))
        up = up->parentItem();
    EXPECT_EQ(up->objectName(), QStringLiteral("overlayScroller"));
    return *up;
}

} // namespace overlaytest
