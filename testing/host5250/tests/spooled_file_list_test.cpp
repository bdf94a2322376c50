// The host's spooled-file list, played through a client double: the screens it sends (read
// with the host's own screen image) and its answers to the view and page keys.

#include "testing/host5250/program_driver.h"
#include "testing/host5250/source_editor.h"
#include "testing/host5250/spooled_file_list.h"

#include <gtest/gtest.h>

using namespace host5250;

namespace {

// Each call builds a new library, so a test that changes its own copy leaves the others alone.
std::shared_ptr<HostLibrary> Sample()
{
    return std::make_shared<HostLibrary>(HostLibrary::Sample());
}

// The 1-based column's text of the given width, trimmed.
QString At(const ProgramDriver& d, int row, int column, int width)
{
    // Columns are 1-based as on the display and mid() counts from 0, hence the minus one. Beyond
    // the end of the row mid() gives an empty string, which the emptiness checks on unused rows
    // accept.
    return d.Row(row).mid(column - 1, width).trimmed();
}

} // namespace

TEST(SpooledFileList, ShowsAPageOfEntriesInTheColumnsOfEachView)
{
    // The first screen is there without a key press, so the checks up to the first F11 see view 1,
    // page 0.
    ProgramDriver d(std::make_shared<SpooledFileList>(Sample(), QStringLiteral("*CURRENT"), QStringLiteral("TESTUSR")));
    EXPECT_EQ(d.Row(1).trimmed(), QStringLiteral("Work with All Spooled Files"));
    EXPECT_EQ(d.Row(9).trimmed(),
        QStringLiteral("Opt  File        User        Queue       User Data   Sts    Pages  Page    Copy"));
    // View 1: the first file of the sample, a job log.
    EXPECT_EQ(
        d.Row(10), QStringLiteral("      QPJOBLOG    TESTUSR     QEZJOBLOG               RDY        8             1"));
    EXPECT_EQ(d.Row(19).trimmed(), QStringLiteral("More..."));
    EXPECT_TRUE(d.Row(22).contains(QStringLiteral("F11=View 2   F12=Cancel")));
    // An option field on each entry row, the command line after "===>".
    ASSERT_TRUE(d.InputField(10, 3));
    // Rows 10 to 18 are the nine entry rows of a page; row 19 holds the More/Bottom mark and so
    // must have no option field.
    ASSERT_TRUE(d.InputField(18, 3));
    EXPECT_FALSE(d.InputField(19, 3));
    ASSERT_TRUE(d.InputField(21, 7));
    // A field of 73 starting at column 7 ends at column 79.
    EXPECT_EQ(d.InputField(21, 7)->length, 73);
    EXPECT_TRUE(d.Row(21).startsWith(QStringLiteral(" ===>")));

    d.Press(aid::F(11)); // view 2: form type, priority, date, time
    EXPECT_TRUE(d.Row(22).contains(QStringLiteral("F11=View 3")));
    // Row 11 is the second entry. It has other values than the first, so a view that repeated one
    // entry on every row would fail here.
    EXPECT_EQ(At(d, 11, 7, 10), QStringLiteral("QSYSPRT"));
    EXPECT_EQ(At(d, 11, 19, 10), QStringLiteral("TESTUSR"));
    EXPECT_EQ(At(d, 11, 31, 10), QStringLiteral("*STD"));
    EXPECT_EQ(At(d, 11, 42, 6), QStringLiteral("5"));
    EXPECT_EQ(At(d, 11, 49, 8), QStringLiteral("03/12/24"));
    EXPECT_EQ(At(d, 11, 59, 8), QStringLiteral("10:26:58"));

    d.Press(aid::F(11)); // view 3: the job
    EXPECT_TRUE(d.Row(22).contains(QStringLiteral("F11=View 4")));
    EXPECT_EQ(At(d, 16, 7, 10), QStringLiteral("QPRINT"));
    EXPECT_EQ(At(d, 16, 18, 8), QStringLiteral("6"));
    EXPECT_EQ(At(d, 16, 27, 10), QStringLiteral("QPADEV0001"));
    EXPECT_EQ(At(d, 16, 39, 10), QStringLiteral("TESTUSR"));
    EXPECT_EQ(At(d, 16, 51, 6), QStringLiteral("123456"));

    // Four presses go round the four views: the key text names the view that F11 shows next, so
    // view 4 offers View 1 and view 1 offers View 2 again.
    d.Press(aid::F(11));
    EXPECT_TRUE(d.Row(22).contains(QStringLiteral("F11=View 1")));
    d.Press(aid::F(11));
    EXPECT_TRUE(d.Row(22).contains(QStringLiteral("F11=View 2")));
}

