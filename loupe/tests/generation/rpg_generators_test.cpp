// The three RPG forms: the older form's limits, what the companion and the key fields change,
// and the points each form must get right. The checkers run over the whole matrix elsewhere
// (member_lint_test); no test here restates a program line by line.

#include "generation_fixtures.h"

#include "loupe/generation/generation_context.h"
#include "loupe/generation/rpg/fixed_rpg_generator.h"
#include "loupe/generation/rpg/fixed_rpg_iv_generator.h"
#include "loupe/generation/rpg/free_rpg_generator.h"
#include "loupe/generation/rpg/rpg_program.h"
#include "loupe/generation/source_line_cut_error.h"
#include "platform/errors.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using fixtures::CustomerRequest;
using fixtures::Field;
using fixtures::OrderRequest;
using loupe::FixedRpgGenerator;
using loupe::GenerationContext;
using loupe::GenerationOption;
using loupe::GenerationRequest;
using platform::LocalizedMessage;

namespace {

// Generates directly, without calling Validate first. Tests can therefore hand a generator a
// request that Validate refuses and see what the writing itself does with it.
QStringList Program(const GenerationRequest& request)
{
    return request.Generator()->Generate(GenerationContext::Build(request));
}

// Keeps the lines in which the pattern occurs anywhere, unless it is anchored. The size of the
// result counts lines, not occurrences, so two hits in one line count once.
QStringList Matching(const QStringList& lines, const char* pattern)
{
    return lines.filter(QRegularExpression(QString::fromLatin1(pattern)));
}

// The first line from `from` on in which the pattern matches.
qsizetype IndexOf(const QStringList& lines, const char* pattern, qsizetype from = 0)
{
    const QRegularExpression re(QString::fromLatin1(pattern));
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (re.match(lines[i]).hasMatch())
            return i;
    }
    // No match gives -1, as QStringList::indexOf does, so a position must be checked before it is
    // used as an index.
    return -1;
}

// Appends the field to the table and leaves the list and detail names as they were. The new field
// is thus in the file but on no screen until a caller names it there.
GenerationRequest WithField(const GenerationRequest& request, const loupe::GenerationField& field)
{
    return request.WithTable(request.Table().WithFields(request.Table().Fields() + QList{field}));
}

} // namespace

TEST(FixedRpgGenerator, ValidateKeepsNamesToTheNarrowColumns)
{
    const FixedRpgGenerator generator;
    const GenerationRequest good = CustomerRequest(GenerationOption::FixedRpg);
    // Both added names have eight characters where the older form allows six. CUSTNAME is listed
    // once on the list and once on the detail as "custname ", lower case with a trailing blank, so
    // the expected message also proves that spellings are matched without regard to case and outer
    // blanks.
    const GenerationRequest twoLong
        = WithField(WithField(good, Field("CUSTNAME", 5, 0, false)), Field("CUSTCITY", 5, 0, false))
              .WithListFieldNames({QStringLiteral("CUSNO"), QStringLiteral("CUSTNAME")})
              .WithDetailFieldNames({QStringLiteral("CUSNO"), QStringLiteral("custname "), QStringLiteral("CUSTCITY")});
    // An empty message means the request is valid. Several cases break one rule while the rest of
    // the request is good; the file of nine characters also has long fields, which fixes the
    // order: the file's length is reported before the fields. A companion's name is held to its
    // limit of eight only when the companion is asked for.
    const struct {
        const char* why;
        GenerationRequest request;
        LocalizedMessage expected;
    } cases[] = {
        {"fits", good, LocalizedMessage::Empty()},
        {"a file of nine, before long fields",
            twoLong.WithTable(loupe::GenerationTable(QStringLiteral("SALESLIB"), QStringLiteral("customers"),
                QStringLiteral("CUSREC"), twoLong.Table().Fields())),
            LocalizedMessage::Create(QStringLiteral("Rpg.FileTooLong"), {8, QStringLiteral("customers")})},
        {"a display file of nine", good.WithDisplayFileName(QStringLiteral("CUSDSP123")),
            LocalizedMessage::Create(QStringLiteral("Rpg.DspTooLong"), {8, QStringLiteral("CUSDSP123")})},
        {"a companion of nine, asked", good.WithIncludeCompanion(true).WithCompanionName(QStringLiteral("CUSPRT123")),
            LocalizedMessage::Create(QStringLiteral("Rpg.PrTooLong"), {8, QStringLiteral("CUSPRT123")})},
        {"a companion of nine, not asked", good.WithCompanionName(QStringLiteral("CUSPRT123")),
            LocalizedMessage::Empty()},
        {"one long name, listed twice in two spellings",
            twoLong.WithDetailFieldNames({QStringLiteral("CUSNO"), QStringLiteral("custname")})
                .WithTable(good.Table().WithFields(good.Table().Fields() + QList{Field("CUSTNAME", 5, 0, false)})),
            LocalizedMessage::Create(QStringLiteral("Rpg.LongName"), {6, QStringLiteral("CUSTNAME")})},
        {"two long names, list then detail", twoLong,
            LocalizedMessage::Create(QStringLiteral("Rpg.LongNames"), {6, QStringLiteral("CUSTNAME, CUSTCITY")})},
        {"a long name in the file, on no screen", WithField(good, Field("CUSNOTE", 5, 0, false)),
            LocalizedMessage::Create(QStringLiteral("Rpg.LongFileField"), {6, QStringLiteral("CUSNOTE")})},
        {"a record format named like its file",
            good.WithTable(good.Table().WithRecordFormat(QStringLiteral("custmast"))),
            LocalizedMessage::Create(QStringLiteral("Rpg.FormatIsFile"), {QStringLiteral("custmast")})},
    };
    // Validate runs a second time for the failure text, so a mismatch shows the message as a user
    // would read it next to the reason of the case.
    for (const auto& c : cases)
        EXPECT_EQ(generator.Validate(c.request), c.expected)
            << c.why << ": " << generator.Validate(c.request).ToString().toStdString();
}

