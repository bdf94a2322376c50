// The reply rules on their own: which line ends a reply and gives its code, and how the
// passive-mode reply is read. How a client reads whole replies off the wire is in
// ftp_client_reply_test.cpp.

#include "keel/ftp/ftp_reply.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

namespace keel {
namespace {

// One reply line with the answers both line rules must give. They are kept apart because a line
// can carry a code without ending the reply: "230-Welcome" gives 230 but is not final.
struct LineCase {
    const char* line;
    bool final;
    int code;
};

TEST(FtpReply, FinalLinesAndCodes)
{
    const LineCase cases[] = {
        {"230 User logged on.", true, 230},
        {"230-Welcome", false, 230},
        {"012 x", true, 12}, // leading zeros: the number, not an error
        {"230", false, 230}, // a code without its blank ends nothing
        {"230 ", true, 230},
        {" 230 indented", false, 0}, // a leading blank never ends a reply or gives a code
        {"Welcome to the host", false, 0},
        {"23a x", false, 0},
        {"+23 x", false, 0},
        {"２３０ x", false, 0}, // digits beyond ASCII are not digits here
        {"", false, 0},
    };
    for (const LineCase& c : cases) {
        // Decoded as UTF-8 because one row holds full-width digits; read as Latin-1 they would
        // become other characters and the row would lose its point.
        const QString line = QString::fromUtf8(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FtpReply::IsFinalLine(line), c.final);
        EXPECT_EQ(FtpReply::ParseCode(line), c.code);
    }
    // A null string is a caller's mistake and throws, while the empty line in the table is not
    // null and simply gives false and 0.
    EXPECT_THROW(FtpReply::IsFinalLine(QString()), platform::ArgumentNullError);
    EXPECT_THROW(FtpReply::ParseCode(QString()), platform::ArgumentNullError);
}

TEST(FtpReply, PositiveRangeAndLines)
{
    // Both edges of the positive range are tried from each side: 100 and 399 are in, 99 and 400
    // are out.
    EXPECT_FALSE(FtpReply(99, QStringLiteral("099 x")).IsPositive());
    EXPECT_TRUE(FtpReply(100, QStringLiteral("100 x")).IsPositive());
    EXPECT_TRUE(FtpReply(399, QStringLiteral("399 x")).IsPositive());
    EXPECT_FALSE(FtpReply(400, QStringLiteral("400 x")).IsPositive());
    EXPECT_TRUE(FtpReply(331, {}).NeedsPassword());
    EXPECT_FALSE(FtpReply().IsPositive());
    EXPECT_EQ(FtpReply().Text(), QString(""));

    // Blanks around a line are dropped, and the two line breaks at the end must not make an empty
    // last line.
    const FtpReply reply(230, QStringLiteral("  230-First line \n230-middle\n230 Last line  \n\n"));
    EXPECT_EQ(reply.FirstLine(), QStringLiteral("230-First line"));
    EXPECT_EQ(reply.LastLine(), QStringLiteral("230 Last line"));
    EXPECT_EQ(FtpReply(220, QStringLiteral(" 220 only ")).FirstLine(), QStringLiteral("220 only"));
    EXPECT_EQ(FtpReply(220, QStringLiteral(" 220 only ")).LastLine(), QStringLiteral("220 only"));
    EXPECT_EQ(FtpReply().FirstLine(), QString(""));
    EXPECT_EQ(FtpReply().LastLine(), QString(""));

    // The command comes first behind "> ", then the reply's text with its own line breaks kept.
    EXPECT_EQ(FtpReply(550, QStringLiteral("550-a\n550 b")).DescribeExchange(QStringLiteral("DELE X")),
        QStringLiteral("> DELE X\n550-a\n550 b"));
    EXPECT_THROW(FtpReply().DescribeExchange(QString()), platform::ArgumentNullError);
}

struct PassiveCase {
    const char* text;
    const char* host; // null: no endpoint
    int port;
};

TEST(FtpReply, PassiveEndpoints)
{
    // Four numbers make the address and two the port, high byte first: 4,1 is 4 * 256 + 1 = 1025.
    // Blanks around a number pass, but a sign, a gap, a value over 255 or a count other than six
    // gives no endpoint. Of two groups the first counts.
    const PassiveCase cases[] = {
        {"227 Entering Passive Mode (192,168,1,2,4,1).", "192.168.1.2", 1025},
        {"227 Entering Passive Mode ( 10 , 0,0 ,1, 0 ,21 )", "10.0.0.1", 21},
        {"227 =(127,0,0,1,255,255) and (1,2,3,4,5,6)", "127.0.0.1", 65535},
        {"227 Entering Passive Mode 127,0,0,1,4,1.", nullptr, 0},
        {"227 (127,0,0,1,4)", nullptr, 0},
        {"227 (127,0,0,1,4,1,0)", nullptr, 0},
        {"227 (127,0,0,256,4,1)", nullptr, 0},
        {"227 (127,0,0,1,+4,1)", nullptr, 0},
        {"227 (127,0,0,1,-4,1)", nullptr, 0},
        {"227 (127,0,0,1,4,1", nullptr, 0},
        {"227 )127,0,0,1,4,1(", nullptr, 0},
        {"227 (127,0,,1,4,1)", nullptr, 0},
        {"227 (127,0,0,1,4,1 1)", nullptr, 0},
    };
    for (const PassiveCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto endpoint = FtpReply::ParsePassiveEndpoint(QString::fromLatin1(c.text));
        if (c.host == nullptr) {
            EXPECT_FALSE(endpoint.has_value());
            continue;
        }
        // ASSERT, not EXPECT, because the next lines dereference the optional.
        ASSERT_TRUE(endpoint.has_value());
        EXPECT_EQ(endpoint->host, QString::fromLatin1(c.host));
        EXPECT_EQ(endpoint->port, c.port);
    }
    EXPECT_THROW(FtpReply::ParsePassiveEndpoint(QString()), platform::ArgumentNullError);
}

} // namespace
} // namespace keel
