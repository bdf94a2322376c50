// The COBOL program: what differs between the dialects, which paragraphs each request gets and
// in what order, the indicators of each mode, the names the program writes, and the mends of
// the make paragraph and the list load.

#include "generation_fixtures.h"
#include "program_members.h"

#include "loupe/generation/cobol/cobol_generator.h"
#include "loupe/generation/source_generation_service.h"
#include "loupe/generation/source_generator_registry.h"
#include "loupe/generation/source_line_cut_error.h"

#include <gtest/gtest.h>

using fixtures::CustomerRequest;
using fixtures::OrderRequest;
using loupe::CobolGenerator;
using loupe::GenerationOption;
using loupe::SourceGenerationService;
using members::Paragraph;
using members::Trimmed;

namespace {

// Generates COBOL programs from fixture requests and checks their lines, paragraph by paragraph,
// for the classic and the modern dialect. Requests vary the companion, the key entries and the
// names, and the tests follow what each choice adds to or changes in the program. Source comes
// through the generation service by way of this helper, which gives an empty list after a failure.
// The last two tests call a generator from the registry with a context of their own, one to catch
// its exception and one to use a table the service would refuse.
QStringList Program(const loupe::GenerationRequest& request)
{
    const auto result = SourceGenerationService::Generate(request);
    EXPECT_TRUE(result.Succeeded()) << result.FirstIssue().ToString().toStdString();
    return result.Succeeded() ? result.ProgramMember()->Lines() : QStringList();
}

} // namespace

TEST(CobolGenerator, DialectsDifferOnlyInDescriptionAndCommandLines)
{
    for (const bool companion : {false, true}) {
        const QStringList classic = Program(OrderRequest(GenerationOption::CobolClassic, companion, true, true));
        const QStringList modern = Program(OrderRequest(GenerationOption::CobolModern, companion, true, true));
        // The loop below reads both programs by one index, so equal lengths must be certain before
        // it starts. They also mean that neither dialect adds or drops a line.
        ASSERT_EQ(classic.size(), modern.size());
        QList<int> differing;
        for (qsizetype i = 0; i < classic.size(); ++i) {
            if (classic[i] != modern[i])
                differing.append(int(i));
        }
        // Stops the test unless there are exactly two entries, since both are indexed below: the
        // description comes first, the command after it.
        ASSERT_EQ(differing.size(), 2);
        EXPECT_TRUE(classic[differing[0]].contains(QStringLiteral("OPM COBOL")));
        EXPECT_TRUE(modern[differing[0]].contains(QStringLiteral("ILE COBOL")));
        EXPECT_TRUE(classic[differing[1]].contains(QStringLiteral("CRTCBLPGM PGM(ORDERPGM01) SRCFILE(QRPGLESRC)")));
        EXPECT_EQ(modern[differing[1]].size(), classic[differing[1]].size() + 16);
        // Nothing stands between PROGRAM-ID and the empty line.
        EXPECT_EQ(classic[2], QString());
    }
    const loupe::CobolDialectClassic classic;
    const loupe::CobolDialectModern modern;
    // An empty program name is written as it is, leaving PGM() with nothing between the
    // parentheses.
    EXPECT_EQ(classic.CommandLine({}, QStringLiteral("S")), QStringLiteral("CRTCBLPGM PGM() SRCFILE(S)"));
    // The same 16 characters as in the full programs, now with names of one letter: the difference
    // lies in the fixed text of the command and does not grow with the names.
    EXPECT_EQ(modern.CommandLine(QStringLiteral("P"), QStringLiteral("S")).size(),
        classic.CommandLine(QStringLiteral("P"), QStringLiteral("S")).size() + 16);
}