TEST(RpgGenerators, TheNewerFormsRefuseOnlyARecordFormatNamedLikeItsFile)
{
    for (const GenerationOption option : {GenerationOption::FixedRpgIv, GenerationOption::FreeRpg}) {
        const GenerationRequest request = OrderRequest(option, true, true, false);
        const auto* generator = request.Generator();
        // A name of 18 characters, three times what the older form takes, must pass here: the
        // limit of six belongs to that form alone.
        EXPECT_TRUE(generator->Validate(WithField(request, Field("AVERYLONGFIELDNAME", 3, 0, false))).IsEmpty());
        // Only the start of the key is compared, so a longer key with the same beginning passes as
        // well.
        EXPECT_TRUE(
            generator->Validate(request.WithTable(request.Table().WithRecordFormat(QStringLiteral("ORDERLINES"))))
                .Key()
                .startsWith(QStringLiteral("Rpg.FormatIsFile")));
    }
}

TEST(RpgGenerators, AStatementOrNameCutToItsColumnsFailsTheMember)
{
    // The older form with a key of seven characters (Validate would have refused it).
    const GenerationRequest older
        = OrderRequest(GenerationOption::FixedRpg, false, true, false)
              .WithTable(loupe::GenerationTable(QStringLiteral("ORDERLIB01"), QStringLiteral("ORDLINES"),
                  QStringLiteral("ORDREC"), {Field("ORDYEAR", 4, 0, true, true), Field("ORDNO", 6, 0, true, true)}))
              .WithListFieldNames({QStringLiteral("ORDYEAR"), QStringLiteral("ORDNO")})
              .WithDetailFieldNames({QStringLiteral("ORDYEAR"), QStringLiteral("ORDNO")});
    // A try block and not EXPECT_THROW, because the error's content is checked too: the text that
    // was cut and a line number above 0. ADD_FAILURE catches the case in which generating ends
    // without an error.
    try {
        Program(older);
        ADD_FAILURE() << "no cut reported";
    } catch (const loupe::SourceLineCutError& cut) {
        EXPECT_EQ(cut.Text(), QStringLiteral("ORDYEAR"));
        EXPECT_GT(cut.Line(), 0);
        EXPECT_EQ(cut.Message().Key(), QStringLiteral("Generation.LineCut"));
    }
    // The wider form with a file of twelve characters: Validate of the form passes it.
    const GenerationRequest wider = OrderRequest(GenerationOption::FixedRpgIv, false, true, false);
    // The file name has 12 characters, but a fixed RPG IV file specification has room for 10, in
    // columns 7 to 16. Since Validate lets the request through, the error raised while writing is
    // what keeps a shortened name out of the member.
    const GenerationRequest twelve = wider.WithTable(loupe::GenerationTable(QStringLiteral("ORDERLIB01"),
        QStringLiteral("ORDERLINES12"), QStringLiteral("ORDERLINER"), wider.Table().Fields()));
    EXPECT_TRUE(twelve.Generator()->Validate(twelve).IsEmpty());
    EXPECT_THROW(Program(twelve), loupe::SourceLineCutError);
}

