// The loopback host's IBM i display session (sign-on, main menu, command line), driven by a
// raw Telnet connection of ours: the answers are built here byte by byte as a 5250 display
// sends them, and the host's screens are read with the host's own screen reader.

#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/telnet_connector.h"
#include "keel/terminal/telnet_errors.h"
#include "telnet_test_support.h"
#include "testing/host5250/host_job.h"
#include "testing/host5250/screen_image.h"

#include <testsupport/tasks.h>

#include <QProcess>

#include <gtest/gtest.h>

using namespace keel;
using namespace telnettest;
using namespace std::chrono_literals;
using host5250::HostOptions;
using host5250::ScreenImage;

namespace {

// AID bytes a display sends (IBM 5250 Functions Reference).
constexpr quint8 Enter = 0xF1;
// Function keys 1 to 12 are 0x30 plus their number, so F3 is 0x33 and F12 is 0x3C.
constexpr quint8 F3 = 0x33;
constexpr quint8 F4 = 0x34;
constexpr quint8 F9 = 0x39;
constexpr quint8 F12 = 0x3C;

// A field the user changed: the row and column of its first position, counted from 1, and its
// content. The text goes out as it stands, so a test types capitals where a monocase field would
// produce them.
struct Typed {
    int row;
    int column;
    QString text;
};

// A display's answer in the format of Read MDT Fields: header, cursor, AID, then Set Buffer
// Address and the EBCDIC data of each field the user changed.
QByteArray ReadMdtAnswer(int row, int column, quint8 aid, const QList<Typed>& fields)
{
    const EbcdicCodec& codec = CodePageCatalog::Get(37);
    // Ten bytes of header. The first two are the record length, left at zero until the whole
    // record is built.
    QByteArray record = Hex("0000 12A0 0000 04 0000 00");
    record.append(char(row)).append(char(column)).append(char(aid));
    for (const Typed& field : fields) {
        // 0x11 is the Set Buffer Address order. A field with empty text still sends its address,
        // which tells the host that the field was erased; leaving the field out says that it was
        // not touched.
        record.append(char(0x11)).append(char(field.row)).append(char(field.column));
        for (QChar c : field.text)
            record.append(char(codec.EncodeChar(c)));
    }
    // The length is big-endian and counts itself and the header. Enter without fields gives 10 + 3
    // = 13 bytes, so 00 0D; with dspfoo in one field it is 13 + 3 + 6 = 22, so 00 16.
    record[0] = char(record.size() >> 8);
    record[1] = char(record.size() & 0xFF);
    return record;
}

// The query reply a real client sent (a 24x80 colour display).
const QByteArray QueryReply
    = Hex("004712A0000004000000000088003AD9708006000101000000000000000000000000000000000001F5F2F5"
          "F1F0F1F1020000000000000100000000014300000000000000000000");

// A display of our own: it applies every host record to one screen image and answers queries.
class RawDisplay {
public:
    // Connects and negotiates before the body runs. If the host refuses, the exception leaves the
    // constructor and no destructor follows, as there is no connection to dispose.
    explicit RawDisplay(const ConnectionOptions& options)
        : m_connection(testsupport::Run(TelnetConnector::ConnectAsync(options)))
    {
    }
    // Tests declare the display after its host, so the connection is closed here while the host
    // still exists.
    ~RawDisplay() { testsupport::Run(m_connection->DisposeAsync()); }

    // The screen once a record asks for input; false when the host closed first.
    bool WaitForInput()
    {
        for (;;) {
            // The 10 s apply to each record, not to the whole wait. An empty result means that the
            // host closed.
            const std::optional<QByteArray> record = testsupport::Run(m_connection->ReadRecordAsync(), 10s);
            if (!record)
                return false;
            m_screen.Apply(*record);
            // Skips the 10-byte header and looks for Write Structured Field (04 F3) with a 5250
            // Query, whose length of 5 covers 00 05 D9 70 00. The query has to be the first
            // command of the record to be recognized.
            if (record->mid(10).startsWith(Hex("04F3 0005D97000"))) {
                ++m_queries;
                testsupport::Run(m_connection->WriteRecordAsync(QueryReply));
            }
            // Looked at only after a new record has been applied, so a wait that follows Send
            // cannot end on the old screen without reading anything.
            if (m_screen.PendingRead() != 0)
                return true;
        }
    }

