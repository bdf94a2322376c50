// The prompt both backends send: a golden text, the length of every fixed line at its place,
// and an answer layout that the answer parser reads.

#include "loupe/ai/ai_answer_parser.h"
#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/analysis/source_language_detector.h"

#include <testsupport/golden_file.h>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Builds one request with its optional parts filled in and one with them blank, and checks the
// prompts that come out. FullRequest feeds both the golden comparison and the table of Expected
// entries, so a change to its data must be carried into both. The golden file holds the words; the
// table holds the order of the lines, their lengths and the values that must come through. The
// remaining tests parse the builder's own answer layout and check the token limit for a line
// count. The tests share only constants, so their order does not matter.
const QualifiedObjectName Member(
    QStringLiteral("ORDLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), QStringLiteral("RPGLE"));
const QualifiedObjectName Target(QStringLiteral("QTEMP"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), {});

// The last line contains the same bar that ends a line number in the prompt. It must come out as
// "00004|" followed by the text unchanged, with its own bar neither escaped nor split.
const QStringList MemberLines = {
    QStringLiteral("     FORDHDR    UF   E           K DISK"),
    QStringLiteral("     D total           S             11P 2"),
    QStringLiteral("      /free"),
    QStringLiteral("        if a | b; // an or, copied as is"),
};

// The texts carry stray blanks and a newline on purpose: instructions, background, focus and
// constraints must arrive trimmed, while the second remark must keep its leading and inner spaces.
// One related member has a description and the other has none, which covers both forms of the
// heading.
SourceAnalysisRequest FullRequest()
{
    return SourceAnalysisRequest(Member, Target, QStringLiteral("  Check the record locking.  "),
        QStringLiteral("  Orders are entered by 40 users at once.\n"), MemberLines, QStringLiteral(" the update loop "),
        QStringLiteral(" no SQL "),
        {AnalysisSourceMember(QualifiedObjectName::ForMember(QStringLiteral("ORDHDR"), {}),
             {QStringLiteral("     A          R ORDHDRR"), QStringLiteral("     A            ORDNO          7P 0")},
             QStringLiteral("Physical file (DDS, table data)")),
            AnalysisSourceMember(
                QualifiedObjectName::ForMember(QStringLiteral("DATEDEF"), {}), {QStringLiteral("     D today S D")})},
        {QStringLiteral("The file is journaled."), QStringLiteral("  Keep   spacing.")});
}

// What a prompt line must be: blank, a fixed text of a length, a fixed label of a length
// followed by a value, or exactly a value.
struct Expected {
    // Selects which of the two fields below count: Blank uses neither, Fixed only the length,
    // Exact only the value, and Labelled both.
    enum Kind { Blank, Fixed, Labelled, Exact } kind;
    int length = 0;
    QString value;
};

Expected Blank()
{
    return {Expected::Blank, 0, {}};
}
Expected Fixed(int length)
{
    return {Expected::Fixed, length, {}};
}
// The length covers the label alone, with its trailing space. "Type: RPGLE" is Labelled(6,
// "RPGLE"), although the whole line has 11 characters.
Expected Labelled(int length, QString value)
{
    return {Expected::Labelled, length, std::move(value)};
}
Expected Exact(QString value)
{
    return {Expected::Exact, 0, std::move(value)};
}

} // namespace

TEST(AnalysisPromptBuilder, FullRequestMatchesItsGoldenText)
{
    // The comparison is made on UTF-8 bytes, so a changed blank or line end inside the prompt
    // matters as much as a changed word.
    EXPECT_TRUE(testsupport::MatchesGoldenFile(
        QStringLiteral("prompts/full_request.txt"), AnalysisPromptBuilder::Build(FullRequest()).toUtf8()));
}

TEST(AnalysisPromptBuilder, EveryFixedLineHasItsLengthAndPlace)
{
    const QString member = Member.Format();
    const QString related = Target.Format();
    // The order of the entries is the order of the prompt lines. The value "4" is the size of
    // MemberLines, so adding a line there changes this entry as well as the numbered lines below.
    QList<Expected> expected = {
        Fixed(66),
        Fixed(47),
        Blank(),
        Labelled(8, member),
        Labelled(6, QStringLiteral("RPGLE")),
        Labelled(23, related),
        Labelled(8, QStringLiteral("4")),
        Blank(),
        Labelled(18, SourceLanguageDetector::LanguageLabel(SourceLanguage::IleRpg)),
        Exact(SourceLanguageDetector::LanguageGuidance(SourceLanguage::IleRpg)),
        Blank(),
        Fixed(8),
        Exact(QStringLiteral("Check the record locking.")),
        Blank(),
        Fixed(17),
        Exact(QStringLiteral("Orders are entered by 40 users at once.")),
        Blank(),
        Labelled(20, QStringLiteral("the update loop")),
        Blank(),
        Labelled(22, QStringLiteral("no SQL")),
        Blank(),
        Labelled(19, member),
        Fixed(70),
        Fixed(71),
        Fixed(17),
        Blank(),
    };
    // Numbers start at 1 and are padded with zeros to five digits, giving "00001|" to "00004|".
    // The member's text is appended after arg() has run, so a percent sign in it could not be
    // taken for a placeholder.
    for (int i = 0; i < MemberLines.size(); ++i)
        expected << Exact(QStringLiteral("%1|").arg(i + 1, 5, 10, QLatin1Char('0')) + MemberLines[i]);
    // A related member starts again at 00001 instead of continuing the main member's numbers. Its
    // heading joins name and description with " - "; DATEDEF below has no description and shows
    // the name alone.
    expected << Blank() << Labelled(21, QStringLiteral("ORDHDR - Physical file (DDS, table data)")) << Fixed(56)
             << Exact(QStringLiteral("00001|     A          R ORDHDRR"))
             << Exact(QStringLiteral("00002|     A            ORDNO          7P 0"));
    expected << Blank() << Labelled(21, QStringLiteral("DATEDEF")) << Fixed(56)
             << Exact(QStringLiteral("00001|     D today S D"));
    // Each remark follows a prefix of two characters. The second one keeps its own two leading
    // spaces, so its line has 2 + 17 = 19 characters.
    expected << Blank() << Fixed(19) << Fixed(57) << Blank() << Labelled(2, QStringLiteral("The file is journaled."))
             << Labelled(2, QStringLiteral("  Keep   spacing."));
    expected << Blank() << Fixed(23) << Fixed(71) << Fixed(37) << Blank() << Fixed(458) << Blank() << Fixed(7);
    for (int length : {52, 78, 75, 27, 78, 76, 75, 77, 69, 71, 62, 84, 76, 29, 75, 55, 77})
        expected << Fixed(length);
    // Spelled out because two names sit inside the line, which a single label length cannot
    // describe. Its pieces are measured at the end of the test.
    expected << Exact(QStringLiteral("Analyse \"") + member + QStringLiteral("\"; fixes go into \"") + related
        + QStringLiteral("\"."));
    expected << Fixed(47) << Exact(QStringLiteral("Keep every line of code you give 80 columns or fewer, for SEU."));
    for (int length : {76, 74, 9, 73, 30, 74, 75, 58})
        expected << Fixed(length);

    const QString prompt = AnalysisPromptBuilder::Build(FullRequest());
    // Stops the test here if the final newline is missing, because chopped(1) below removes one
    // character unseen and needs at least one to remove. Splitting without that cut would add an
    // empty last line and upset the count.
    ASSERT_TRUE(prompt.endsWith(u'\n'));
    const QStringList lines = prompt.chopped(1).split(u'\n');
    // An assertion rather than an expectation: the loop indexes both lists with the same i, and a
    // missing line would shift each later comparison.
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const Expected& e = expected[i];
        switch (e.kind) {
        case Expected::Blank:
            EXPECT_TRUE(line.isEmpty()) << "line " << i << ": " << line.toStdString();
            break;
        case Expected::Fixed:
            EXPECT_EQ(line.size(), e.length) << "line " << i << ": " << line.toStdString();
            break;
        case Expected::Labelled:
            // The two checks belong together: the first finds the value at the end of the line,
            // the second finds that exactly the label's length stands before it.
            EXPECT_TRUE(line.endsWith(e.value)) << "line " << i << ": " << line.toStdString();
            EXPECT_EQ(line.size() - e.value.size(), e.length) << "line " << i << ": " << line.toStdString();
            break;
        case Expected::Exact:
            EXPECT_EQ(line, e.value) << "line " << i;
            break;
        }
    }
    // The analyse line's fixed pieces.
    EXPECT_EQ(QStringLiteral("Analyse \"").size(), 9);
    EXPECT_EQ(QStringLiteral("\"; fixes go into \"").size(), 18);
    // With the two digits of 80 between them, the pieces make 33 + 2 + 27 = 62 characters, the
    // length of the whole sentence expected above.
    EXPECT_EQ(QStringLiteral("Keep every line of code you give ").size(), 33);
    EXPECT_EQ(QStringLiteral(" columns or fewer, for SEU.").size(), 27);
}