TEST(RpgGenerators, TheCompanionAndTheKeyEntriesDecideWhatIsWritten)
{
    // Patterns that differ by form, since each one spells the same step in its own way. The blanks
    // between columns are matched with " +" to keep the test free of exact positions, and the star
    // of an indicator is escaped because it is a regex operator.
    const struct {
        GenerationOption option;
        const char* printFile;
        const char* printDispatch;
        const char* reset21;
        const char* keyList;
    } forms[] = {
        {GenerationOption::FixedRpg, "PRINTER$", "CASEQ'1' +PRTLST", "MOVE '0' +\\*IN21", "KLIST"},
        {GenerationOption::FixedRpgIv, "PRINTER$", "WHEN +\\*IN21 = \\*ON", "\\*IN21 = \\*OFF", "KLIST"},
        {GenerationOption::FreeRpg, "^dcl-f \\w+ printer;", "when \\*in21 = \\*on;", "\\*in21 = \\*off;",
            "^ *chain \\("},
    };
    for (const auto& form : forms) {
        // Both programs come from the same request except for the companion, so what appears in
        // one and not in the other is due to the companion alone.
        const QStringList with = Program(OrderRequest(form.option, true, true, false));
        const QStringList without = Program(OrderRequest(form.option, false, true, false));
        // Exactly one line, so a file declared twice or a second dispatch fails as well as a
        // missing one. The option is streamed as a number to tell which form failed.
        EXPECT_EQ(Matching(with, form.printFile).size(), 1) << qint32(form.option);
        EXPECT_EQ(Matching(with, form.printDispatch).size(), 1) << qint32(form.option);
        EXPECT_EQ(Matching(with, form.reset21).size(), 1) << qint32(form.option);
        EXPECT_FALSE(Matching(with, "PRTLST").isEmpty());
        // The line counter is searched for in both cases, because the forms differ in how they
        // write it. A counter left without a print file would show up here.
        for (const char* absent : {form.printFile, form.printDispatch, form.reset21, "PRTLST", "PRTHED", "LCNT|lcnt"})
            EXPECT_TRUE(Matching(without, absent).isEmpty()) << qint32(form.option) << " " << absent;

        // Without key entries: no routine for the header option and no dispatch to it, keys still read.
        const QStringList unkeyed = Program(OrderRequest(form.option, false, false, false));
        // This program has neither companion nor key entries. The dispatch and its routine must go
        // together, since a call to a routine that isn't written would not compile.
        EXPECT_TRUE(Matching(unkeyed, "OPTCTL|COPT").isEmpty()) << qint32(form.option);
        EXPECT_FALSE(Matching(unkeyed, form.keyList).isEmpty()) << qint32(form.option);
        EXPECT_FALSE(Matching(with, "OPTCTL").isEmpty());
    }
}

TEST(RpgGenerators, TheListLoadStopsAtTheSubfilesLimit)
{
    for (const GenerationOption option :
        {GenerationOption::FixedRpg, GenerationOption::FixedRpgIv, GenerationOption::FreeRpg}) {
        const QStringList lines = Program(OrderRequest(option, false, true, false));
        // The fixed forms put the routine's name before the operation and the free form puts it
        // after, hence the two alternatives.
        const qsizetype begin = IndexOf(lines, "LOADSF +BEGSR|begsr LOADSF;");
        const qsizetype end = IndexOf(lines, "ENDSR|endsr;", begin);
        ASSERT_GT(begin, 0) << qint32(option);
        // Counted between the routine's start and its end only, so a limit tested elsewhere in the
        // program doesn't help. 9999 is the most records a subfile can hold; writing one more
        // would fail at run time.
        EXPECT_EQ(Matching(lines.mid(begin, end - begin), "RRN +ANDLT9999|RRN < 9999|rrn < 9999").size(), 1)
            << qint32(option);
    }
}

