// The source-member operations against the loopback host: reading through the editor gives
// whole lines and every line, writing creates a new member only and leaves nothing behind when
// it fails, the member check goes by the command line the host leaves, and the member commands
// are built from checked names only.

#include "automation_hosts.h"

#include "keel/automation/host_command_text.h"
#include "keel/automation/host_screen_exception.h"

#include <ostream>

// Runs the automation's member operations over a real loopback session and checks them from both
// ends. A test builds a host, connects a terminal to it and runs one operation to completion; it
// then compares the returned lines or the failure's key, the member stored in the host's library,
// and the log of commands the host received. Most checks end by asking for the command line again,
// because the next operation starts from there. The last two tests need no host: they check the
// texts of the commands themselves. This printer lets a failed comparison show a QString as quoted
// text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace keel {
namespace {

using automationhosts::AutomationHosts;
using platform::CancellationToken;

const QString Lib = QStringLiteral("MYLIB");
const QString Src = QStringLiteral("QRPGLESRC");

// Turns the outcome of a task into one text that a test can compare: the message key of an
// automation error, the what() text of another standard exception, or a fixed text when nothing
// was thrown. An unexpected outcome therefore shows up in the comparison instead of ending the
// test with an escaped exception.
template <typename T>
QString FailureKey(QCoro::Task<T> task)
{
    try {
        testsupport::Run(std::move(task));
    } catch (const SessionAutomationError& e) {
        // The key names the kind of failure and does not depend on the wording or language of the
        // message.
        return e.UserMessage().Key();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

// 40 lines, two of them empty, and a sequence number that repeats across the first page break
// (as members copied together keep theirs).
QStringList FortyLines()
{
    QStringList lines;
    // One arg call fills both places of %1, so i = 8 gives "dcl-s line8 int(10); // 8" after the
    // indent. The number makes each filled line unique, so a line that is lost, doubled or out of
    // order breaks the comparison.
    for (int i = 1; i <= 40; ++i)
        lines.append(i == 7 || i == 30 ? QString() : QStringLiteral("       dcl-s line%1 int(10); // %1").arg(i));
    return lines;
}

ibmi::HostLibrary LibraryWithForty()
{
    ibmi::HostLibrary library = ibmi::HostLibrary::Sample();
    ibmi::HostMember member{QStringLiteral("FORTY"), QStringLiteral("RPGLE"), QString(), {}};
    const QStringList lines = FortyLines();
    for (int i = 0; i < lines.size(); ++i) {
        const int sequence = i == 17 ? 17 * 100 : (i + 1) * 100; // lines 17 and 18 share 0017.00
        member.lines.append({sequence, QStringLiteral("240101"), lines.at(i)});
    }
    // The result of the lookup is used without a check, so the sample library has to contain
    // MYLIB/QRPGLESRC.
    library.FindSourceFile(Lib, Src)->members.append(member);
    return library;
}

// Holds one terminal that is not yet connected. The tests build their own hosts, since these
// differ in scenario, library and editor, and then connect this terminal to one of them.
class MemberOperationsTest : public ::testing::Test {
protected:
    // The host is a local of the test body and is gone by now, so the terminal is disposed after
    // its host; its receive loop catches the resulting disconnect. The terminal's destructor
    // disposes once more and then finds no receive loop left to await.
    void TearDown() override { testsupport::Run(m_vm.DisposeAsync()); }

    // Reads without progress reports or cancellation. A failure comes out as the exception itself,
    // which lets a test expect a throw from this call.
    QStringList Read(const QString& member)
    {
        return testsupport::Run(m_vm.ReadSourceMemberAsync(Lib, Src, member, {}, CancellationToken()));
    }

    automationhosts::AutomatedTerminal m_vm;
};

TEST_F(MemberOperationsTest, ReadsEveryLineOfAMemberAndLeavesTheEditor)
{
    AutomationHosts hosts(QStringLiteral("main-menu"), LibraryWithForty());
    hosts.Connect(m_vm);
    QStringList steps;
    // The name is given in lower case although the member is stored as FORTY, so this also shows
    // that the case of a name does not matter.
    const QStringList lines = testsupport::Run(m_vm.ReadSourceMemberAsync(
        Lib, Src, QStringLiteral("forty"),
        [&steps](const platform::LocalizedMessage& step) { steps.append(step.Key()); }, CancellationToken()));
    EXPECT_EQ(lines, FortyLines());
    EXPECT_TRUE(m_vm.HasCommandLine()) << "back on the command line";
    EXPECT_EQ(m_vm.CommandLineText(), QString());
    EXPECT_EQ(steps.first(), QLatin1String(HostScreenAutomation::MemberOpeningKey));
    EXPECT_EQ(steps.last(), QLatin1String(HostScreenAutomation::MemberClosingKey));

    // A second read over the same session, with a different length, works only if the first one
    // left the editor properly. The missing member after it must likewise bring the terminal back
    // to the command line.
    EXPECT_EQ(Read(QStringLiteral("BIGPGM")).size(), 100);
    EXPECT_EQ(FailureKey(m_vm.ReadSourceMemberAsync(Lib, Src, QStringLiteral("NOPE"), {}, CancellationToken())),
        QLatin1String(HostScreenAutomation::AutomationWithHostMessageKey));
    EXPECT_TRUE(m_vm.HasCommandLine());
}

TEST_F(MemberOperationsTest, AWideMemberOffersAnotherWayInsteadOfCutLines)
{
    struct Case {
        const char* name;
        host5250::EditorQuirks editor;
        qint32 column;
    };
    // The column tells how far the reader got. The window is 64 columns wide, so 65 is the first
    // column of the next one; when the host refuses to move the window, the reported column stays
    // 1.
    const Case cases[] = {
        {"the editor shows the next columns", {}, 65},
        {"the editor refuses window commands", {.refusesWindowCommands = true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationHosts hosts(QStringLiteral("main-menu"), ibmi::HostLibrary::Sample(), c.editor);
        // Each case has its own host and so needs its own terminal; the fixture's would carry a
        // session over from one case to the next.
        automationhosts::AutomatedTerminal vm;
        hosts.Connect(vm);
        try {
            testsupport::Run(vm.ReadSourceMemberAsync(Lib, Src, QStringLiteral("WIDE"), {}, CancellationToken()));
            // This records a failure without throwing, so the checks below the handler still run.
            ADD_FAILURE() << "cut lines were returned";
        } catch (const HostScreenException& e) {
            EXPECT_EQ(e.ReportedColumn(), c.column);
        }
        EXPECT_TRUE(vm.HasCommandLine()) << "the editor was left";
        EXPECT_FALSE(vm.LastScreenReport().isEmpty());
        // A member whose lines fit the window reads as before.
        EXPECT_EQ(testsupport::Run(vm.ReadSourceMemberAsync(Lib, Src, QStringLiteral("HELLO"), {}, CancellationToken()))
                      .size(),
            12);
        testsupport::Run(vm.DisposeAsync());
    }
}

// The change date the editor shows after each line is no part of the source, however few lines
// a page shows (with one, no column of dates stands out).
TEST_F(MemberOperationsTest, ReadsTheSourceColumnsOnlyOfAPageOfOneLine)
{
    // The cases make the source hard to tell from the date beside it. The second has a six-digit
    // number of its own that looks like a date, the third fills the window's 64 columns to the
    // last one, and the fourth has two lines for comparison with the pages of one.
    const QStringList cases[] = {
        {QStringLiteral("     C* one line")},
        {QStringLiteral("     C                   Z-ADD     240315        X")},
        {QString(64, u'=')},
        {QStringLiteral("     C* two"), QStringLiteral("     C* lines")},
    };
    ibmi::HostLibrary library = ibmi::HostLibrary::Sample();
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        ibmi::HostMember member{QStringLiteral("SHORT%1").arg(i), QStringLiteral("RPGLE"), QString(), {}};
        for (qsizetype n = 0; n < cases[i].size(); ++n)
            member.lines.append({int(n + 1) * 100, QStringLiteral("240101"), cases[i].at(n)});
        library.FindSourceFile(Lib, Src)->members.append(member);
    }
    AutomationHosts hosts(QStringLiteral("main-menu"), library);
    hosts.Connect(m_vm);
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Read(QStringLiteral("SHORT%1").arg(i)), cases[i]);
        // Written, it reads back the same.
        const QString written = QStringLiteral("BACK%1").arg(i);
        // The write returns what it read back from the host, so this passes the same lines through
        // both typing and reading.
        EXPECT_EQ(testsupport::Run(m_vm.WriteSourceMemberAsync(
                      Lib, Src, written, QStringLiteral("RPGLE"), cases[i], QString(), {}, CancellationToken())),
            cases[i]);
    }
}

TEST_F(MemberOperationsTest, WritesANewMemberReadsItBackAndNeverOverwrites)
{
    AutomationHosts hosts;
    hosts.Connect(m_vm);
    const QStringList lines = FortyLines();
    const QStringList back = testsupport::Run(
        m_vm.WriteSourceMemberAsync(Lib, QStringLiteral("QNEWSRC"), QStringLiteral("NEWMBR"), QStringLiteral("rpgle"),
            lines, QStringLiteral("Generated: it's the new version of a very long description that will not fit"), {},
            CancellationToken()));
    EXPECT_EQ(back, lines);
    const ibmi::HostMember* member
        = hosts.Library().FindMember(Lib, QStringLiteral("QNEWSRC"), QStringLiteral("NEWMBR"));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->type, QStringLiteral("RPGLE"));
    // The apostrophe has become a blank and the text ends at a whole word: these are 23
    // characters, and the next word, "version", would have made it 31.
    EXPECT_EQ(member->text, QStringLiteral("Generated: it s the new"));
    EXPECT_TRUE(m_vm.HasCommandLine());

    // The member exists now: the second write stops at the check, before any editor opens.
    const qsizetype before = hosts.CommandLog().size();
    EXPECT_EQ(FailureKey(m_vm.WriteSourceMemberAsync(Lib, QStringLiteral("QNEWSRC"), QStringLiteral("NEWMBR"),
                  QStringLiteral("RPGLE"), {QStringLiteral("other")}, QString(), {}, CancellationToken())),
        QLatin1String(HostScreenAutomation::MemberExistsKey));
    // The log covers the host's whole life, so only the entries past the earlier size belong to
    // the second write.
    const QStringList after = hosts.CommandLog().mid(before);
    EXPECT_EQ(
        after, QStringList{HostCommandText::CheckMember(Lib, QStringLiteral("QNEWSRC"), QStringLiteral("NEWMBR"))});
    EXPECT_EQ(Read(QStringLiteral("HELLO")).size(), 12);
}

TEST_F(MemberOperationsTest, ReturnsWhatTheHostStoredNotWhatWasTyped)
{
    // The setting counts lines from 1: with 2, the host doubles the last character of the second
    // line as it saves, and "two" becomes "twoo". A write that returned its own input would fail
    // here.
    AutomationHosts hosts(QStringLiteral("main-menu"), ibmi::HostLibrary::Sample(), {.changedLineOnSave = 2});
    hosts.Connect(m_vm);
    const QStringList typed = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    const QStringList back = testsupport::Run(m_vm.WriteSourceMemberAsync(
        Lib, Src, QStringLiteral("CHANGED"), QStringLiteral("RPGLE"), typed, QString(), {}, CancellationToken()));
    EXPECT_EQ(back, (QStringList{QStringLiteral("one"), QStringLiteral("twoo"), QStringLiteral("three")}));
}

// Lines of up to 80 columns, wider than the editor's window of 64, over more than two pages:
// each a run of its own digits, so a column typed or read in the wrong window shows.
QStringList WideLines(int count = 45)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        // Widths fall on both sides of the window's 64 columns: i = 0 gives 80, i = 14 gives
        // exactly 64 and i = 16 gives 66. Among the lines that are not 80 wide, the range is 51 to
        // 79.
        const int width = i % 5 == 0 ? 80 : 50 + i % 30;
        QString line;
        for (int column = 1; column <= width; ++column)
            line.append(column % 10 == 0 ? QChar(u'0' + (column / 10) % 10) : QChar(u'a' + i % 26));
        // Two lines replace the pattern. Index 3 is empty, and index 7 has its text in columns 71
        // to 74 alone, so its first window is blank although the line is not.
        lines.append(i == 3 ? QString() : i == 7 ? QString(70, u' ') + QStringLiteral("tail") : line);
    }
    return lines;
}

