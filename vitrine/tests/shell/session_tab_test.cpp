// A session tab's own rules: it needs a terminal, and shows its title until connected.

#include "vitrine/shell/session_tab.h"

#include "platform/errors.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(SessionTab, NeedsATerminalAndShowsItsTitleUntilConnected)
{
    EXPECT_THROW(vitrine::SessionTab(QStringLiteral("Session 1"), nullptr), platform::ArgumentNullError);

    vitrine::SessionTab tab(QStringLiteral("Session 1"), new vitrine::TerminalSessionViewModel());
    EXPECT_EQ(tab.Terminal()->parent(), &tab);
    EXPECT_EQ(tab.DisplayName(), QStringLiteral("Session 1"));
    EXPECT_EQ(tab.MemberAnalysis(), nullptr);
    QSignalSpy title(&tab, &vitrine::SessionTab::titleChanged);
    QSignalSpy displayName(&tab, &vitrine::SessionTab::displayNameChanged);
    tab.SetTitle(QStringLiteral("Session 2"));
    tab.SetTitle(QStringLiteral("Session 2"));
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(displayName.count(), 1);
    EXPECT_EQ(tab.DisplayName(), QStringLiteral("Session 2"));
    // A tab that never connected disposes at once; its display name and flag stay.
    QSignalSpy connected(&tab, &vitrine::SessionTab::isConnectedChanged);
    tab.DisposeAsync();
    EXPECT_EQ(connected.count(), 0);
}

} // namespace