    // Does not wait, which makes it the one to use when the host is expected to close. The default
    // cursor is the start of the command line, row 20 column 7.
    void Send(quint8 aid, const QList<Typed>& fields = {}, std::pair<int, int> cursor = {20, 7})
    {
        testsupport::Run(m_connection->WriteRecordAsync(ReadMdtAnswer(cursor.first, cursor.second, aid, fields)));
    }

    // Sends the answer and waits for the host's next screen.
    const ScreenImage& Press(quint8 aid, const QList<Typed>& fields = {}, std::pair<int, int> cursor = {20, 7})
    {
        Send(aid, fields, cursor);
        // EXPECT rather than ASSERT, because the method returns a value. After a close the caller
        // gets the image as it last stood.
        EXPECT_TRUE(WaitForInput()) << "the host closed instead of answering";
        // Refers to the one image this display keeps, so the next key press changes what an
        // earlier result shows.
        return m_screen;
    }

    // Types on the command line of the main menu and presses the key.
    const ScreenImage& Command(const QString& text, quint8 aid = Enter)
    {
        // Places the cursor just after the text: dspfoo has 6 characters, so column 13. The field
        // is sent even when the text is empty, unlike Press without fields.
        return Press(aid, {{20, 7, text}}, {20, 7 + int(text.size())});
    }

    const ScreenImage& Screen() const { return m_screen; }
    // Trimmed at both ends, so comparisons say nothing about where in the row a text starts.
    QString Row(int row) const { return m_screen.Row(row).trimmed(); }
    // Dereferences the field at row 20, column 7 without a check, so call it only while the main
    // menu is shown.
    QString CommandLine() const { return m_screen.FieldText(*m_screen.FieldAt(20, 7)).trimmed(); }
    int Queries() const { return m_queries; }

private:
    std::unique_ptr<TelnetConnection> m_connection;
    ScreenImage m_screen;
    int m_queries = 0;
};

// The factory keeps its own copy of the options and builds a scenario on each call. Users, flags
// and commands have to be set before the options are passed in.
host5250::ScenarioFactory Session(const char* name, HostOptions options = {})
{
    return [name, options] { return host5250::BuiltInScenario(QString::fromLatin1(name), options); };
}

// What row 24 of the main menu shows when there is no message, so seeing it again proves that a
// message was cleared.
const QString Copyright = QStringLiteral("(C) COPYRIGHT IBM CORP. 1980, 2013.");

bool IsSignOn(const RawDisplay& display)
{
    return display.Row(1) == QStringLiteral("Sign On");
}

bool IsMainMenu(const RawDisplay& display)
{
    return display.Row(1).startsWith(QStringLiteral("MAIN"))
        && display.Row(1).endsWith(QStringLiteral("IBM i Main Menu"))
        && display.Row(20).startsWith(QStringLiteral("===>"));
}

} // namespace

TEST(DisplaySessionHost, SignsOnAndShowsTheMainMenu)
{
    LoopbackHost host(Session("signon"));
    RawDisplay display(host.Options().WithDeviceName(QStringLiteral("dsp01")));
    ASSERT_TRUE(display.WaitForInput());
    EXPECT_TRUE(IsSignOn(display));
    EXPECT_TRUE(display.Row(4).endsWith(QStringLiteral(":   DSP01")));
    // 0x52 is Read MDT Fields, the read whose answer format ReadMdtAnswer builds.
    EXPECT_EQ(display.Screen().PendingRead(), 0x52);

    // The user field starts at row 6 and the password field at row 7, both in column 53. Seven
    // letters typed from there leave the cursor at column 60.
    display.Press(Enter, {{6, 53, QStringLiteral("TESTUSR")}, {7, 53, QStringLiteral("TESTPSW")}}, {7, 60});
    EXPECT_TRUE(IsMainMenu(display)) << display.Screen().Describe().toStdString();
    // The host's query came between the sign-on and the menu; WaitForInput answered it inside the
    // single Press above.
    EXPECT_EQ(display.Queries(), 1);
    EXPECT_TRUE(display.Row(2).endsWith(QStringLiteral("System:   TESTSYS")));
    EXPECT_EQ(display.Row(24), Copyright);
    EXPECT_EQ(display.Screen().Cursor(), (std::pair{20, 7}));
    // From column 7 the field takes 74 positions on row 20 and the other 79 on row 21 of an
    // 80-column screen.
    EXPECT_EQ(display.Screen().FieldAt(20, 7)->length, 153);
}