TEST(CobolGenerator, ParagraphsFollowTheKeysAndTheCompanion)
{
    // The 17 paragraphs every request gets, in the order they are written, with 2200 ahead of
    // 2100. Key entries add 1200, 3200 and 3300, and a companion adds 7500, 7600 and 7700, so a
    // request with both has 23.
    const QList<int> always
        = {1000, 1100, 2000, 2200, 2100, 2500, 3000, 3100, 4000, 4100, 4200, 4300, 5000, 6000, 7000, 8000, 9000};
    const struct {
        const char* name;
        bool companion;
        bool keyEntries;
        QList<int> expected;
    } cases[] = {
        {"keyed", false, true,
            {1000, 1100, 1200, 2000, 2200, 2100, 2500, 3000, 3100, 3200, 3300, 4000, 4100, 4200, 4300, 5000, 6000, 7000,
                8000, 9000}},
        {"no key entries", false, false, always},
        {"keyed, companion", true, true,
            {1000, 1100, 1200, 2000, 2200, 2100, 2500, 3000, 3100, 3200, 3300, 4000, 4100, 4200, 4300, 5000, 6000, 7000,
                7500, 7600, 7700, 8000, 9000}},
        {"no key entries, companion", true, false,
            {1000, 1100, 2000, 2200, 2100, 2500, 3000, 3100, 4000, 4100, 4200, 4300, 5000, 6000, 7000, 7500, 7600, 7700,
                8000, 9000}},
    };
    for (const auto& c : cases) {
        const QStringList program
            = Program(OrderRequest(GenerationOption::CobolModern, c.companion, c.keyEntries, false));
        EXPECT_EQ(members::ParagraphNumbers(program), c.expected) << c.name;
        // Every paragraph performed is written.
        for (const QString& line : program) {
            // PERFORM and its blank take 8 characters, so the target starts at perform + 8. A
            // digit there means a paragraph, as in PERFORM 4100-CLEAR-PANEL, whose number is the
            // next four characters; a loop such as PERFORM UNTIL is passed over.
            const qsizetype perform = line.indexOf(QStringLiteral("PERFORM "));
            if (perform >= 0 && line.at(perform + 8).isDigit()) {
                EXPECT_TRUE(c.expected.contains(line.mid(perform + 8, 4).toInt()))
                    << c.name << ": " << line.toStdString();
            }
        }
        const QStringList main = Trimmed(Paragraph(program, 1000));
        // The main paragraph may branch on indicator 21 only with a companion, and on the control
        // line's option only with key entries. Otherwise it would lead to paragraphs the program
        // does not hold.
        EXPECT_EQ(main.contains(QStringLiteral("WHEN INDTB(21) = B\"1\"")), c.companion) << c.name;
        EXPECT_EQ(main.contains(QStringLiteral("WHEN COPT OF CTLSFL-I NOT = SPACES")), c.keyEntries) << c.name;
        EXPECT_EQ(Paragraph(program, 1100).filter(QStringLiteral("PRINTFILE")).size(), c.companion ? 1 : 0);
        // The companion's file is one more to close, after two without it.
        EXPECT_EQ(Paragraph(program, 9000).filter(QStringLiteral("CLOSE")).size(), c.companion ? 3 : 2);
    }
}

