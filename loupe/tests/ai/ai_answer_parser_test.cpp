// Reading the model's reply into an answer: every failure message, the lenient parts (prose
// around the object, names in any case, accented severity words) and the order of findings.

#include "loupe/ai/ai_answer_parser.h"
#include "loupe/ai/message_exception.h"

#include <gtest/gtest.h>

using namespace loupe;
using platform::LocalizedMessage;

namespace {

// The message of the MessageException the parse throws, or an empty message when it succeeds.
LocalizedMessage ParseFailure(const QString& text, bool truncated = false, qint32 limit = 16000)
{
    // Only MessageException is caught, so any other exception escapes and fails the test. A text
    // that parses after all gives the empty message, which matches none of the expected keys.
    try {
        AiAnswerParser::Parse(text, truncated, limit);
    } catch (const MessageException& e) {
        return e.Message();
    }
    return LocalizedMessage::Empty();
}

// Complete and readable on its own, so the cut-off cases below show that the truncated flag
// decides, not the content. The text is plain ASCII, as it is read with fromLatin1.
const char* const ValidAnswer = R"({"summary": " fine ", "issueList": [], "recommendedSteps": " keep "})";

} // namespace

// Covers the failures in three steps: replies refused before their JSON is read, replies whose
// JSON does not fit, and the inner error that the exception carries.
TEST(AiAnswerParser, FailuresCarryTheirMessages)
{
    struct Case {
        const char* name;
        QString text;
        bool truncated;
        qint32 limit;
        LocalizedMessage expected;
    };
    const auto key = [](const char* k, QVariantList arguments = {}) {
        return LocalizedMessage::Create(QString::fromLatin1(k), std::move(arguments));
    };
    // The second argument of the truncation message is the suggested new limit, twice the old one
    // but at most 64000: 16000 gives 32000, while 40000 would give 80000 and is capped. With a
    // limit of 0 there is nothing to double, so another message without numbers is expected. An
    // empty reply has its own message; white space alone counts as a reply without JSON, and so
    // does a closing brace that stands before the opening one.
    const Case cases[] = {
        {"cut off, even when complete", QString::fromLatin1(ValidAnswer), true, 16000,
            key("Ai.AnswerTruncated", {qint32(16000), qint32(32000)})},
        {"cut off, suggestion capped", QString::fromLatin1(ValidAnswer), true, 40000,
            key("Ai.AnswerTruncated", {qint32(40000), qint32(64000)})},
        {"cut off without a limit", QString(), true, 0, key("Ai.AnswerTruncatedNoLimit")},
        {"empty", QString(), false, 16000, key("Ai.AnswerEmpty")},
        {"white space only", QStringLiteral("  \n\t "), false, 16000, key("Ai.AnswerWithoutJson")},
        {"closing brace first", QStringLiteral("} and then {"), false, 16000, key("Ai.AnswerWithoutJson")},
        {"no closing brace", QStringLiteral("{\"summary\": \"x\""), false, 16000, key("Ai.AnswerWithoutJson")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFailure(c.text, c.truncated, c.limit), c.expected) << c.name;

    // Each text has an opening and a later closing brace, so it gets past the check for missing
    // JSON and fails in the reading itself. 3000000000 lies above 2147483647, the largest 32-bit
    // signed value. Two objects in one reply are refused rather than read as the first of them.
    const char* unreadable[] = {
        R"({"summary": "x", "issueList": [{"lnNbr": "12"}]})",       // a quoted line number
        R"({"summary": "x", "issueList": [{"lnNbr": 1.5}]})",        // not an integer
        R"({"summary": "x", "issueList": [{"lnNbr": 3000000000}]})", // beyond 32 bits
        R"({"summary": 5})",                                         // a number for a text
        R"({"summary": "x",})",                                      // trailing comma
        R"({"summary": "x" /* note */})",                            // a comment
        R"({"summary": "a"} and {"summary": "b"})",                  // two objects
        R"({"summary": "x", "issueList": {"riskLevel": "major"}})",  // an object for the list
        R"({"summary": "x", "issueList": ["major"]})",               // a text for an item
    };
    for (const char* text : unreadable) {
        const LocalizedMessage message = ParseFailure(QString::fromUtf8(text));
        // Only the key and the presence of one non-empty detail are fixed; the detail's wording
        // may change without breaking the test.
        EXPECT_EQ(message.Key(), QStringLiteral("Ai.AnswerInvalidJson")) << text;
        EXPECT_EQ(message.ArgumentCount(), 1) << text;
        EXPECT_FALSE(message.Arguments().value(0).toString().isEmpty()) << text;
    }
    // Parses directly instead of through ParseFailure, because the inner exception is needed and
    // the helper returns only the message. FAIL ends the test if nothing is thrown.
    try {
        AiAnswerParser::Parse(QStringLiteral("{\"summary\": 5}"), false, 16000);
        FAIL();
    } catch (const MessageException& e) {
        EXPECT_NE(dynamic_cast<const platform::FormatError*>(e.Inner().get()), nullptr);
    }
}

TEST(AiAnswerParser, ReadsTheObjectInsideProseWithNamesInAnyCase)
{
    // The object stands between prose and a code fence, its names vary in case and one member is
    // unknown, so a single reply exercises all the lenient parts together.
    const QString reply = QStringLiteral(
        "Here is my review.\n```json\n"
        "{\"SUMMARY\": \"  Reads orders.  \", \"IssueList\": [\n"
        " {\"RISKLEVEL\": \" Máyor \", \"lnnbr\": 12, \"Header\": \" Lock held \",\n"
        "  \"Analysis\": \"a\", \"reasons\": \"b\", \"CORRECTION\": \"c\", \"mbrname\": \" ORDENT \",\n"
        "  \"unknownMember\": [1, 2]}],\n"
        " \"RecommendedSteps\": \"  Start here.\"}\n```\nThanks!");
    const AnalysisAnswer answer = AiAnswerParser::Parse(reply, false, 16000);
    EXPECT_EQ(answer.Summary(), QStringLiteral("Reads orders."));
    EXPECT_EQ(answer.Recommendations(), QStringLiteral("  Start here.")); // not trimmed
    // An ASSERT, since the next check indexes the first finding and must not run on an empty list.
    ASSERT_EQ(answer.Findings().size(), 1);
    // The accented, padded risk word reads as Medium, and the blanks around header and member name
    // are gone.
    EXPECT_EQ(answer.Findings()[0],
        AnalysisFinding(AnalysisSeverity::Medium, 12, QStringLiteral("Lock held"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("ORDENT")));
    // The parser sees only the reply's text, so token counts and model name keep their empty
    // values.
    EXPECT_EQ(answer.InputTokens(), 0);
    EXPECT_EQ(answer.OutputTokens(), 0);
    EXPECT_TRUE(answer.Model().isEmpty());
}

TEST(AiAnswerParser, AbsentOrNullListsAndTextsReadAsEmpty)
{
    // The first two replies have a null list and no list at all, and both must give no findings.
    // The third has one item whose severity and line are null and whose other members are absent,
    // and that item must still count as a finding.
    for (const char* text : {R"({"summary": "s", "issueList": null})", R"({"summary": "s"})",
             R"({"issueList": [{"riskLevel": null, "lnNbr": null}], "recommendedSteps": null})"}) {
        const AnalysisAnswer answer = AiAnswerParser::Parse(QString::fromLatin1(text), false, 16000);
        EXPECT_TRUE(answer.Recommendations().isEmpty()) << text;
        // The replies share one loop, so the branch picks the checks that fit the result.
        if (answer.Findings().isEmpty()) {
            EXPECT_EQ(answer.FindingsSummary(), AnalysisAnswer::FindingsSummary(0));
            EXPECT_EQ(answer.HighSeverityCount(), 0);
            EXPECT_EQ(answer.OtherCount(), 0);
        } else {
            EXPECT_EQ(answer.Findings()[0],
                AnalysisFinding(AnalysisSeverity::Low, 0, QString(), QString(), QString(), QString(), QString()));
        }
    }
}

TEST(AiAnswerParser, OrdersFindingsBySeverityThenLineKeepingTheModelsOrder)
{
    const QString reply = QStringLiteral(R"({"issueList": [
        {"riskLevel": "info", "lnNbr": 3, "header": "i3"},
        {"riskLevel": "major", "lnNbr": 9, "header": "m9"},
        {"riskLevel": "serious", "lnNbr": 20, "header": "s20-first"},
        {"riskLevel": "critical", "lnNbr": 5, "header": "s5"},
        {"riskLevel": "grave", "lnNbr": 20, "header": "s20-second"},
        {"riskLevel": "unheard-of", "lnNbr": 1, "header": "i1"},
        {"riskLevel": "warn", "lnNbr": 0, "header": "m0"}]})");
    const AnalysisAnswer answer = AiAnswerParser::Parse(reply, false, 16000);
    QStringList titles;
    for (const AnalysisFinding& f : answer.Findings())
        titles << f.Title();
    // Titles carry a group letter and the line, so the joined text shows the whole order at once:
    // High with 5, 20, 20, then Medium with 0, 9, then Low with 1, 3.
    EXPECT_EQ(titles.join(u' '), QStringLiteral("s5 s20-first s20-second m0 m9 i1 i3"));
    // Only High counts as high severity; the two Medium and two Low findings make up the other 4
    // of 7.
    EXPECT_EQ(answer.HighSeverityCount(), 3);
    EXPECT_EQ(answer.OtherCount(), 4);
    EXPECT_EQ(answer.FindingsSummary(), QStringLiteral("7 finding(s)"));
}

