// The host's source editor, played through a client double: its pages, line commands, window
// command, exit screen and what it stores in the library.

#include "testing/host5250/cl_command.h"
#include "testing/host5250/program_commands.h"
#include "testing/host5250/program_driver.h"
#include "testing/host5250/source_editor.h"

#include <gtest/gtest.h>

using namespace host5250;

namespace {

// Runs the editor against an in-memory sample library, pressing keys through the driver and
// checking the screen it gets back. Some tests build the editor directly; others start it from an
// STRSEU command and so cover the checks made before it opens. Edits live in the editor until its
// exit screen saves them, so tests read the library afterwards to see what was stored. Each call
// here makes a new library, which keeps one test's or case's changes out of the next. Row strings
// count from 0 and screen columns from 1: text typed at column 9 is at index 8.
std::shared_ptr<HostLibrary> Sample()
{
    return std::make_shared<HostLibrary>(HostLibrary::Sample());
}

// Opens a member of MYLIB/QRPGLESRC without going through a command. The caller that wants to look
// at stored lines must keep its own pointer to the library it passes in.
std::shared_ptr<SourceEditor> Editor(
    std::shared_ptr<HostLibrary> library, const char* member, EditorMode mode = EditorMode::Edit, int firstColumn = 1)
{
    SourceEditorOptions options;
    options.mode = mode;
    options.firstColumn = firstColumn;
    options.newMemberType = QStringLiteral("RPGLE");
    return std::make_shared<SourceEditor>(
        library, QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QString::fromLatin1(member), options);
}

// "0001.00 text" for each source row of the page, the date column cut off.
QStringList PageLines(const ProgramDriver& d)
{
    QStringList lines;
    for (int row = SourceEditor::FirstDataRow; row < SourceEditor::FirstDataRow + SourceEditor::DataRows; ++row) {
        const QString text = d.Row(row);
        // Only numbered source rows have a digit first and a period fifth, as in "0001.00"; the
        // markers and the quote-filled new lines are skipped. Index 7 lies between number and text
        // and is replaced by one blank.
        if (text[4] == u'.' && text[0].isDigit())
            lines.append((text.left(7) + u' ' + text.mid(8, 64)).trimmed());
    }
    return lines;
}

// The text alone, so that lines can be compared without their numbers and dates.
QStringList Texts(const HostMember& member)
{
    QStringList texts;
    for (const HostSourceLine& line : member.lines)
        texts.append(line.text);
    return texts;
}

// Takes the way of a command typed by TESTUSR with code page 37. The command must parse, as the
// result is dereferenced unchecked; a command that cannot start gives no program but a message.
CommandStart Start(std::shared_ptr<HostLibrary> library, const char* command)
{
    return StartProgramCommand(library, *ParseClCommand(QString::fromLatin1(command)), QStringLiteral("TESTUSR"), 37);
}

// The first row that starts with the prefix, or 0, which is no screen row, when there is none.
int RowOf(const ProgramDriver& d, const QString& prefix)
{
    for (int row = 1; row <= 24; ++row) {
        if (d.Row(row).startsWith(prefix))
            return row;
    }
    return 0;
}

} // namespace

TEST(SourceEditor, ShowsTheMemberWithSequenceNumbersDatesAndMarkers)
{
    ProgramDriver d(Editor(Sample(), "HELLO"));
    EXPECT_EQ(d.Row(1).left(26), QStringLiteral(" Columns . . . :    1   64"));
    EXPECT_EQ(d.Row(1).mid(37, 4), QStringLiteral("Edit"));
    EXPECT_TRUE(d.Row(1).trimmed().endsWith(QStringLiteral("MYLIB/QRPGLESRC")));
    EXPECT_TRUE(d.Row(2).startsWith(QStringLiteral(" SEU==>")));
    EXPECT_TRUE(d.Row(2).trimmed().endsWith(QStringLiteral("HELLO")));
    EXPECT_EQ(d.InputField(2, 9)->length, 59);
    // The ruler starts at index 8, right above the first text column.
    EXPECT_EQ(d.Row(3).mid(8, 20), QStringLiteral("....+....1....+....2"));
    EXPECT_EQ(d.Row(4).trimmed().left(37), QStringLiteral("****************** Beginning of data "));
    // 73 characters of number and text, then the six-digit date and a blank fill the 80 columns.
    EXPECT_EQ(d.Row(5), QStringLiteral("0001.00 **FREE").leftJustified(73) + QStringLiteral("240301 "));
    EXPECT_TRUE(d.Row(8).startsWith(QStringLiteral("0004.00 dcl-s message varchar(52) inz('Hello from the host');  ")));
    EXPECT_EQ(d.Row(16).left(20), QStringLiteral("0012.00 return;     "));
    EXPECT_TRUE(d.Row(17).contains(QStringLiteral("End of data")));
    EXPECT_TRUE(d.Row(18).trimmed().isEmpty());

    // Edit mode: the line-command area over the sequence number and the text are input fields,
    // also on the top marker row, never on the bottom marker row.
    const auto command = d.InputField(5, 1);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->length, 7);
    // The number is the field's own content, so a line command is typed over it.
    EXPECT_EQ(d.Screen().FieldText(*command), QStringLiteral("0001.00"));
    EXPECT_EQ(d.InputField(5, 9)->length, 64);
    // A command on the top marker is the way to insert before the first line.
    EXPECT_TRUE(d.InputField(4, 1));
    EXPECT_TRUE(d.InputFieldsOnRow(17).isEmpty());
    EXPECT_EQ(d.Screen().Cursor(), (std::pair{2, 9}));
}

