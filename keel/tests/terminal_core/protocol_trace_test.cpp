// The protocol trace: its bounded store, its handlers, the masking of outbound records, and
// the hex dumps and descriptions it shows.

#include "keel/terminal/gds_header.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "keel/terminal/trace_formatter.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace keel;

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Keeps the order of the given list, which for a snapshot is newest first.
QList<int> Sequences(const QList<TraceEntry>& entries)
{
    QList<int> sequences;
    for (const TraceEntry& e : entries)
        sequences.append(e.Sequence());
    return sequences;
}

} // namespace

TEST(ProtocolTraceBuffer, KeepsTheNewestEntriesAndCountsOn)
{
    EXPECT_THROW(ProtocolTraceBuffer(0), platform::ArgumentOutOfRangeError);
    ProtocolTraceBuffer trace(3);
    // Five entries go into room for three: numbers 1 and 2 drop out, while the total still counts
    // all five.
    for (int i = 0; i < 5; ++i)
        trace.Add(i % 2 ? TraceDirection::Outbound : TraceDirection::Inbound, Hex("0440"));
    EXPECT_EQ(Sequences(trace.Snapshot()), (QList<int>{5, 4, 3}));
    EXPECT_EQ(trace.TotalCount(), 5);

    const QList<TraceEntry> before = trace.Snapshot();
    trace.Clear();
    EXPECT_TRUE(trace.Snapshot().isEmpty());
    EXPECT_EQ(before.size(), 3) << "a snapshot is a copy";
    // Clearing removes the entries but does not restart the numbering, so the sixth entry added
    // gets number 6.
    EXPECT_EQ(trace.Add(TraceDirection::Inbound, Hex("0440")).Sequence(), 6);
}

TEST(ProtocolTraceBuffer, StoresItsOwnCopy)
{
    ProtocolTraceBuffer trace(10);
    // Byte 04 introduces a command: 40 is clear unit and 11 is write to display, whose two control
    // bytes follow. The change below hits the first command, so a shared buffer would show in the
    // data.
    QByteArray record = Hex("0440 0411 0000");
    const TraceEntry entry = trace.Add(TraceDirection::Inbound, record);
    record[1] = char(0x99);
    EXPECT_EQ(entry.Data(), Hex("0440 0411 0000"));
    EXPECT_EQ(trace.Snapshot()[0].Data(), Hex("0440 0411 0000"));
    EXPECT_EQ(entry.Description(), QStringLiteral("clear unit, write to display"));
}

// The trace is fed from the receive path: no handler can break it, and each handler sees the
// entry already stored.
TEST(ProtocolTraceBuffer, HandlersSeeTheStoredEntryAndAFailingOneHarmsNothing)
{
    ProtocolTraceBuffer trace(10);
    QList<int> seen;
    QList<int> inSnapshot;
    // One failing handler is registered before the working one and one after it, so a failure must
    // neither keep later handlers from running nor reach the caller of Add.
    trace.Subscribe([](const TraceEntry&) { throw platform::InvalidOperationError(QStringLiteral("viewer gone")); });
    const int second = trace.Subscribe([&](const TraceEntry& e) {
        seen.append(e.Sequence());
        // Reads the trace from inside a handler, which would deadlock if Add called its handlers
        // while holding a non-recursive lock that Snapshot also takes. value(0) gives a default
        // entry instead of failing when the list is empty.
        inSnapshot.append(trace.Snapshot().value(0).Sequence());
    });
    // An int is not derived from std::exception, so only a catch-all stops it.
    trace.Subscribe([](const TraceEntry&) { throw 42; });

    // Declared outside the macro, whose statement has a scope of its own, so the result can still
    // be checked afterwards.
    TraceEntry returned;
    EXPECT_NO_THROW(returned = trace.Add(TraceDirection::Inbound, Hex("0440")));
    EXPECT_EQ(seen, QList<int>{1});
    EXPECT_EQ(inSnapshot, QList<int>{1});
    EXPECT_EQ(returned.Sequence(), 1);

    // Subscribe returns the number that Unsubscribe needs. The two failing handlers stay
    // registered, and the second Add still has to succeed.
    trace.Unsubscribe(second);
    trace.Add(TraceDirection::Outbound, Hex("0440"));
    EXPECT_EQ(seen, QList<int>{1});
    EXPECT_EQ(trace.TotalCount(), 2);
}

