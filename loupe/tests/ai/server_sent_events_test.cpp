// The event-stream reader under every way a stream can arrive in pieces, and the events it
// gives the client.

#include "loupe/ai/messages_client.h"
#include "loupe/ai/server_sent_events.h"

#include "testing/aihost/ai_host.h"

#include <gtest/gtest.h>

using loupe::MessagesClient;
using loupe::MessageStreamEvent;
using loupe::ServerSentEvent;
using loupe::ServerSentEventReader;

namespace {

// One reader takes both pieces, so whatever it holds at the cut has to carry over into the second
// call. A cut at 0 or at the full size makes one piece empty, which must change nothing.
QList<ServerSentEvent> ReadInPieces(const QByteArray& stream, qsizetype cut)
{
    ServerSentEventReader reader;
    QList<ServerSentEvent> events = reader.Feed(stream.left(cut));
    events += reader.Feed(stream.mid(cut));
    return events;
}

} // namespace

TEST(ServerSentEvents, AStreamCutAtAnyByteGivesTheSameEvents)
{
    // Characters of several bytes and quoted JSON in the text make some cuts fall inside a
    // character or an escape.
    aihost::Reply reply = aihost::Reply::Answer(QStringLiteral("Gr\u00fc\u00dfe \U0001F600 {\"a\": 1}"));
    QByteArray stream = aihost::AiHost::StreamEvents(reply, "claude-sonnet-4").join();
    // The same stream with CR LF line ends, and with a comment between events.
    QByteArray crlf = stream;
    // Here a cut can fall between CR and LF. The reader must still take the pair as one line end;
    // counting two would see a blank line and end the event too early.
    crlf.replace("\n", "\r\n");
    for (const QByteArray& form : {stream, crlf, QByteArray(": keep-alive\n\n") + stream}) {
        ServerSentEventReader whole;
        const QList<ServerSentEvent> expected = whole.Feed(form);
        // The comment in the third form adds no event, so all three forms give 17.
        ASSERT_EQ(expected.size(), 17);
        EXPECT_FALSE(whole.HasPartialEvent());
        // Includes the cut after the last byte. Stops at the first mismatch, as one fault would
        // otherwise be reported for nearly every position.
        for (qsizetype cut = 0; cut <= form.size(); ++cut)
            ASSERT_EQ(ReadInPieces(form, cut), expected) << "cut at " << cut;

        // The hardest split: no call brings more than one byte, so every decision rests on what
        // the reader has kept.
        ServerSentEventReader byteByByte;
        QList<ServerSentEvent> events;
        for (const char c : form)
            events += byteByByte.Feed(QByteArray(1, c));
        EXPECT_EQ(events, expected);
    }
}

TEST(ServerSentEvents, FieldsFollowTheEventStreamRules)
{
    ServerSentEventReader reader;
    const QList<ServerSentEvent> events
        = reader.Feed("event: first\rdata: one\r\ndata:two\n\n" // CR, CR LF and LF; the blank after ':' is optional
                      "id: 7\nretry: 10\ndata\n\n"              // unknown fields ignored; a bare field name
                      "event: nothing\n\n"                      // no data: no event
                      "data:  spaced\n\n"                       // only one blank goes
                      "data: unfinished");
    ASSERT_EQ(events.size(), 3);
    // The two data lines are joined by a line feed, though they ended in CR LF and LF.
    EXPECT_EQ(events[0], (ServerSentEvent{"first", "one\ntwo"}));
    // A bare data field adds an empty line of data, so an event is given, though its name and data
    // are empty.
    EXPECT_EQ(events[1], (ServerSentEvent{"", ""}));
    EXPECT_EQ(events[2], (ServerSentEvent{"", " spaced"}));
    // No blank line closed the last event, so it is held back and not given to the caller.
    EXPECT_TRUE(reader.HasPartialEvent());
}

