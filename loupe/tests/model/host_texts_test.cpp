// The fixed texts the host sees: command results and their classification, the check-object
// commands, every query template (pinned in a golden file, their fixed pieces by length), the
// line splitter and the functions that turn template rows into messages and source lines.

#include "loupe/model/check_command_text.h"
#include "loupe/model/ftp_host_channel.h"
#include "loupe/model/host_channel.h"
#include "loupe/model/host_command_result.h"
#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"

#include "model_fixtures.h"

#include <testsupport/golden_file.h>

#include <gtest/gtest.h>

using namespace loupe;

// Only the identifier decides, compared exactly and with case, so cpf9801 is not a missing object.
// CPF9815 is a refusal that is neither denied nor missing.
TEST(HostCommandResult, ClassifiesByExactIdentifier)
{
    struct Case {
        const char* id;
        bool denied;
        bool missing;
    };
    // clang-format off
    const Case cases[] = {
        {"CPF9802", true,  false},
        {"CPF9820", true,  false},
        {"CPF9801", false, true},
        {"CPF9810", false, true},
        {"cpf9801", false, false},
        {"CPF9815", false, false},
        {"",        false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const HostCommandResult result(false, QString::fromLatin1(c.id), QStringLiteral("x"));
        EXPECT_EQ(result.IsDenied(), c.denied) << c.id;
        EXPECT_EQ(result.IsMissing(), c.missing) << c.id;
    }
    // A null identifier is stored as an empty one, so callers can compare and join it without a
    // test for null.
    EXPECT_EQ(HostCommandResult::Empty(), HostCommandResult(true, QString(), QString()));
    EXPECT_TRUE(HostCommandResult(true, QString(), QString()).MessageId().isEmpty());
    EXPECT_FALSE(HostCommandResult(true, QString(), QString()).MessageId().isNull());
    // The response counts in the comparison, so two refusals with the same identifier but other
    // texts are different results.
    EXPECT_NE(HostCommandResult(false, QStringLiteral("CPF9801"), QStringLiteral("a")),
        HostCommandResult(false, QStringLiteral("CPF9801"), QStringLiteral("b")));
    // The text includes the two derived values, and its booleans are written True and False with a
    // capital.
    EXPECT_EQ(HostCommandResult(false, QStringLiteral("CPF9802"), QStringLiteral("r")).ToString(),
        QStringLiteral("HostCommandResult { Succeeded = False, MessageId = CPF9802, Response = r, IsDenied = True, "
                       "IsMissing = False }"));
}

// Message and what() give only the key, without its argument SQL0204. The argument stays in the
// reason and the host's own text in the detail, so a log that prints only what() shows neither.
TEST(HostChannelException, ItsMessageIsTheReasonsKey)
{
    const HostChannelException error(
        platform::LocalizedMessage::Create(QStringLiteral("Model.Channel.QueryFailed"), {QStringLiteral("SQL0204")}),
        QStringLiteral("detail"));
    EXPECT_EQ(error.Message(), QStringLiteral("Model.Channel.QueryFailed"));
    EXPECT_STREQ(error.what(), "Model.Channel.QueryFailed");
    EXPECT_EQ(error.Detail(), QStringLiteral("detail"));
    EXPECT_EQ(error.UserMessage(), error.Reason());
}

// Names are trimmed and both names and authorities are put in upper case. The lengths at the end
// guard the fixed pieces separately from the full texts.
TEST(CheckCommandText, BuildsTheCheckObjectCommandsAndTheCommandCall)
{
    EXPECT_EQ(CheckCommandText::LibraryCheck(QStringLiteral(" mylib "), QStringLiteral("*execute")),
        QStringLiteral("CHKOBJ OBJ(QSYS/MYLIB) OBJTYPE(*LIB) AUT(*EXECUTE)"));
    EXPECT_EQ(CheckCommandText::ObjectCheck(QStringLiteral("mylib"), QStringLiteral("cust"), QStringLiteral("*OBJOPR")),
        QStringLiteral("CHKOBJ OBJ(MYLIB/CUST) OBJTYPE(*FILE) AUT(*OBJOPR)"));
    // The command becomes an SQL string literal, so each apostrophe is doubled. The two in It''s
    // become four, and the two around the message become pairs.
    EXPECT_EQ(CheckCommandText::WrapCommand(QStringLiteral("SNDMSG MSG('It''s') TOUSR(QSYSOPR)")),
        QStringLiteral("CALL QSYS2.QCMDEXC('SNDMSG MSG(''It''''s'') TOUSR(QSYSOPR)')"));
    EXPECT_THROW(CheckCommandText::WrapCommand(QString()), platform::ArgumentNullError);
    // The fixed pieces: 16 + 20 + 1 around a library, 11 + 21 + 1 around a file.
    EXPECT_EQ(CheckCommandText::LibraryCheck(QStringLiteral("L"), QStringLiteral("A")).size(), 37 + 2);
    // The 34 are those 33 characters and the slash between library and file. The 3 are the
    // one-letter library, file and authority.
    EXPECT_EQ(
        CheckCommandText::ObjectCheck(QStringLiteral("L"), QStringLiteral("F"), QStringLiteral("A")).size(), 34 + 3);
    // The head ends with the opening quote and the tail begins with the closing one, so what is
    // put between them must already have its apostrophes doubled.
    EXPECT_EQ(QString::fromLatin1(CheckCommandText::CommandCallHead).size(), 20);
    EXPECT_EQ(QString::fromLatin1(CheckCommandText::CommandCallTail).size(), 2);
}

TEST(CheckCommandText, RefusesANameThatCarriesAParameter)
{
    // The closing parenthesis would end the OBJ parameter and let the rest of the name add an AUT
    // of its own.
    EXPECT_THROW(CheckCommandText::LibraryCheck(QStringLiteral("A) AUT(*ALL"), QStringLiteral("*ADD")), HostTextError);
    // A line break would end the command on a channel that sends it as a line, as FTP does, and
    // start another with the rest of the name.
    EXPECT_THROW(CheckCommandText::ObjectCheck(
                     QStringLiteral("MYLIB"), QStringLiteral("X\r\nRCMD DLTLIB"), QStringLiteral("*ADD")),
        HostTextError);
}

namespace {

// The name heads the template's section in the golden file and identifies it in a failure.
struct Named {
    const char* name;
    HostQueryTemplate query;
};

// The order is that of the sections in the golden file, so a template added or moved here needs
// the file changed as well. The listing template appears twice, for two kinds of listing.
QList<Named> BuiltInTemplates()
{
    return {
        {"UserAuthorities", HostQueryTemplates::UserAuthorities(QStringLiteral("testusr"))},
        {"LibraryTables", HostQueryTemplates::LibraryTables(QStringLiteral("shoplib"))},
        {"LibraryFields", HostQueryTemplates::LibraryFields(QStringLiteral("shoplib"))},
        {"LibraryKeys", HostQueryTemplates::LibraryKeys(QStringLiteral("shoplib"))},
        {"LibraryUniqueKeys", HostQueryTemplates::LibraryUniqueKeys(QStringLiteral("shoplib"))},
        {"JobMessages", HostQueryTemplates::JobMessages()},
        {"Listing *FILE", HostQueryTemplates::ListingTemplate(QStringLiteral("custlf"), QStringLiteral("*FILE"))},
        {"Listing QSYSPRT", HostQueryTemplates::ListingTemplate(QStringLiteral("custlf"), QStringLiteral("QSYSPRT"))},
        {"MemberTemplate", HostQueryTemplates::MemberTemplate()},
    };
}

} // namespace

TEST(HostQueryTemplates, EveryTemplatesTextsArePinned)
{
    QString text;
    for (const Named& each : BuiltInTemplates()) {
        // The arguments are filled in by a single call of arg, so a % followed by a digit inside a
        // query text is not taken for another placeholder.
        text += QStringLiteral("== %1\nTable: %2\nSelect: %3\nCommand: %4\n\n")
                    .arg(QLatin1String(each.name), each.query.Table(), each.query.SelectText(),
                        each.query.BuildCommandText());
    }
    // These two statements are plain texts and not templates, so they follow the sections above
    // under a heading of their own.
    text += QStringLiteral("== Statements\n%1\n%2\n")
                .arg(HostQueryTemplates::DropAliasStatement(),
                    HostQueryTemplates::CreateAliasStatement(
                        QStringLiteral("shoplib"), QStringLiteral("qddssrc"), QStringLiteral("custlf")));
    // The texts are compared as one block, so a single changed blank in one template fails the
    // test.
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("host_query_templates.txt"), text.toUtf8()));
}