TEST(AiAnswerParser, SeverityWordsIgnoreCaseBlanksAndFiveAccents)
{
    // An unknown word never fails, it reads as Low. That includes "high", which is not among the
    // accepted words, and the null text.
    const std::pair<QString, AnalysisSeverity> words[] = {
        {QStringLiteral("  SERIOUS "), AnalysisSeverity::High},
        {QStringLiteral("Crítical"), AnalysisSeverity::High},
        {QStringLiteral("GRÁVE"), AnalysisSeverity::High},
        {QStringLiteral(" máyor\t"), AnalysisSeverity::Medium},
        {QStringLiteral("MAJÓR"), AnalysisSeverity::Medium},
        {QStringLiteral("wárn"), AnalysisSeverity::Medium},
        {QStringLiteral("majör"), AnalysisSeverity::Low}, // other accents stay
        {QStringLiteral("info"), AnalysisSeverity::Low},
        {QStringLiteral("high"), AnalysisSeverity::Low},
        {QString(), AnalysisSeverity::Low},
    };
    for (const auto& [word, severity] : words)
        EXPECT_EQ(AiAnswerParser::ParseSeverity(word), severity) << word.toStdString();
    // The label of each severity is the word the prompt asks for.
    EXPECT_EQ(
        AiAnswerParser::ParseSeverity(AnalysisFinding::SeverityLabel(AnalysisSeverity::High)), AnalysisSeverity::High);
    // Ties the label to the first entry of the word list, so reordering that list breaks this
    // check even though parsing would still work.
    EXPECT_EQ(AnalysisFinding::SeverityLabel(AnalysisSeverity::Medium), AiAnswerParser::MediumSeverityWords()[0]);
}

