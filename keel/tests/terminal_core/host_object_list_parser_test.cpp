/*
 * Draws spooled file lists on an in-memory screen and checks what the parser makes of them.
 * ListScreen lays the sample files out in one of four views, and ParsePage turns such a screen
 * into a page with a kind, entries and two markers. MergePages then takes the pages of views 1, 2
 * and 3, in that order, and joins their partial entries into complete ones, or returns an error
 * text and no entries. The remaining tests cover blank names, short rows, odd numbers and the
 * names an entry derives from its values.
 */
#include "row_screen.h"

#include "keel/terminal/host_object_list_parser.h"

#include <gtest/gtest.h>

using namespace keel;
using keel::testing::RowScreen;

namespace {

// An 80-column row with texts placed at 1-based columns; Right ends a text at its column.
class Line {
public:
    // Overwrites as many characters as the text has, so the row keeps its 80 columns as long as
    // the text ends by column 80; a longer text would lengthen the row. Returning the line itself
    // allows chained calls.
    Line& At(int column, const QString& text)
    {
        m_text.replace(column - 1, text.size(), text);
        return *this;
    }
    // The start is the last column less the length plus one: "12" ending at column 66 starts at
    // 65. An empty text at column 80 gives start 81, where nothing is replaced, so an empty marker
    // leaves the row blank.
    Line& Right(int lastColumn, const QString& text) { return At(lastColumn - int(text.size()) + 1, text); }
    // The implicit conversion lets a Line be passed straight to Put and Rows as a string.
    operator QString() const { return m_text; }

private:
    QString m_text = QString(80, u' ');
};

// One sample file with the values of all the views together; ListScreen picks the ones its view
// shows.
struct File {
    QString name, user, queue, userData, status;
    int pages, copies;
    QString form, priority, date, time;
    int number;
    QString job, jobUser, jobNumber;
};

// The values are chosen for the checks below: the first file has no user data, the second a
// two-digit page count, and the third has the status OPN and texts that begin with "FINAL".
const QList<File> Files = {
    {"QPJOBLOG", "TESTUSER", "QEZJOBLOG", "", "RDY", 3, 1, "*STD", "5", "03/15/24", "10:22:31", 1, "QPADEV0001",
        "TESTUSER", "123456"},
    {"QSYSPRT", "TESTUSER", "PRT01", "PAYROLL", "HLD", 12, 2, "*STD", "5", "03/15/24", "10:25:02", 2, "PAYROLL",
        "TESTUSER", "123457"},
    {"QPRINT", "TESTUSER", "QPRINT", "FINAL", "OPN", 1, 1, "INVOICE", "9", "03/16/24", "08:00:00", 3, "FINALIZE",
        "TESTUSER", "123458"},
};

// The Work with All Spooled Files screen in one of its four views, with its function-key legend.
std::unique_ptr<RowScreen> ListScreen(int view, const QList<File>& files, const QString& marker)
{
    auto owner = std::make_unique<RowScreen>();
    RowScreen& f = *owner;
    f.Rows({Line().At(26, QStringLiteral("Work with All Spooled Files")), QString(),
        QStringLiteral(" Type options, press Enter."),
        QStringLiteral("   1=Send   2=Change   3=Hold   4=Delete   5=Display   6=Release   7=Messages"),
        QStringLiteral("   8=Attributes        9=Work with printing status")});
    // Entries start at row 10, one row per file, with the name at column 7 in each view; the other
    // columns depend on the view.
    int row = 10;
    for (const File& file : files) {
        Line line;
        line.At(7, file.name);
        switch (view) {
        case 1:
            line.At(19, file.user).At(31, file.queue).At(43, file.userData).At(55, file.status);
            // The counts are aligned to the right, so 12 pages fill columns 65 and 66 and a single
            // copy stands at column 80.
            line.Right(66, QString::number(file.pages)).Right(80, QString::number(file.copies));
            break;
        case 2:
            line.At(19, file.user).At(31, file.form).At(42, file.priority).At(49, file.date).At(59, file.time);
            break;
        case 3:
            // The file number ends at column 23, so this view has no user at column 19 as the
            // others do.
            line.Right(23, QString::number(file.number)).At(27, file.job).At(39, file.jobUser).At(51, file.jobNumber);
            break;
        default:
            line.At(19, file.user).At(31, QStringLiteral("QUSRSYS"));
            break;
        }
        f.Put(row, 1, line);
        f.Input(row, 3, 1);
        ++row;
    }
    // The marker ends at column 80: "Bottom" fills columns 75 to 80 and "More..." 74 to 80.
    f.Put(19, 1, Line().Right(80, marker));
    f.Put(20, 1, QStringLiteral(" Parameters for options 1, 2, 3 or command"));
    f.Put(21, 1, QStringLiteral(" ===>"));
    f.Input(21, 7, 73);
    // The legend offers the next view, not the current one: view 1 gives 1 % 4 + 1 = 2, and view 4
    // gives 4 % 4 + 1 = 1. The parser has to undo this step to find the kind.
    f.Put(
        22, 1, QStringLiteral(" F3=Exit   F11=View %1   F12=Cancel   F22=Printers   F24=More keys").arg(view % 4 + 1));
    return owner;
}

} // namespace

