// The bodies the Messages client sends, byte for byte: an analysis (one user message) as it
// has always been sent, and a conversation with its system text and turns.

#include "loupe/ai/messages_client.h"

#include "testsupport/golden_file.h"

#include <gtest/gtest.h>

namespace {

using namespace loupe;

// Base request of both tests; the conversation test adds a system text and turns to it.
MessageRequest Analysis()
{
    MessageRequest request;
    request.Model = QStringLiteral("claude-sonnet-4-5");
    request.MaxTokens = 8000;
    // Holds a double quote, a backslash, line feeds and a non-ASCII letter, so the golden file
    // also pins how each is escaped or encoded in the JSON.
    request.Prompt = QStringLiteral("Analyse this RPG member:\n     C     EVAL      X = 'a\"b\\c' + \u00f1\n");
    return request;
}

TEST(MessagesBodyTest, AnAnalysisIsOneUserMessageAsBefore)
{
    // The two bodies differ only in the stream argument, and each is closed by a line feed.
    const QByteArray body = MessagesClient::MessagesBody(Analysis(), false) + '\n'
        + MessagesClient::MessagesBody(Analysis(), true) + '\n';
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("messages_body_analysis.txt"), body));
}

TEST(MessagesBodyTest, AConversationGoesWithItsSystemTextAndTurnsInOrder)
{
    MessageRequest request = Analysis();
    request.System = QStringLiteral("You answer in JSON.");
    // Prompt is still set from Analysis(), yet the expected body holds only these turns: once
    // there are turns, the prompt is not sent.
    request.Turns = {{MessageTurn::Role::User, QStringLiteral("How many?")},
        {MessageTurn::Role::Assistant, QStringLiteral("{\"action\":\"RUN_SQL\"}")},
        {MessageTurn::Role::User, QStringLiteral("Rows: 3")}};
    // Compared as bytes, not as parsed JSON, so key order and spacing count too.
    EXPECT_EQ(MessagesClient::MessagesBody(request, false),
        QByteArray("{\"model\":\"claude-sonnet-4-5\",\"max_tokens\":8000,\"system\":\"You answer in JSON.\","
                   "\"messages\":[{\"role\":\"user\",\"content\":\"How many?\"},{\"role\":\"assistant\","
                   "\"content\":\"{\\\"action\\\":\\\"RUN_SQL\\\"}\"},{\"role\":\"user\",\"content\":\"Rows: 3\"}],"
                   "\"stream\":false}"));
}

} // namespace