// The golden file pins the texts as a whole, while these numbers pin each piece, so a slip that
// has also been copied into the golden file still shows up here.
TEST(HostQueryTemplates, FixedPiecesHaveTheirLengths)
{
    // Each template's own pieces, measured around the inserted names.
    const QString lib = QStringLiteral("L");
    struct Piece {
        const char* what;
        qsizetype actual;
        qsizetype expected;
    };
    // Subtracts the characters that were inserted. A one-letter library gives inserted = 1, and
    // what remains is the template's own text before and after the name, written as a sum such as
    // 23 + 49.
    const auto fixed = [](const QString& text, qsizetype inserted) { return text.size() - inserted; };
    // The one-letter user name keeps the count simple and is still a valid name, which the
    // templates insist on.
    const HostQueryTemplate users = HostQueryTemplates::UserAuthorities(QStringLiteral("U"));
    const HostQueryTemplate tables = HostQueryTemplates::LibraryTables(lib);
    const HostQueryTemplate fields = HostQueryTemplates::LibraryFields(lib);
    const HostQueryTemplate keys = HostQueryTemplates::LibraryKeys(lib);
    const HostQueryTemplate unique = HostQueryTemplates::LibraryUniqueKeys(lib);
    const HostQueryTemplate jobLog = HostQueryTemplates::JobMessages();
    const HostQueryTemplate member = HostQueryTemplates::MemberTemplate();
    // Measures the SQL expression of each column, which may be far longer or shorter than the
    // width its value gets in the row.
    const auto names = [](const HostQueryTemplate& t) {
        QList<qsizetype> lengths;
        for (const TemplateColumn& column : t.Columns())
            lengths.append(column.ColumnName().size());
        return lengths;
    };
    // The widths decide where SplitLine cuts a row, so a change here moves each column that
    // follows.
    const auto widths = [](const HostQueryTemplate& t) {
        QList<int> list;
        for (const TemplateColumn& column : t.Columns())
            list.append(column.Width());
        return list;
    };
    // clang-format off
    const Piece pieces[] = {
        {"user view",          users.From().size(),            15},
        {"user condition",     fixed(users.Where(), 1),        22 + 1},
        {"tables view",        tables.From().size(),           15},
        {"tables condition",   fixed(tables.Where(), 1),       23 + 49},
        {"fields view",        fields.From().size(),           16},
        {"fields condition",   fixed(fields.Where(), 1),       23 + 1},
        {"keys view",          keys.From().size(),             25},
        {"keys condition",     fixed(keys.Where(), 1),         16 + 46},
        {"unique join",        unique.From().size(),           124},
        {"unique condition",   fixed(unique.Where(), 1),       25 + 51},
        {"job log function",   jobLog.From().size(),           31},
        {"job log condition",  jobLog.Where().size(),          39},
        {"member alias",       member.From().size(),           13},
        {"member sequence",    member.Columns()[0].ColumnName().size(), 53},
        {"member source",      member.Columns()[1].ColumnName().size(), 13 + 1 + 29 + 3 + 7 + 8 + 3 + 2},
        {"drop alias",         HostQueryTemplates::DropAliasStatement().size(), 24},
        {"create alias",       fixed(HostQueryTemplates::CreateAliasStatement(lib, QStringLiteral("F"), QStringLiteral("M")), 3), 13 + 13 + 5 + 1 + 2},
        {"message id pattern", HostQueryTemplates::MessageIdPattern().pattern().size(), 19},
        {"unique key kind",    QString::fromLatin1(HostQueryTemplates::UniqueKeyKind).size(), 6},
        {"member work file",   member.Table().size(),          12},
        {"command head",       QString::fromLatin1(HostQueryTemplate::CreateHead).size(), 13},
        {"row query head",     QString::fromLatin1(HostQueryTemplate::RowQueryHead).size(), 12},
        {"column head",        QString::fromLatin1(HostQueryTemplate::ColumnHead).size(), 17},
        {"column cast",        QString::fromLatin1(HostQueryTemplate::ColumnCast).size(), 9},
        {"column null",        QString::fromLatin1(HostQueryTemplate::ColumnNullToBlank).size(), 15},
        {"column tail",        QString::fromLatin1(HostQueryTemplate::ColumnTail).size(), 2},
        {"concatenation",      QString::fromLatin1(HostQueryTemplate::Concatenation).size(), 7},
        {"result column",      QString::fromLatin1(HostQueryTemplate::ResultColumn).size(), 6},
        {"row query tail",     QString::fromLatin1(HostQueryTemplate::RowQueryTail).size(), 11},
    };
    // clang-format on
    for (const Piece& piece : pieces)
        EXPECT_EQ(piece.actual, piece.expected) << piece.what;
    // The names and widths of a template are listed in the same column order. The second user
    // column is 120 wide because it holds the whole list of special authorities.
    EXPECT_EQ(names(users), (QList<qsizetype>{18, 19}));
    EXPECT_EQ(widths(users), (QList<int>{10, 120}));
    EXPECT_EQ(names(tables), (QList<qsizetype>{17, 10}));
    EXPECT_EQ(widths(tables), (QList<int>{10, 50}));
    EXPECT_EQ(names(fields), (QList<qsizetype>{17, 18, 9, 6, 13, 16, 11, 17}));
    EXPECT_EQ(widths(fields), (QList<int>{10, 10, 20, 11, 11, 11, 50, 11}));
    EXPECT_EQ(names(keys), (QList<qsizetype>{10, 12, 8}));
    EXPECT_EQ(widths(keys), (QList<int>{10, 256, 24}));
    EXPECT_EQ(names(unique), (QList<qsizetype>{19, 17, 13, 18}));
    EXPECT_EQ(widths(unique), (QList<int>{10, 128, 10, 11}));
    EXPECT_EQ(names(jobLog), (QList<qsizetype>{16, 10, 12}));
    EXPECT_EQ(widths(jobLog), (QList<int>{11, 10, 200}));
    // The source column is 101 wide: the > marker that MemberLines removes, and 100 characters of
    // source after it.
    EXPECT_EQ(widths(member), (QList<int>{12, 101}));
    // QTEMP is the job's own temporary library, so the work files don't meet those of other jobs.
    // Its name and slash take 6 characters, which leaves 7 for the file name, and 6 for that of
    // the member template.
    for (const Named& each : BuiltInTemplates()) {
        const QString table = each.query.Table();
        EXPECT_TRUE(table.startsWith(QLatin1String("QTEMP/"))) << each.name;
        EXPECT_EQ(table.size(), table == member.Table() ? 12 : 13) << each.name;
    }
}

