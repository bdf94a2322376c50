// The decision protocol: replies read into decisions, decisions written back cautiously, and the
// system prompt against its golden file, its protocol lines read by the parser.

#include "pilot/runtime/agent_model_json.h"
#include "pilot/runtime/agent_prompt_builder.h"
#include "pilot/runtime/agent_run_exception.h"
#include "runtime_fixtures.h"

#include "pilot/agents/agent_chat_text.h"
#include "platform/errors.h"
#include "testsupport/golden_file.h"

#include <gtest/gtest.h>

namespace {

using namespace pilot;

// Reduces the outcome of a parse to one comparable string: the key of the error when
// AgentRunException is thrown, or "parsed" when nothing is. A case that unexpectedly parses then
// shows up as an ordinary mismatch against its expected key. An exception of another type isn't
// caught here and fails the calling test.
std::string KeyOf(const QString& reply)
{
    try {
        AgentModelJson::ParseDecision(reply);
    } catch (const AgentRunException& error) {
        return error.Error().Key().toStdString();
    }
    return "parsed";
}

TEST(AgentModelJsonTest, ReadsTheObjectOutOfProseAndFencesWhateverTheKindsCase)
{
    // The object is found between prose and a code fence. The statement loses its outer blanks, so
    // "  SELECT 1 " becomes "SELECT 1". The call id comes from the second argument, not from the
    // reply.
    const AgentDecision run = AgentModelJson::ParseDecision(
        QStringLiteral("Let me look.\n```json\n{\"action\": \"run_sql\", \"sql\": \"  SELECT 1 \", \"purpose\": "
                       "\"count\", \"answer\": \"ignored\"}\n```\nDone."),
        QStringLiteral("c1"));
    EXPECT_EQ(run.Kind(), AgentDecisionKind::RunStatement);
    EXPECT_EQ(run.Statement(), QStringLiteral("SELECT 1"));
    EXPECT_EQ(run.Purpose(), QStringLiteral("count"));
    EXPECT_EQ(run.CallId(), QStringLiteral("c1"));
    // A field that belongs to another kind of decision is dropped even when the reply supplies it.
    // Notes stay unset, which is a different state from an empty list.
    EXPECT_TRUE(run.Answer().isEmpty() && !run.Notes().has_value());

    // "Final_Answer" in mixed case still selects the kind. The wire names differ from the
    // accessors: short_answer is read through DisplayAnswer and final_sql through FinalStatement.
    const AgentDecision final = AgentModelJson::ParseDecision(QStringLiteral(
        "{\"action\":\"Final_Answer\",\"answer\":\"12 rows\",\"short_answer\":\"12\",\"final_sql\":\"SELECT 2\","
        "\"notes\":[\"a\",1,\"\",\" \"],\"explanation\":\"e\",\"reason\":\"ignored\"}"));
    EXPECT_EQ(final.Kind(), AgentDecisionKind::FinalAnswer);
    EXPECT_EQ(final.Answer(), QStringLiteral("12 rows"));
    EXPECT_EQ(final.DisplayAnswer(), QStringLiteral("12"));
    EXPECT_EQ(final.FinalStatement(), QStringLiteral("SELECT 2"));
    // Strings only, empty ones dropped, blank ones kept.
    EXPECT_EQ(final.NoteList(), (QList<QString>{QStringLiteral("a"), QStringLiteral(" ")}));
    EXPECT_TRUE(final.Reason().isEmpty() && !final.Suggestions().has_value());

    // A field of the wrong JSON type reads as empty and does not spoil the decision: the number 42
    // is not turned into the text "42", and a lone string is not wrapped into a list.
    const AgentDecision giveUp = AgentModelJson::ParseDecision(
        QStringLiteral("{\"action\":\"give_up\",\"reason\":42,\"suggestions\":\"not a list\"}"));
    EXPECT_EQ(giveUp.Kind(), AgentDecisionKind::GiveUp);
    EXPECT_TRUE(giveUp.Reason().isEmpty());
    EXPECT_TRUE(giveUp.SuggestionList().isEmpty());
}

TEST(AgentModelJsonTest, UnusableRepliesNameTheirFailureAndCarryAPreview)
{
    // Braces in the wrong order count as no object at all. Two objects in one reply are invalid
    // JSON; neither one is picked. The bracket row is balanced, but its 70 arrays inside an object
    // exceed the depth the parser accepts. A missing action fails with the same key as an unknown
    // one.
    const struct {
        QString reply;
        const char* key;
    } cases[] = {
        {QStringLiteral("I cannot answer that."), AgentModelJson::NoObjectKey},
        {QStringLiteral("} backwards {"), AgentModelJson::NoObjectKey},
        {QString(), AgentModelJson::NoObjectKey},
        {QStringLiteral("{\"action\":\"RUN_SQL\"} and {\"action\":\"GIVE_UP\"}"), AgentModelJson::InvalidJsonKey},
        {QStringLiteral("{\"action\":\"RUN_SQL\",}"), AgentModelJson::InvalidJsonKey},
        {QStringLiteral("{\"a\":") + QString(70, u'[') + QString(70, u']') + u'}', AgentModelJson::InvalidJsonKey},
        {QStringLiteral("{\"action\":\"DANCE\"}"), AgentModelJson::UnknownKindKey},
        {QStringLiteral("{\"sql\":\"SELECT 1\"}"), AgentModelJson::UnknownKindKey},
    };
    // KeyOf returns a std::string, so the comparison with the const char* key is by content, not
    // by pointer.
    for (const auto& row : cases)
        EXPECT_EQ(KeyOf(row.reply), row.key) << row.reply.toStdString();

    try {
        AgentModelJson::ParseDecision(QStringLiteral("{\"sql\":1}"));
        // Reached only when nothing was thrown. Without it the catch block would be skipped and
        // the test would pass having checked nothing.
        ADD_FAILURE();
    } catch (const AgentRunException& error) {
        // With no action in the reply, the error still carries one argument, an empty text, so a
        // message with a placeholder has something to fill it. The exception's what() is the key
        // itself.
        EXPECT_EQ(error.Error().Arguments(), QVariantList{QStringLiteral("")});
        EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromLatin1(AgentModelJson::UnknownKindKey));
    }
    try {
        AgentModelJson::ParseDecision(QString(2000, u'x'));
        ADD_FAILURE();
    } catch (const AgentRunException& error) {
        // The preview is cut to 800 characters and an ellipsis is added: 2000 characters in, 801
        // out.
        EXPECT_EQ(error.ReplyExcerpt(), QString(800, u'x') + QChar(0x2026));
    }
    // A default-constructed exception must be usable, with an empty error, preview and message.
    const AgentRunException bare;
    EXPECT_TRUE(bare.Error().IsEmpty());
    EXPECT_TRUE(bare.ReplyExcerpt().isEmpty() && bare.Message().isEmpty());
}

