// The keyboard in every panel the registry shows, offscreen over a real root on a session at the
// host's main menu: Escape closes the panel that has the focus (and stays the terminal's Reset
// key), Enter presses the panel's default action, and Tab keeps the focused item in view and
// marked. The panels come from the registry's menu entries, so a panel registered later is
// covered without a line here.

#include "panel_table_fixture.h"

#include "keel/terminal/terminal_emulator.h"

#include <QSignalSpy>

#include <algorithm>
#include <functional>

using namespace overlaytest;
using paneltabletest::IsBelow;

namespace {

class PanelKeyboardView : public paneltabletest::PanelTableView { };

TEST_F(PanelKeyboardView, EscapeClosesThePanelWithTheFocusAndResetsTheTerminalOtherwise)
{
    OpenSignedOn(900, 640);
    const QStringList entries = PanelEntries();
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        QQuickItem* view = OpenFrom(entry);
        if (view == nullptr)
            continue; // not offered in this build
        ASSERT_TRUE(IsBelow(m_harness.Window().activeFocusItem(), *view));
        Key(Qt::Key_Escape);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !view->isVisible(); }));
        EXPECT_TRUE(m_root->Panels()->OpenPanels().isEmpty());
        EXPECT_TRUE(TerminalHasFocus());
    }

    // In the terminal the key is Reset: it ends the insert mode, among others.
    keel::TerminalEmulator& emulator = *Session().Terminal();
    emulator.SetInsertMode(true);
    ASSERT_TRUE(TerminalHasFocus());
    Key(Qt::Key_Escape);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !emulator.InsertMode(); }));
    EXPECT_TRUE(m_root->Panels()->OpenPanels().isEmpty());
}

TEST_F(PanelKeyboardView, EnterPressesEachPanelsDefaultAction)
{
    // At the smallest window, where the form scrolls.
    OpenSignedOn(560, 380);
    // Panels that only show something have no action for Enter; the data access sign-in waits
    // for a profile, which this installation has none of. The backup checks first.
    const QSet<QString> withoutAction{QStringLiteral("keyBindingPanel"), QStringLiteral("dataAccessPanel")};
    for (const QString& entry : PanelEntries()) {
        SCOPED_TRACE(entry.toStdString());
        QQuickItem* view = OpenFrom(entry);
        if (view == nullptr)
            continue;
        QVariant found;
        ASSERT_TRUE(QMetaObject::invokeMethod(view, "defaultAction", Q_RETURN_ARG(QVariant, found)));
        if (found.value<QQuickItem*>() == nullptr && !withoutAction.contains(view->objectName())) {
            // An action that waits for its first field (a host, a library) gets it typed.
            Type(QStringLiteral("QGPL"));
            ASSERT_TRUE(QMetaObject::invokeMethod(view, "defaultAction", Q_RETURN_ARG(QVariant, found)));
        }
        auto* action = found.value<QQuickItem*>();
        if (withoutAction.contains(view->objectName())) {
            EXPECT_EQ(action, nullptr);
            continue;
        }
        ASSERT_NE(action, nullptr) << "a default action shown and enabled on opening";
        // The user is at the foot of the form, where the buttons are.
        QQuickItem* scroller = FindBelow(*view, QStringLiteral("overlayScroller"));
        ASSERT_NE(scroller, nullptr);
        scroller->setProperty(
            "contentY", std::max(0.0, scroller->property("contentHeight").toReal() - scroller->height()));
        QSignalSpy pressed(action, SIGNAL(clicked()));
        Key(Qt::Key_Return);
        EXPECT_EQ(pressed.count(), 1) << action->objectName().toStdString();
        // Whatever outcome it shows is in view.
        QTest::qWait(300);
        std::function<void(QQuickItem&)> check = [&](QQuickItem& item) {
            if (!item.isVisible())
                return;
            if (item.property("kind").isValid() && item.property("isError").isValid()
                && !item.property("text").toString().isEmpty()) {
                const QRectF shown = item.mapRectToItem(scroller, item.boundingRect());
                EXPECT_TRUE(shown.intersects(QRectF(0, 0, scroller->width(), scroller->height())))
                    << "outcome out of view: " << item.property("text").toString().toStdString();
            }
            for (QQuickItem* child : item.childItems())
                check(*child);
        };
        check(*scroller);
    }
    CloseAll();
}

