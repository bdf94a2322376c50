// The screen readers on the loopback host's own list and editor screens, driven the way the
// session automation drives them: views and pages of the spooled-file list merged into
// entries, a member read page by page and written through new editor lines. The host's
// records reach the buffer through the client's data-stream processor; the last test takes
// them over a real connection.

#include "row_screen.h"
#include "telnet_test_support.h"

#include "keel/terminal/data_stream_processor.h"
#include "keel/terminal/host_object_list_parser.h"
#include "keel/terminal/screen_token_scanner.h"
#include "keel/terminal/source_screen_reader.h"
#include "keel/terminal/telnet_connector.h"
#include "testing/host5250/program_commands.h"
#include "testing/host5250/program_driver.h"
#include "testing/host5250/program_scenarios.h"
#include "testing/host5250/source_editor.h"
#include "testing/host5250/spooled_file_list.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

#include <QSet>

using namespace keel;
using namespace std::chrono_literals;
using keel::testing::RowScreen;
namespace host = host5250;

namespace {

// A client double on a host program whose records the client's processor shows and the
// readers read.
class Session {
public:
    // m_processor is built on m_screen.screen, so m_screen has to stay declared before it. The
    // Refresh in the body shows what the program sent on starting, which lets a test inspect the
    // first screen before it presses a key.
    Session(std::shared_ptr<host::HostProgram> program, std::shared_ptr<host::HostLibrary> library)
        : m_driver(std::move(program), std::move(library))
        , m_processor(m_screen.screen)
    {
        Refresh();
    }

    const ScreenBuffer& Screen() const { return m_screen.screen; }
    host::ProgramDriver& Driver() { return m_driver; }
    // The driver takes the key directly and the processor sees nothing but the records that come
    // back. Screen() is up to date again when this returns, but fields found earlier belong to the
    // screen before the key and should be looked up anew.
    void Press(quint8 aid)
    {
        m_driver.Press(aid);
        Refresh();
    }
    // Types into a field the readers found, padded with blanks to its length.
    void Type(const ScreenFieldPtr& field, const QString& text)
    {
        // A failed ASSERT here returns from Type alone; the calling test is marked as failed but
        // runs on to its next line.
        ASSERT_NE(field, nullptr);
        // The driver addresses fields by row and column, so the buffer position is converted
        // first. Padding to the full length overwrites whatever the field held: "Y" in a field of
        // 3 goes out as "Y" and two blanks. Text longer than the field is not cut here.
        const auto [row, column] = Screen().Size().ToRowColumn(field->DataStart());
        ASSERT_TRUE(m_driver.Replace(row, column, text.leftJustified(field->Length(), u' ')));
    }

private:
    // Feeds the processor the records the driver has added since the last call, each one once and
    // in order. A key may yield several records or none. Each is expected to leave a read pending,
    // which is cleared so that the check on the next record can't pass on an old one.
    void Refresh()
    {
        for (; m_processed < m_driver.Records().size(); ++m_processed) {
            m_processor.ProcessRecord(m_driver.Records()[m_processed]);
            EXPECT_NE(m_processor.PendingRead(), PendingReadKind::None);
            m_processor.ClearPendingRead();
        }
    }