TEST(AgentModelJsonTest, WritesCompactJsonThatEscapesCautiouslyAndReadsBack)
{
    // The statement holds the characters that have a special meaning in markup or quoting, and the
    // purpose adds a letter beyond ASCII, a line feed and a backslash.
    const AgentDecision run(AgentDecisionKind::RunStatement,
        QStringLiteral("SELECT A FROM T WHERE B < 'x' + 1 & \"q\""), QStringLiteral("\u00f1\n\\"));
    const QString written = AgentModelJson::WriteDecision(run);
    EXPECT_EQ(written,
        QStringLiteral("{\"action\":\"RUN_SQL\",\"sql\":\"SELECT A FROM T WHERE B \\u003c \\u0027x\\u0027 \\u002b 1 "
                       "\\u0026 \\u0022q\\u0022\",\"purpose\":\"\\u00f1\\n\\\\\"}"));
    // The escapes are only another spelling, so parsing restores a decision equal to the one
    // written.
    EXPECT_EQ(AgentModelJson::ParseDecision(written), run);

    // Fields without a value are written as empty strings or empty lists, never left out, so each
    // kind has a fixed shape.
    EXPECT_EQ(AgentModelJson::WriteDecision(AgentDecision(AgentDecisionKind::FinalAnswer)),
        QStringLiteral("{\"action\":\"FINAL_ANSWER\",\"answer\":\"\",\"short_answer\":\"\",\"final_sql\":\"\","
                       "\"notes\":[],\"explanation\":\"\"}"));
    EXPECT_EQ(AgentModelJson::WriteDecision(AgentDecision(AgentDecisionKind::GiveUp)),
        QStringLiteral("{\"action\":\"GIVE_UP\",\"reason\":\"\",\"suggestions\":[]}"));
    // A written give-up reads back as one: the model may copy its earlier turns.
    EXPECT_EQ(
        AgentModelJson::ParseDecision(AgentModelJson::WriteDecision(AgentDecision(AgentDecisionKind::GiveUp))).Kind(),
        AgentDecisionKind::GiveUp);
}

