// The host's IBM i screens against a recorded session with a real host: its reading of the
// recorded records gives the screens the recording shows, and its own screens read the same.

#include "testing/host5250/cl_command.h"
#include "testing/host5250/host_telnet.h"
#include "testing/host5250/ibmi_screens.h"
#include "testing/host5250/read_response.h"
#include "testing/host5250/replay.h"
#include "testing/host5250/screen_image.h"
#include "testing/host5250/wide_screens.h"

#include <testsupport/recorded_sessions.h>

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace host5250;

namespace {

// Loads a recorded flow, reduces it to the records the server side sent, and plays each one into a
// blank screen image whose rows, fields, cursor and attributes the tests then check. The fixture
// loads the flow anew for each recorded-screen test; its accessors pick the sign-on and main menu
// records by position. Screens built here go through the same reader as the recorded ones, so the
// first fixture test, which checks that reader against the HTML pages, underpins the comparisons
// after it. The remaining tests need no recording and cover answer parsing, command parsing and
// the wide screens.
QString FixturePath(const char* name)
{
    return testsupport::RecordedSessionFile(QLatin1String(name));
}

// The records the host sent in a recorded flow, unframed.
QList<QByteArray> HostRecords(const char* flow)
{
    // One parser takes all server entries in order, because a record may begin in one entry and
    // end in a later one. Events are read only after the last entry is fed.
    ClientStreamParser parser; // the framing is the same in both directions
    for (const FlowEntry& entry : Flow::Load(FixturePath(flow)).entries) {
        if (entry.side == FlowEntry::Side::Server)
            parser.Feed(entry.data);
    }
    QList<QByteArray> records;
    // Telnet negotiation and commands come out as events of other kinds and are dropped, so list
    // positions count data records alone.
    for (const ClientEvent& event : parser.Events()) {
        if (event.kind == ClientEvent::Kind::Record)
            records.append(event.data);
    }
    return records;
}

// The rows of a screen as the recording's HTML page shows them.
QStringList HtmlRows(const char* page)
{
    QFile file(FixturePath(page));
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(file.readAll());
    const qsizetype body = html.indexOf(QStringLiteral("<body>"));
    // The 6 is the length of "<body>", so the text starts right after the tag and the same 6 comes
    // off the length.
    html = html.mid(body + 6, html.indexOf(QStringLiteral("</body>")) - body - 6);
    // Tags go before the entities are decoded; otherwise a "<" shown on the screen would be taken
    // for the start of a tag.
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    // The ampersand comes last: decoded first, "&amp;gt;" would become "&gt;" and then ">", where
    // the page shows "&gt;".
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QStringList rows = html.split(u'\n');
    // Only zero-length rows go, such as the line breaks next to the body tags. A blank screen row
    // still holds its spaces and must stay, or the rows below it would shift.
    rows.removeIf([](const QString& row) { return row.isEmpty(); });
    return rows;
}

// Starts from a new ScreenImage each time, so nothing from an earlier record shows in the result.
ScreenImage Read(const QByteArray& record)
{
    ScreenImage screen;
    screen.Apply(record);
    return screen;
}

// Gives a test the five records of the login flow. A fatal failure in SetUp keeps the test body
// from running, so the fixed indexes below are used only when all five records are there.
class RecordedScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(FixturePath("login.yml"))) << qPrintable(FixturePath("login.yml"));
        m_records = HostRecords("login.yml");
        // Welcome screen, query, message light, main menu, user tasks.
        ASSERT_EQ(m_records.size(), 5);
    }
    const QByteArray& SignOn() const { return m_records[0]; }
    const QByteArray& MainMenu() const { return m_records[3]; }

    QList<QByteArray> m_records;
};

} // namespace

TEST_F(RecordedScreens, HostReadsTheRecordedRecordsAsTheRecordingShowsThem)
{
    // Copies each record next to the page that shows it; the page name goes into the trace, so a
    // failed row tells which screen it belongs to.
    for (const auto& [record, page] :
        {std::pair{SignOn(), "login-welcome-screen.html"}, std::pair{MainMenu(), "user-menu-screen.html"}}) {
        SCOPED_TRACE(page);
        const ScreenImage screen = Read(record);
        const QStringList rows = HtmlRows(page);
        ASSERT_EQ(rows.size(), 24);
        // Screen rows count from 1, the list of page rows from 0.
        for (int row = 1; row <= 24; ++row)
            EXPECT_EQ(screen.Row(row), rows[row - 1]) << "row " << row;
    }
}

TEST_F(RecordedScreens, SignOnDisplayLooksAsRecorded)
{
    // The display name must be the one in the recording, as it is part of the screen text being
    // compared. Describe gives the whole screen as text, and a std::string lets a failure print it
    // readably.
    const QByteArray mine = SignOnScreen(HostOptions(), QStringLiteral("TESTDISPLY"), {}, {}, 0);
    EXPECT_EQ(Read(mine).Describe().toStdString(), Read(SignOn()).Describe().toStdString());
}