    host::ProgramDriver m_driver;
    RowScreen m_screen;
    DataStreamProcessor m_processor;
    // Index of the first record in the driver's list that the processor has not been given yet.
    qsizetype m_processed = 0;
};

// What ReadList gathered. While ended is false the page limit stopped the reading, so entries may
// hold only the front part of the list.
struct ListRead {
    QList<HostObjectListEntry> entries;
    bool ended = false;
};

// The list reading of the session automation: align to view 1 (F10), read views 1-3 of the
// page (F11 between), merge, page down until the end or the page limit.
ListRead ReadList(Session& s, int pageLimit)
{
    ListRead read;
    for (int page = 0; page < pageLimit; ++page) {
        // At most four presses, so a screen that never shows view 1 can't loop forever; the check
        // on p1.Kind() reports it instead. The alignment runs for every page because reading the
        // previous one left the list two F11 presses further on.
        for (int i = 0; i < 4 && HostObjectListParser::DetectListKind(s.Screen()) != 1; ++i)
            s.Press(host::aid::F(10));
        const HostObjectListPage p1 = HostObjectListParser::ParsePage(s.Screen());
        s.Press(host::aid::F(11));
        const HostObjectListPage p2 = HostObjectListParser::ParsePage(s.Screen());
        s.Press(host::aid::F(11));
        const HostObjectListPage p3 = HostObjectListParser::ParsePage(s.Screen());
        // MergePages takes the three views by position, so their kinds are checked before they are
        // joined. The checks don't stop the reading, so one run shows every page that is off.
        EXPECT_EQ(p1.Kind(), 1);
        EXPECT_EQ(p2.Kind(), 2);
        EXPECT_EQ(p3.Kind(), 3);
        const HostObjectList merged = HostObjectListParser::MergePages(p1, p2, p3);
        EXPECT_EQ(merged.ErrorMessage(), std::nullopt);
        read.entries += merged.Entries();
        // The end is judged on the third view, after the merged entries were added, so the last
        // page is kept. A page without entries also ends the reading, which covers an empty list.
        if (p3.EndMarker() || p3.Entries().isEmpty()) {
            read.ended = true;
            break;
        }
        s.Press(host::aid::RollUp);
    }
    return read;
}

QString User()
{
    return QString::fromLatin1(host::HostLibrary::SampleUser);
}

// Builds the entry the readers should produce from the host's own record. The constructor takes
// its values by position, so the order here must follow it, and the priority is turned into text
// because the entry is compared as read from the screen.
HostObjectListEntry Expected(const host::HostSpooledFile& f)
{
    return HostObjectListEntry(f.name, f.number, f.user, f.queue, f.userData, f.status, f.totalPages, f.copies,
        f.formType, QString::number(f.priority), f.date, f.time, f.jobName, f.jobUser, f.jobNumber);
}

// Opens a member of MYLIB/QRPGLESRC. A firstColumn of 11 starts the editor with its window shifted
// right, which the paging test has to undo before it can read whole lines.
std::shared_ptr<host::SourceEditor> Editor(
    std::shared_ptr<host::HostLibrary> library, const QString& member, host::EditorMode mode, int firstColumn)
{
    host::SourceEditorOptions options;
    options.mode = mode;
    options.firstColumn = firstColumn;
    return std::make_shared<host::SourceEditor>(
        library, QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), member, options);
}

} // namespace

TEST(HostListScreens, ReadOverAllPagesAndViewsIntoTheHostsEntries)
{
    auto library = std::make_shared<host::HostLibrary>(host::HostLibrary::Sample());
    Session s(std::make_shared<host::SpooledFileList>(library, QStringLiteral("*CURRENT"), User()), library);
    EXPECT_TRUE(HostObjectListParser::IsListScreen(s.Screen()));
    EXPECT_FALSE(SourceScreenReader::IsSupportedScreen(s.Screen()));
    // The list screen has a marked row too, so a marked row alone doesn't make a screen one the
    // source reader supports.
    EXPECT_EQ(SourceScreenReader::MarkedRows(s.Screen()), (QList<int>{21}));
    QStringList legends;
    // Each legend is rebuilt as key name, equals sign and text, so the comparison covers both the
    // key a token was mapped to and the words beside it.
    for (const ScreenToken& token : ScreenTokenScanner::FindAll(s.Screen()))
        legends.append(QLatin1String(AidKeyMap::Name(token.Key())) + u'=' + token.Text());
    EXPECT_EQ(legends, (QStringList{"F3=Exit", "F11=View 2", "F12=Cancel", "F22=Printers", "F24=More keys"}));

    s.Press(host::aid::RollUp); // start on a later page in view 1: the reading comes back to it
    // Paging forward and back ends on the first page again, while the F11 in between has moved the
    // list off view 1. ReadList therefore has to align the view itself before it reads.
    s.Press(host::aid::F(11));
    s.Press(host::aid::RollDown);
    const ListRead read = ReadList(s, 120);
    EXPECT_TRUE(read.ended);
    // The expected entries come from the same selection the list program was given, in the
    // library's order, so the comparison also proves that paging keeps that order.
    QList<HostObjectListEntry> expected;
    for (const host::HostSpooledFile& f : library->SpooledFilesFor(QStringLiteral("*CURRENT"), User()))
        expected.append(Expected(f));
    ASSERT_EQ(read.entries.size(), 25);
    EXPECT_EQ(read.entries, expected);
    // A set drops duplicates, so 25 keys from 25 entries mean that no two entries share one and
    // that none was read twice.
    QSet<QString> keys;
    for (const HostObjectListEntry& entry : read.entries) {
        keys.insert(entry.Key());
        EXPECT_TRUE(entry.HasQualifiedName());
    }
    EXPECT_EQ(keys.size(), 25);
    EXPECT_EQ(
        std::count_if(read.entries.begin(), read.entries.end(), [](const auto& e) { return e.HasSpecialType(); }), 1);
}