TEST_F(MemberOperationsTest, WritesLinesWiderThanTheEditorsWindowThroughItsWindowCommand)
{
    AutomationHosts hosts;
    hosts.Connect(m_vm);
    // 53 lines end on a page boundary: the last page the read-back shows is the end marker alone.
    for (const int count : {45, 53}) {
        SCOPED_TRACE(count);
        const QString name = QStringLiteral("WIDE%1").arg(count);
        const QStringList lines = WideLines(count);
        const QStringList back = testsupport::Run(m_vm.WriteSourceMemberAsync(
            Lib, Src, name, QStringLiteral("CBLLE"), lines, QString(), {}, CancellationToken()));
        // The sizes are asserted first because the loop indexes both lists.
        ASSERT_EQ(back.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(back[i].toStdString(), lines[i].toStdString())
                << "the read-back joins the windows, line " << i + 1;
        // The stored member is checked as well: a mistake made the same way in typing and in
        // reading would cancel out in the read-back.
        const ibmi::HostMember* member = hosts.Library().FindMember(Lib, Src, name);
        ASSERT_NE(member, nullptr);
        ASSERT_EQ(member->lines.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(member->lines[i].text, lines[i]) << "line " << i + 1;
        EXPECT_TRUE(m_vm.HasCommandLine());
    }
    const QStringList lines = WideLines();
    ASSERT_NO_THROW(testsupport::Run(m_vm.WriteSourceMemberAsync(
        Lib, Src, QStringLiteral("WIDEOUT"), QStringLiteral("CBLLE"), lines, QString(), {}, CancellationToken())));
    // The plain read still refuses to cut such lines.
    EXPECT_THROW(Read(QStringLiteral("WIDEOUT")), HostScreenException);

    // A line the host changes on saving past the window comes back changed.
    AutomationHosts changing(QStringLiteral("main-menu"), ibmi::HostLibrary::Sample(), {.changedLineOnSave = 1});
    automationhosts::AutomatedTerminal vm;
    changing.Connect(vm);
    const QStringList changed = testsupport::Run(vm.WriteSourceMemberAsync(
        Lib, Src, QStringLiteral("WIDEOUT"), QStringLiteral("CBLLE"), lines, QString(), {}, CancellationToken()));
    // The first line is 80 columns wide and ends in the digit 8, so the changed line ends in "88"
    // and is 81 characters long. The added character lies beyond the first window and is found
    // only if the read-back joins the windows.
    EXPECT_EQ(changed.front(), lines.front() + lines.front().back());
    EXPECT_EQ(changed.mid(1), lines.mid(1));
    testsupport::Run(vm.DisposeAsync());
}

TEST_F(MemberOperationsTest, AnEditorWithoutTheWindowCommandTakesNoWideLineAndKeepsNoMember)
{
    AutomationHosts hosts(QStringLiteral("main-menu"), ibmi::HostLibrary::Sample(), {.refusesWindowCommands = true});
    hosts.Connect(m_vm);
    EXPECT_THROW(testsupport::Run(m_vm.WriteSourceMemberAsync(Lib, Src, QStringLiteral("WIDEOUT"),
                     QStringLiteral("CBLLE"), WideLines(), QString(), {}, CancellationToken())),
        HostScreenException);
    EXPECT_EQ(hosts.Library().FindMember(Lib, Src, QStringLiteral("WIDEOUT")), nullptr);
    // A missing member alone would also fit a write that had added none; the remove as the last
    // command shows that the cleanup reached the host.
    EXPECT_EQ(hosts.CommandLog().last(), HostCommandText::RemoveMember(Lib, Src, QStringLiteral("WIDEOUT")));
    EXPECT_TRUE(m_vm.HasCommandLine());
    // Lines that fit the window need no window command.
    EXPECT_EQ(testsupport::Run(m_vm.WriteSourceMemberAsync(Lib, Src, QStringLiteral("NARROW"), QStringLiteral("CBLLE"),
                  FortyLines(), QString(), {}, CancellationToken())),
        FortyLines());
}

TEST_F(MemberOperationsTest, RefusesLinesTheEditorWouldChangeAndLeavesNoMember)
{
    AutomationHosts hosts;
    hosts.Connect(m_vm);
    struct Case {
        const char* name;
        QString line;
        const char* key;
        bool contactsHost;
    };
    const Case cases[] = {
        {"a tab", QStringLiteral("\tdcl-s x int(10);"), HostScreenAutomation::MemberLineControlCharacterKey, false},
        {"a character of no code page", QStringLiteral("dsply '\u4e2d';"),
            HostScreenAutomation::MemberLineNotEncodableKey, false},
        {"a line past a source record's 80 columns", QString(81, u'x'), HostScreenAutomation::AutomationLineTooLongKey,
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = hosts.CommandLog().size();
        // The refused line comes second, after a good one. That no command was logged shows that
        // the whole list is checked before the host is contacted, so there is no member to clean
        // up.
        EXPECT_EQ(FailureKey(m_vm.WriteSourceMemberAsync(Lib, Src, QStringLiteral("REFUSED"), QStringLiteral("RPGLE"),
                      {QStringLiteral("first"), c.line}, QString(), {}, CancellationToken())),
            QLatin1String(c.key));
        EXPECT_EQ(hosts.Library().FindMember(Lib, Src, QStringLiteral("REFUSED")), nullptr);
        const QStringList sent = hosts.CommandLog().mid(before);
        if (c.contactsHost)
            EXPECT_EQ(sent.last(), HostCommandText::RemoveMember(Lib, Src, QStringLiteral("REFUSED")));
        else
            EXPECT_TRUE(sent.isEmpty()) << sent.join(u'|').toStdString();
        EXPECT_TRUE(m_vm.HasCommandLine());
        EXPECT_FALSE(m_vm.IsAutomationRunning());
    }
}

TEST_F(MemberOperationsTest, ACanceledWriteEndsAtOnceAndRemovesItsMember)
{
    AutomationHosts hosts;
    hosts.Connect(m_vm);
    platform::CancellationSource cancel;
    // Cancels from within the operation, at the report that lines have been typed. The member then
    // exists on the host and the editor is open, so both have to be undone.
    const auto progress = [&cancel](const platform::LocalizedMessage& step) {
        if (step.Key() == QLatin1String(HostScreenAutomation::MemberLinesTypedKey))
            cancel.Cancel();
    };
    EXPECT_THROW(testsupport::Run(m_vm.WriteSourceMemberAsync(Lib, Src, QStringLiteral("HALFWAY"),
                     QStringLiteral("RPGLE"), FortyLines(), QString(), progress, cancel.Token())),
        platform::OperationCanceled);
    EXPECT_EQ(hosts.Library().FindMember(Lib, Src, QStringLiteral("HALFWAY")), nullptr);
    // The remove goes out after the cancellation, so the cleanup must not depend on the canceled
    // token.
    EXPECT_EQ(hosts.CommandLog().last(), HostCommandText::RemoveMember(Lib, Src, QStringLiteral("HALFWAY")));
    EXPECT_TRUE(m_vm.HasCommandLine()) << "the editor was left unsaved";
    EXPECT_FALSE(m_vm.IsAutomationRunning());
}

TEST_F(MemberOperationsTest, TellsAMissingMemberByTheCommandLineTheHostLeaves)
{
    AutomationHosts hosts;
    hosts.Connect(m_vm);
    const CancellationToken none;
    EXPECT_TRUE(testsupport::Run(m_vm.RunMemberCommandAsync(Lib, Src, QStringLiteral("HELLO"), none)));
    // The result compares the command line afterwards with the command that was sent. A command
    // that succeeded leaves the line blank, hence Empty; the second remove below finds no member,
    // its text stays on the line, and the result is Equal.
    EXPECT_EQ(testsupport::Run(m_vm.RemoveMemberAsync(Lib, Src, QStringLiteral("HELLO"), none)), FieldTextMatch::Empty);
    EXPECT_FALSE(testsupport::Run(m_vm.RunMemberCommandAsync(Lib, Src, QStringLiteral("HELLO"), none)));
    EXPECT_EQ(testsupport::Run(m_vm.RemoveMemberAsync(Lib, Src, QStringLiteral("HELLO"), none)), FieldTextMatch::Equal);
    // Takes away the text of the refused remove, which is still on the command line.
    m_vm.ClearStaleCommandLine();
}

// Takes the message by value, so the coroutine keeps its own copy and a later change of the shared
// refusal text does not reach a command already running.
QCoro::Task<host5250::CommandResult> Refuse(QString message)
{
    co_return host5250::CommandResult::Failed(message);
}

// A refused check is told by the command it leaves on the line, whatever language the host's
// message speaks or whatever it says. Taken as missing, a member that is there after all (no
// authority to check it, a lock) meets the add, which the host refuses: nothing is written.
TEST_F(MemberOperationsTest, ARefusedCheckInAnyLanguageCountsAsMissingAndWritesNothing)
{
    AutomationHosts hosts;
    auto refusal = std::make_shared<QString>();
    // The handler shares the refusal text with the test, so each round of the loop changes the
    // host's answer without a new registration. Registering comes before connecting because a
    // connection uses the commands as they stood when it was made.
    hosts.Commands().Register(
        QStringLiteral("CHGPFM"), [refusal](host5250::HostJob&, host5250::ClCommand) { return Refuse(*refusal); });
    hosts.Connect(m_vm);
    const CancellationToken none;
    const QString nightly = QStringLiteral("NIGHTLY");
    const QString clSource = QStringLiteral("QCLSRC");
    for (const QString& text : {QStringLiteral("Miembro NIGHTLY no encontrado."),
             QStringLiteral("Le membre NIGHTLY n'existe pas dans le fichier QCLSRC."),
             QStringLiteral("Teildatei NIGHTLY in Datei QCLSRC nicht gefunden."),
             QStringLiteral("Keine Berechtigung f\u00fcr Datei QCLSRC in Bibliothek MYLIB."),
             QStringLiteral("Membro NIGHTLY in uso."), QStringLiteral("CPF3C27"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        *refusal = text;
        EXPECT_FALSE(testsupport::Run(m_vm.RunMemberCommandAsync(Lib, clSource, nightly, none)));
        EXPECT_EQ(m_vm.CommandLineText(), QString()) << "the refused command was cleared";
    }

    // Looks the member up anew on each call, so the two calls compare the library before and after
    // the write. It also relies on NIGHTLY being there, which the refused check reports as
    // missing.
    const auto texts = [&] {
        QStringList lines;
        for (const ibmi::HostSourceLine& line : hosts.Library().FindMember(Lib, clSource, nightly)->lines)
            lines.append(line.text);
        return lines;
    };
    const QStringList before = texts();
    // The check is still refused, so the write goes on to add the member; the host refuses that
    // too because NIGHTLY exists, and the write ends with the key of the failed add.
    EXPECT_EQ(FailureKey(m_vm.WriteSourceMemberAsync(
                  Lib, clSource, nightly, QStringLiteral("CLLE"), {QStringLiteral("PGM")}, QString(), {}, none)),
        QLatin1String(HostScreenAutomation::MemberAddFailedKey));
    EXPECT_EQ(texts(), before);
    // The cleanup may remove only a member that this write has added. A remove sent after the
    // refused add would delete the user's existing NIGHTLY, and an editor opened on it could
    // overwrite its lines.
    for (const QString& command : hosts.CommandLog()) {
        EXPECT_FALSE(command.startsWith(QLatin1String("RMVM"))) << command.toStdString();
        EXPECT_FALSE(command.startsWith(QLatin1String("STRSEU"))) << command.toStdString();
    }
    EXPECT_TRUE(m_vm.HasCommandLine());
}

TEST_F(MemberOperationsTest, LeavesAUsersOpenEditorAlone)
{
    AutomationHosts hosts(QStringLiteral("seu"));
    hosts.Connect(m_vm);
    const QString before = m_vm.BuildScreenReport();
    const CancellationToken none;
    EXPECT_EQ(FailureKey(m_vm.ReadSourceMemberAsync(Lib, Src, QStringLiteral("HELLO"), {}, none)),
        QLatin1String(HostScreenAutomation::AutomationEditorOpenKey));
    EXPECT_EQ(FailureKey(m_vm.WriteSourceMemberAsync(
                  Lib, Src, QStringLiteral("NEWONE"), QStringLiteral("RPGLE"), {QStringLiteral("x")}, {}, {}, none)),
        QLatin1String(HostScreenAutomation::AutomationEditorOpenKey));
    // Both operations must stop before sending anything: the screen reads as it did before, and
    // the log has no command.
    EXPECT_EQ(m_vm.BuildScreenReport(), before);
    EXPECT_TRUE(hosts.CommandLog().isEmpty());
}

TEST(HostCommandText, BuildsMemberCommandsFromCheckedNamesOnly)
{
    // Names are trimmed and put in upper case before they go into the command.
    EXPECT_EQ(
        HostCommandText::AddSourceMember(QStringLiteral(" mylib "), QStringLiteral("qrpglesrc"), QStringLiteral("new")),
        QStringLiteral("ADDPFM FILE(MYLIB/QRPGLESRC) MBR(NEW) TEXT(*BLANK)"));
    EXPECT_EQ(HostCommandText::OpenSourceEditor(Lib, Src, QStringLiteral("HELLO"), false),
        QStringLiteral("STRSEU SRCFILE(MYLIB/QRPGLESRC) SRCMBR(HELLO) OPTION(5)"));
    EXPECT_EQ(HostCommandText::ChangeMemberType(Lib, Src, QStringLiteral("HELLO"), QStringLiteral("sqlrpgle")),
        QStringLiteral("CHGPFM FILE(MYLIB/QRPGLESRC) MBR(HELLO) SRCTYPE(SQLRPGLE)"));

    // Nothing typed can add a parameter or a command.
    const std::vector<std::function<QString()>> refused = {
        [] { return HostCommandText::RemoveMember(Lib, Src, QStringLiteral("A) DLTLIB(X")); },
        [] { return HostCommandText::CheckMember(QStringLiteral("MY LIB"), Src, QStringLiteral("A")); },
        [] { return HostCommandText::CreateSourceFile(Lib, QStringLiteral("Q'SRC")); },
        [] { return HostCommandText::CreateLibrary(QString()); },
        [] { return HostCommandText::ChangeMemberType(Lib, Src, QStringLiteral("A"), QStringLiteral("RPG) X(")); },
        [] { return HostCommandText::ChangeMemberType(Lib, Src, QStringLiteral("A"), QStringLiteral("ELEVENCHARS")); },
    };
    // The calls are wrapped in functions so that each throws inside its own check and not while
    // the list is built. Blanks around a name are trimmed, but the one inside "MY LIB" is refused;
    // "ELEVENCHARS" has 11 characters, one more than the platform allows in a name.
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_THROW(refused[i](), SessionAutomationError) << i;
}

TEST(HostCommandText, ChangeTextFitsTheCommandAndCutsAtAWord)
{
    const QString head = QStringLiteral("CHGPFM FILE(MYLIB/QRPGLESRC) MBR(HELLO) TEXT('");
    struct Case {
        QString text;
        QString expected; // null: no command
    };
    // Quotes, tabs and line ends count as blanks, runs of blanks shrink to one, and a text with
    // nothing left gives no command. The head is 46 characters long and the closing part 2, so
    // with 25 x's the command has 73. "alpha beta gamma delta" takes 22 of those 25, and "epsilon"
    // would need 30. A single word that is too long is cut in the middle.
    const Case cases[] = {
        {QStringLiteral("Payroll"), head + QStringLiteral("Payroll')")},
        {QStringLiteral("  it's\ta   test  "), head + QStringLiteral("it s a test')")},
        {QStringLiteral(" ' '\n "), QString()},
        {QString(), QString()},
        {QStringLiteral("alpha beta gamma delta epsilon zeta eta theta"),
            head + QStringLiteral("alpha beta gamma delta')")},
        {QString(200, u'x'), head + QString(25, u'x') + QStringLiteral("')")},
    };
    for (const Case& c : cases) {
        const QString command = HostCommandText::ChangeMemberText(Lib, Src, QStringLiteral("HELLO"), c.text);
        EXPECT_EQ(command, c.expected) << c.text.toStdString();
        EXPECT_LE(command.size(), HostCommandText::MaxChangeTextCommandLength);
    }
    // The first 12 characters are "alpha beta g", which ends inside a word, so the cut moves back
    // to the blank before it; with 7, "alpha b" shrinks to "alpha" in the same way.
    EXPECT_EQ(HostCommandText::ShortenAtWord(QStringLiteral("alpha beta gamma"), 12), QStringLiteral("alpha beta"));
    EXPECT_EQ(HostCommandText::ShortenAtWord(QStringLiteral("alpha beta gamma"), 7), QStringLiteral("alpha"));
}

} // namespace
} // namespace keel