// Extends the payroll agent with what the optional parts of the prompt need: an alias, a column
// description, coded values, a relation, guidance, notes and an example. The golden file depends
// on these texts, so a change here means a change there. Two of them contain line breaks on
// purpose to exercise how the prompt lays them out.
AgentDefinition PromptAgent(AgentRunSettings settings)
{
    const AgentDefinition base = pilottest::PayrollAgent(settings);
    // Works on a copy of the list and replaces its first table; the others stay as the fixture has
    // them. Columns are picked by position (0, 2, 3 and 5), so reordering the fixture's columns
    // changes this agent.
    QList<AgentTable> tables = base.TableList();
    tables[0]
        = tables[0]
              .WithAlias(QStringLiteral("Staff"))
              .WithColumns(QList<AgentColumn>{
                  tables[0].ColumnList()[0].WithIsKey(true).WithDescription(QStringLiteral("Number\nof the employee")),
                  tables[0]
                      .ColumnList()[2]
                      .WithKind(AgentColumnKind::Flag)
                      .WithValues(QList<AgentNamedText>{AgentNamedText(QStringLiteral("A"), QStringLiteral("Accounts")),
                          AgentNamedText(QStringLiteral("B"), QStringLiteral("Sales"))}),
                  tables[0].ColumnList()[3], tables[0].ColumnList()[5]});
    return AgentDefinition(base.Id(), base.Name(), base.Description(), base.Badge(), 1, QString(), ZeroDateTime(),
        ZeroDateTime(), base.Symbol(), AgentStatus::Ready, 7, QString(), tables,
        QList<AgentRelation>{AgentRelation(QStringLiteral("LIB/ORDERS"), QStringLiteral("EMP_ID"),
            QStringLiteral("LIB/EMP"), QStringLiteral("EMPNO"), AgentRelationKind::ManyToOne)},
        QList<QString>{QStringLiteral("Count only open orders.")},
        QList<QString>{QStringLiteral("Amounts are in euros.")},
        QList<AgentExample>{
            AgentExample(QStringLiteral("How many employees?"), QStringLiteral("SELECT COUNT(*)\r\nFROM LIB.EMP"))},
        std::nullopt, settings);
}

TEST(AgentPromptBuilderTest, ThePromptMatchesItsGoldenFileAndItsProtocolLinesParse)
{
    // The fixed date keeps the text repeatable. The empty language code leaves the choice to the
    // agent's own setting, here "en".
    const QString prompt = AgentPromptBuilder::BuildSystemPrompt(
        PromptAgent(AgentRunSettings().WithLanguage(QStringLiteral("en"))), QDate(2026, 12, 27), false, QString());
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("system_prompt.txt"), prompt.toUtf8()));
    const QStringList lines = prompt.split(u'\n');
    int examples = 0;
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), 230) << line.toStdString();
        // Lines starting with "To " show the model how to reply. Feeding the whole line to the
        // parser works because it takes the object out of the surrounding prose.
        if (line.startsWith(QStringLiteral("To "))) {
            EXPECT_NO_THROW(AgentModelJson::ParseDecision(line)) << line.toStdString();
            ++examples;
        }
    }
    // Guards the loop: if the wording of these lines changed, no line would match and the parse
    // check would pass without running.
    EXPECT_EQ(examples, 3);
    // The language text stands twice: after the opening and as the last line.
    const QString language = AgentPromptBuilder::LanguageText(QStringLiteral("en"));
    EXPECT_EQ(prompt.count(language), 2);
    EXPECT_TRUE(prompt.endsWith(language + u'\n'));
}