TEST(CobolGenerator, ModeIndicatorsAndOptionParagraphs)
{
    const QStringList program = Program(CustomerRequest(GenerationOption::CobolClassic));
    // Picks the settings by pattern and not by position, so other statements may stand between
    // them. The pattern also matches indicators 63 and 64; the six mode settings must come before
    // any of those for the first six matches to be the right ones.
    auto modes = [&](int number) {
        return Trimmed(Paragraph(program, number))
            .filter(QRegularExpression(QStringLiteral("^MOVE B\"[01]\" TO INDTB\\(6[1-8]\\)\\.$")))
            .mid(0, 6);
    };
    EXPECT_EQ(modes(5000),
        QStringList({"MOVE B\"1\" TO INDTB(61).", "MOVE B\"0\" TO INDTB(62).", "MOVE B\"0\" TO INDTB(65).",
            "MOVE B\"1\" TO INDTB(66).", "MOVE B\"0\" TO INDTB(67).", "MOVE B\"0\" TO INDTB(68)."}));
    EXPECT_EQ(modes(7000),
        QStringList({"MOVE B\"1\" TO INDTB(61).", "MOVE B\"1\" TO INDTB(62).", "MOVE B\"0\" TO INDTB(65).",
            "MOVE B\"0\" TO INDTB(66).", "MOVE B\"0\" TO INDTB(67).", "MOVE B\"1\" TO INDTB(68)."}));

    // Here too 3 and x lead to 7000, so a caller has to sort out invalid options before asking.
    EXPECT_EQ(CobolGenerator::OptionParagraph(u'1'), 4000);
    EXPECT_EQ(CobolGenerator::OptionParagraph(u'2'), 5000);
    EXPECT_EQ(CobolGenerator::OptionParagraph(u'4'), 6000);
    EXPECT_EQ(CobolGenerator::OptionParagraph(u'3'), 7000);
    EXPECT_EQ(CobolGenerator::OptionParagraph(u'x'), 7000);

    // The list takes 2, 4 and 5 and flags any other option; the control line takes all four.
    const QStringList list = Trimmed(Paragraph(program, 3000));
    // Three branches for the options 2, 4 and 5, and the one for anything else that is not blank.
    // All four begin with the same words, so the pattern counts them together.
    EXPECT_EQ(list.filter(QRegularExpression(QStringLiteral("^WHEN SOPT OF SFL01-I"))).size(), 4);
    EXPECT_TRUE(list.contains(QStringLiteral("WHEN SOPT OF SFL01-I NOT = SPACES")));
    EXPECT_EQ(Trimmed(Paragraph(program, 3200)).filter(QStringLiteral("WHEN ")).size(), 4);
    // This counts branches without looking at their conditions, so a branch added to 8000 needs a
    // new number here.
    EXPECT_EQ(Trimmed(Paragraph(program, 8000)).filter(QStringLiteral("WHEN ")).size(), 7);
}

TEST(CobolGenerator, NamesInTheProgram)
{
    // The member text comes out plain; the companion's name becomes a COBOL name, the display
    // and data files' names stay as they are.
    const auto request = CustomerRequest(GenerationOption::CobolModern, true)
                             .WithDescription(QString::fromUtf8("Gesti\xc3\xb3n de se\xc3\xb1ores"))
                             .WithCompanionName(QStringLiteral("cus_prt"));
    const QStringList program = Program(request);
    EXPECT_TRUE(program.contains(QStringLiteral("      * Text  . . . : Gestion de senores")));
    // The name cus_prt is upper-cased and its underscore becomes a hyphen, because COBOL words are
    // built with hyphens. The ASSIGN and the COPY must both use the converted form, or they would
    // name two different files.
    EXPECT_TRUE(program.contains(QStringLiteral("               ASSIGN TO FORMATFILE-CUS-PRT")));
    EXPECT_TRUE(program.contains(QStringLiteral("               COPY DDS-ALL-FORMATS OF CUS-PRT.")));
    EXPECT_TRUE(program.contains(QStringLiteral("               ASSIGN TO WORKSTATION-CUSDSP-SI")));
    EXPECT_TRUE(program.contains(QStringLiteral("               COPY DDS-ALL-FORMATS OF CUSTMAST.")));
    // Takes off only the marks: each letter keeps its case and the blank stays.
    EXPECT_EQ(CobolGenerator::StripDiacritics(QString::fromUtf8("\xc3\x81rbol \xc3\xbc")), QStringLiteral("Arbol u"));

    // Names holding #, @ or $ are written as the host has them (a point for the host trial).
    for (const char* name : {"CUS#DSP", "CUS@DSP", "CUS$DSP"}) {
        const QString display = QString::fromLatin1(name);
        const QStringList lines = Program(CustomerRequest(GenerationOption::CobolClassic).WithDisplayFileName(display));
        EXPECT_TRUE(
            lines.contains(QStringLiteral("               ASSIGN TO WORKSTATION-") + display + QStringLiteral("-SI")))
            << name;
    }
    // Both parts go through the same conversion: trimmed, upper-cased, underscores turned into
    // hyphens.
    EXPECT_EQ(CobolGenerator::Qualified(QStringLiteral(" cus_no "), QStringLiteral("rec_1")),
        QStringLiteral("CUS-NO OF REC-1"));
    EXPECT_EQ(CobolGenerator::FirstKeyName(CustomerRequest(GenerationOption::CobolClassic)), QStringLiteral("CUSNO"));
}