TEST(HostListScreens, AListLongerThanThePageLimitIsCutThere)
{
    // At nine entries a page, 120 pages hold 1080 entries. With 1100 files 20 stay unread, so the
    // loop must run out without seeing the end.
    auto library = std::make_shared<host::HostLibrary>(host::HostLibrary::WithManySpooledFiles(1100));
    Session s(std::make_shared<host::SpooledFileList>(library, QStringLiteral("*CURRENT"), User()), library);
    const ListRead read = ReadList(s, 120);
    EXPECT_FALSE(read.ended);
    EXPECT_EQ(read.entries.size(), 120 * 9);
}

TEST(HostEditorScreens, AMemberIsReadPageByPageFromItsFirstColumn)
{
    auto library = std::make_shared<host::HostLibrary>(host::HostLibrary::Sample());
    Session s(Editor(library, QStringLiteral("BIGPGM"), host::EditorMode::Edit, 11), library);
    ASSERT_TRUE(SourceScreenReader::IsSourceEditScreen(s.Screen()));
    EXPECT_FALSE(SourceScreenReader::IsKnownTitleScreen(s.Screen()));
    EXPECT_FALSE(HostObjectListParser::IsListScreen(s.Screen()));
    EXPECT_TRUE(SourceScreenReader::MarkedRows(s.Screen()).isEmpty());
    EXPECT_EQ(SourceScreenReader::KeywordNumber(s.Screen()), 11);

    // Show column 1 with the editor's window command on its own command line.
    const ScreenFieldPtr header = SourceScreenReader::HeaderField(s.Screen());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Length(), 59);
    // The label for column 1 goes into the header field, padded to its 59 positions; the window
    // moves only when Enter sends it.
    s.Type(header, SourceScreenReader::NumberLabels(1)[0]);
    s.Press(host::aid::Enter);
    EXPECT_EQ(SourceScreenReader::KeywordNumber(s.Screen()), 1);

    // The first capture is given 0 and returns the width it found. Each later one is given the
    // width of the capture before, so all pages are cut alike, here at 72.
    qint32 width = 0;
    QList<SourceCapture> captures;
    QSet<QString> seen;
    // The bound of 400 only keeps a host that never reports its end from hanging the test; the
    // member needs six pages.
    for (int page = 0; page < 400; ++page) {
        const SourceCapture capture = SourceScreenReader::CaptureSourceLines(s.Screen(), width);
        width = capture.Width();
        EXPECT_EQ(width, 72) << page;
        // Only the first page must have content. A later page without any is left to the end
        // checks below.
        ASSERT_TRUE(page > 0 || capture.HasContent());
        captures.append(capture);
        // Counts the lines whose sequence numbers were on no earlier page. Neighbouring pages may
        // overlap, so a repeated line is normal, but a page of nothing but repeats means that the
        // roll no longer moves.
        qsizetype fresh = 0;
        for (const SourceLine& line : capture.Lines()) {
            if (!seen.contains(line.SequenceNumber())) {
                seen.insert(line.SequenceNumber());
                ++fresh;
            }
        }
        // The capture was appended before this check, so the last page is among the six counted
        // below. Page 0 may not end the loop for lack of fresh lines.
        if (capture.BottomMarkerSeen() || (page > 0 && fresh == 0))
            break;
        s.Press(host::aid::RollUp);
    }
    EXPECT_EQ(captures.size(), 6);
    EXPECT_TRUE(captures.first().TopMarkerSeen());
    QStringList expected;
    for (const host::HostSourceLine& line :
        library->FindMember(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("BIGPGM"))->lines)
        expected.append(line.text);
    // Joining the captures must give the member's lines in order, with lines shown on two pages
    // taken once.
    EXPECT_EQ(SourceScreenReader::DistinctValues(captures), expected);
}

