// The chat's texts: language instruction, answer line, greeting by the hour, greeting test.

#include "agent_fixtures.h"

#include "pilot/agents/agent_chat_text.h"

#include <gtest/gtest.h>

namespace {

using namespace pilot;

// Varies only what the answer line is tested on, the decision and the unverified values; the other
// parts of the run result stay empty or zero.
AgentRunResult RunOf(AgentDecision decision, QStringList unverified = {})
{
    return AgentRunResult(std::move(decision), std::nullopt, QString(), 0, TokenUsage{}, QString(),
        std::chrono::nanoseconds(0), std::move(unverified), platform::LocalizedMessage::Empty(), {});
}

// The display answer defaults to a null string, which stands for a decision that brought none of
// its own.
AgentDecision Final(const QString& answer, const QString& displayAnswer = QString())
{
    return AgentDecision(AgentDecisionKind::FinalAnswer, QString(), QString(), answer, displayAnswer);
}

TEST(AgentChatTextTest, ThePrimaryLanguageAndItsInstruction)
{
    // Blanks around the code, letter case and a region after either a hyphen or an underscore make
    // no difference.
    for (const char* code : {"es", "ES", "  es ", "es-MX", "Es_ar"})
        EXPECT_TRUE(AgentChatText::IsPrimaryLanguage(QString::fromLatin1(code))) << code;
    // Sharing a letter with the code is not enough: "e" and " s" are each one letter short, and
    // "se" has the right letters in the wrong order.
    for (const char* code : {"", "e", "en", "se", " s"})
        EXPECT_FALSE(AgentChatText::IsPrimaryLanguage(QString::fromLatin1(code))) << code;
    EXPECT_FALSE(AgentChatText::IsPrimaryLanguage(QString()));

    const QString spanish = AgentChatText::LanguageInstruction(QStringLiteral("es"));
    const QString english = AgentChatText::LanguageInstruction(QStringLiteral("en"));
    // A null language gets the English text, which agrees with IsPrimaryLanguage refusing a null
    // code above.
    EXPECT_EQ(AgentChatText::LanguageInstruction(QString()), english);
    // The closing instruction has to be the very end of the language instruction, so text added
    // after it fails here.
    EXPECT_TRUE(spanish.endsWith(AgentChatText::ClosingInstruction(QStringLiteral("es"))));
    EXPECT_TRUE(english.endsWith(AgentChatText::ClosingInstruction(QStringLiteral("en"))));
    EXPECT_NE(AgentChatText::ClosingInstruction(QStringLiteral("es")),
        AgentChatText::ClosingInstruction(QStringLiteral("en")));
    // A shared opening and common text, one word of language apart.
    EXPECT_TRUE(spanish.contains(QStringLiteral("Spanish")));
    EXPECT_TRUE(english.contains(QStringLiteral("English")));
    const QString head = QStringLiteral("Answer the user in ");
    EXPECT_TRUE(spanish.startsWith(head) && english.startsWith(head));
}

TEST(AgentChatTextTest, CleanTextMakesOnePlainLineOrNothing)
{
    const QString word = QStringLiteral("abcd ");
    // 64 times five characters is 320; trimming drops the last blank and leaves 319, and the x
    // brings it back to 320. With single blanks inside and none at the ends, cleaning has nothing
    // to change in this text.
    const QString exactly320 = word.repeated(64).trimmed() + QStringLiteral("x"); // 319 + 1
    ASSERT_EQ(exactly320.size(), 320);
    const struct {
        const char* what;
        QString text;
        QString clean;
    } cases[] = {
        {"absent", QString(), QStringLiteral("")},
        {"a table", QStringLiteral("| a | b |"), QStringLiteral("")},
        {"a bar anywhere", QStringLiteral("one | two"), QStringLiteral("")},
        {"mark-up and line breaks", QStringLiteral("**Total:** 12\r\n\n# `x` ~_y_~\t z"),
            QStringLiteral("Total: 12 x y z")},
        {"control characters", QStringLiteral("a\u0085b\u007fc\u0001"), QStringLiteral("a b c")},
        {"exactly 320", exactly320, exactly320},
        {"321 after cleaning", exactly320 + QStringLiteral("y"), QStringLiteral("")},
        {"321 before, 320 after", QStringLiteral("*") + exactly320, exactly320},
    };
    // The limit counts what is left after cleaning: an asterisk before 320 characters is removed
    // and the text passes, while 321 plain characters give nothing instead of a shortened line.
    // Mark-up signs vanish without a gap, whereas line breaks, tabs and control characters become
    // blanks that are then merged and trimmed. QString compares null and empty as equal, so the
    // empty expectations do not tell the two apart.
    for (const auto& row : cases)
        EXPECT_EQ(AgentChatText::CleanText(row.text), row.clean) << row.what;
}

TEST(AgentChatTextTest, TheAnswerLineOfARun)
{
    // The reason for giving up is the last argument, and the answer fields before it stay null, so
    // the expected line can only come from that reason.
    const AgentDecision giveUp(AgentDecisionKind::GiveUp, QString(), QString(), QString(), QString(), QString(),
        std::nullopt, QString(), QStringLiteral("No **table** holds that."));
    // An unverified value does not hold back the reason for giving up, unlike a final answer in
    // the next check; the reason is still cleaned of its mark-up.
    EXPECT_EQ(AgentChatText::AnswerText(RunOf(giveUp, {QStringLiteral("12")})), QStringLiteral("No table holds that."));
    // A final answer with an unverified value yields no line at all, not even from its display
    // answer.
    EXPECT_EQ(AgentChatText::AnswerText(
                  RunOf(Final(QStringLiteral("It is 12."), QStringLiteral("12")), {QStringLiteral("12")})),
        QStringLiteral(""));
    // A display answer of blanks counts as missing, so the line falls back to the full answer,
    // cleaned of its asterisks.
    EXPECT_EQ(AgentChatText::AnswerText(RunOf(Final(QStringLiteral("It is **12**."), QStringLiteral("  ")))),
        QStringLiteral("It is 12."));
    // A display answer with text wins over the full answer and is trimmed.
    EXPECT_EQ(AgentChatText::AnswerText(RunOf(Final(QStringLiteral("It is 12."), QStringLiteral(" Twelve ")))),
        QStringLiteral("Twelve"));
    // Left as it is: an answer holding a table has no line of its own here.
    EXPECT_EQ(AgentChatText::AnswerText(RunOf(Final(QStringLiteral("| a |\n| 1 |")))), QStringLiteral(""));
}

TEST(AgentChatTextTest, TheGreetingFollowsTheHourInTheTimesOwnOffset)
{
    // The rows sit on both sides of each change, at 6, 12 and 20 o'clock, so a bound moved by one
    // second or compared the wrong way fails. Midnight belongs to the evening greeting, which
    // therefore runs across the change of day.
    const struct {
        const char* clock;
        const char* key;
    } hours[] = {
        {"05:59:59", AgentChatText::EveningGreetingKey},
        {"06:00:00", AgentChatText::MorningGreetingKey},
        {"11:59:59", AgentChatText::MorningGreetingKey},
        {"12:00:00", AgentChatText::DayGreetingKey},
        {"19:59:59", AgentChatText::DayGreetingKey},
        {"20:00:00", AgentChatText::EveningGreetingKey},
        {"00:00:00", AgentChatText::EveningGreetingKey},
    };
    // Offsets in minutes on both sides of UTC catch an hour read in UTC: 05:59:59 at -300 is
    // 10:59:59 UTC, which would greet with the morning text, and 06:00:00 at 330 is 00:30:00 UTC,
    // which would greet with the evening one.
    for (const int offset : {-300, 330}) {
        for (const auto& row : hours) {
            const QDateTime time = pilottest::At((QByteArray("2024-05-06T") + row.clock).constData(), offset);
            const platform::LocalizedMessage greeting = AgentChatText::TimeGreeting(time);
            EXPECT_EQ(greeting.Key(), QString::fromLatin1(row.key)) << row.clock << " at " << offset;
            EXPECT_EQ(greeting.ArgumentCount(), 0);
        }
    }
}

TEST(AgentChatTextTest, AGreetingIsOnlyAGreeting)
{
    // Pins the size of the list, so a greeting added or removed has to be reflected here.
    EXPECT_EQ(AgentChatText::Greetings().size(), 13);
    const struct {
        QString text;
        bool greeting;
    } cases[] = {
        {QStringLiteral("¡Hola!"), true},
        {QStringLiteral("  Buenos   días, 2024... "), true},
        {QStringLiteral("hola, agente"), true},
        {QStringLiteral("Agente"), true},
        {QStringLiteral("Qué tal 123"), true},
        {QStringLiteral("hola, ¿cuántos pedidos hay?"), false},
        {QStringLiteral("12345"), false},
        {QStringLiteral("?!"), false},
        {QStringLiteral(""), false},
        {QString(), false},
    };
    // Punctuation, digits and repeated blanks around the known words do not matter, but further
    // words do: a greeting followed by a question must not be taken for a greeting alone. Text
    // with no letters, such as "12345" or "?!", is no greeting either.
    for (const auto& row : cases)
        EXPECT_EQ(AgentChatText::IsGreeting(row.text), row.greeting) << row.text.toStdString();
}

} // namespace