TEST(FreeRpgGenerator, DirectiveKeysAndModes)
{
    const QStringList lines = Program(OrderRequest(GenerationOption::FreeRpg, false, true, false));
    // The size is asserted first because the next lines index the list directly.
    ASSERT_GE(lines.size(), 2);
    // The compiler takes **FREE only in the first line, starting in column 1; anything before it
    // would have the source read as fixed columns.
    EXPECT_EQ(lines[0], QStringLiteral("**FREE"));
    EXPECT_EQ(lines[1], QStringLiteral(""));
    // Read by all three keys, in key order.
    EXPECT_EQ(Matching(lines, "^ +chain \\(ORDERYEAR1: ORDERNUMBR: ORDERLINE1\\) ORDERLINES;$").size(), 4);
    EXPECT_EQ(loupe::FreeRpgWriter::KeyExpression(OrderRequest(GenerationOption::FreeRpg, false, true, false)),
        QStringLiteral("(ORDERYEAR1: ORDERNUMBR: ORDERLINE1)"));

    // Option 4: 61 and 62 on, of 65-68 only 67, and only its line names the mode.
    const qsizetype begin = lines.indexOf(QStringLiteral("begsr dltr;"));
    ASSERT_GT(begin, 0);
    // The six lines after the routine's head, compared by position: an indicator set in another
    // order fails, and so does a line put between them.
    const QStringList mode = lines.mid(begin + 1, 6);
    // Compared by its start, so a comment may follow on this line. The lines of 62, 65, 66 and 68
    // are compared whole, which is what proves that they carry none.
    EXPECT_TRUE(mode[0].startsWith(QStringLiteral("  *in61 = *on;")));
    EXPECT_EQ(mode[1], QStringLiteral("  *in62 = *on;"));
    EXPECT_EQ(mode[2], QStringLiteral("  *in65 = *off;"));
    EXPECT_EQ(mode[3], QStringLiteral("  *in66 = *off;"));
    EXPECT_TRUE(mode[4].startsWith(QStringLiteral("  *in67 = *on;  // ")));
    EXPECT_EQ(mode[5], QStringLiteral("  *in68 = *off;"));

    // The routine is chosen by the option's character. The free writer gives the name in lower
    // case and RpgProgram in upper case, and a character without a routine raises an error instead
    // of giving an empty name.
    EXPECT_EQ(loupe::FreeRpgWriter::OptionRoutine(u'5'), QStringLiteral("dspr"));
    EXPECT_THROW(loupe::FreeRpgWriter::OptionRoutine(u'3'), platform::ArgumentOutOfRangeError);
    EXPECT_EQ(loupe::RpgProgram::OptionRoutine(u'2'), QStringLiteral("CHGR"));
    EXPECT_THROW(loupe::RpgProgram::OptionRoutine(u'0'), platform::ArgumentOutOfRangeError);
}

TEST(FixedRpgIvGenerator, CommentsNeverReachColumns79And80)
{
    const QStringList lines = Program(OrderRequest(GenerationOption::FixedRpgIv, true, true, false));
    // Only an expression reaches those columns: on a line of its operation, or one that goes on.
    static const QStringList expressions
        = {QStringLiteral("EVAL"), QStringLiteral("IF"), QStringLiteral("DOW"), QStringLiteral("WHEN"), QString()};
    for (const QString& line : lines) {
        // Columns count from 1 and the string from 0: index 6 is column 7, where a star marks a
        // comment line. The length is tested first, so a short line is never indexed.
        if (line.size() > 78 && line[6] != u'*') {
            // The operation stands in columns 26 to 35, which is mid(25, 10). A continued
            // expression leaves them blank, and the empty entry in the list lets it pass.
            EXPECT_TRUE(expressions.contains(line.mid(25, 10).trimmed())) << line.toStdString();
        }
    }
    // The loop of the second help window (46 characters) breaks at its last blank of the 45.
    const qsizetype loop = IndexOf(lines, "DOW +\\*IN12 = \\*OFF AND \\*IN03 = \\*OFF AND \\*IN20 =$");
    // The three comparisons take 3 * 12 characters and the two " AND " 2 * 5, together 46, one
    // more than columns 36 to 80 hold. The break falls before the last *OFF.
    ASSERT_GT(loop, 0);
    // The 6 characters up to the C and 29 blanks make 35, so the rest of the expression goes on in
    // column 36, where the expression's columns begin.
    EXPECT_EQ(lines[loop + 1], QStringLiteral("     C") + QString(29, u' ') + QStringLiteral("*OFF"));
    EXPECT_TRUE(
        Matching(Program(OrderRequest(GenerationOption::FixedRpgIv, false, true, false)), "^     DLCNT").isEmpty());
    // The counter is defined once, as a packed number of three digits without decimals, and only
    // when the companion that uses it is there.
    EXPECT_EQ(Matching(lines, "^     DLCNT +S +3P 0$").size(), 1);
}
