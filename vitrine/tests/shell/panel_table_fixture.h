#pragma once
// The main view over a real root on a session at the host's main menu, with an AI tool that
// passed its test, for the tables that run over every panel the registry shows: the menu
// entries that open one, and opening each with the keyboard in it.

#include "main_view_fixture.h"

#include "keel/tests/terminal/telnet_test_support.h"
#include "testing/aitool/fake_tool.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/shell/panel_registry.h"

#include <QSet>

namespace paneltabletest {

using namespace overlaytest;
using mainviewtest::MainViewTest;
using telnettest::LoopbackHost;

inline bool IsBelow(const QQuickItem* item, const QQuickItem& ancestor)
{
    for (const QQuickItem* up = item; up; up = up->parentItem()) {
        if (up == &ancestor)
            return true;
    }
    return false;
}

class PanelTableView : public MainViewTest {
protected:
    void OpenSignedOn(int width, int height)
    {
        ASSERT_TRUE(m_tool.Ok());
        ASSERT_NE(Open(false), nullptr);
        m_harness.Window().resize(width, height);
        m_page->setSize(QSizeF(width, height));
        m_root->AiSettings()->SetToolPath(m_tool.Path());
        testsupport::Run(m_root->AiSettings()->TestConnectionAsync());
        ASSERT_TRUE(m_root->AiSettings()->IsConfigurationVerified());
        testsupport::Run(Session().ConnectAsync(m_host.Options()));
        ASSERT_TRUE(
            testsupport::WaitUntil([&] { return Session().HasCommandLine() && !Session().IsKeyboardLocked(); }));
    }

    void CloseAll()
    {
        for (const QString& id : m_root->Panels()->OpenPanels())
            m_root->Panels()->SetOpen(id, false);
        QCoreApplication::processEvents();
    }

    // The menu entries that open a panel over the terminal, the registry's order; the
    // connection's last, as its action leaves the session.
    QStringList PanelEntries()
    {
        // The shell's own, and save screen text, which writes a file and opens nothing.
        const QSet<QString> shellEntries{QStringLiteral("menuDisconnect"), QStringLiteral("menuNewSession"),
            QStringLiteral("menuCloseSession"), QStringLiteral("menuResetTerminalZoom"),
            QStringLiteral("menuSaveScreenText")};
        QList<QObject*> entries = m_root->Panels()->SessionMenu();
        entries += m_root->Panels()->ToolsMenu();
        QStringList names;
        for (QObject* entry : entries) {
            const auto* item = qobject_cast<vitrine::PanelMenuItem*>(entry);
            if (item && item->WindowPanel().isEmpty() && item->Request().isEmpty()
                && !shellEntries.contains(item->Name()))
                names.append(item->Name());
        }
        if (names.removeAll(QStringLiteral("menuConnection")) > 0)
            names.append(QStringLiteral("menuConnection"));
        return names;
    }

    // The panel the entry opened with the keyboard in it, or null when the entry opens none
    // in this build.
    QQuickItem* OpenFrom(const QString& entry)
    {
        CloseAll();
        const QByteArray action = entry.toLatin1();
        Trigger(action.constData());
        QQuickItem* view = nullptr;
        testsupport::WaitUntil([&] {
            for (QObject* object : m_root->Panels()->Places()) {
                const auto* place = qobject_cast<vitrine::PanelPlace*>(object);
                if (place && !place->IsCard() && place->IsShown())
                    view = FindBelow(*m_page, place->Name());
            }
            return view && view->isVisible() && IsBelow(m_harness.Window().activeFocusItem(), *view);
        });
        return view;
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&m_harness.Window(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    LoopbackHost m_host{QStringLiteral("main-menu")};
    aitool::FakeTool m_tool;
};

} // namespace paneltabletest
