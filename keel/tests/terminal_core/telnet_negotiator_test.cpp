/*
 * Drives the telnet option negotiation with raw byte streams and checks what it queues for sending
 * and which data records it cuts out. Feed consumes bytes and fills two queues, one of replies and
 * one of records, which the drain helpers empty through the TryDequeue calls. Parsing state and
 * counts of repeated requests live in the negotiator, so a test that needs a clean start builds a
 * new one. The later tests go up to the limits on record size, subnegotiation size, repeated
 * requests and unread records, and expect a protocol exception just beyond them.
 */
#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/telnet_negotiator.h"

#include <QList>

#include <gtest/gtest.h>

using namespace keel;

namespace {

// Blanks are removed before decoding, so the callers can group the bytes by command.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// "IBM-3477-FC" and friends as the bytes that go on the wire.
QByteArray Ascii(const char* text)
{
    // The result is hex digits, not the bytes themselves, so callers pass it through Hex once
    // more: "USER" becomes "55534552" and from there four bytes.
    return QByteArray(text).toHex();
}

// The user name is sent only in the answer to an environment request, and the terminal type only
// when the host asks for it, so most cases never show these values.
ConnectionOptions Options()
{
    return ConnectionOptions()
        .WithTerminalType(QStringLiteral("IBM-3477-FC"))
        .WithDeviceName(QStringLiteral("DSP01"))
        .WithUserName(QStringLiteral("QUSER"));
}

// Replies are joined into one array, so their order is checked but not where one ends and the next
// begins. Draining empties the queue, and a later call returns only what was queued since.
QByteArray DrainReplies(TelnetNegotiator& negotiator)
{
    QByteArray all;
    QByteArray reply;
    while (negotiator.TryDequeueReply(reply))
        all.append(reply);
    return all;
}

// Records stay separate here because their boundaries are part of what is tested.
QList<QByteArray> DrainRecords(TelnetNegotiator& negotiator)
{
    QList<QByteArray> records;
    QByteArray record;
    while (negotiator.TryDequeueRecord(record))
        records.append(record);
    return records;
}

// The name becomes part of the test's name, so it must be unique in the table and contain only
// letters, digits and underscores.
struct FeedCase {
    const char* name;
    QByteArray input;
    QByteArray replies;
    QList<QByteArray> records;
};

// GoogleTest finds this through the namespace of FeedCase, so it must stay beside the struct.
// Without it a failure would show the case as raw bytes.
void PrintTo(const FeedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Must stay above the table: objects in one source file are initialised from top to bottom, and
// the table copies this value.
const QByteArray TerminalTypeIs = Hex("FFFA1800") + Hex(Ascii("IBM-3477-FC")) + Hex("FFF0");

// FF starts a command, followed by FB for WILL, FC for WONT, FD for DO or FE for DONT and then the
// option. In "DontWithdrawsAnEnabledOption" the DO of option 00 is answered with WILL, the first
// DONT with WONT, and the second DONT with nothing because the option is already off. Answering
// only changes of state keeps two ends from replying to each other forever.
const FeedCase FeedCases[] = {
    {"DoBinaryIsConfirmedOnce", Hex("FFFD00 FFFD00"), Hex("FFFB00"), {}},
    {"DoUnknownOptionIsRefusedEveryTime", Hex("FFFD1F FFFD1F"), Hex("FFFC1F FFFC1F"), {}},
    {"DoNewEnvironAndTerminalTypeAreAccepted", Hex("FFFD27 FFFD18"), Hex("FFFB27 FFFB18"), {}},
    {"WillTerminalTypeIsRefused", Hex("FFFB18 FFFB18"), Hex("FFFE18 FFFE18"), {}},
    {"WillEndOfRecordIsConfirmedOnce", Hex("FFFB19 FFFB19"), Hex("FFFD19"), {}},
    {"DontAndWontForOptionsNeverEnabledSayNothing", Hex("FFFE00 FFFC00"), {}, {}},
    {"DontWithdrawsAnEnabledOption", Hex("FFFD00 FFFE00 FFFE00"), Hex("FFFB00 FFFC00"), {}},
    {"WontWithdrawsAnAcceptedOption", Hex("FFFB19 FFFC19"), Hex("FFFD19 FFFE19"), {}},
    {"TerminalTypeSendIsAnsweredAgainOnce", Hex("FFFA1801FFF0 FFFA1801FFF0 FFFA1801FFF0"),
        TerminalTypeIs + TerminalTypeIs, {}},
    {"AThirdDoOfAnUnknownOptionGoesUnanswered", Hex("FFFD1F FFFD1F FFFD1F"), Hex("FFFC1F FFFC1F"), {}},
    {"ToggledBinaryIsAnsweredTwiceEachWay", Hex("FFFD00 FFFE00 FFFD00 FFFE00 FFFD00 FFFE00"),
        Hex("FFFB00 FFFC00 FFFB00 FFFC00"), {}},
    {"TerminalTypeWithoutSendIsIgnored", Hex("FFFA18FFF0"), {}, {}},
    {"TerminalTypeIsFromTheHostIsIgnored", Hex("FFFA180041FFF0"), {}, {}},
    {"SendOfAnotherOptionIsIgnored", Hex("FFFA2001FFF0"), {}, {}},
    {"OtherCommandInsideSubnegotiationDropsBothBytes", Hex("FFFA18 FFF1 01 FFF0"), TerminalTypeIs, {}},
    {"NewEnvironSendGetsDeviceAndUser", Hex("FFFA2701 00 03 FFF0"),
        Hex("FFFA2700 03") + Hex(Ascii("DEVNAME")) + Hex("01") + Hex(Ascii("DSP01")) + Hex("00") + Hex(Ascii("USER"))
            + Hex("01") + Hex(Ascii("QUSER")) + Hex("FFF0"),
        {}},
    {"DoubledIacInDataIsOneByte", Hex("41FFFF42FFEF"), {}, {Hex("41FF42")}},
    {"EmptyRecordsAreDropped", Hex("FFEFFFEF"), {}, {}},
    {"NopInsideDataIsDropped", Hex("41FFF142FFEF"), {}, {Hex("4142")}},
    {"NegotiationInsideARecordLeavesItWhole", Hex("41 FFFD00 42 FFEF"), Hex("FFFB00"), {Hex("4142")}},
    {"TwoRecordsInOneFeed", Hex("01FFEF 02FFEF"), {}, {Hex("01"), Hex("02")}},
    {"UnfinishedRecordStaysBack", Hex("01FFEF 0203"), {}, {Hex("01")}},
};

class TelnetNegotiatorFeed : public ::testing::TestWithParam<FeedCase> { };

} // namespace

TEST_P(TelnetNegotiatorFeed, RepliesAndRecords)
{
    const FeedCase& c = GetParam();
    // A new negotiator for each case keeps enabled options and request counts from leaking into
    // the next one.
    TelnetNegotiator negotiator(Options());
    negotiator.Feed(c.input);
    EXPECT_EQ(DrainReplies(negotiator).toHex(' '), c.replies.toHex(' '));
    EXPECT_EQ(DrainRecords(negotiator), c.records);
}

INSTANTIATE_TEST_SUITE_P(Cases, TelnetNegotiatorFeed, ::testing::ValuesIn(FeedCases),
    [](const auto& row) { return std::string(row.param.name); });

// A stream cut at any point gives what the whole stream gives: replies and records are
// assembled across feeds, also inside IAC sequences and subnegotiations.
TEST(TelnetNegotiator, AnyCutOfTheStreamGivesTheSameResult)
{
    // The stream mixes negotiation, two subnegotiations and two records. In the first record two
    // doubled FF bytes shrink to one each and the FF F1 pair vanishes, which leaves 00 10 12 A0 FF
    // 04 FF 03 04 40 41.
    const QByteArray stream = Hex("FFFD27FFFD18 FFFA2701 0003 FFF0 FFFA1801FFF0 FFFD19FFFB19FFFD00FFFB00"
                                  "0010 12A0 FFFF 04 FFFF 03 0440 FF F1 41 FFEF 42FFFF43FFEF");
    TelnetNegotiator whole(Options());
    whole.Feed(stream);
    const QByteArray replies = DrainReplies(whole);
    const QList<QByteArray> records = DrainRecords(whole);
    ASSERT_EQ(records.size(), 2);
    ASSERT_TRUE(whole.IsComplete());

    for (qsizetype first = 1; first < stream.size(); ++first) {
        // The middle piece is one or seven bytes long. One byte isolates every position after the
        // first, and seven moves the second cut beyond a short command.
        for (qsizetype second : {first + 1, first + 7}) {
            if (second >= stream.size())
                continue;
            TelnetNegotiator cut(Options());
            cut.Feed(QByteArrayView(stream).first(first));
            cut.Feed(QByteArrayView(stream).sliced(first, second - first));
            cut.Feed(QByteArrayView(stream).sliced(second));
            ASSERT_EQ(DrainReplies(cut), replies) << "cut at " << first << " and " << second;
            ASSERT_EQ(DrainRecords(cut), records) << "cut at " << first << " and " << second;
        }
    }
}

TEST(TelnetNegotiator, EnvironmentValuesEscapeTheCodeBytes)
{
    // The explicit lengths are needed because the user name contains a zero byte, at which a plain
    // C string would end.
    const auto options = ConnectionOptions()
                             .WithDeviceName(QString::fromLatin1("D\x01\x02X", 4))
                             .WithUserName(QString::fromLatin1("U\x00\x03", 3));
    TelnetNegotiator negotiator(options);
    negotiator.Feed(Hex("FFFA2701FFF0"));
    // Bytes 00 to 03 structure the environment reply, so inside a value each is preceded by 02.
    // The device name D 01 02 X therefore goes out as 44 0201 0202 58.
    EXPECT_EQ(DrainReplies(negotiator).toHex(' '),
        (Hex("FFFA2700 03") + Hex(Ascii("DEVNAME")) + Hex("01 44 0201 0202 58 00") + Hex(Ascii("USER"))
            + Hex("01 55 0200 0203 FFF0"))
            .toHex(' '));

    TelnetNegotiator bare{ConnectionOptions()};
    // Without a device or user name the answer is still sent, but empty, so the host is not left
    // waiting.
    bare.Feed(Hex("FFFA2701FFF0"));
    EXPECT_EQ(DrainReplies(bare), Hex("FFFA2700FFF0"));
}

TEST(TelnetNegotiator, NullTerminalTypeFailsWhenTheHostAsksForIt)
{
    TelnetNegotiator negotiator(ConnectionOptions().WithTerminalType(QString()));
    // Agreeing to the option does not need the name; only the request for it does. The acceptance
    // was queued before the exception and can still be read afterwards.
    EXPECT_THROW(negotiator.Feed(Hex("FFFD18 FFFA1801FFF0")), platform::ArgumentNullError);
    EXPECT_EQ(DrainReplies(negotiator), Hex("FFFB18"));
}

TEST(TelnetNegotiator, CompleteOnceBinaryAndEndOfRecordAreAgreedBothWays)
{
    TelnetNegotiator negotiator(Options());
    // Only the host's offer of end-of-record is missing here. The terminal type and environment
    // options do not make up for it.
    negotiator.Feed(Hex("FFFD00 FFFD19 FFFB00 FFFD18 FFFD27"));
    EXPECT_FALSE(negotiator.IsComplete());
    negotiator.Feed(Hex("FFFB19"));
    EXPECT_TRUE(negotiator.IsComplete());
}

TEST(TelnetNegotiator, FramingDoublesIacAndEndsWithEor)
{
    // FrameRecord does the reverse of what Feed does with incoming data, and an empty record still
    // gets its end mark.
    EXPECT_EQ(TelnetNegotiator::FrameRecord(Hex("01FF02")), Hex("01FFFF02FFEF"));
    EXPECT_EQ(TelnetNegotiator::FrameRecord({}), Hex("FFEF"));
}

TEST(TelnetNegotiator, RecordsAreBoundedAndEarlierRecordsSurviveTheFault)
{
    TelnetNegotiator negotiator(Options());
    // The limit applies to the data after unescaping. These MaxRecordLength - 1 bytes plus one
    // doubled FF make exactly the largest record, although more bytes were fed.
    QByteArray largest(TelnetNegotiator::MaxRecordLength - 1, 'a');
    largest.append(Hex("FFFF FFEF")); // the last byte an escaped 0xFF
    negotiator.Feed(largest);
    QByteArray record;
    ASSERT_TRUE(negotiator.TryDequeueRecord(record));
    EXPECT_EQ(record.size(), TelnetNegotiator::MaxRecordLength);

    negotiator.Feed(Hex("01FFEF"));
    // The exception comes without an end mark, as soon as the data grows too long. The record
    // completed before it remains in the queue.
    EXPECT_THROW(negotiator.Feed(QByteArray(TelnetNegotiator::MaxRecordLength + 1, 'b')), TelnetProtocolException);
    ASSERT_TRUE(negotiator.TryDequeueRecord(record));
    EXPECT_EQ(record, Hex("01"));
}

TEST(TelnetNegotiator, SubnegotiationsAreBounded)
{
    const QByteArray start = Hex("FFFA18");
    TelnetNegotiator fits(Options());
    // The option byte 18 counts towards the length, so one byte less than the limit is the most
    // that fits after it.
    fits.Feed(start + QByteArray(TelnetNegotiator::MaxSubnegotiationLength - 1, 'x') + Hex("FFF0"));
    EXPECT_EQ(fits.State(), TelnetParseState::Normal);

    TelnetNegotiator tooLong(Options());
    EXPECT_THROW(
        tooLong.Feed(start + QByteArray(TelnetNegotiator::MaxSubnegotiationLength, 'x')), TelnetProtocolException);
}

TEST(TelnetNegotiator, RequestsRepeatedWithoutEndAreAProtocolFault)
{
    TelnetNegotiator negotiator(Options());
    QByteArray requests;
    // Two kinds of request alternate, and each is counted by itself: the loop feeds twice the
    // limit in total without a fault. Only the first two of each kind are answered, and the rest
    // are counted in silence until the limit.
    for (int i = 0; i < TelnetNegotiator::MaxRepeatedRequests; ++i)
        requests.append(Hex("FFFD1F FFFA1801FFF0"));
    negotiator.Feed(requests);
    EXPECT_EQ(DrainReplies(negotiator), Hex("FFFC1F") + TerminalTypeIs + Hex("FFFC1F") + TerminalTypeIs);
    EXPECT_THROW(negotiator.Feed(Hex("FFFD1F")), TelnetProtocolException);
    // A second negotiator is needed to try the other kind of request, since the first has already
    // failed.
    TelnetNegotiator subnegotiations(Options());
    subnegotiations.Feed(requests);
    EXPECT_THROW(subnegotiations.Feed(Hex("FFFA1801FFF0")), TelnetProtocolException);
}

TEST(TelnetNegotiator, RecordsNobodyReadsAreBounded)
{
    TelnetNegotiator negotiator(Options());
    const QByteArray record = QByteArray(TelnetNegotiator::MaxRecordLength - 1, 'a') + Hex("FFEF");
    // The two bytes of the end mark are not stored, hence the - 2. The loop stops when one more
    // record would exceed the limit, so the Feed after it must be the one that throws.
    for (qsizetype held = 0; held + record.size() - 2 <= TelnetNegotiator::MaxQueuedRecordBytes;
         held += record.size() - 2)
        negotiator.Feed(record);
    EXPECT_THROW(negotiator.Feed(record), TelnetProtocolException);
    // Reading makes room again.
    TelnetNegotiator reader(Options());
    // Each record is taken before the next arrives, so what is held never grows beyond one.
    QByteArray taken;
    for (int i = 0; i < 10; ++i) {
        reader.Feed(record);
        ASSERT_TRUE(reader.TryDequeueRecord(taken));
    }
}