TEST(ProtocolTraceBuffer, ConcurrentAddersGetUniqueSequencesInOrder)
{
    // Room for 5000 is more than the 2000 entries added, so none drops out and each number can be
    // checked.
    ProtocolTraceBuffer trace(5000);
    // Atomic because both threads add entries, and the handler may run for two of them at once.
    std::atomic<int> handled = 0;
    trace.Subscribe([&](const TraceEntry&) { ++handled; });
    auto adder = [&](TraceDirection direction) {
        for (int i = 0; i < 1000; ++i)
            trace.Add(direction, Hex("0440"));
    };
    std::thread inbound(adder, TraceDirection::Inbound);
    std::thread outbound(adder, TraceDirection::Outbound);
    // Taken while the threads may still be adding, so its size depends on timing and it may even
    // be empty.
    QList<TraceEntry> during = trace.Snapshot();
    inbound.join();
    outbound.join();

    const QList<TraceEntry> entries = trace.Snapshot();
    ASSERT_EQ(entries.size(), 2000);
    // Newest first: index 0 holds number 2000 and index 1999 holds number 1.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(entries[i].Sequence(), 2000 - i);
    EXPECT_EQ(handled, 2000);
    // Whatever the size of the early snapshot, its numbers must fall by exactly one: no gap, no
    // duplicate and no entry out of order.
    for (int i = 1; i < during.size(); ++i)
        ASSERT_EQ(during[i].Sequence(), during[i - 1].Sequence() - 1);
}

// A read response carrying a password: the hidden range is masked before anything is kept,
// by a mark of one length whatever the password's, the record's length following the mark.
TEST(ProtocolTraceBuffer, OutboundRecordsKeepNoHiddenFieldData)
{
    const QByteArray password = Hex("E2 C5 C3 D9 C5 E3"); // "SECRET"
    // The response gives the cursor row 07 and column 35 hexadecimal, which is 53, then the key F1
    // for Enter. Each 11 sets an address for the field data after it: "USER" at row 6 and the
    // password at row 7.
    const QByteArray response = GdsHeader::BuildRecord(Hex("0735 F1 110635 E4E2C5D9 110735") + password, 3);
    // Searched for rather than counted, because BuildRecord puts a header in front of the data.
    const int at = int(response.indexOf(password));
    ProtocolTraceBuffer trace(10);
    QList<QByteArray> handed;
    trace.Subscribe([&](const TraceEntry& e) { handed.append(e.Data()); });

    // The second range begins where the record ends, covers no data and must leave no mark.
    const TraceEntry entry = trace.Add(TraceDirection::Outbound, response, {{at, 6}, {int(response.size()), 4}});
    const QByteArray mark(TraceEntry::HiddenMarkLength, char(TraceEntry::HiddenByte));
    // Building the expected record from the mark gives its header the length that goes with the
    // mark instead of the six-byte password.
    const QByteArray masked = GdsHeader::BuildRecord(Hex("0735 F1 110635 E4E2C5D9 110735") + mark, 3);
    EXPECT_EQ(entry.Data().toHex(' '), masked.toHex(' '));
    EXPECT_EQ(trace.Snapshot()[0].Data(), masked);
    EXPECT_EQ(handed, QList<QByteArray>{masked});
    EXPECT_FALSE(entry.HexDump().contains(QStringLiteral("E2 C5 C3 D9")));
    EXPECT_EQ(entry.Description(), QStringLiteral("attention Enter at row 7, column 53"));
}