TEST(DisplaySessionHost, AWrongSignOnSaysWhyAndKeepsTheUser)
{
    HostOptions options;
    options.user = QStringLiteral("ALICE");
    options.password = QStringLiteral("Wonder1");
    // Without the query, the count checked at the end has to stay at 0.
    options.queryAfterSignOn = false;
    LoopbackHost host(Session("signon", options));
    RawDisplay display(host.Options());
    ASSERT_TRUE(display.WaitForInput());

    // The password is right for ALICE, so the unknown user alone causes the message, and the
    // cursor returns to the user field.
    display.Press(Enter, {{6, 53, QStringLiteral("BOB")}, {7, 53, QStringLiteral("WONDER1")}});
    EXPECT_TRUE(IsSignOn(display));
    EXPECT_EQ(display.Row(24), QStringLiteral("User BOB does not exist."));
    EXPECT_EQ(display.Screen().Cursor(), (std::pair{6, 53}));

    display.Press(Enter, {{6, 53, QStringLiteral("ALICE")}, {7, 53, QStringLiteral("TESTPSW")}});
    EXPECT_TRUE(IsSignOn(display));
    EXPECT_EQ(display.Row(24), QStringLiteral("Password not correct for user profile."));
    // The host sends the user back but blanks the password, and puts the cursor where typing has
    // to resume.
    EXPECT_EQ(display.Screen().FieldText(*display.Screen().FieldAt(6, 53)).trimmed(), QStringLiteral("ALICE"));
    EXPECT_EQ(display.Screen().FieldText(*display.Screen().FieldAt(7, 53)).trimmed(), QString());
    EXPECT_EQ(display.Screen().Cursor(), (std::pair{7, 53}));

    // The user stays in its field: only the password is typed again (in upper case, as the
    // monocase field sends it).
    display.Press(Enter, {{7, 53, QStringLiteral("WONDER1")}});
    EXPECT_TRUE(IsMainMenu(display));
    EXPECT_EQ(display.Queries(), 0);
}

