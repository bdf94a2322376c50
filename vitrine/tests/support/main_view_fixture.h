#pragma once
// The main view offscreen over a real root view model on the private settings and profile
// files, as the main view's tests and the pictures of docs/screenshots/ use it: the page in the
// harness's window, lookups, typing, the connection form, and the rows of the screen.

#include "overlay_test_support.h"

#include "keel/settings/update_checker.h"
#include "platform/folders.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/terminal/terminal_session_view_model.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>

#include <testsupport/tasks.h>

#include <functional>
#include <memory>

namespace mainviewtest {

using namespace overlaytest;
using namespace std::chrono_literals;
using vitrine::MainViewModel;
using vitrine::TerminalSessionViewModel;

class MainViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh installation, whatever ran before in this process.
        QDir(platform::ApplicationDataFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(platform::ApplicationDataFolder()));
    }

    void TearDown() override
    {
        // Windows a failed test left open.
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window != &m_harness.Window() && window->isVisible())
                window->close();
        }
        if (m_root)
            testsupport::Run(m_root->DisposeAsync());
        WindowHarness::RunDeferredDeletes();
        EXPECT_EQ(m_harness.TakeWarnings(), QStringList());
    }

    // The page over a root whose update check asks no server: the main view, or the desktop
    // window's page ("MainWindow": the main view that asks before its window closes).
    QQuickItem* Open(bool hasDesktopWindows, std::chrono::milliseconds splash = 0ms, const char* page = "MainView")
    {
        auto settings = std::make_shared<vitrine::SettingsService>();
        auto checker = std::make_shared<keel::UpdateChecker>(keel::UpdateCheckOptions(QUrl(), QString(), 1s));
        auto* update = new vitrine::UpdateCheckViewModel(settings, checker, keel::VersionNumber({1, 0, 0}));
        m_root = std::make_unique<MainViewModel>(settings, nullptr, splash, update);
        m_page = m_harness.Load(
            QStringLiteral("import QtQuick\nimport Bridge\n%1 { width: 900; height: 700 }\n").arg(QLatin1String(page)));
        if (m_page == nullptr) {
            ADD_FAILURE() << "MainView did not load: " << m_harness.TakeWarnings().join(u'\n').toStdString();
            return nullptr;
        }
        EXPECT_TRUE(m_page->setProperty("viewModel", QVariant::fromValue(m_root.get())));
        if (m_page->metaObject()->indexOfProperty("hasDesktopWindows") >= 0) {
            EXPECT_TRUE(m_page->setProperty("hasDesktopWindows", hasDesktopWindows));
        }
        EXPECT_TRUE(WindowHarness::Exposed(m_harness.Window()));
        // The window's page is built in parts: the start-up asks for the rest once it is drawn.
        if (QLatin1String(page) == QLatin1String("MainWindow")) {
            EXPECT_TRUE(QMetaObject::invokeMethod(m_page, "makeRest"));
        }
        return m_page;
    }

    QQuickItem& Item(const char* name) { return Require(m_harness, name); }
    QQuickItem& Terminal() { return Item("terminal"); }
    TerminalSessionViewModel& Session() { return *m_root->CurrentTerminal(); }

    // A menu action of the page, triggered as its menu item or shortcut does.
    void Trigger(const char* action)
    {
        QObject* found = FindObject(*m_page, QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        ASSERT_TRUE(QMetaObject::invokeMethod(found, "trigger"));
        QCoreApplication::processEvents();
    }

    // The first visible item (depth first) whose property `name` holds `value`, or null.
    QQuickItem* VisibleItemWith(const char* name, QObject* value)
    {
        std::function<QQuickItem*(QQuickItem*)> below = [&](QQuickItem* item) -> QQuickItem* {
            if (item->isVisible() && item->property(name).value<QObject*>() == value)
                return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = below(child))
                    return found;
            }
            return nullptr;
        };
        return value ? below(m_harness.Window().contentItem()) : nullptr;
    }

    // The menu bar's title item that opens the menu of this object name, or null.
    QQuickItem* MenuTitle(const char* menu)
    {
        return VisibleItemWith("menu", FindObject(*m_page, QString::fromLatin1(menu)));
    }

    bool TerminalHasFocus()
    {
        return testsupport::WaitUntil([&] { return Terminal().hasActiveFocus(); });
    }

    void Type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(&m_harness.Window(), c.toLatin1());
    }

    void FillForm(const QString& host, const QString& port)
    {
        TypeInto(Item("connectionHost"), host);
        TypeInto(Item("connectionPort"), port);
    }

    QString Row(int row)
    {
        const TerminalSessionViewModel& session = Session();
        return session.Terminal() ? session.Terminal()->Screen().RowText(row).trimmed() : QString();
    }

    // The root outlives the page, as it does in the application.
    std::unique_ptr<MainViewModel> m_root;
    QmlHarness m_harness;
    QQuickItem* m_page = nullptr;
};

} // namespace mainviewtest