TEST(TraceEntry, MaskedCopyShowsOneMarkOfFixedLengthPerHiddenRange)
{
    const QByteArray mark(TraceEntry::HiddenMarkLength, char(TraceEntry::HiddenByte));
    // The ranges may come in any order: {3, 1} before {1, 2} still gives two marks, side by side.
    // Ranges {1, 2} and {2, 2} share byte 2 and become one. Of {-2, 3} just byte 0 lies inside the
    // data, while a negative length or a start past the end hides nothing.
    const struct {
        const char* name;
        QByteArray data;
        QList<HiddenRange> hidden;
        QByteArray expected;
    } cases[] = {
        {"one byte", Hex("010203"), {{1, 1}}, Hex("01") + mark + Hex("03")},
        {"longer than the mark", Hex("01 0203040506070809101112 13"), {{1, 11}}, Hex("01") + mark + Hex("13")},
        {"two ranges", Hex("01 0203 04 05 06"), {{3, 1}, {1, 2}}, Hex("01") + mark + mark + Hex("05 06")},
        {"overlapping ranges as one", Hex("01 020304 05"), {{1, 2}, {2, 2}}, Hex("01") + mark + Hex("05")},
        {"parts outside the data ignored", Hex("010203"), {{-2, 3}, {2, -1}, {9, 2}}, mark + Hex("0203")},
        {"nothing hidden", Hex("010203"), {}, Hex("010203")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TraceEntry::MaskedCopy(c.data, c.hidden).toHex(' '), c.expected.toHex(' ')) << c.name;

    // Two passwords of different lengths leave the same trace.
    const auto traced = [](const QByteArray& secret) {
        const QByteArray record = GdsHeader::BuildRecord(Hex("0735 F1 110735") + secret, 3);
        return TraceEntry::MaskedCopy(record, {{int(record.indexOf(secret)), int(secret.size())}});
    };
    // Secrets of 3 and 10 bytes must give equal records, header included, so the length field may
    // not differ either.
    EXPECT_EQ(traced(Hex("C1C2C3")), traced(Hex("C1C2C3C4C5C6C7C8C9C1")));
}

TEST(TraceEntry, TextAndCopies)
{
    const TraceEntry entry(12, TraceDirection::Outbound, Hex("0440"), QStringLiteral("clear unit"));
    // The number is padded to six digits and the size to a fixed width, which keeps the lines of a
    // trace aligned. The arrow is -> for outbound and <- for inbound.
    EXPECT_EQ(entry.Text(), QStringLiteral("000012 ->     2 B | clear unit"));
    EXPECT_EQ(entry.WithDirection(TraceDirection::Inbound).Text(), QStringLiteral("000012 <-     2 B | clear unit"));
    EXPECT_EQ(entry.WithSequence(13).Sequence(), 13);
    // Entries compare by value: other data makes them unequal, while setting the same description
    // again changes nothing.
    EXPECT_NE(entry.WithData(Hex("0441")), entry);
    EXPECT_EQ(entry.WithDescription(QStringLiteral("clear unit")), entry);
}

TEST(TraceFormatter, HexDumpLines)
{
    QByteArray letters;
    // 0x41 to 0x51 is 17 letters, one more than a line holds, so the dump needs a second line
    // whose text column must still line up.
    for (char c = 0x41; c <= 0x51; ++c)
        letters.append(c);
    EXPECT_EQ(TraceFormatter::HexDump(letters),
        QStringLiteral("0000: 41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\n"
                       "0010: 51                                                Q"));
    // Tries both ends of the printable range: 20 shows as a space and 7E as ~, while 1F and 7F
    // become dots.
    EXPECT_EQ(TraceFormatter::HexDump(Hex("00FF7E7F 1E1F2040 41424344 454647 20")),
        QStringLiteral("0000: 00 FF 7E 7F 1E 1F 20 40  41 42 43 44 45 46 47 20  ..~... @ABCDEFG"));
    EXPECT_EQ(TraceFormatter::HexDump({}), QString());
    // Past 64 KiB the offsets take a fifth digit.
    const QString large = TraceFormatter::HexDump(QByteArray(0x10001, 'A'));
    // 0x10001 bytes put the last one at offset 0x10000. The lines before it keep four digits, up
    // to FFF0.
    EXPECT_TRUE(large.startsWith(QStringLiteral("0000: 41 ")));
    EXPECT_TRUE(large.contains(QStringLiteral("\nFFF0: 41 ")));
    EXPECT_TRUE(large.endsWith(QStringLiteral("\n10000: 41                                                A")));
}

namespace {

struct DescriptionCase {
    const char* name;
    QByteArray record;
    const char* description;
};

// Shows a case by its name instead of its raw bytes. It has to stand in the namespace of its type,
// where GoogleTest finds it by argument lookup.
void PrintTo(const DescriptionCase& c, std::ostream* os)
{
    *os << c.name;
}

// The second argument of BuildRecord is the opcode, named in the description when no data follows:
// 3 is put/get, 11 turns on the message light, and the unknown 7 appears as 0x07. With data, each
// 04 and the byte after it count as a command, even inside other data, and a final 04 with nothing
// after it is ignored.
const DescriptionCase DescriptionCases[] = {
    {"Empty", {}, "empty"},
    {"HeaderOnly", GdsHeader::BuildRecord({}, 3), "header only: put/get"},
    {"HeaderOnlyUnknownOpcode", GdsHeader::BuildRecord({}, 7), "header only: 0x07"},
    {"MessageLight", GdsHeader::BuildRecord({}, 11), "header only: turn on message light"},
    {"ReadResponse", Hex("050A F1"), "attention Enter at row 5, column 10"},
    {"ReadResponseInARecord", GdsHeader::BuildRecord(Hex("050A F1 11050B C1"), 3),
        "attention Enter at row 5, column 10"},
    {"RollUpKey", Hex("0101 F5"), "attention PageDown at row 1, column 1"},
    {"QueryReply", GdsHeader::BuildRecord(Hex("0000 88 003A D970 80"), 0), "structured field reply"},
    {"Commands", Hex("0440 0411 0000 11 0101 C1 0452 0000"), "clear unit, write to display, read MDT fields"},
    {"CommandsAfterAHeader", GdsHeader::BuildRecord(Hex("04F3 0005 D97000"), 3), "write structured field"},
    {"EscapeInsideDataCounts", Hex("0411 0000 10 0002 0440"), "write to display, clear unit"},
    {"UnknownCommand", Hex("0499"), "0x99"},
    {"NoCommand", Hex("4041"), "no commands"},
    {"TrailingEscape", Hex("0440 04"), "clear unit"},
};

class TraceDescriptions : public ::testing::TestWithParam<DescriptionCase> { };

} // namespace

TEST_P(TraceDescriptions, NameWhatTheRecordDoes)
{
    EXPECT_EQ(TraceFormatter::DescribeRecord(GetParam().record), QLatin1String(GetParam().description));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TraceDescriptions, ::testing::ValuesIn(DescriptionCases),
    [](const auto& row) { return std::string(row.param.name); });