// One key press on a fresh main menu and what it leaves behind.
struct MenuCase {
    const char* name;
    const char* typed;
    quint8 aid;
    const char* message; // row 24
    const char* line;    // the command line afterwards
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class MainMenuAnswers : public ::testing::TestWithParam<MenuCase> { };

// Each row gets a host and a connection of its own, so no command or message of another row can
// show through.
TEST_P(MainMenuAnswers, AsIbmiDoes)
{
    const MenuCase& c = GetParam();
    LoopbackHost host(Session("main-menu"));
    RawDisplay display(host.Options());
    ASSERT_TRUE(display.WaitForInput());
    ASSERT_TRUE(IsMainMenu(display));
    display.Command(QString::fromLatin1(c.typed), c.aid);
    EXPECT_TRUE(IsMainMenu(display));
    EXPECT_EQ(display.Row(24), QString::fromLatin1(c.message));
    EXPECT_EQ(display.CommandLine(), QString::fromLatin1(c.line));
}

// Messages give names in upper case while the line keeps what was typed. A qualifier replaces
// *LIBL: qsys/nope reports library QSYS. Errors leave the line for correction; F12 clears it.
INSTANTIATE_TEST_SUITE_P(Keys, MainMenuAnswers,
    ::testing::Values(
        MenuCase{"UnknownCommand", "dspfoo", Enter, "Command DSPFOO in library *LIBL not found.", "dspfoo"},
        MenuCase{"QualifiedUnknownCommand", "qsys/nope parm(1)", Enter, "Command NOPE in library QSYS not found.",
            "qsys/nope parm(1)"},
        MenuCase{"EnterOnAnEmptyLine", "", Enter, "(C) COPYRIGHT IBM CORP. 1980, 2013.", ""},
        MenuCase{"CancelClearsTheLine", "dspfoo", F12, "(C) COPYRIGHT IBM CORP. 1980, 2013.", ""},
        MenuCase{"KeyWithoutAFunctionHere", "dspfoo", F4, "Function key not allowed.", "dspfoo"},
        MenuCase{"SelectionNotOnTheMenu", "5", Enter, "Selection 5 not valid.", "5"}),
    [](const auto& row) { return std::string(row.param.name); });

// The display sends only changed fields, so the host has to remember the rest. The test separates
// a field that is not sent, which keeps its content, from one sent empty, which loses it.
TEST(DisplaySessionHost, ACommandLeftOnTheLineRunsAgainUntilChanged)
{
    LoopbackHost host(Session("main-menu"));
    RawDisplay display(host.Options());
    ASSERT_TRUE(display.WaitForInput());
    display.Command(QStringLiteral("dspfoo"));
    // Enter again without touching the line: the field is not sent, the host still has it.
    display.Press(Enter);
    EXPECT_EQ(display.Row(24), QStringLiteral("Command DSPFOO in library *LIBL not found."));
    EXPECT_EQ(display.CommandLine(), QStringLiteral("dspfoo"));
    // Erased: the field comes back empty.
    display.Command(QString());
    EXPECT_EQ(display.Row(24), Copyright);
    EXPECT_EQ(display.CommandLine(), QString());
}

TEST(DisplaySessionHost, RetrieveBringsBackEarlierCommandsNewestFirst)
{
    LoopbackHost host(Session("main-menu"));
    RawDisplay display(host.Options());
    ASSERT_TRUE(display.WaitForInput());
    for (const char* command : {"first", "second"}) {
        display.Command(QString::fromLatin1(command));
        display.Press(F12);
    }
    QStringList retrieved;
    // Three retrievals over two commands show that the list starts again at the newest. The key is
    // pressed before the field is looked up, because C++17 evaluates the object of a call before
    // its arguments.
    for (int i = 0; i < 3; ++i)
        retrieved.append(display.Press(F9).FieldText(*display.Screen().FieldAt(20, 7)).trimmed());
    EXPECT_EQ(retrieved, (QStringList{QStringLiteral("second"), QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(DisplaySessionHost, RegisteredCommandsTakeOverAndReturnToTheMenu)
{
    HostOptions options;
    QStringList seen;
    // A coroutine without captures: its frame does not hold the lambda object, so what it needs
    // after suspending comes in as parameters. The command is taken by value and lives in the
    // frame; the job and the list are references and have to outlive it.
    auto hello = [](host5250::HostJob& job, host5250::ClCommand command,
                     QStringList& calls) -> QCoro::Task<host5250::CommandResult> {
        // Looks the value up by keyword or as the first positional parameter, so name(world) and a
        // plain you both reach it.
        const QString name = command.Parameter(QStringLiteral("NAME"), 0);
        calls.append(job.User() + QLatin1Char(' ') + command.name + QLatin1Char(' ') + name);
        // Suspends until the display answers. The record ends with a read, without which
        // WaitForInput would go on waiting for one.
        const auto answer = co_await job.Show(job.Record()
                                                  .ClearUnit()
                                                  .WriteToDisplay(0x00, 0x18)
                                                  .SetBufferAddress(1, 2)
                                                  .Text(QStringLiteral("Hello ") + name)
                                                  .ReadMdtFields()
                                                  .Build());
        // Enter completes the command; another key, or no answer at all, ends it as failed.
        if (answer && answer->aid == host5250::aid::Enter)
            co_return host5250::CommandResult::Completed(QStringLiteral("Said hello to %1.").arg(name));
        co_return host5250::CommandResult::Failed(QStringLiteral("Hello ended."));
    };
    // The wrapper is no coroutine: it uses its captures during the call and hands back the task.
    // The list it refers to is declared before the host, so it outlives the session.
    options.commands.Register(
        QStringLiteral("hello"), [&seen, hello](host5250::HostJob& job, host5250::ClCommand command) {
            return hello(job, std::move(command), seen);
        });
    LoopbackHost host(Session("main-menu", options));
    RawDisplay display(host.Options());
    ASSERT_TRUE(display.WaitForInput());

    display.Command(QStringLiteral("hello name(world)"));
    EXPECT_EQ(display.Row(1), QStringLiteral("Hello WORLD"));
    display.Press(Enter);
    EXPECT_TRUE(IsMainMenu(display));
    EXPECT_EQ(display.Row(24), QStringLiteral("Said hello to WORLD."));
    // A completed command clears the line, while the failed one further down stays there as typed.
    EXPECT_EQ(display.CommandLine(), QString());

    display.Command(QStringLiteral("Hello you"));
    EXPECT_EQ(display.Row(1), QStringLiteral("Hello YOU"));
    display.Press(F3);
    EXPECT_TRUE(IsMainMenu(display));
    EXPECT_EQ(display.Row(24), QStringLiteral("Hello ended."));
    EXPECT_EQ(display.CommandLine(), QStringLiteral("Hello you"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("TESTUSR HELLO WORLD"), QStringLiteral("TESTUSR HELLO YOU")}));
}

TEST(DisplaySessionHost, SigningOffShowsTheSignOnDisplayOrEndsTheConnection)
{
    HostOptions options;
    options.queryAfterSignOn = false;
    LoopbackHost host(Session("main-menu", options));
    RawDisplay display(host.Options());
    ASSERT_TRUE(display.WaitForInput());
    const QList<Typed> credentials{{6, 53, QStringLiteral("TESTUSR")}, {7, 53, QStringLiteral("TESTPSW")}};

    // Option 90, F3 and the signoff command are tried in turn; each leads back to the sign-on
    // display on the same connection.
    display.Command(QStringLiteral("90"));
    EXPECT_TRUE(IsSignOn(display));
    display.Press(Enter, credentials);
    ASSERT_TRUE(IsMainMenu(display));
    display.Press(F3);
    EXPECT_TRUE(IsSignOn(display));
    display.Press(Enter, credentials);
    ASSERT_TRUE(IsMainMenu(display));
    display.Command(QStringLiteral("signoff"));
    EXPECT_TRUE(IsSignOn(display));
    display.Press(Enter, credentials);

    ASSERT_TRUE(IsMainMenu(display));
    // Send instead of Press, since endcnn(*yes) ends the connection and Press would report the
    // missing screen as a failure.
    display.Send(Enter, {{20, 7, QStringLiteral("signoff endcnn(*yes)")}});
    EXPECT_FALSE(display.WaitForInput());
}

// The executable takes the sign-on user and the refused devices from its command line.
TEST(DisplaySessionHost, HostExecutableTakesItsUserAndRefusedDevices)
{
    QProcess process;
    process.start(QStringLiteral(HOST5250_EXECUTABLE),
        {QStringLiteral("--scenario"), QStringLiteral("signon"), QStringLiteral("--user"), QStringLiteral("alice"),
            QStringLiteral("--password"), QStringLiteral("Wonder1"), QStringLiteral("--reject-device"),
            QStringLiteral("busy01")});
    ASSERT_TRUE(process.waitForStarted());
    // The executable prints its port as the first line, and there is nothing to connect to before
    // that.
    ASSERT_TRUE(process.waitForReadyRead(10000));
    bool ok = false;
    const int port = process.readLine().trimmed().toInt(&ok);
    ASSERT_TRUE(ok);
    const auto options = ConnectionOptions().WithHost(QStringLiteral("127.0.0.1")).WithPort(port);

    // The device was given as busy01 and is refused as BUSY01. WithDeviceName returns changed
    // options and leaves these as they are, so they serve again below.
    EXPECT_THROW(testsupport::Run(TelnetConnector::ConnectAsync(options.WithDeviceName(QStringLiteral("BUSY01")))),
        TransportClosedException);
    {
        // The inner scope disposes the connection before the process is killed.
        RawDisplay display(options.WithDeviceName(QStringLiteral("DSP02")));
        ASSERT_TRUE(display.WaitForInput());
        EXPECT_TRUE(display.Row(4).endsWith(QStringLiteral(":   DSP02")));
        display.Press(Enter, {{6, 53, QStringLiteral("ALICE")}, {7, 53, QStringLiteral("WONDER1")}});
        EXPECT_TRUE(IsMainMenu(display));
    }
    process.kill();
    // Waits for the exit, so that the QProcess is not destroyed while its process still runs.
    process.waitForFinished();
}