TEST(HostEditorScreens, AMemberIsWrittenThroughNewLinesAndSavedOnTheExitScreen)
{
    auto library = std::make_shared<host::HostLibrary>(host::HostLibrary::Sample());
    const host::CommandStart start = host::StartProgramCommand(library,
        *host::ParseClCommand(QStringLiteral("STRSEU SRCFILE(MYLIB/QRPGLESRC) SRCMBR(NEWONE) OPTION(2)")), User(), 37);
    Session s(start.program, library);
    ASSERT_TRUE(SourceScreenReader::IsSourceEditScreen(s.Screen()));
    EXPECT_EQ(SourceScreenReader::SourceAnchorRow(s.Screen()), 4); // the top marker: no lines yet

    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines.append(i % 6 == 0 ? QString() : QStringLiteral("  line %1 of the new member").arg(i));
    // The new input lines: on each row with a new-line placeholder, its longest field of 40 or more.
    const auto inputFields = [&] {
        // Collected from the current screen on each call, since every Enter brings a new one. Of
        // two equally long fields on a row the first is kept, and a row without a field of 40 or
        // more is left out.
        QList<ScreenFieldPtr> fields;
        for (int row : SourceScreenReader::InsertedLineRows(s.Screen())) {
            ScreenFieldPtr longest;
            for (const ScreenFieldPtr& f : s.Screen().Fields()) {
                if (s.Screen().Size().ToRowColumn(f->DataStart()).first == row && f->Length() >= 40
                    && (!longest || f->Length() > longest->Length()))
                    longest = f;
            }
            if (longest)
                fields.append(longest);
        }
        return fields;
    };
    qsizetype index = 0;
    // Each round fills the open input lines and sends them. The limit of 20 rounds ends a session
    // that makes no progress, and the check on index after the loop then fails.
    for (int round = 0; index < lines.size() && round < 20; ++round) {
        QList<ScreenFieldPtr> fields = inputFields();
        // New lines are asked for only when fewer than two are open and more than one line is
        // left. With 40 to go it types I16, with 10 to go I10. For a single remaining line nothing
        // is inserted, so it needs a field that is still open.
        if (fields.size() < 2 && lines.size() - index > 1) {
            const int anchor = SourceScreenReader::SourceAnchorRow(s.Screen());
            s.Type(SourceScreenReader::LeadingFieldOnRow(s.Screen(), anchor),
                QStringLiteral("I%1").arg(std::min<qsizetype>(16, lines.size() - index)));
            s.Press(host::aid::Enter);
            // The Enter replaced the screen, so the fields found before it no longer apply.
            fields = inputFields();
        }
        ASSERT_FALSE(fields.isEmpty());
        for (const ScreenFieldPtr& field : fields) {
            // The insert may have opened more fields than there are lines left; the spare ones
            // stay untouched.
            if (index == lines.size())
                break;
            const QString& line = lines[index++];
            // An empty line is typed too, as a field full of blanks, so that its row counts as
            // entered and the lines after it keep their places.
            s.Type(field, line.isEmpty() ? QStringLiteral(" ") : line);
        }
        s.Press(host::aid::Enter);
    }
    ASSERT_EQ(index, lines.size());

    // Leave: F3, then the exit screen's answers.
    s.Press(host::aid::F(3));
    ASSERT_TRUE(SourceScreenReader::IsKnownTitleScreen(s.Screen()));
    ASSERT_FALSE(SourceScreenReader::IsSourceEditScreen(s.Screen()));
    // Both answers go onto the same exit screen before the single Enter that sends them. The two
    // rows are looked up separately because each has its own short field.
    s.Type(SourceScreenReader::ShortFieldOnRow(s.Screen(), SourceScreenReader::TitleRowA(s.Screen())),
        QStringLiteral("Y"));
    s.Type(SourceScreenReader::ShortFieldOnRow(s.Screen(), SourceScreenReader::TitleRowB(s.Screen())),
        QStringLiteral("N"));
    s.Press(host::aid::Enter);
    ASSERT_TRUE(s.Driver().Ended());
    EXPECT_EQ(
        s.Driver().EndMessage(), QStringLiteral("Member NEWONE in file MYLIB/QRPGLESRC created with 40 records."));
    QStringList stored;
    for (const host::HostSourceLine& line :
        library->FindMember(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("NEWONE"))->lines)
        stored.append(line.text);
    // The comparison is exact, so the blanks Type added up to the field's end must not be stored,
    // and the empty lines must come back empty.
    EXPECT_EQ(stored, lines);
}