TEST(AnalysisPromptBuilder, TheAnswerLayoutIsWhatTheParserReads)
{
    // Feeds the layout shown in the prompt to the parser as if it were a reply. If one side
    // renames a field or changes the nesting, the findings checked below no longer come out.
    const AnalysisAnswer answer
        = AiAnswerParser::Parse(AnalysisPromptBuilder::AnswerLayout().join(u'\n'), false, 16000);
    EXPECT_FALSE(answer.Summary().isEmpty());
    EXPECT_FALSE(answer.Recommendations().isEmpty());
    // Must hold before the findings are indexed from 0 to 3.
    ASSERT_EQ(answer.Findings().size(), 4);
    EXPECT_EQ(answer.Findings()[0].Severity(), AnalysisSeverity::High);
    EXPECT_EQ(answer.Findings()[0].Line(), 7);
    EXPECT_EQ(answer.Findings()[1].Line(), 42);
    EXPECT_EQ(answer.Findings()[1].Member(), QStringLiteral("ORDERENTRY"));
    EXPECT_FALSE(answer.Findings()[1].Fix().isEmpty());
    EXPECT_EQ(answer.Findings()[2].Severity(), AnalysisSeverity::Medium);
    EXPECT_EQ(answer.Findings()[3].Severity(), AnalysisSeverity::Low);
    // Every member name of the answer appears in the layout, and every severity word the
    // prompt names is one the parser knows.
    const QString layout = AnalysisPromptBuilder::AnswerLayout().join(u'\n');
    for (const char* name : {AiAnswerJson::Summary, AiAnswerJson::Findings, AiAnswerJson::Recommendations,
             AiAnswerJson::Severity, AiAnswerJson::Member, AiAnswerJson::Line, AiAnswerJson::Title,
             AiAnswerJson::Description, AiAnswerJson::Rationale, AiAnswerJson::Fix}) {
        // The quotes around the name keep a short one from being found inside a longer word of the
        // layout.
        EXPECT_TRUE(layout.contains(QStringLiteral("\"%1\"").arg(QLatin1String(name)))) << name;
    }
}

