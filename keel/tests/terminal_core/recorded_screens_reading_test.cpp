// The screen readers on screens of a recorded session with a real host (the sign-on screen and
// the main menu): none of them takes these for a list or an editor screen.

#include "row_screen.h"

#include "keel/terminal/host_object_list_parser.h"
#include "keel/terminal/screen_token_scanner.h"
#include "keel/terminal/source_screen_reader.h"

#include <gtest/gtest.h>

using namespace keel;
using keel::testing::RowScreen;

// Each parameter names one recorded screen, which SetUp loads into m_screen before the body runs,
// so the same expectations are checked on both files.
class RecordedScreens : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running, so a missing file gives this
        // one message and the empty path is not dereferenced below.
        const auto path = keel::testing::RecordedScreenPath(QString::fromLatin1(GetParam()));
        ASSERT_TRUE(path) << "missing from " << qPrintable(testsupport::RecordedSessionsFolder());
        keel::testing::LoadRecordedScreen(m_screen, *path);
    }
    RowScreen m_screen;
};

TEST_P(RecordedScreens, AreNeitherListNorEditorScreens)
{
    const ScreenBuffer& screen = m_screen.screen;
    // The loader returns silently when it cannot open the file, and a blank screen could pass the
    // negative checks below; a field proves that something was loaded.
    ASSERT_FALSE(screen.Fields().isEmpty());
    EXPECT_EQ(HostObjectListParser::DetectListKind(screen), 0);
    EXPECT_EQ(HostObjectListParser::ParsePage(screen), HostObjectListPage());
    EXPECT_FALSE(SourceScreenReader::IsSupportedScreen(screen));
    EXPECT_FALSE(SourceScreenReader::CaptureSourceLines(screen, 72).HasContent());
    EXPECT_EQ(SourceScreenReader::HeaderField(screen), nullptr);
    EXPECT_EQ(SourceScreenReader::FindHeaderRow(screen), 0);
    EXPECT_TRUE(SourceScreenReader::InsertedLineRows(screen).isEmpty());
    EXPECT_EQ(SourceScreenReader::KeywordNumber(screen), 1);
}

// Test names may not hold the hyphens and dots of the file names, hence the generator. It gives
// only two names, so a further file not starting with "login" would clash with MainMenu.
INSTANTIATE_TEST_SUITE_P(Host, RecordedScreens, ::testing::Values("login-welcome-screen.html", "user-menu-screen.html"),
    [](const auto& row) { return std::string(row.param).starts_with("login") ? "SignOn" : "MainMenu"; });

TEST(RecordedMainMenu, ShowsItsCommandLineAndLegends)
{
    const auto path = keel::testing::RecordedScreenPath(QStringLiteral("user-menu-screen.html"));
    ASSERT_TRUE(path) << "missing from " << qPrintable(testsupport::RecordedSessionsFolder());
    RowScreen menu;
    keel::testing::LoadRecordedScreen(menu, *path);

    EXPECT_EQ(SourceScreenReader::MarkedRows(menu.screen), (QList<int>{20}));
    const QList<ScreenFieldPtr> fields = menu.screen.Fields();
    ASSERT_EQ(fields.size(), 1);
    // The field is longer than a row of 80 columns, so it runs on into the next one; the loader
    // counts its characters without the line breaks.
    EXPECT_EQ(fields[0]->Length(), 153);

    QStringList legends;
    for (const ScreenToken& token : ScreenTokenScanner::FindAll(menu.screen))
        legends.append(QStringLiteral("%1:%2 %3=%4")
                           .arg(token.Row())
                           .arg(token.Column())
                           .arg(QLatin1String(AidKeyMap::Name(token.Key())), token.Text()));
    // Each entry is row:column, key and text, so "22:12 F4=Prompt" is a legend starting in column
    // 12 of row 22.
    EXPECT_EQ(legends,
        (QStringList{"22:2 F3=Exit", "22:12 F4=Prompt", "22:24 F9=Retrieve", "22:38 F12=Cancel",
            "22:51 F13=Information Assistant", "23:2 F23=Set initial menu"}));
}
