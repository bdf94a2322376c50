// How the client reads replies off the wire, against a peer that sends exactly the bytes of
// each case: multi-line replies, lines that end a reply early, line ends split across segments,
// a stream that ends mid-reply, ISO-8859-1, and USER answered at once.

#include "ftp_test_support.h"

namespace keel {
namespace {

using ftptest::ScriptedPeer;

struct ReplyCase {
    const char* name;
    QList<QByteArray> greeting; // pieces, each in a segment of its own
    bool closeAfterGreeting;
    // The greeting, then the replies read by one NOOP each.
    QList<FtpReply> replies;
};

TEST(FtpClientReplies, ReadAsTheLinesSay)
{
    const ReplyCase cases[] = {
        {"multi-line 230", {"230-Welcome\r\n230-Second line\r\n230 Done\r\n"}, false,
            {FtpReply(230, QStringLiteral("230-Welcome\n230-Second line\n230 Done"))}},
        {"a continuation line that looks final ends the reply; the rest opens the next",
            {"230-Welcome\r\n230 looks final\r\n230 Done\r\n"}, false,
            {FtpReply(230, QStringLiteral("230-Welcome\n230 looks final")), FtpReply(230, QStringLiteral("230 Done"))}},
        {"012 gives 12", {"012 x\r\n"}, false, {FtpReply(12, QStringLiteral("012 x"))}},
        {"the code comes from a later line", {"Hello there\r\n220 Ready\r\n"}, false,
            {FtpReply(220, QStringLiteral("Hello there\n220 Ready"))}},
        {"a leading blank is never final", {"220-a\r\n 220 indented\r\n220 end\r\n"}, false,
            {FtpReply(220, QStringLiteral("220-a\n 220 indented\n220 end"))}},
        {"a lone CR ends a line", {"220-a\r220 b\r"}, false, {FtpReply(220, QStringLiteral("220-a\n220 b"))}},
        {"an LF in the next segment belongs to the CR before it", {"220-a\r", "\n220 b\r", "\n"}, false,
            {FtpReply(220, QStringLiteral("220-a\n220 b"))}},
        {"a bare LF ends a line", {"220-a\n220 b\n"}, false, {FtpReply(220, QStringLiteral("220-a\n220 b"))}},
        {"ISO-8859-1", {"220 Caf\xe9 \xbf\r\n"}, false, {FtpReply(220, QString::fromUtf8("220 Café ¿"))}},
        {"a stream that ends mid-reply gives what came", {"220-first\r\n220-second"}, true,
            {FtpReply(220, QStringLiteral("220-first\n220-second"))}},
        {"a stream that ends at once gives code 0", {}, true, {FtpReply()}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(c.greeting, {}, c.closeAfterGreeting);
        auto client = ftptest::Connect(peer.Port());
        // The greeting may come in pieces; the client waits for its final line.
        EXPECT_EQ(client->Greeting(), c.replies[0]);
        for (qsizetype i = 1; i < c.replies.size(); ++i)
            EXPECT_EQ(ftptest::Send(*client, QStringLiteral("NOOP")), c.replies[i]);
        client.reset();
    }
}

TEST(FtpClientReplies, LoginStopsAtTheFirstReplyUnlessAPasswordIsAsked)
{
    struct LoginCase {
        QByteArray userAnswer;
        int code;
        QStringList sent;
    };
    const LoginCase cases[] = {
        {"230 Logged on without a password.\r\n", 230, {QStringLiteral("USER me")}},
        {"530 Not you.\r\n", 530, {QStringLiteral("USER me")}},
        {"332 Need account.\r\n", 332, {QStringLiteral("USER me")}},
        {"331 Password?\r\n", 230, {QStringLiteral("USER me"), QStringLiteral("PASS secret")}},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.userAnswer.constData());
        ScriptedPeer peer({"220 Hi\r\n"}, {c.userAnswer, "230 In.\r\n"});
        auto client = ftptest::Connect(peer.Port());
        const FtpReply reply = testsupport::Run(
            client->LoginAsync(QStringLiteral("me"), QStringLiteral("secret"), platform::CancellationToken()));
        EXPECT_EQ(reply.Code(), c.code);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return peer.Received().size() >= c.sent.size(); }));
        EXPECT_EQ(peer.Received(), c.sent);
    }
}

TEST(FtpClientReplies, AReplyWithoutEndIsCutOffAtItsBound)
{
    QByteArray flood = "220-";
    flood.append(QByteArray(FtpClient::MaxReplySize + 10, 'x'));
    ScriptedPeer peer(QList<QByteArray>{flood}, {});
    EXPECT_THROW(ftptest::Connect(peer.Port()), platform::IoError);
}

} // namespace
} // namespace keel