TEST_F(RecordedScreens, MainMenuLooksAsRecorded)
{
    const QByteArray mine = MainMenuScreen(HostOptions(), {}, {});
    const ScreenImage screen = Read(mine);
    EXPECT_EQ(screen.Describe().toStdString(), Read(MainMenu()).Describe().toStdString());
    EXPECT_EQ(screen.Cursor(), (std::pair{20, 7}));
    EXPECT_EQ(screen.PendingRead(), 0x52);
}

TEST(IbmiScreens, MessagesTakeTheLastRowAndValuesStayInTheirFields)
{
    HostOptions options;
    options.systemName = QStringLiteral("PUB400");
    const ScreenImage signOn = Read(SignOnScreen(options, QStringLiteral("QPADEV0001"),
        {QStringLiteral("TESTUSR"), {}, {}, QStringLiteral("MYLIB")},
        QStringLiteral("Password not correct for user profile."), layout::PasswordRow));
    EXPECT_TRUE(signOn.Row(2).contains(QStringLiteral(":   PUB400")));
    EXPECT_TRUE(signOn.Row(4).contains(QStringLiteral(":   QPADEV0001")));
    EXPECT_EQ(signOn.Row(24).trimmed(), QStringLiteral("Password not correct for user profile."));
    EXPECT_EQ(signOn.FieldText(*signOn.FieldAt(layout::UserRow, 53)).trimmed(), QStringLiteral("TESTUSR"));
    EXPECT_EQ(signOn.FieldText(*signOn.FieldAt(layout::LibraryRow, 53)).trimmed(), QStringLiteral("MYLIB"));
    // The row passed with the message decides where the cursor goes, here the password field to be
    // typed again.
    EXPECT_EQ(signOn.Cursor(), (std::pair{layout::PasswordRow, 53}));

    // 207 characters, more than the 153 of the command field, to reach both the row wrap and the
    // cut.
    const QString command = QStringLiteral("wrkfoo ") + QString(200, u'x');
    const ScreenImage menu
        = Read(MainMenuScreen(options, command, QStringLiteral("Command WRKFOO in library *LIBL not found.")));
    const ScreenImage::Field* line = menu.FieldAt(layout::CommandRow, layout::CommandColumn);
    ASSERT_NE(line, nullptr);
    // The command fills the field over two rows and stops at its end.
    EXPECT_EQ(menu.FieldText(*line), command.left(153));
    // The field starts in column 7, so row 20 takes 74 characters (columns 7 to 80) and row 21 the
    // other 79: 74 + 79 = 153.
    EXPECT_EQ(menu.Row(21).left(79), command.mid(74, 79));
    // Column 80 of row 21 is the position after the field's last character; it holds an attribute,
    // not command text.
    EXPECT_EQ(menu.AttributeAt(21, 80), 0x20);
    EXPECT_EQ(menu.Row(24).trimmed(), QStringLiteral("Command WRKFOO in library *LIBL not found."));
}

TEST(ReadResponse, DecodesARecordedClientAnswer)
{
    // The sign-on answer of a real client: cursor 7,60, Enter, user and password fields.
    const auto response = ParseReadResponse(
        QByteArray::fromHex("002112A0000004000000073CF1110635E3C5E2E3E4E2D9110735E3C5E2E3D7E2E6"), Ebcdic(37));
    ASSERT_TRUE(response);
    // After the ten header bytes come 07 3C F1: row 7, column 60 and the key.
    EXPECT_EQ(response->row, 7);
    EXPECT_EQ(response->column, 60);
    EXPECT_EQ(response->aid, aid::Enter);
    ASSERT_EQ(response->fields.size(), 2);
    // Each field follows as 11, row, column, text: 11 06 35 is row 6, column 53, and the seven
    // EBCDIC bytes after it read TESTUSR.
    EXPECT_EQ(response->FieldAt(6, 53)->text, QStringLiteral("TESTUSR"));
    EXPECT_EQ(response->FieldAt(7, 53)->text, QStringLiteral("TESTPSW"));
    // Clear and the PA keys send the cursor and the AID alone.
    const auto clear = ParseReadResponse(QByteArray::fromHex("000D12A00000040000000101BD"), Ebcdic(37));
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->aid, aid::Clear);
    EXPECT_TRUE(clear->fields.isEmpty());
    // A header alone, ten bytes without cursor and key, is no answer.
    EXPECT_FALSE(ParseReadResponse(QByteArray::fromHex("000A12A0000004000000"), Ebcdic(37)));
}