// Quoting and checking are separate steps: QuoteName would turn X' into a valid literal, but the
// template functions refuse such a name outright instead of quoting it.
TEST(HostQueryTemplates, QuoteNameAndTheNamesItRefuses)
{
    EXPECT_EQ(HostQueryTemplates::QuoteName(QStringLiteral(" o'neil ")), QStringLiteral("O''NEIL"));
    // A null name gives an empty text and no error.
    EXPECT_EQ(HostQueryTemplates::QuoteName(QString()), QString());
    EXPECT_THROW(HostQueryTemplates::LibraryTables(QStringLiteral("A' OR '1'='1")), HostTextError);
    EXPECT_THROW(HostQueryTemplates::UserAuthorities(QStringLiteral("X'")), HostTextError);
    // The library and the source file are good here, so the throw shows that the member name is
    // checked too.
    EXPECT_THROW(HostQueryTemplates::CreateAliasStatement(
                     QStringLiteral("SHOPLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("M\r\nQUIT")),
        HostTextError);
    // The quote and parenthesis would close the literal and the call around the name, and the
    // dashes would turn the rest of the statement into a comment.
    EXPECT_THROW(
        HostQueryTemplates::ListingTemplate(QStringLiteral("CUSTLF"), QStringLiteral("%')) --")), HostTextError);
}

TEST(HostQueryTemplate, SplitLineCutsByWidth)
{
    // Columns of 10 and 5 make a row of 15 characters with no separator between them, so position
    // alone tells the values apart.
    const HostQueryTemplate query(QStringLiteral("QTEMP/X"), QStringLiteral("T"),
        {TemplateColumn(QStringLiteral("A"), 10), TemplateColumn(QStringLiteral("B"), 5)}, QString());
    struct Case {
        const char* line;
        QStringList values;
    };
    // clang-format off
    const Case cases[] = {
        {"",                    {QString(), QString()}},
        {"ABCDEFGHIJKL",        {QStringLiteral("ABCDEFGHIJ"), QStringLiteral("KL")}},
        {"  AB      CD   ",     {QStringLiteral("AB"), QStringLiteral("CD")}},
        {"SHORT",               {QStringLiteral("SHORT"), QString()}},
        {"0123456789abcdeXYZ",  {QStringLiteral("0123456789"), QStringLiteral("abcde")}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(query.SplitLine(QString::fromLatin1(c.line)), c.values) << c.line;
    // The sum of the widths, 10 + 5, is also the point after which SplitLine ignores the rest of a
    // line: XYZ in the last case is dropped. A line that ends early gives empty values for the
    // columns it does not reach, so the list has one value for each column.
    EXPECT_EQ(query.TotalWidth(), 15);
    EXPECT_EQ(query.SelectText(), QStringLiteral("SELECT A, B FROM T"));
}

// The width is the field's length plus 6, held between 12 and 120.
TEST(HostQueryTemplates, ColumnWidthStaysWithinTwelveAndOneHundredTwenty)
{
    // 50 gives 56. 6 and 114 land exactly on the limits, 3 + 6 = 9 is raised to 12, and 200 + 6 is
    // cut to 120.
    for (const auto& [length, width] : {std::pair{3, 12}, {50, 56}, {200, 120}, {6, 12}, {114, 120}, {0, 12}})
        EXPECT_EQ(HostQueryTemplates::ColumnWidth(fixtures::Field("F", "A", length)), width) << length;
}

// The lines are sorted by the number in the first cell, highest first, and then limited. Rows
// about the tool's own query commands would only hide the real cause, so they are dropped.
TEST(HostQueryTemplates, JobMessageLinesNewestFirstWithoutTheEscapeAndOwnFailures)
{
    // " +10 " reads as 10 and comes first, and x is no number and comes last. Four rows give no
    // line: sql9010 in spite of its lower case, the row without an identifier, the one about
    // LPJOBLG, and the last one, which has no third cell.
    const HostQueryRows rows{
        {QStringLiteral("1"), QStringLiteral("CPF9801"), QStringLiteral("Object X in library Y not found.")},
        {QStringLiteral("2"), QStringLiteral("SQL0204"), QStringLiteral("T in Q type *FILE not found.  ")},
        {QStringLiteral("3"), QStringLiteral("sql9010"), QStringLiteral("RUNSQL command failed.")},
        {QStringLiteral("4"), QString(), QStringLiteral("no identifier")},
        {QStringLiteral("5"), QStringLiteral("SQL0601"), QStringLiteral("LPJOBLG in QTEMP already exists.")},
        {QStringLiteral(" +10 "), QStringLiteral("CPD0030"), QStringLiteral("Command not found.")},
        {QStringLiteral("x"), QStringLiteral("CPF0001"), QStringLiteral("Error found.")},
        {QStringLiteral("9"), QStringLiteral("CPF9999")},
    };
    // The trailing blanks of the SQL0204 text are gone, since the host pads its columns.
    EXPECT_EQ(HostQueryTemplates::JobMessageLines(rows, 10),
        (QStringList{QStringLiteral("CPD0030 Command not found."),
            QStringLiteral("SQL0204 T in Q type *FILE not found."),
            QStringLiteral("CPF9801 Object X in library Y not found."), QStringLiteral("CPF0001 Error found.")}));
    // A limit of 0 is raised to 1, so the newest message is still returned.
    EXPECT_EQ(
        HostQueryTemplates::JobMessageLines(rows, 0), (QStringList{QStringLiteral("CPD0030 Command not found.")}));
    EXPECT_TRUE(HostQueryTemplates::JobMessageLines({}, 10).isEmpty());
}

// A line is kept when it has a message identifier and at least 16 characters besides it. The kept
// lines are sorted by sequence, lowest first, and a repeated text is kept once.
TEST(HostQueryTemplates, ListingMessageLinesKeepIdentifiedLinesOnce)
{
    // The text comes back with other blanks around it under sequence 4, so a duplicate is only
    // recognised after trimming.
    const QString long16 = QStringLiteral("* CPD7456 30  Field CUSNO not found"); // plenty besides the id
    const HostQueryRows rows{
        {QStringLiteral("7"), QStringLiteral("     * CPF7302 40      File CUSTLF not created in library SHOPLIB.")},
        {QStringLiteral("3"), long16},
        {QStringLiteral("4"), QStringLiteral("  ") + long16 + QStringLiteral("  ")},
        {QStringLiteral("5"), QStringLiteral("CPD1234 abcdefghijklmno")},  // 15 letters beside the id
        {QStringLiteral("6"), QStringLiteral("CPD1234 abcdefghijklmnop")}, // 16
        {QStringLiteral("8"), QStringLiteral("CPD12345 no id: digit follows")},
        {QStringLiteral("9"), QStringLiteral("CPd1234 no id: lower case letter")},
        {QStringLiteral("1"), QStringLiteral("5770SS1 V7R4M0 a heading without any message id")},
    };
    // The rows came in as 7, 3, 4, 5, 6 and leave as 3, 6, 7: 4 repeats 3, and 5 is one character
    // short. Blanks inside a line are kept, as after CPF7302 40.
    EXPECT_EQ(HostQueryTemplates::ListingMessageLines(rows, 20),
        (QStringList{long16, QStringLiteral("CPD1234 abcdefghijklmnop"),
            QStringLiteral("* CPF7302 40      File CUSTLF not created in library SHOPLIB.")}));
    // A negative limit is raised to 1 too, as a limit of 0 is for the job messages.
    EXPECT_EQ(HostQueryTemplates::ListingMessageLines(rows, -3).size(), 1);
}

// The identifier must stand alone between characters that are neither letters nor digits, such as
// a blank, a period or a parenthesis.
TEST(HostQueryTemplates, MessageIdPatternMatchesWholeIdentifiersOnly)
{
    const QRegularExpression& pattern = HostQueryTemplates::MessageIdPattern();
    // The same object is returned on each call, so the expression is built once and the reference
    // stays valid.
    EXPECT_EQ(&pattern, &HostQueryTemplates::MessageIdPattern());
    for (const char* text : {"CPF7302", "x CPD0001.", "(CPI1234)"})
        EXPECT_TRUE(pattern.match(QString::fromLatin1(text)).hasMatch()) << text;
    // One digit too many, a letter behind, a lower-case letter, a letter in front and one digit
    // too few. SQL0204 has three letters and four digits and still fails, so the letters
    // themselves matter.
    for (const char* text : {"CPF73021", "CPF7302A", "CPf7302", "XCPF7302", "SQL0204", "CPF730"})
        EXPECT_FALSE(pattern.match(QString::fromLatin1(text)).hasMatch()) << text;
}

// The > in front of each source line protects its leading blanks, which carry meaning in
// column-based DDS, from the trimming that row values go through. MemberLines takes it off again.
TEST(HostQueryTemplates, MemberLinesSortBySequenceAndKeepLeadingBlanks)
{
    // The sequence is compared as a number: 9.00 comes before 10.00, and 1,000.00 is read with its
    // group separator and comes last. An unreadable sequence comes first. A lone > is a blank
    // source line and is kept, while a row with no text or no second cell gives no line.
    const HostQueryRows rows{
        {QStringLiteral("10.00"), QStringLiteral(">     A          R CUSTR")},
        {QStringLiteral("9.00"), QStringLiteral(">     A* comment")},
        {QStringLiteral("1,000.00"), QStringLiteral(">last")},
        {QStringLiteral("x"), QStringLiteral(">first, an unreadable sequence")},
        {QStringLiteral("2.00"), QString()},
        {QStringLiteral("3.00"), QStringLiteral(">")},
        {QStringLiteral("4.00")},
    };
    EXPECT_EQ(HostQueryTemplates::MemberLines(rows),
        (QStringList{QStringLiteral("first, an unreadable sequence"), QString(), QStringLiteral("     A* comment"),
            QStringLiteral("     A          R CUSTR"), QStringLiteral("last")}));
}

// CR LF, a lone CR and a lone LF each end a line. Trailing blanks and tabs are cut, leading ones
// stay because the columns are found by position, and lines left empty are dropped.
TEST(FtpHostChannel, SplitsDownloadsIntoLatin1Lines)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // The byte A4 has to become the currency sign, as in Latin-1. Latin-9 would make it a euro
    // sign, and UTF-8 would reject both it and E9.
    const Case cases[] = {
        {QByteArray(), {}},
        {QByteArray("   \r\n\r\n  \n"), {}},
        {QByteArray("AB  \r\nCD\rEF\n\nGH   "),
            {QStringLiteral("AB"), QStringLiteral("CD"), QStringLiteral("EF"), QStringLiteral("GH")}},
        {QByteArray("caf\xe9 \xa4\r\n"), {QStringLiteral("caf\u00e9 \u00a4")}},
        {QByteArray("  lead\tx\t\r\n"), {QStringLiteral("  lead\tx")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtpHostChannel::SplitDownloadedLines(c.bytes), c.lines) << c.bytes.toStdString();
    // Without messages the text is returned unchanged. Otherwise a blank line separates it from
    // the messages, which follow one to a line.
    EXPECT_EQ(FtpHostChannel::AppendMessages(QStringLiteral("T"), {}), QStringLiteral("T"));
    EXPECT_EQ(FtpHostChannel::AppendMessages(QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")}),
        QStringLiteral("T\n\nA\nB"));
}