TEST(SourceEditor, PagesThroughAHundredLineMember)
{
    auto library = Sample();
    ProgramDriver d(Editor(library, "BIGPGM", EditorMode::Browse));
    EXPECT_TRUE(d.Row(1).contains(QStringLiteral("Browse")));
    EXPECT_TRUE(d.InputFieldsOnRow(5).isEmpty()); // browse: no line fields
    ASSERT_TRUE(d.InputField(2, 9));              // but a command line

    QStringList seen;
    int pages = 1;
    // The limit of 10 ends the loop should the bottom marker never come. The break skips the
    // increment, so pages counts the page with the marker too.
    for (; pages <= 10; ++pages) {
        seen += PageLines(d);
        bool bottom = false;
        for (int row = 4; row <= 21; ++row)
            bottom = bottom || d.Row(row).contains(QStringLiteral("End of data"));
        if (bottom)
            break;
        d.Press(aid::RollUp);
    }
    // 100 lines and two markers make 102 rows; at 18 rows a page (4 to 21) that is five full pages
    // and 12 rows on the sixth.
    EXPECT_EQ(pages, 6);
    // Exactly 100 also shows that pages neither overlap nor leave lines out.
    ASSERT_EQ(seen.size(), 100);
    const HostMember& member
        = *library->FindMember(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("BIGPGM"));
    for (int i = 0; i < 100; ++i) {
        // Built in the same form as PageLines, with the text cut to the 64 columns on show and
        // trimmed, so that empty lines compare equal as well.
        EXPECT_EQ(seen[i], (member.lines[i].SequenceText() + u' ' + member.lines[i].text.left(64)).trimmed()) << i;
    }
    // At the end PageDown stops at the bottom marker; F3 leaves browse mode at once.
    d.Press(aid::RollUp);
    d.Press(aid::RollUp);
    EXPECT_TRUE(d.Row(4).contains(QStringLiteral("End of data")));
    d.Press(aid::F(3));
    EXPECT_TRUE(d.Ended());
}