TEST(AnalysisFinding, LocationTextNamesMemberAndLine)
{
    // Varies only the member and the line, the two values the location is made from.
    const auto at = [](const char* member, qint32 line) {
        return AnalysisFinding(AnalysisSeverity::Low, line, {}, {}, {}, {}, QString::fromLatin1(member)).LocationText();
    };
    // Zero and negative lines both mean no line. Qt treats a null and an empty QString as equal,
    // so this asks for an empty text, not for a null one.
    EXPECT_EQ(at("", 0), QString());
    EXPECT_EQ(at("", -3), QString());
    // The wording differs with and without a member: a line alone is written with a number sign,
    // after a member name it is not.
    EXPECT_EQ(at("", 12), QStringLiteral("Line #12"));
    EXPECT_EQ(at("ORDENT", 0), QStringLiteral("ORDENT"));
    EXPECT_EQ(at("ORDENT", 12), QStringLiteral("ORDENT at line 12"));
}

TEST(ExceptionMessages, CarriedMessagesWinOverTheFailureText)
{
    // The cast to platform::Error below picks the base class's plain-text Message; called on a
    // MessageException itself, Message gives the localized one.
    const LocalizedMessage keyed = LocalizedMessage::Create(QStringLiteral("Ai.AnswerEmpty"));
    EXPECT_EQ(ExceptionMessages::ToMessage(MessageException(keyed)), keyed);
    // The failure's plain text is the key.
    EXPECT_EQ(static_cast<const platform::Error&>(MessageException(keyed)).Message(), keyed.Key());
    // Without a carried message, the plain text becomes the argument of a general message, just as
    // for a standard exception.
    EXPECT_EQ(ExceptionMessages::ToMessage(MessageException(QStringLiteral("plain text"))),
        LocalizedMessage::Create(QStringLiteral("Ai.UnexpectedError"), {QStringLiteral("plain text")}));
    EXPECT_EQ(ExceptionMessages::ToMessage(std::runtime_error("boom")),
        LocalizedMessage::Create(QStringLiteral("Ai.UnexpectedError"), {QStringLiteral("boom")}));
    // The exception_ptr form must find the same carried message as the direct form. A null pointer
    // is a caller's error, not an unknown failure.
    EXPECT_EQ(ExceptionMessages::ToMessage(std::make_exception_ptr(MessageException(keyed))), keyed);
    EXPECT_THROW(ExceptionMessages::ToMessage(std::exception_ptr()), platform::ArgumentNullError);
    // An empty message is refused on construction, so a MessageException cannot be mistaken for
    // the empty result that ParseFailure uses for success.
    EXPECT_THROW(MessageException(LocalizedMessage::Empty()), platform::ArgumentError);
    // A message failure is an invalid operation, as the failure classifier expects.
    EXPECT_NE(dynamic_cast<const platform::InvalidOperationError*>(
                  &static_cast<const platform::Error&>(MessageException(keyed))),
        nullptr);
}