TEST(ServerSentEvents, TheClientReadsTheEventsItNeeds)
{
    using Kind = MessageStreamEvent::Kind;
    ServerSentEventReader reader;
    aihost::Reply reply = aihost::Reply::Answer(QStringLiteral("abcdef"));
    QList<MessageStreamEvent> events;
    for (const ServerSentEvent& raw : reader.Feed(aihost::AiHost::StreamEvents(reply, "m").join()))
        events.append(MessagesClient::ReadStreamEvent(raw.Name, raw.Data));

    ASSERT_EQ(events.size(), 17);
    EXPECT_EQ(events.front().EventKind, Kind::MessageStart);
    EXPECT_EQ(events.front().InputTokens, 1200);
    QString text;
    int nonText = 0;
    // Joins the text deltas and counts those without text: one block delta carries something else
    // and must not end up in the answer.
    for (const MessageStreamEvent& event : events) {
        if (event.EventKind == Kind::ContentBlockDelta && event.Text)
            text += *event.Text;
        else if (event.EventKind == Kind::ContentBlockDelta)
            ++nonText;
    }
    EXPECT_EQ(text, QStringLiteral("abcdef"));
    EXPECT_EQ(nonText, 1);
    // Of the 17 events the last is the stop, so index 15 is the one before it, which brings the
    // stop reason and the output tokens.
    EXPECT_EQ(events[15].EventKind, Kind::MessageDelta);
    EXPECT_EQ(events[15].StopReason, QStringLiteral("end_turn"));
    EXPECT_EQ(events[15].OutputTokens, 340);
    EXPECT_EQ(events.back().EventKind, Kind::MessageStop);

    // A null stop reason reads as absent, not as an empty string.
    EXPECT_EQ(
        MessagesClient::ReadStreamEvent("message_delta", R"({"type":"message_delta","delta":{"stop_reason":null}})")
            .StopReason,
        std::nullopt);
    EXPECT_EQ(MessagesClient::ReadStreamEvent("ping", "{}").EventKind, Kind::Ping);
    // An error can arrive after the stream has begun, when the HTTP status can no longer show it,
    // so the event itself is turned into an exception.
    EXPECT_THROW(MessagesClient::ReadStreamEvent(
                     "error", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"),
        loupe::ApiServiceError);
    // Broken JSON gives the same exception type, so callers need not handle the parser's own.
    EXPECT_THROW(MessagesClient::ReadStreamEvent("content_block_delta", "{\"type\":"), loupe::ApiServiceError);
}

// A line that never ends, or an event of endless data lines, ends the stream at the bound;
// one just under it is read.
TEST(ServerSentEvents, LinesAndEventsAreBounded)
{
    constexpr qsizetype bound = loupe::ServerSentEventReader::MaxEventSize;
    {
        loupe::ServerSentEventReader reader;
        // The field name, colon and blank take 6 bytes, so with bound - 7 bytes of data the line
        // is bound - 1 long, one under the limit.
        const QList<loupe::ServerSentEvent> events = reader.Feed("data: " + QByteArray(bound - 7, 'x') + "\n\n");
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.front().Data.size(), bound - 7);
    }
    {
        loupe::ServerSentEventReader reader;
        // Fed apart from the data, so the reader has to count across calls: 6 bytes kept and bound
        // more, with no line end, go over the limit.
        reader.Feed("data: ");
        EXPECT_THROW(reader.Feed(QByteArray(bound, 'x')), loupe::ApiReplyTooLargeError);
    }
    {
        loupe::ServerSentEventReader reader;
        // Each line is complete and short enough by itself, so only a count over the whole event
        // can stop this. Without a blank line the event never ends, and 32 lines bring 2 MiB of
        // data.
        const QByteArray line = "data: " + QByteArray(64 * 1024, 'x') + "\n";
        EXPECT_THROW(for (int i = 0; i < 32; ++i) reader.Feed(line), loupe::ApiReplyTooLargeError);
    }
}