TEST(SourceEditor, InsertsLinesWithTheLineCommand)
{
    auto library = Sample();
    ProgramDriver d(Editor(library, "HELLO"));
    ASSERT_TRUE(d.Replace(6, 1, QStringLiteral("I3")));
    d.Press(aid::Enter);
    for (int row : {7, 8, 9}) {
        EXPECT_EQ(d.Row(row).left(8), QStringLiteral("''''''' ")) << row;
        ASSERT_TRUE(d.InputField(row, 9)) << row;
        EXPECT_EQ(d.InputField(row, 9)->length, 64);
    }
    EXPECT_TRUE(d.Row(10).startsWith(QStringLiteral("0003.00")));

    // Two of three typed (one of them a blank): they get numbers between their neighbours,
    // the untyped one goes.
    ASSERT_TRUE(d.Type(7, 9, QStringLiteral("// inserted")));
    ASSERT_TRUE(d.Type(8, 9, QStringLiteral(" ")));
    d.Press(aid::Enter);
    // Two lines share the gap from 2.00 to 3.00 in steps of a third, cut to two decimals: 2.33 and
    // 2.66.
    EXPECT_EQ(d.Row(7).left(19), QStringLiteral("0002.33 // inserted"));
    EXPECT_EQ(d.Row(7).mid(73, 6), QStringLiteral("240315")); // today's date
    EXPECT_TRUE(d.Row(8).startsWith(QStringLiteral("0002.66        ")));
    // With the untyped line gone, 0003.00 moves up from row 10 to row 9.
    EXPECT_TRUE(d.Row(9).startsWith(QStringLiteral("0003.00")));
    // Nothing is stored before the member is saved.
    EXPECT_EQ(library->FindMember(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("HELLO"))
                  ->lines.size(),
        12);

    // All new lines typed and no line command: one more opens after them.
    ASSERT_TRUE(d.Replace(4, 1, QStringLiteral("I")));
    d.Press(aid::Enter);
    EXPECT_EQ(d.Row(5).left(7), QStringLiteral("'''''''"));
    ASSERT_TRUE(d.Type(5, 9, QStringLiteral("// first")));
    d.Press(aid::Enter);
    // A single line before the first takes the middle of the gap from 0 to 1.00.
    EXPECT_EQ(d.Row(5).left(16), QStringLiteral("0000.50 // first"));
    EXPECT_EQ(d.Row(6).left(7), QStringLiteral("'''''''"));
    d.Press(aid::Enter); // an untyped new line ends the inserting
    EXPECT_TRUE(d.Row(6).startsWith(QStringLiteral("0001.00")));

    ASSERT_TRUE(d.Replace(6, 1, QStringLiteral("X")));
    d.Press(aid::Enter);
    // A line command that is not known is refused with a message on the last row.
    EXPECT_EQ(d.Row(24).trimmed(), QStringLiteral("Line command X not valid."));
}