TEST_F(PanelKeyboardView, CtrlEnterInTheStatementBoxRunsItAndTabLeavesIt)
{
    OpenSignedOn(900, 640);
    QQuickItem* view = OpenFrom(QStringLiteral("menuDataAccess"));
    if (view == nullptr)
        GTEST_SKIP() << "no data access in this build";
    QQuickItem* box = FindBelow(*view, QStringLiteral("dataAccessSql"));
    ASSERT_NE(box, nullptr);
    QQuickItem* run = FindBelow(*view, QStringLiteral("dataAccessRun"));
    ASSERT_NE(run, nullptr);
    box->forceActiveFocus(Qt::TabFocusReason);
    const QString before = box->property("text").toString();
    Key(Qt::Key_Tab);
    EXPECT_FALSE(box->hasActiveFocus()) << "Tab moves on";
    EXPECT_EQ(box->property("text").toString(), before) << "and types no tab";

    if (run->isVisible() && run->isEnabled()) {
        box->forceActiveFocus(Qt::TabFocusReason);
        QSignalSpy pressed(run, SIGNAL(clicked()));
        Key(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(pressed.count(), 1);
        EXPECT_EQ(box->property("text").toString(), before) << "no new line";
    }
    CloseAll();
}

TEST_F(PanelKeyboardView, TabKeepsTheFocusedItemInViewAndMarked)
{
    for (const QSize size : {QSize(900, 640), QSize(560, 380)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        if (m_root == nullptr)
            OpenSignedOn(size.width(), size.height());
        m_harness.Window().resize(size);
        m_page->setSize(QSizeF(size));
        for (const QString& entry : PanelEntries()) {
            SCOPED_TRACE(entry.toStdString());
            QQuickItem* view = OpenFrom(entry);
            if (view == nullptr)
                continue;
            QQuickItem* scroller = FindBelow(*view, QStringLiteral("overlayScroller"));
            ASSERT_NE(scroller, nullptr);
            if (m_harness.Window().activeFocusItem() == view)
                continue; // nothing in it takes the focus
            // Opened again, it starts where it started (its first control in view), not where it
            // was left.
            const qreal start = scroller->property("contentY").toReal();
            const qreal end = scroller->property("contentHeight").toReal() - scroller->height();
            if (end > start + 20.0) {
                scroller->setProperty("contentY", end);
                view = OpenFrom(entry);
                ASSERT_NE(view, nullptr);
                EXPECT_LE(scroller->property("contentY").toReal(), start + 10.0);
            }
            QSet<QQuickItem*> seen;
            for (int step = 0; step < 60; ++step) {
                Key(Qt::Key_Tab);
                QQuickItem* focused = m_harness.Window().activeFocusItem();
                if (focused == nullptr || seen.contains(focused))
                    break;
                seen.insert(focused);
                if (!IsBelow(focused, *scroller))
                    continue;
                const QRectF shown = focused->mapRectToItem(scroller, focused->boundingRect());
                EXPECT_GE(shown.top(), -0.5) << focused->objectName().toStdString();
                if (shown.height() <= scroller->height()) {
                    EXPECT_LE(shown.bottom(), scroller->height() + 0.5) << focused->objectName().toStdString();
                }
                if (focused->inherits("QQuickCheckBox") || focused->inherits("QQuickRadioButton")) {
                    QQuickItem* mark = FindBelow(*focused, QStringLiteral("focusMark"));
                    ASSERT_NE(mark, nullptr);
                    EXPECT_TRUE(mark->isVisible()) << "the focus shows, checked or not";
                }
            }
            EXPECT_FALSE(seen.isEmpty()) << "Tab moves through the panel";
        }
        CloseAll();
    }
}

TEST_F(PanelKeyboardView, AltAndATitlesFirstLetterOpensItsMenuInBothLanguages)
{
    OpenSignedOn(900, 640);
    struct Row {
        qint32 language;
        Qt::Key letter;
        const char* menu;
    };
    const Row rows[] = {
        {0, Qt::Key_S, "menuSession"},
        {0, Qt::Key_T, "menuTools"},
        {0, Qt::Key_H, "menuHelp"},
        {1, Qt::Key_H, "menuTools"},
        {1, Qt::Key_A, "menuHelp"},
        {1, Qt::Key_V, "menuView"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.menu);
        m_root->SelectLanguageCommand()->Execute(row.language);
        CloseAll();
        ASSERT_TRUE(TerminalHasFocus());
        QObject* menu = FindObject(*m_page, QString::fromLatin1(row.menu));
        ASSERT_NE(menu, nullptr);
        Key(row.letter, Qt::AltModifier);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return menu->property("visible").toBool(); }));
        Key(Qt::Key_Escape);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !menu->property("visible").toBool(); }));
        EXPECT_TRUE(TerminalHasFocus());
    }
    m_root->SelectLanguageCommand()->Execute(0);
}

} // namespace