TEST(CobolGenerator, MakeStartsWithoutMessagesAndKeepsTheTypedKeys)
{
    // The order table has three key fields, and the key entries are switched on, so the control
    // line holds KY1 to KY3 for the make paragraph to take over.
    const QStringList make
        = Trimmed(Paragraph(Program(OrderRequest(GenerationOption::CobolModern, false, true, false)), 4000));
    const qsizetype firstShow = make.indexOf(QStringLiteral("WRITE SCREEN-IMAGE"));
    // Without this stop, a search that found nothing would make the slice below the whole
    // paragraph, and settings made after the first WRITE would count as made before it.
    ASSERT_GT(firstShow, 0);
    // A refused list option must not show "exists" on the empty record.
    const QStringList beforeShow = make.mid(0, firstShow);
    EXPECT_TRUE(beforeShow.contains(QStringLiteral("MOVE B\"0\" TO INDTB(63).")));
    EXPECT_TRUE(beforeShow.contains(QStringLiteral("MOVE B\"0\" TO INDTB(64).")));

    // The keys typed on the control line go through the data record, since clearing the
    // detail record clears the control record's area too.
    const qsizetype clear = make.indexOf(QStringLiteral("PERFORM 4100-CLEAR-PANEL."));
    ASSERT_GT(clear, 0);
    // The entries match the key fields by position: KY1 is the year, KY2 the number, KY3 the line.
    const QStringList expectedBefore = {"MOVE KY1 OF CTLSFL-I TO ORDERYEAR1 OF ORDERLINER.",
        "MOVE KY2 OF CTLSFL-I TO ORDERNUMBR OF ORDERLINER.", "MOVE KY3 OF CTLSFL-I TO ORDERLINE1 OF ORDERLINER."};
    const QStringList expectedAfter = {"MOVE ORDERYEAR1 OF ORDERLINER TO ORDERYEAR1 OF DETAIL-O.",
        "MOVE ORDERNUMBR OF ORDERLINER TO ORDERNUMBR OF DETAIL-O.",
        "MOVE ORDERLINE1 OF ORDERLINER TO ORDERLINE1 OF DETAIL-O."};
    // Exactly the three statements before the clearing and the three after it. Saving the keys any
    // later would read an area already cleared, and filling the detail record any earlier would
    // have its keys wiped again.
    EXPECT_EQ(make.mid(clear - 3, 3), expectedBefore);
    EXPECT_EQ(make.mid(clear + 1, 3), expectedAfter);
    // No statement may take the short way from the control record straight to the detail record.
    EXPECT_TRUE(make.filter(QRegularExpression(QStringLiteral("CTLSFL-I TO .* OF DETAIL-O"))).isEmpty());
}

TEST(CobolGenerator, ListLoadStopsAtTheSubfilesLimit)
{
    const QStringList program = Program(CustomerRequest(GenerationOption::CobolClassic));
    const QStringList load = Trimmed(Paragraph(program, 2000));
    // COBOL tests UNTIL before the body, so a status other than "00" from the positioning or the
    // first read skips the loop altogether.
    const qsizetype loop = load.indexOf(QStringLiteral("PERFORM UNTIL FILE-STATUS NOT = \"00\""));
    ASSERT_GT(loop, 0);
    // The second half of the condition, on the line right after. NOT < ends the loop when the
    // record number reaches 9999, so nothing is added beyond it.
    EXPECT_EQ(load[loop + 1], QStringLiteral("OR SFRRN NOT < LIST-LIMIT"));
    // Asking for value(0) gives an empty text if no such line exists, so the comparison fails
    // without reading past the list. PIC 9(4) holds 9999 at most; a higher limit would need a
    // wider picture.
    EXPECT_EQ(program.filter(QStringLiteral("01  LIST-LIMIT ")).value(0).trimmed(),
        QStringLiteral("01  LIST-LIMIT         PIC 9(4) VALUE IS 9999."));
}