TEST(SourceEditor, TheWindowCommandShiftsTheColumns)
{
    struct Case {
        const char* command;
        int first;
        const char* message;
    };
    // The blank after W may be left out and case does not matter. A column beyond 80 is brought
    // back to 80, and an unknown command leaves the window at column 1.
    const Case cases[] = {
        {"W 11", 11, ""},
        {"w1", 1, ""},
        {"WINDOW 5", 5, ""},
        {"W 200", 80, ""},
        {"FROB", 1, "SEU command FROB not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Kept in a variable of its own, as the first column is asked of the editor and not of the
        // driver.
        auto editor = Editor(Sample(), "BIGPGM");
        ProgramDriver d(editor);
        ASSERT_TRUE(d.Type(2, 9, QString::fromLatin1(c.command)));
        d.Press(aid::Enter);
        EXPECT_EQ(editor->FirstColumn(), c.first);
        // Both numbers are five wide and the window spans 64 columns: W 11 gives "   11   74".
        EXPECT_EQ(d.Row(1).mid(16, 10), QStringLiteral("%1%2").arg(c.first, 5).arg(c.first + 63, 5));
        EXPECT_EQ(d.Row(24).trimmed(), QString::fromLatin1(c.message));
        // The command line is emptied even after a refused command.
        EXPECT_TRUE(d.FieldText(2, 9).isEmpty());
    }
    // Shifted, a line shows its text from that column and typing changes those columns only.
    auto library = Sample();
    ProgramDriver d(Editor(library, "WIDE", EditorMode::Edit, 11));
    HostMember& wide
        = *library->FindMember(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("WIDE"));
    // A copy taken before the edit, while wide refers to the member in the library and shows the
    // new text after the save.
    const QString line15 = wide.lines[14].text; // 75 columns
    const int row = RowOf(d, QStringLiteral("0015.00"));
    ASSERT_EQ(row, 19);
    // With first column 11 the row shows columns 11 to 74, which is index 10 and 64 characters.
    EXPECT_EQ(d.Row(row).mid(8, 64), line15.mid(10, 64));
    EXPECT_EQ(d.Row(row).mid(8, 10), QStringLiteral("---------2"));
    // The field now holds X and 63 blanks in place of its 64 columns. The ten columns before the
    // window and column 75 after it must survive the save.
    ASSERT_TRUE(d.Replace(row, 9, QStringLiteral("X")));
    d.Press(aid::F(3));
    // Enter alone is enough to save, since the exit screen answers Y by itself after a change.
    d.Press(aid::Enter);
    EXPECT_EQ(d.EndMessage(), QStringLiteral("Member WIDE in file MYLIB/QRPGLESRC changed with 20 records."));
    // 10 + 1 + 63 + 1 characters give the 75 columns of the line again.
    EXPECT_EQ(wide.lines[14].text, line15.left(10) + u'X' + QString(63, u' ') + line15.mid(74));
}

TEST(SourceEditor, TheExitScreenSavesOrDiscards)
{
    struct Case {
        const char* name;
        const char* save; // typed into the change/create answer; null leaves the default
        const char* back;
        bool ended;
        const char* message;
        int lines;
    };
    const Case cases[] = {
        {"default after a change saves", nullptr, nullptr, true,
            "Member HELLO in file MYLIB/QRPGLESRC changed with 12 records.", 12},
        {"no discards", "N", nullptr, true, "Member HELLO in file MYLIB/QRPGLESRC not changed.", 12},
        {"save and return to editing", "y", "Y", false, "Member HELLO in file MYLIB/QRPGLESRC changed with 12 records.",
            12},
        {"an answer that is no answer", "X", nullptr, false, "Type Y for yes or N for no.", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto library = Sample();
        ProgramDriver d(Editor(library, "HELLO"));
        // This change is what makes the first answer start as Y.
        ASSERT_TRUE(d.Replace(5, 9, QStringLiteral("**free")));
        d.Press(aid::F(3));
        EXPECT_EQ(d.Row(1).trimmed(), QStringLiteral("Exit"));
        EXPECT_TRUE(d.Row(SourceEditor::SaveRow).contains(QStringLiteral("Change/create member")));
        EXPECT_TRUE(d.Row(SourceEditor::ReturnRow).contains(QStringLiteral("Return to editing")));
        EXPECT_EQ(d.FieldText(SourceEditor::SaveRow, SourceEditor::AnswerColumn), QStringLiteral("Y"));
        EXPECT_EQ(d.InputFields().size(), 2);
        if (c.save) {
            ASSERT_TRUE(d.Type(SourceEditor::SaveRow, SourceEditor::AnswerColumn, QString::fromLatin1(c.save)));
        }
        if (c.back) {
            ASSERT_TRUE(d.Type(SourceEditor::ReturnRow, SourceEditor::AnswerColumn, QString::fromLatin1(c.back)));
        }
        d.Press(aid::Enter);
        EXPECT_EQ(d.Ended(), c.ended);
        // An ended program hands its message to the caller; one still running shows it on row 24.
        EXPECT_EQ(c.ended ? d.EndMessage() : d.Row(24).trimmed(), QString::fromLatin1(c.message));
        const HostMember* member
            = library->FindMember(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("HELLO"));
        EXPECT_EQ(member->lines.size(), c.lines);
        // The expected message decides: "not changed." does not contain "changed with", so it
        // counts as not saved.
        const bool saved = QByteArray(c.message).contains("changed with");
        EXPECT_EQ(member->lines[0].text, saved ? QStringLiteral("**free") : QStringLiteral("**FREE"));
        // Saving puts today's date on the changed line; a discarded edit leaves the old date as
        // well as the old text.
        EXPECT_EQ(member->lines[0].date, saved ? library->today : QStringLiteral("240301"));
    }

    // Without a change the answer starts as N; F12 goes back to editing.
    ProgramDriver d(Editor(Sample(), "HELLO"));
    d.Press(aid::F(3));
    EXPECT_EQ(d.FieldText(SourceEditor::SaveRow, SourceEditor::AnswerColumn), QStringLiteral("N"));
    d.Press(aid::F(12));
    EXPECT_TRUE(d.Row(1).contains(QStringLiteral("Edit")));
}

TEST(SourceEditor, WritesAHundredLinesIntoANewMemberSixteenAtATime)
{
    auto library = Sample();
    const CommandStart start = Start(library, "STRSEU SRCFILE(MYLIB/QRPGLESRC) SRCMBR(NEWPGM) OPTION(2)");
    ASSERT_TRUE(start.program);
    ProgramDriver d(start.program);
    EXPECT_TRUE(d.Row(4).contains(QStringLiteral("Beginning of data")));
    EXPECT_TRUE(d.Row(5).contains(QStringLiteral("End of data")));

    // As the session automation does: ask for up to 16 new lines on the last source line (or
    // the top marker), type into every new line, press Enter.
    QStringList lines;
    // Each ninth line is empty, eleven in all, to show that blank lines are kept.
    for (int i = 1; i <= 100; ++i)
        lines.append(i % 9 == 0 ? QString() : QStringLiteral("       // line %1").arg(i));
    qsizetype index = 0;
    // The round limit stops the loop when the editor takes no more lines.
    for (int round = 0; index < lines.size() && round < 50; ++round) {
        QList<int> open;
        for (int row = 4; row <= 21; ++row) {
            if (d.Row(row).startsWith(QStringLiteral("'''''''")))
                open.append(row);
        }
        // After a filled page the editor opens a single line by itself, which is too few while
        // more than one is left to write. For the very last line that one is enough.
        if (open.size() < 2 && lines.size() - index > 1) {
            int anchor = 0;
            for (int row = 4; row <= 21; ++row) {
                // There is no break, so the lowest numbered line on the page wins; the top marker
                // serves only while the member is empty.
                if (d.Row(row).at(4) == u'.' || d.Row(row).contains(QStringLiteral("Beginning of data")))
                    anchor = row;
            }
            // The request never exceeds what is left: in full rounds of 16, six take 96 lines and
            // the last asks for I4.
            ASSERT_TRUE(d.Replace(anchor, 1, QStringLiteral("I%1").arg(std::min<qsizetype>(16, lines.size() - index))));
            d.Press(aid::Enter);
            // The screen has changed, so the open rows found before Enter no longer hold and are
            // looked up again.
            open.clear();
            for (int row = 4; row <= 21; ++row) {
                if (d.Row(row).startsWith(QStringLiteral("'''''''")))
                    open.append(row);
            }
        }
        ASSERT_FALSE(open.isEmpty()) << "round " << round;
        for (int row : open) {
            // More rows may be open than lines are left; the rest stay untyped and are dropped by
            // the editor.
            if (index == lines.size())
                break;
            const QString& line = lines[index++];
            // An empty line is typed as one blank, so that the editor keeps it.
            ASSERT_TRUE(d.Type(row, 9, line.isEmpty() ? QStringLiteral(" ") : line));
        }
        d.Press(aid::Enter);
    }
    EXPECT_EQ(index, 100);
    d.Press(aid::F(3));
    d.Press(aid::Enter);
    // A new line still open and untyped at F3 is not counted among the records.
    EXPECT_EQ(d.EndMessage(), QStringLiteral("Member NEWPGM in file MYLIB/QRPGLESRC created with 100 records."));
    const HostMember* member
        = library->FindMember(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("NEWPGM"));
    ASSERT_TRUE(member);
    // The command names no source type; starting the editor supplies it.
    EXPECT_EQ(member->type, QStringLiteral("RPGLE"));
    // The blank typed for an empty line is stored as empty text, while the leading blanks of the
    // others are kept.
    EXPECT_EQ(Texts(*member), lines);
    // At the end of the member, lines are numbered in whole steps, with no following line to fit
    // in front of.
    EXPECT_EQ(member->lines.back().SequenceText(), QStringLiteral("0100.00"));
}

TEST(SourceEditor, CommandsThatCannotStartTheEditor)
{
    auto library = Sample();
    struct Case {
        const char* command;
        const char* message;
    };
    // In turn a missing member in browse mode, a missing file, an option that is refused although
    // the member exists, and a required parameter left out.
    const Case cases[] = {
        {"STRSEU SRCFILE(MYLIB/QRPGLESRC) SRCMBR(NOPE) OPTION(5)",
            "Member NOPE file QRPGLESRC in library MYLIB not found."},
        {"STRSEU SRCFILE(MYLIB/QNOSRC) SRCMBR(HELLO)", "File QNOSRC in library MYLIB not found."},
        {"STRSEU SRCFILE(QRPGLESRC) SRCMBR(HELLO) OPTION(9)", "Value '9' for parameter OPTION not valid."},
        {"STRSEU SRCFILE(MYLIB/QRPGLESRC)", "Value required for parameter SRCMBR."},
    };
    for (const Case& c : cases) {
        const CommandStart start = Start(library, c.command);
        // A refused command gives no program, only the message.
        EXPECT_FALSE(start.program) << c.command;
        EXPECT_EQ(start.message, QString::fromLatin1(c.message));
    }
    const CommandStart other = Start(library, "crtlib lib(x)");
    EXPECT_FALSE(other.program);
    EXPECT_EQ(other.message, QStringLiteral("Command CRTLIB in library *LIBL not found."));
    // *LIBL finds the file in its library; the browse screen opens.
    const CommandStart libl = Start(library, "STRSEU SRCFILE(QCLSRC) SRCMBR(nightly) OPTION(5)");
    ASSERT_TRUE(libl.program);
    // The small letters of the member name do not matter, as parsing the command turns them into
    // capitals.
    EXPECT_TRUE(ProgramDriver(libl.program).Row(1).contains(QStringLiteral("MYLIB/QCLSRC")));
}