// Over a real connection: the named scenarios and the main menu's commands answer the
// client's keys with the next screen.
TEST(HostScreensOverTheWire, TheListAndEditorSessionsAnswerTheirKeys)
{
    using Check = std::function<bool(const ScreenBuffer&)>;
    // One key press and the test its answering screen must pass. An empty command means that the
    // key goes out without any typed field.
    struct Step {
        quint8 aid;
        QString command; // typed on the main menu's command line first
        Check check;
    };
    // A host scenario with the check for its opening screen. The steps share one connection, so
    // each starts from the screen the step before left behind.
    struct Case {
        const char* scenario;
        Check first;
        std::vector<Step> steps;
    };
    const auto kind = [](int k) -> Check {
        // k is captured by value because the returned check outlives the call that made it;
        // mainMenu does the same with its message.
        return [k](const ScreenBuffer& b) { return HostObjectListParser::DetectListKind(b) == k; };
    };
    // The main menu shows the copyright where no message is to be shown.
    const auto mainMenu = [](const QString& message) -> Check {
        return [message](const ScreenBuffer& b) {
            const QString shown = message.isEmpty() ? QStringLiteral("(C) COPYRIGHT IBM CORP. 1980, 2013.") : message;
            return SourceScreenReader::MarkedRows(b) == QList<int>{20} && !SourceScreenReader::IsSupportedScreen(b)
                && !HostObjectListParser::IsListScreen(b) && b.RowText(24).trimmed() == shown;
        };
    };
    // The header must stand on row 4, as it does when the member is shown from its top. The "seu"
    // case rolls up next and then expects 0 from the same search.
    const Check editor = [](const ScreenBuffer& b) {
        return SourceScreenReader::IsSourceEditScreen(b) && SourceScreenReader::FindHeaderRow(b) == 4;
    };
    const Check exitScreen = [](const ScreenBuffer& b) { return SourceScreenReader::IsKnownTitleScreen(b); };
    const QString notChanged = QStringLiteral("Member HELLO in file MYLIB/QRPGLESRC not changed.");
    const Case cases[] = {
        {"splf", kind(1), {{host::aid::F(11), {}, kind(2)}, {host::aid::F(3), {}, mainMenu({})}}},
        {"seu", editor,
            {{host::aid::RollUp, {}, [](const ScreenBuffer& b) { return SourceScreenReader::FindHeaderRow(b) == 0; }},
                {host::aid::F(3), {}, exitScreen}}},
        {"seu-window", [](const ScreenBuffer& b) { return SourceScreenReader::KeywordNumber(b) == 11; }, {}},
        {"main-menu", mainMenu({}),
            {{host::aid::Enter, QStringLiteral("WRKSPLF SELECT(*ALL)"), kind(1)}, {host::aid::F(3), {}, mainMenu({})},
                {host::aid::Enter, QStringLiteral("STRSEU SRCFILE(MYLIB/QRPGLESRC) SRCMBR(HELLO) OPTION(2)"), editor},
                {host::aid::F(3), {}, exitScreen}, {host::aid::Enter, {}, mainMenu(notChanged)}}},
    };
    const host::Ebcdic ebcdic(37);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Every case gets its own host, connection and client screen, so nothing carries over from
        // one scenario to the next.
        telnettest::LoopbackHost loopback(QString::fromLatin1(c.scenario));
        auto connection = testsupport::Run(TelnetConnector::ConnectAsync(loopback.Options()));
        RowScreen client;
        DataStreamProcessor processor(client.screen);
        // The next screen that opens the keyboard.
        const auto next = [&] {
            // A record may change the screen without opening the keyboard, so reading goes on
            // until one leaves a read pending. The pending read is cleared before returning;
            // otherwise the next call would stop at its first record, ready or not. False means
            // that the host closed the connection.
            for (;;) {
                const std::optional<QByteArray> record = testsupport::Run(connection->ReadRecordAsync(), 10s);
                if (!record)
                    return false;
                processor.ProcessRecord(*record);
                if (processor.PendingRead() != PendingReadKind::None) {
                    processor.ClearPendingRead();
                    return true;
                }
            }
        };
        ASSERT_TRUE(next());
        EXPECT_TRUE(c.first(client.screen));
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.command.toStdString());
            host::ReadResponse answer;
            // The answer carries the cursor as the client's screen has it, because a real terminal
            // sends its position along with the key.
            std::tie(answer.row, answer.column) = client.screen.Size().ToRowColumn(client.screen.Cursor());
            answer.aid = step.aid;
            // The command goes in as a field at row 20, column 7, the row that mainMenu expects to
            // be marked.
            if (!step.command.isEmpty())
                answer.fields.append({20, 7, {}, step.command});
            testsupport::Run(connection->WriteRecordAsync(host::ReadMdtRecord(answer, ebcdic)));
            ASSERT_TRUE(next());
            EXPECT_TRUE(step.check(client.screen)) << client.screen.RowText(1).toStdString();
        }
        testsupport::Run(connection->DisposeAsync());
    }
}