// The kind is the view before the one on offer, so "View 2" means 1 and "View 1" means 4. It
// counts only with a known title in rows 1 to 3, in either letter case; otherwise the kind is 0.
TEST(HostObjectListParser, TheViewLegendAndATitleGiveTheKind)
{
    struct Case {
        const char* name;
        QString title;
        int titleRow;
        QString legend;
        qint32 kind;
    };
    // clang-format off
    const Case cases[] = {
        {"view 1 offers view 2", QStringLiteral("Work with All Spooled Files"), 1,
            QStringLiteral(" F11=View 2   F12=Cancel"), 1},
        {"view 2", QStringLiteral("Work with All Spooled Files"), 1, QStringLiteral(" F11=View 3   F12=Cancel"), 2},
        {"view 3", QStringLiteral("Work with Job Spooled Files"), 2, QStringLiteral(" F11=view 4"), 3},
        {"view 4 offers view 1", QStringLiteral("WORK WITH ALL SPOOLED FILES"), 3, QStringLiteral(" F11=View 1"), 4},
        {"Spanish title", QStringLiteral("Trabajar con todos los archivos en spool"), 1, QStringLiteral(" F11=View 2"),
            1},
        {"title below row 3", QStringLiteral("Work with All Spooled Files"), 4, QStringLiteral(" F11=View 2"), 0},
        {"no title", QStringLiteral("Work with Output Queue"), 1, QStringLiteral(" F11=View 2"), 0},
        {"no legend", QStringLiteral("Work with All Spooled Files"), 1, QStringLiteral(" F12=Cancel"), 0},
        // Without the cut at the next legend the 1 of F12 would be read as view 1.
        {"a legend without a number", QStringLiteral("Work with All Spooled Files"), 1,
            QStringLiteral(" F11=View   F12=Cancel"), 0},
        {"a number beyond 4", QStringLiteral("Work with All Spooled Files"), 1, QStringLiteral(" F11=View 5  F24=More"),
            0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Adds the case name to a failure, since all the cases share the same two checks.
        SCOPED_TRACE(c.name);
        RowScreen f;
        f.Put(c.titleRow, 26, c.title);
        f.Put(23, 1, c.legend);
        EXPECT_EQ(HostObjectListParser::DetectListKind(f.screen), c.kind);
        EXPECT_EQ(HostObjectListParser::IsListScreen(f.screen), c.kind > 0);
    }
}

// The screen's own legend in row 22 offers view 3, so the kind starts out as 2. The added texts
// stand above that row and would win if they counted.
TEST(HostObjectListParser, TheFirstRowWithAViewNumberDecidesAndEntryRowsDoNotCount)
{
    auto f = ListScreen(2, Files, QStringLiteral("Bottom"));
    f->Put(6, 1, QStringLiteral(" View 9   F12=Cancel")); // a marker with no number 1-4: this row gives nothing
    // The text contains "VIEW1", which would give kind 4 if entry rows were searched.
    f->Put(11, 43, QStringLiteral("PREVIEW1  "));         // user data in an entry row
    EXPECT_EQ(HostObjectListParser::DetectListKind(f->screen), 2);
    // Row 7 comes before the legend in row 22, so its "View 4" decides and the kind becomes 3.
    f->Put(7, 1, QStringLiteral(" View 4"));
    EXPECT_EQ(HostObjectListParser::DetectListKind(f->screen), 3);
}

TEST(HostObjectListParser, ReadsEachViewsColumnsAndMergesThreeViews)
{
    // The drawn screen lives only until the end of this statement, so the checks below work on
    // what the page itself holds.
    const HostObjectListPage a
        = HostObjectListParser::ParsePage(ListScreen(1, Files, QStringLiteral("More..."))->screen);
    const HostObjectListPage b
        = HostObjectListParser::ParsePage(ListScreen(2, Files, QStringLiteral("More..."))->screen);
    const HostObjectListPage c
        = HostObjectListParser::ParsePage(ListScreen(3, Files, QStringLiteral("Bottom"))->screen);
    ASSERT_EQ(a.Kind(), 1);
    ASSERT_EQ(b.Kind(), 2);
    ASSERT_EQ(c.Kind(), 3);
    EXPECT_TRUE(a.MoreMarker());
    EXPECT_FALSE(a.EndMarker());
    // "FINAL" as user data and "FINALIZE" as job name stand inside their rows: no end marker.
    EXPECT_FALSE(b.EndMarker());
    EXPECT_TRUE(c.EndMarker());
    EXPECT_FALSE(c.MoreMarker());

    // Each view reads only its own columns.
    EXPECT_EQ(a.Entries()[1],
        HostObjectListEntry()
            .WithName("QSYSPRT")
            .WithColumn19("TESTUSER")
            .WithView2Column31("PRT01")
            .WithView2Column43("PAYROLL")
            .WithView2Column55("HLD")
            .WithView2Count60(12)
            .WithView2Count76(2));
    EXPECT_EQ(b.Entries()[1],
        HostObjectListEntry()
            .WithName("QSYSPRT")
            .WithColumn19("TESTUSER")
            .WithView3Column31("*STD")
            .WithView3Column42("5")
            .WithView3Column49("03/15/24")
            .WithView3Column59("10:25:02"));
    EXPECT_EQ(c.Entries()[1],
        HostObjectListEntry()
            .WithName("QSYSPRT")
            .WithNumber(2)
            .WithJobName("PAYROLL")
            .WithJobUser("TESTUSER")
            .WithJobNumber("123457"));

    // Each page knows only part of a file; the merged entry carries the values of all three views.
    const HostObjectList merged = HostObjectListParser::MergePages(a, b, c);
    // No error message means success; an empty string would not pass here.
    ASSERT_EQ(merged.ErrorMessage(), std::nullopt);
    ASSERT_EQ(merged.Entries().size(), 3);
    const HostObjectListEntry expected(QStringLiteral("QPRINT"), 3, QStringLiteral("TESTUSER"),
        QStringLiteral("QPRINT"), QStringLiteral("FINAL"), QStringLiteral("OPN"), 1, 1, QStringLiteral("INVOICE"),
        QStringLiteral("9"), QStringLiteral("03/16/24"), QStringLiteral("08:00:00"), QStringLiteral("FINALIZE"),
        QStringLiteral("TESTUSER"), QStringLiteral("123458"));
    EXPECT_EQ(merged.Entries()[2], expected);
    EXPECT_EQ(expected.QualifiedName(), QStringLiteral("123458/TESTUSER/FINALIZE"));
    EXPECT_TRUE(expected.HasQualifiedName());
    EXPECT_TRUE(expected.HasSpecialType());
    EXPECT_FALSE(merged.Entries()[1].HasSpecialType());
    // The key joins the name, the job number and the file number, so two files of one name within
    // a job still get different keys.
    EXPECT_EQ(expected.Key(), QStringLiteral("QPRINT_123458_3"));
    EXPECT_EQ(expected.DisplayName(), QStringLiteral("QPRINT no. 3 of FINALIZE"));
}

// Three ways to disagree: the third page is one entry short, the second page is short and also of
// view 3, or one name differs in letter case alone.
TEST(HostObjectListParser, MergingFailsWhenTheViewsDisagree)
{
    const HostObjectListPage a = HostObjectListParser::ParsePage(ListScreen(1, Files, QString())->screen);
    const HostObjectListPage b = HostObjectListParser::ParsePage(ListScreen(2, Files, QString())->screen);
    const HostObjectListPage c = HostObjectListParser::ParsePage(ListScreen(3, Files, QString())->screen);
    const HostObjectListPage shorter
        = HostObjectListParser::ParsePage(ListScreen(3, Files.mid(0, 2), QString())->screen);
    QList<File> renamed = Files;
    // The names are compared with case, so "QSysPrt" does not match "QSYSPRT". The change is made
    // in a copy and leaves Files as it was.
    renamed[1].name = QStringLiteral("QSysPrt");
    const HostObjectListPage caseDiffers = HostObjectListParser::ParsePage(ListScreen(2, renamed, QString())->screen);

    const HostObjectList failures[] = {HostObjectListParser::MergePages(a, b, shorter),
        HostObjectListParser::MergePages(a, shorter, c), HostObjectListParser::MergePages(a, caseDiffers, c)};
    for (const HostObjectList& failed : failures) {
        EXPECT_TRUE(failed.Entries().isEmpty());
        EXPECT_EQ(failed.ErrorMessage(), HostObjectListParser::MergeErrorText());
    }
    // The loop compares the message with this same text and would accept any wording, even an
    // empty one, so the length is checked separately.
    EXPECT_EQ(HostObjectListParser::MergeErrorText().size(), 63);
}

TEST(HostObjectListParser, PagesWithoutEntries)
{
    // View 4: a list screen, but nobody reads its columns; the markers still count.
    const HostObjectListPage fourth
        = HostObjectListParser::ParsePage(ListScreen(4, Files, QStringLiteral("Bottom"))->screen);
    // The two flags are the more marker and the end marker, in that order; "Bottom" sets the
    // second.
    EXPECT_EQ(fourth, HostObjectListPage(4, {}, false, true));

    // The host's line for an empty list is no entry.
    auto empty = ListScreen(1, {}, QStringLiteral("Bottom"));
    // Placed at column 3, the line has "spooled" starting at column 7, where a name belongs, so a
    // non-blank name column alone does not make an entry.
    empty->Put(10, 3, QStringLiteral("(No spooled output files)"));
    EXPECT_EQ(HostObjectListParser::ParsePage(empty->screen), HostObjectListPage(1, {}, false, true));

    // A blank name in row 10 ends the list before any later row.
    auto gap = ListScreen(3, Files, QStringLiteral("More..."));
    // Ten blanks cover the name QPJOBLOG. Rows 11 and 12 still hold names, yet the list stays
    // empty because reading stops at the first blank one.
    gap->Put(10, 7, QString(10, u' '));
    EXPECT_TRUE(HostObjectListParser::ParsePage(gap->screen).Entries().isEmpty());

    // Not a list screen at all: kind 0, no entries, markers still read.
    RowScreen other;
    other.Put(19, 74, QStringLiteral("More..."));
    EXPECT_EQ(HostObjectListParser::ParsePage(other.screen), HostObjectListPage(0, {}, true, false));
}

TEST(HostObjectListParser, ColumnsOfShortRowsAndOddNumbers)
{
    // A screen narrower than the list's columns: what lies beyond the row reads empty or 0.
    RowScreen narrow(ScreenSize(24, 57));
    narrow.Put(1, 15, QStringLiteral("Work with All Spooled Files"));
    narrow.Put(22, 1, QStringLiteral(" F11=View 2  F12=Cancel"));
    // Starts at column 7 with twelve columns per value, so the status "HL" falls on 55 and 56 of a
    // row that ends at 57. The counts that would end at 66 and 80 lie beyond it and stay 0.
    narrow.Put(10, 7, QStringLiteral("QPRINT      TESTUSER    PRT01       PAYROLL     HL"));
    const HostObjectListPage page = HostObjectListParser::ParsePage(narrow.screen);
    ASSERT_EQ(page.Entries().size(), 1);
    EXPECT_EQ(page.Entries()[0],
        HostObjectListEntry()
            .WithName("QPRINT")
            .WithColumn19("TESTUSER")
            .WithView2Column31("PRT01")
            .WithView2Column43("PAYROLL")
            .WithView2Column55("HL"));

    auto f = ListScreen(1, {}, QStringLiteral("Bottom"));
    // "12x" must give 0 and not 12: the whole column has to be a number. A minus sign is kept.
    f->Put(10, 1,
        Line().At(7, QStringLiteral("QSYSPRT")).Right(66, QStringLiteral("12x")).Right(80, QStringLiteral("-2")));
    // A leading plus sign is accepted, and "99999" fills columns 76 to 80, the full width of the
    // count.
    f->Put(11, 1,
        Line().At(7, QStringLiteral("QPRINT")).Right(66, QStringLiteral("+7")).Right(80, QStringLiteral("99999")));
    const HostObjectListPage odd = HostObjectListParser::ParsePage(f->screen);
    ASSERT_EQ(odd.Entries().size(), 2);
    EXPECT_EQ(odd.Entries()[0].View2Count60(), 0); // not a number
    EXPECT_EQ(odd.Entries()[0].View2Count76(), -2);
    EXPECT_EQ(odd.Entries()[1].View2Count60(), 7);
    EXPECT_EQ(odd.Entries()[1].View2Count76(), 99999);
}

// Without a job number the key holds "-" in its place, while the qualified name leaves that part
// empty and begins with a slash. The text is therefore not empty, and HasQualifiedName is what
// tells that it is incomplete.
TEST(HostObjectListEntry, KeyAndQualifiedNameWithoutAJobNumber)
{
    const HostObjectListEntry entry
        = HostObjectListEntry().WithName("QPRINT").WithNumber(7).WithJobName("NIGHTLY").WithJobUser("OPERATOR");
    EXPECT_EQ(entry.Key(), QStringLiteral("QPRINT_-_7"));
    EXPECT_EQ(entry.QualifiedName(), QStringLiteral("/OPERATOR/NIGHTLY"));
    EXPECT_FALSE(entry.HasQualifiedName());
    // The status alone makes the type special, in either letter case. The With call returns a
    // changed copy, as the entry is const.
    EXPECT_TRUE(entry.WithView2Column55("opn").HasSpecialType());
}
