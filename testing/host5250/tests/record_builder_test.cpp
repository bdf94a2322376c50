// The host's own builders against bytes recorded from a real IBM i host, so that tests built
// on them start from what a host really sends.

#include "testing/host5250/host_telnet.h"
#include "testing/host5250/record_builder.h"

#include <gtest/gtest.h>

using namespace host5250;

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

TEST(RecordBuilder, BuildsRecordsAsTheHostSendsThem)
{
    // The query request and the message-light record of a recorded sign-on.
    EXPECT_EQ(RecordBuilder().WriteStructuredField(Hex("0005D97000")).Build(),
        Hex("0011 12A0 0000 04 0000 03 04F3 0005D97000"));
    EXPECT_EQ(RecordBuilder(opcode::MessageLightOff).Build(), Hex("000A 12A0 0000 04 0000 0C"));
    // The start of the recorded main menu: clear unit, write to display, a field and a title.
    EXPECT_EQ(RecordBuilder()
                  .ClearUnit()
                  .WriteToDisplay(0x00, 0x00)
                  .SetBufferAddress(20, 6)
                  .StartField({0x50, 0x00}, attribute::Normal, 153)
                  .SetBufferAddress(1, 1)
                  .Attribute(0x3A)
                  .Text(QStringLiteral("MAIN"))
                  .Build()
                  .mid(10),
        Hex("0440 04110000 111406 1D5000200099 110101 3A D4C1C9D5"));
}

TEST(RecordBuilder, TextIsEncodedWithTheHostsOwnCodePage)
{
    EXPECT_EQ(Ebcdic(37).Encode(QStringLiteral("Sign On")), Hex("E289879540D695"));
    EXPECT_EQ(Ebcdic(37).Decode(Hex("E3C5E2E3")), QStringLiteral("TEST"));
    EXPECT_EQ(Ebcdic(285).Encode(QStringLiteral("£")), Hex("5B"));
}

TEST(HostTelnet, ParsesWhatTheClientSends)
{
    ClientStreamParser parser;
    parser.Feed(Hex("FFFB27 FFFA27 00 03 444556 01 02 01 FFF0 01FFFF02 FF"));
    parser.Feed(Hex("EF FFF4"));
    auto& events = parser.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].ToString(), QStringLiteral("WILL 39"));
    const EnvironmentVariables environment = ParseEnvironment(events[1].data);
    EXPECT_TRUE(environment.valid);
    EXPECT_EQ(environment.userVariables.value(QStringLiteral("DEV")), QString(QChar(1)));
    EXPECT_EQ(events[2].data, Hex("01FF02"));
    EXPECT_EQ(events[3].kind, ClientEvent::Kind::Command);
    EXPECT_EQ(FrameRecord(Hex("01FF02")), Hex("01FFFF02FFEF"));
}