TEST(AnalysisPromptBuilder, OptionalPartsLeaveNoLines)
{
    const QStringList lines = {QStringLiteral("     C                   CALL      'PGMA'")};
    // Leaves the parts out in different ways: background of spaces, focus of a tab, constraints as
    // a null string, and no related members or remarks. Text of nothing but white space must count
    // as absent.
    const SourceAnalysisRequest bare(QualifiedObjectName::ForMember(QStringLiteral("ORDENT"), {}), Target,
        QStringLiteral("Review"), QStringLiteral("  "), lines, QStringLiteral("\t"), QString());
    const QString prompt = AnalysisPromptBuilder::Build(bare);
    // The leading newline ties the search to the start of a line, so the same word inside a
    // sentence does not count.
    EXPECT_FALSE(prompt.contains(QStringLiteral("\nType: ")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("Background notes:")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("Focus on this part:")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("Constraints to honor:")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("Remarks to consider")));
    // No type: the language comes from the content alone.
    EXPECT_TRUE(prompt.contains(SourceLanguageDetector::LanguageLabel(SourceLanguage::Unknown)));
    // One blank line separates the last numbered line from the answer section, which shows that
    // the omitted sections leave no extra blank lines behind.
    EXPECT_TRUE(prompt.contains(QStringLiteral("00001|") + lines[0] + QStringLiteral("\n\nAnswer format and rules\n")));

    // Index 7 holds only for this request: two opening lines, a blank, member, target, line count
    // and a blank take indexes 0 to 6. A member with a type would add a line and move the guidance
    // to 8.
    const auto guidanceLine = [&](AnalysisKind kind) {
        const QStringList promptLines = AnalysisPromptBuilder::Build(bare.WithKind(kind)).split(u'\n');
        return promptLines[7];
    };
    EXPECT_EQ(guidanceLine(AnalysisKind::Cobol), AnalysisPromptBuilder::KindGuidance(AnalysisKind::Cobol));
    EXPECT_EQ(guidanceLine(AnalysisKind::Cl), AnalysisPromptBuilder::KindGuidance(AnalysisKind::Cl));
    // A kind made from the number 3 has no guidance text; its place in the prompt stays as an
    // empty line.
    EXPECT_EQ(guidanceLine(AnalysisKind(3)), QString());
    EXPECT_FALSE(
        AnalysisPromptBuilder::Build(bare.WithKind(AnalysisKind::Cl)).contains(QStringLiteral("Language dialect:")));
    EXPECT_EQ(AnalysisPromptBuilder::KindGuidance(AnalysisKind::Cobol).size(), 889);
    EXPECT_EQ(AnalysisPromptBuilder::KindGuidance(AnalysisKind::Cl).size(), 491);
}

TEST(AnalysisPromptBuilder, RecommendedMaxTokensGrowsWithTheLinesWithinItsBounds)
{
    // The limit grows by 25 tokens for each line above 160, between 16000 and 64000: 200 lines
    // give 16000 + 40 * 25 = 17000, and 2080 lines reach the top exactly. The last case would
    // overflow 32 bits if multiplied as it stands (2000000000 * 25), yet must still give 64000.
    const std::pair<qint32, qint32> cases[]
        = {{0, 16000}, {160, 16000}, {161, 16025}, {200, 17000}, {2080, 64000}, {2081, 64000}, {2000000000, 64000}};
    for (const auto& [lines, tokens] : cases)
        EXPECT_EQ(AnalysisPromptBuilder::RecommendedMaxTokens(lines), tokens) << lines;
}