TEST(CobolGenerator, AStatementThatDoesNotFitIsRefused)
{
    // A field name longer than the host's 10 characters runs a move past column 72.
    const QString longName = QStringLiteral("CUSTOMER_NAME_AS_SQL_KNOWS_IT");
    auto table = fixtures::CustomerTable();
    auto fields = table.Fields();
    fields[1] = fields[1].WithName(longName);
    // The name has 29 characters. MOVE name TO name alone comes to 5 + 29 + 4 + 29 = 67, while
    // columns 12 to 72 offer 61, and the qualifiers are not counted yet.
    const auto request = CustomerRequest(GenerationOption::CobolModern)
                             .WithTable(table.WithFields(fields))
                             .WithListFieldNames({QStringLiteral("CUSNO"), longName})
                             .WithDetailFieldNames({QStringLiteral("CUSNO"), longName});
    const auto context = loupe::GenerationContext::Build(request);
    ASSERT_TRUE(context.IsValid());
    const auto* generator = loupe::SourceGeneratorRegistry::Find(GenerationOption::CobolModern);
    // Caught by hand because the exception's content is checked too, which EXPECT_THROW does not
    // allow.
    try {
        generator->Generate(context);
        // Reached only if Generate returns normally; without it the test would pass when nothing
        // is thrown.
        ADD_FAILURE() << "no cut reported";
    } catch (const loupe::SourceLineCutError& cut) {
        // The text holds the name with hyphens, so it is the generated COBOL and not the name from
        // the request.
        EXPECT_TRUE(cut.Text().contains(QStringLiteral("CUSTOMER-NAME-AS-SQL-KNOWS-IT"))) << cut.Text().toStdString();
        EXPECT_GT(cut.Line(), 0);
    }
}

TEST(CobolGenerator, ATableWithoutKeysPositionsOnTheFilesName)
{
    // Validation refuses such a table; the generator asked directly still writes a program.
    auto table = fixtures::CustomerTable();
    auto fields = table.Fields();
    // CUSNO is the table's first field and its key; with the mark taken off, no key field is left.
    fields[0] = fields[0].WithIsKey(false);
    const auto context = loupe::GenerationContext::Build(
        CustomerRequest(GenerationOption::CobolClassic).WithTable(table.WithFields(fields)));
    const QStringList program = loupe::SourceGeneratorRegistry::Find(GenerationOption::CobolClassic)->Generate(context);
    const QStringList load = Trimmed(Paragraph(program, 2000));
    // With no key field to name, the positioning falls back on the file's name, qualified by the
    // record format.
    EXPECT_TRUE(load.contains(QStringLiteral("KEY IS NOT LESS THAN CUSTMAST OF CUSREC")));
    // Nor does the load set a starting value, neither LOW-VALUES nor zero, as there is no key
    // field to receive one.
    EXPECT_TRUE(load.filter(QStringLiteral("LOW-VALUES")).isEmpty());
    EXPECT_TRUE(load.filter(QRegularExpression(QStringLiteral("^MOVE ZERO TO .* OF CUSREC\\.$"))).isEmpty());
    const QStringList keyFromList = Paragraph(program, 3100);
    // Paragraph 3100 is still written, only without moves. This check comes first because the
    // search below would also find nothing in a paragraph that was not there.
    ASSERT_FALSE(keyFromList.isEmpty());
    EXPECT_TRUE(keyFromList.filter(QStringLiteral("MOVE")).isEmpty());
}
