// The run records' few rules of their own.

#include "pilot/runtime/agent_run_result.h"

#include <gtest/gtest.h>

namespace {

using namespace pilot;

// Checks the small value rules of run results, token counts and query tables without a model, a
// database or a runner. The helper builds a result from a decision and a list of unverified values
// and leaves the other constructor arguments neutral, so a differing outcome comes from those two.
// The cases compare the derived flags, sums and counts with literal values.
AgentRunResult Result(AgentDecision decision, QStringList unverified = {})
{
    return AgentRunResult(std::move(decision), std::nullopt, QString(), 0, TokenUsage{}, QString(),
        std::chrono::nanoseconds(0), std::move(unverified), platform::LocalizedMessage::Empty(), {});
}

TEST(AgentRunResultTest, HasAnswerWantsATextAndNoUnverifiedValue)
{
    const auto final = [](const char* answer, const char* display) {
        return AgentDecision(AgentDecisionKind::FinalAnswer, QString(), QString(), QString::fromUtf8(answer),
            QString::fromUtf8(display));
    };
    // Being answered follows the decision kind, while having an answer also needs a non-blank text
    // in either field and an empty unverified list. Whitespace is no text: the blank row holds a
    // space, a newline and a tab.
    const struct {
        const char* what;
        AgentRunResult result;
        bool hasAnswer;
        bool answered;
    } cases[] = {
        {"an answer", Result(final("It is 12.", "")), true, true},
        {"only a display answer", Result(final(" ", "12")), true, true},
        {"blank texts", Result(final(" \n", "\t")), false, true},
        {"an unverified value", Result(final("It is 12.", "12"), {QStringLiteral("12")}), false, true},
        {"a give-up", Result(AgentDecision(AgentDecisionKind::GiveUp)), false, false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.result.HasAnswer(), row.hasAnswer) << row.what;
        EXPECT_EQ(row.result.IsAnswered(), row.answered) << row.what;
    }
    EXPECT_TRUE(Result(AgentDecision(AgentDecisionKind::GiveUp)).GaveUp());
}

TEST(AgentRunResultTest, TokenUsagesAddFieldByField)
{
    EXPECT_EQ(TokenUsage{}, (TokenUsage{0, 0}));
    EXPECT_EQ((TokenUsage{1, 20} + TokenUsage{300, 4000}), (TokenUsage{301, 4020}));
    // Five thousand million does not fit in 32 bits, so both fields have to add in 64 bits.
    EXPECT_EQ((TokenUsage{5000000000LL, 1}.Add(TokenUsage{1, 5000000000LL})), (TokenUsage{5000000001LL, 5000000001LL}));
}

TEST(AgentRunResultTest, AQueryResultCountsItsRowsAndIsCompactForOneShortRow)
{
    const QList<QueryColumn> four(4, QueryColumn(QStringLiteral("C"), QStringLiteral("INTEGER"), true));
    const ledger::DataRow row(4, QVariant(1));
    EXPECT_TRUE(QueryResultTable(four, {row}, false, {}).IsCompact());
    // One column more than the compact table above, with a matching fifth cell, is enough to lose
    // compactness.
    EXPECT_FALSE(QueryResultTable(four + four.mid(0, 1), {row + row.mid(0, 1)}, false, {}).IsCompact());
    EXPECT_FALSE(QueryResultTable(four, {row, row}, true, {}).IsCompact());
    EXPECT_EQ(QueryResultTable(four, {row, row}, true, {}).RowCount(), 2);
}

} // namespace