TEST(SpooledFileList, KeysMoveBetweenViewsAndPages)
{
    struct Step {
        quint8 aid;
        int view;
        int page;
        const char* marker;
        const char* message;
    };
    // The steps run on one list, each from where the one before left it, so their order matters.
    // Views count from 1 and pages from 0. A step with an empty message after one with a message
    // also proves that the next key clears row 24.
    const Step steps[] = {
        {aid::F(11), 2, 0, "More...", ""},
        {aid::RollUp, 2, 1, "More...", ""},
        {aid::F(11), 3, 1, "More...", ""},
        {aid::F(10), 1, 1, "More...", ""}, // back to the first view, same page
        {aid::RollUp, 1, 2, "Bottom", ""},
        {aid::RollUp, 1, 2, "Bottom", "You have reached the bottom of the list."},
        {aid::RollDown, 1, 1, "More...", ""},
        {aid::RollDown, 1, 0, "More...", ""},
        {aid::RollDown, 1, 0, "More...", "You have reached the top of the list."},
        {aid::F(4), 1, 0, "More...", "Function key not allowed."},
    };
    // The test keeps its own pointer to the list, to read the view and page that the driver's keys
    // change.
    auto list = std::make_shared<SpooledFileList>(Sample(), QStringLiteral("*CURRENT"), QStringLiteral("TESTUSR"));
    ProgramDriver d(list);
    // An assertion that stops the test, because the steps count on page 2 being the last.
    ASSERT_EQ(list->PageCount(), 3);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "AID " << std::hex << int(step.aid) << " to view " << step.view);
        d.Press(step.aid);
        EXPECT_EQ(list->View(), step.view);
        EXPECT_EQ(list->Page(), step.page);
        EXPECT_EQ(d.Row(19).trimmed(), QString::fromLatin1(step.marker));
        EXPECT_EQ(d.Row(24).trimmed(), QString::fromLatin1(step.message));
    }
    // The last page holds the 7 remaining entries of 25.
    d.Press(aid::RollUp);
    // The steps ended on page 0, so two page keys reach page 2. Its seven entries fill rows 10 to
    // 16, and row 17 has neither text nor an option field.
    d.Press(aid::RollUp);
    EXPECT_FALSE(At(d, 16, 7, 10).isEmpty());
    EXPECT_TRUE(At(d, 17, 7, 10).isEmpty());
    EXPECT_FALSE(d.InputField(17, 3));
}

TEST(SpooledFileList, SelectsByUser)
{
    struct Case {
        const char* selection;
        int pages;
        const char* firstName;
    };
    // A user without files still gives one page, with the notice in the place of the first entry.
    const Case cases[] = {
        {"*ALL", 4, "QPJOBLOG"},
        {"OPERATOR", 1, "QPRINT"},
        {"NOBODY", 1, "(No spooled output files)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        auto list
            = std::make_shared<SpooledFileList>(Sample(), QString::fromLatin1(c.selection), QStringLiteral("TESTUSR"));
        ProgramDriver d(list);
        EXPECT_EQ(list->PageCount(), c.pages);
        EXPECT_TRUE(d.Row(10).trimmed().startsWith(QString::fromLatin1(c.firstName)));
    }
    auto many
        = std::make_shared<SpooledFileList>(std::make_shared<HostLibrary>(HostLibrary::WithManySpooledFiles(1100)),
            QStringLiteral("*CURRENT"), QStringLiteral("TESTUSR"));
    // At nine entries a page, 1100 entries would need 123 pages. 125 pages hold 1117 to 1125,
    // which fits the 1100 files added to the sample's 25.
    EXPECT_EQ(many->PageCount(), 125);
}

TEST(SpooledFileList, LeavesWithF3AndRunsCommandsFromItsCommandLine)
{
    auto library = Sample();
    ProgramDriver d(
        std::make_shared<SpooledFileList>(library, QStringLiteral("*CURRENT"), QStringLiteral("TESTUSR")), library);

    // An unknown command stays on the line with the host's message.
    ASSERT_TRUE(d.Type(21, 7, QStringLiteral("dspjob")));
    d.Press(aid::Enter);
    // The message has the name in upper case, and *LIBL because no library was typed, while the
    // field below keeps the text as typed.
    EXPECT_EQ(d.Row(24).trimmed(), QStringLiteral("Command DSPJOB in library *LIBL not found."));
    EXPECT_EQ(d.FieldText(21, 7), QStringLiteral("dspjob"));

    // A command of another program runs it; leaving it comes back to the list.
    ASSERT_TRUE(d.Replace(21, 7, QStringLiteral("STRSEU SRCFILE(MYLIB/QCLSRC) SRCMBR(NIGHTLY) OPTION(5)")));
    d.Press(aid::Enter);
    EXPECT_TRUE(d.Row(1).contains(QStringLiteral("Browse")));
    d.Press(aid::F(3));
    EXPECT_TRUE(d.Row(1).contains(QStringLiteral("Work with All Spooled Files")));
    // A command that ran is gone from the line on return, unlike one that was refused.
    EXPECT_TRUE(d.FieldText(21, 7).isEmpty());

    d.Press(aid::F(3));
    EXPECT_TRUE(d.Ended());
    // A null QString equals an empty one, so this asks for no message at the end, whichever of the
    // two is given.
    EXPECT_EQ(d.EndMessage(), QString());
}