TEST(ClCommand, SplitsAsTheControlLanguageReadsIt)
{
    const auto seu = ParseClCommand(QStringLiteral("  strseu srcfile(mylib/qrpgsrc) srcmbr(hello) option(2)  "));
    ASSERT_TRUE(seu);
    EXPECT_EQ(seu->name, QStringLiteral("STRSEU"));
    // No library was typed, so messages name the library list instead.
    EXPECT_EQ(seu->LibraryForMessage(), QStringLiteral("*LIBL"));
    EXPECT_EQ(seu->Parameter(QStringLiteral("srcfile")), QStringLiteral("MYLIB/QRPGSRC"));
    EXPECT_EQ(seu->Parameter(QStringLiteral("OPTION")), QStringLiteral("2"));

    const auto text = ParseClCommand(QStringLiteral("qsys/chgpfm mylib/qrpgsrc text('It''s (mine)') *same"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->library, QStringLiteral("QSYS"));
    EXPECT_EQ(text->name, QStringLiteral("CHGPFM"));
    // FILE is not given as a keyword, so the value at position 0 stands in for it.
    EXPECT_EQ(text->Parameter(QStringLiteral("FILE"), 0), QStringLiteral("MYLIB/QRPGSRC"));
    // The quoted text keeps its case, its parentheses do not end the value, and the doubled quote
    // becomes one.
    EXPECT_EQ(ClCommand::Unquote(text->Parameter(QStringLiteral("TEXT"))), QStringLiteral("It's (mine)"));
    // A keyword between them does not count as a position: *SAME is still the second.
    EXPECT_EQ(text->positional, (QStringList{QStringLiteral("MYLIB/QRPGSRC"), QStringLiteral("*SAME")}));

    const auto nested = ParseClCommand(QStringLiteral("WRKSPLF SELECT(*CURRENT *ALL) ASTLVL(*INTERMED"));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->Parameter(QStringLiteral("SELECT")), QStringLiteral("*CURRENT *ALL"));
    // A parenthesis left open is closed by the end of the command.
    EXPECT_EQ(nested->Parameter(QStringLiteral("ASTLVL")), QStringLiteral("*INTERMED"));

    EXPECT_FALSE(ParseClCommand(QStringLiteral("   ")));
}

// The wide session's screens are 27x132 with their fields where the session reads them; a
// client without the wide display gets a 24x80 screen that says so.
TEST(WideScreens, TheWideScreensAre27By132AndTheNarrowAnswerIs24By80)
{
    const HostOptions options;
    const ScreenImage signOn = Read(wide::SignOnScreen(options, QStringLiteral("DSP01"), QString(), QString()));
    EXPECT_EQ(signOn.Rows(), wide::Rows);
    EXPECT_EQ(signOn.Columns(), wide::Columns);
    ASSERT_NE(signOn.FieldAt(wide::UserRow, wide::SignOnFieldColumn), nullptr);
    ASSERT_NE(signOn.FieldAt(wide::PasswordRow, wide::SignOnFieldColumn), nullptr);
    // The attribute sits in the position before the field and keeps the typed password from
    // showing.
    EXPECT_EQ(signOn.AttributeAt(wide::PasswordRow, wide::SignOnFieldColumn - 1), attribute::NonDisplay);
    EXPECT_TRUE(signOn.Row(4).contains(QStringLiteral("DSP01")));

    const ScreenImage menu = Read(wide::MainMenuScreen(options, QString(), QString()));
    EXPECT_EQ(menu.Columns(), wide::Columns);
    EXPECT_NE(menu.FieldAt(wide::CommandRow, wide::CommandColumn), nullptr);

    const QStringList lines = wide::ListLines();
    const ScreenImage list = Read(wide::ListScreen(options, 0, QString()));
    EXPECT_EQ(list.Rows(), wide::Rows);
    for (int i = 0; i < wide::ListPageSize; ++i) {
        EXPECT_EQ(lines[i].size(), wide::Columns - 1);
        // A list line is one shorter than the row, 131 of 132, and is compared from column 2 on.
        EXPECT_EQ(list.Row(wide::ListFirstRow + i).mid(1), lines[i]) << i;
    }
    EXPECT_TRUE(list.Row(wide::ListFirstRow + wide::ListPageSize).contains(QStringLiteral("More...")));
    const ScreenImage last = Read(wide::ListScreen(options, 2, QString()));
    EXPECT_TRUE(last.Row(wide::ListFirstRow + wide::ListPageSize).contains(QStringLiteral("Bottom")));

    EXPECT_TRUE(wide::IsWideTerminalType(QStringLiteral("IBM-3477-FC")));
    EXPECT_TRUE(wide::IsWideTerminalType(QStringLiteral("IBM-3180-2")));
    EXPECT_FALSE(wide::IsWideTerminalType(QStringLiteral("IBM-5251-11")));
    const ScreenImage narrow = Read(wide::NeedsWideDisplayScreen(options, QStringLiteral("IBM-5251-11")));
    EXPECT_EQ(narrow.Columns(), 80);
    EXPECT_TRUE(narrow.Row(4).contains(QStringLiteral("IBM-5251-11")));
}