TEST(AgentPromptBuilderTest, SectionsLanguageAndTheSpokenLine)
{
    // This agent has no relations, guidance or examples, so their headings must be missing
    // altogether, while the statement and answer rules stay.
    const AgentDefinition bare = pilottest::PayrollAgent(AgentRunSettings().WithLanguage(QStringLiteral("es")));
    const QString typed = AgentPromptBuilder::BuildSystemPrompt(bare, QDate(2026, 1, 2), false, QStringLiteral(" "));
    EXPECT_FALSE(typed.contains(QStringLiteral("Relations:")));
    EXPECT_FALSE(typed.contains(QStringLiteral("Guidance of the agent:")));
    EXPECT_FALSE(typed.contains(QStringLiteral("Examples of questions:")));
    EXPECT_TRUE(typed.contains(QStringLiteral("Statement rules:")) && typed.contains(QStringLiteral("Answer rules:")));
    EXPECT_TRUE(typed.contains(QStringLiteral("Today: 2026-01-02.")));
    EXPECT_EQ(typed.count(AgentPromptBuilder::LanguageText(QStringLiteral("es"))), 2)
        << "a blank code means the agent's";

    const QString spoken
        = AgentPromptBuilder::BuildSystemPrompt(bare, QDate(2026, 1, 2), true, QStringLiteral("en-GB"));
    // Speech adds exactly one line at the very end and changes nothing before it. The code "en-GB"
    // given for the run takes the place of the agent's "es" in both prompts.
    EXPECT_EQ(spoken,
        AgentPromptBuilder::BuildSystemPrompt(bare, QDate(2026, 1, 2), false, QStringLiteral("en-GB"))
            + AgentChatText::LanguageInstruction(QStringLiteral("en-GB")) + u'\n');

    const QString privacy = AgentPromptBuilder::BuildSystemPrompt(
        pilottest::PayrollAgent(AgentRunSettings().WithAnswerMode(AgentAnswerMode::Private)), QDate(2026, 1, 2), false,
        QString());
    // Private mode adds three lines. Line counts are compared instead of text because the two
    // agents also differ in their language setting.
    EXPECT_EQ(privacy.split(u'\n').size(), typed.split(u'\n').size() + 3);
    EXPECT_THROW(
        AgentPromptBuilder::BuildSystemPrompt(nullptr, QDate(), false, QString()), platform::ArgumentNullError);

    // A logical file from the catalogue says so, with its keys and what it selects.
    QList<AgentTable> tables = bare.TableList();
    // Kind 1 is the one the prompt describes as a logical file; the key columns appear joined by
    // commas and the note follows "Rows it selects:".
    tables[1] = tables[1]
                    .WithKind(AgentTableKind(1))
                    .WithKindColumns(QList<QString>{QStringLiteral("EMP_ID"), QStringLiteral("ID")})
                    .WithKindNote(QStringLiteral("open orders"));
    const QString logical
        = AgentPromptBuilder::BuildSystemPrompt(bare.WithTables(tables), QDate(2026, 1, 2), false, QString());
    EXPECT_TRUE(logical.contains(QStringLiteral(
        "LIB.ORDERS (shown to the user as ORDERS) - Orders\nThis is a logical file, keyed by EMP_ID, ID, "
        "read like any table.\nRows it selects: open orders\n")));
}

} // namespace
