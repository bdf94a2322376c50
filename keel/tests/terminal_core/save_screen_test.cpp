// The saved screen's layout, and that the host's restore of it gives the screen back.

#include "keel/terminal/data_stream_processor.h"
#include "keel/terminal/gds_header.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "keel/terminal/query_reply_builder.h"
#include "keel/terminal/save_screen_writer.h"
#include "recorded_flows.h"
#include "screen_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace keel;
using keel::testing::ScreenFixture;

namespace {

// The spaces only group the digits for reading: "11 0101" gives the three bytes 11, 01 and 01.
// QByteArray::fromHex skips characters that are not hex digits, so a mistyped one shifts the rest
// without an error.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The values of a field, copied out so that fields of two different screens compare by content and
// not by object.
struct FieldImage {
    int position;
    int length;
    uint8_t attribute;
    std::optional<FieldFormatWord> format;
    bool operator==(const FieldImage&) const = default;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as
// FieldImage; failures then show the values and not raw memory.
void PrintTo(const FieldImage& f, std::ostream* os)
{
    *os << "{at " << f.position << ", length " << f.length << ", attribute " << int(f.attribute) << ", format "
        << (f.format ? f.format->ToString().toStdString() : "none") << "}";
}

// What a restore must give back: size, bytes, cursor and the fields by attribute position.
struct ScreenImage {
    ScreenSize size{0, 0};
    QByteArray bytes;
    int cursor = 0;
    std::vector<FieldImage> fields;
    bool operator==(const ScreenImage&) const = default;
};

ScreenImage Image(const ScreenBuffer& screen)
{
    ScreenImage image{screen.Size(), {}, screen.Cursor(), {}};
    // GetByte gives the stored byte even where the display hides it, so hidden content is compared
    // too; the text reads would show blanks there.
    for (int i = 0; i < screen.Size().CellCount(); ++i)
        image.bytes.append(char(screen.GetByte(i)));
    for (const ScreenFieldPtr& f : screen.AllFields())
        image.fields.push_back({f->AttributePosition(), f->Length(), f->Attribute().Value(), f->Format()});
    // Fields are defined in random order on the original but may be listed differently after a
    // restore, so both lists are put in order of position before they are compared.
    std::sort(image.fields.begin(), image.fields.end(),
        [](const FieldImage& a, const FieldImage& b) { return a.position < b.position; });
    return image;
}

// The host sends the saved data back after a restore screen command.
ScreenImage Restored(const QByteArray& saved, ScreenSize startingSize)
{
    // The target starts with a field and text of its own, so a restore that fails to clear the old
    // content shows up as a difference.
    ScreenFixture target(startingSize);
    target.Field(3, 4, 0x24);
    target.Text(20, QStringLiteral("left over"));
    DataStreamProcessor processor(target.screen);
    processor.ProcessRecord(GdsHeader::BuildRecord(Hex("0412") + saved, 3));
    return Image(target.screen);
}

// A screen as hosts leave them, and worse: random bytes of every value (order codes included),
// fields of every kind, some running to the end, some overlapping, some whose attribute
// position the host has since written over.
void FillRandomly(ScreenFixture& f, std::mt19937& random)
{
    // Gives 0 to n - 1, so n must be above zero.
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    const int n = f.screen.Size().CellCount();
    const int writes = below(n);
    for (int i = 0; i < writes; ++i)
        f.screen.SetByte(below(n), uint8_t(below(256)));
    const int fields = below(16);
    for (int i = 0; i < fields; ++i) {
        const int position = below(n);
        // One length in eight is drawn from 0 to 65535 and mostly passes the end of the screen;
        // the others stay below two rows of 80. Zero can occur in both cases.
        const int length = below(8) == 0 ? below(0x10000) : below(160);
        const uint8_t attribute = uint8_t(0x20 + below(32));
        std::optional<FieldFormatWord> format;
        // The first byte stays within 0x40 to 0x7F, apart from the attributes 0x20 to 0x3F. In the
        // saved data either may follow the 1D order, since a field without a format word has its
        // attribute there.
        if (below(4) != 0)
            format = FieldFormatWord(uint8_t(0x40 | below(0x40)), uint8_t(below(256)));
        f.Field(position, length, attribute, format);
        // The field stays defined while the byte at its attribute position becomes something else,
        // so the attribute has to be saved from the field and not from that byte.
        if (below(10) == 0)
            f.screen.SetByte(position, uint8_t(below(256)));
    }
    f.screen.SetCursor(below(n));
}

} // namespace

TEST(SaveScreen, RestoreGivesTheScreenBack)
{
    // The fixed seed repeats the same screens on each run of a build, so the screen number in a
    // failure message is enough to find the case again.
    std::mt19937 random(5250);
    for (int i = 0; i < 300; ++i) {
        const ScreenSize size = i % 3 == 0 ? ScreenSize::Wide() : ScreenSize::Standard();
        ScreenFixture original(size);
        FillRandomly(original, random);
        const QByteArray saved = SaveScreenWriter::Build(original.screen);
        const ScreenSize other = size == ScreenSize::Wide() ? ScreenSize::Standard() : ScreenSize::Wide();
        // Starting from the other size as well shows that the saved data itself sets the size, and
        // does not rely on the display already having it.
        for (const ScreenSize start : {size, other}) {
            const ScreenImage restored = Restored(saved, start);
            ASSERT_EQ(restored.size, size) << "screen " << i;
            ASSERT_EQ(restored.bytes.toHex(' '), Image(original.screen).bytes.toHex(' ')) << "screen " << i;
            ASSERT_EQ(restored.cursor, original.screen.Cursor()) << "screen " << i;
            ASSERT_EQ(restored.fields, Image(original.screen).fields) << "screen " << i;
        }
    }
}

TEST(SaveScreen, SignOnScreenSurvivesSaveAndRestore)
{
    REQUIRE_RECORDED_FLOWS();
    ScreenFixture f;
    DataStreamProcessor processor(f.screen);
    processor.ProcessRecord(keel::testing::HostRecords(QStringLiteral("login.yml")).value(0));
    // A typed letter and the modified mark make the screen differ from what the host sent, so the
    // operator's input has to survive as well.
    f.screen.SetByte(f.screen.Fields()[0]->DataStart(), f.Codec().EncodeChar(QLatin1Char('Q')));
    f.screen.Fields()[0]->SetModified(true);
    EXPECT_EQ(Restored(SaveScreenWriter::Build(f.screen), ScreenSize::Wide()), Image(f.screen));
}

// The saved screen carries what the operator typed unseen; the record says where, so that the
// trace keeps none of it.
TEST(SaveScreen, RecordMarksWhatTheScreenHides)
{
    ScreenFixture f;
    f.Field(10, 8, 0x27);
    f.Text(11, QStringLiteral("SECRET"));
    f.Field(30, 5, 0x24);
    f.Text(31, QStringLiteral("PLAIN"));
    f.screen.SetByte(100, 0x27); // a non-display attribute that starts no field
    f.Text(101, QStringLiteral("HIDE"));
    f.screen.SetByte(105, 0x20);
    f.Text(106, QStringLiteral("SHOW"));

    const OutboundRecord record = SaveScreenWriter::BuildRecord(f.screen);
    EXPECT_EQ(record.bytes, GdsHeader::BuildRecord(SaveScreenWriter::Build(f.screen), 4));
    int hiddenBytes = 0;
    for (const HiddenRange& range : record.hidden)
        hiddenBytes += range.length;
    // The field counts with all its 8 positions, 11 to 18, though SECRET fills only 6. Under the
    // stray attribute at 100 the hidden run is 101 to 104 and ends at the attribute byte at 105.
    EXPECT_EQ(hiddenBytes, 8 + 4) << "the password field's positions and the text under the hiding attribute";

    ProtocolTraceBuffer trace(4);
    const QByteArray traced = trace.Add(record).Data();
    // The hidden bytes drop out and each run adds one mark, whatever its length, so the mark does
    // not tell how long the hidden text was.
    EXPECT_EQ(traced.size(), record.bytes.size() - hiddenBytes + record.hidden.size() * TraceEntry::HiddenMarkLength)
        << "each hidden run is one mark of fixed length";
    EXPECT_FALSE(traced.contains(f.Encoded(QStringLiteral("SECRET"))));
    EXPECT_FALSE(traced.contains(f.Encoded(QStringLiteral("HIDE"))));
    EXPECT_TRUE(traced.contains(f.Encoded(QStringLiteral("PLAIN"))));
    EXPECT_TRUE(traced.contains(f.Encoded(QStringLiteral("SHOW"))));
    EXPECT_TRUE(record.bytes.contains(f.Encoded(QStringLiteral("SECRET")))) << "the host gets the screen whole";
}

TEST(SaveScreen, LayoutOfTheSavedData)
{
    ScreenFixture cleared;
    const QByteArray empty = SaveScreenWriter::Build(cleared.screen);
    // 9 leading bytes, one byte for each of the 24 x 80 = 1920 empty cells and 3 bytes for the
    // cursor make 1932.
    EXPECT_EQ(empty.size(), 1932);
    EXPECT_EQ(empty.first(9).toHex(' '), Hex("0440 0411 0000 11 0101").toHex(' '));
    EXPECT_EQ(empty.mid(9, 1920), QByteArray(1920, '\0'));
    EXPECT_EQ(empty.last(3).toHex(' '), Hex("13 0101").toHex(' '));

    ScreenFixture wide(ScreenSize::Wide());
    const QByteArray wideData = SaveScreenWriter::Build(wide.screen);
    EXPECT_EQ(wideData.first(10).toHex(' '), Hex("0420 00 0411 0000 11 0101").toHex(' '));
    // The wide form starts with a clear command one byte longer, hence 10 leading bytes; 27 x 132
    // cells make 3564.
    EXPECT_EQ(wideData.size(), 10 + 3564 + 3);

    ScreenFixture f;
    // 0x11 is also the order that sets the buffer address, so written bare it would be taken for
    // an order when the data is read back.
    f.screen.SetByte(0, 0x11);
    f.Field(79, 10, 0x24, FieldFormatWord(0x48, 0x00));
    f.Text(80, QStringLiteral("ABCDEFGHIJ"));
    f.Field(100, 3, 0x22, std::nullopt);
    f.screen.SetCursor(81);
    const QByteArray data = SaveScreenWriter::Build(f.screen);
    // Cuts off the 9 leading bytes and the 3 of the cursor order, which leaves the cells alone.
    const QByteArray image = data.mid(9, data.size() - 12);
    EXPECT_EQ(image.first(5).toHex(' '), Hex("10 0001 11 00").toHex(' ')) << "an order byte as transparent data";
    // Cell 0 takes 4 bytes as transparent data and cells 1 to 78 one each, so the field at 79
    // starts at 82. Its order takes 6 bytes, with 000A as the length 10, and the text 10 more, 16
    // in all.
    EXPECT_EQ(image.mid(4 + 78, 16).toHex(' '),
        (Hex("1D 4800 24 000A") + f.Encoded(QStringLiteral("ABCDEFGHIJ"))).toHex(' '));
    // The first field's data ends at cell 89; the 10 empty cells 90 to 99 lie between it and the
    // attribute position at 100.
    EXPECT_EQ(image.mid(4 + 78 + 16 + 10, 4).toHex(' '), Hex("1D 22 0003").toHex(' ')) << "no format word";
    // Offset 81 is row 81 / 80 + 1 = 2 and column 81 % 80 + 1 = 2.
    EXPECT_EQ(data.last(3).toHex(' '), Hex("13 0202").toHex(' '));
}

TEST(QueryReply, DescribesA5251DisplayInA71ByteRecord)
{
    const QByteArray reply = QueryReplyBuilder::Build();
    ASSERT_EQ(reply.size(), 71);
    // The record's first two bytes hold its whole length, 0x47 = 71, these 10 header bytes
    // included.
    EXPECT_EQ(reply.first(10).toHex(' '), Hex("0047 12A0 0000 04 0000 00").toHex(' '));
    const QByteArray data = reply.sliced(10);
    EXPECT_EQ(data.first(8).toHex(' '), Hex("0000 88 003A D970 80").toHex(' '));
    // The length 0x3A = 58 does not count the three bytes before it: 58 + 3 = 61, which is 71 less
    // the 10 header bytes.
    EXPECT_EQ(data[4] + 3, data.size()) << "the structured field's length";
    QString device;
    // The device name is sent in EBCDIC, so it is decoded before it is compared.
    for (const char b : data.mid(30, 7))
        device += CodePageCatalog::Get(37).DecodeByte(uint8_t(b));
    EXPECT_EQ(device, QStringLiteral("5251011")) << "device type and model";

    QByteArray changed = QueryReplyBuilder::Build();
    changed[20] = 'x';
    EXPECT_EQ(QueryReplyBuilder::Build(), reply) << "each call builds its own array";

    // The host of the recorded sign-on asked and was answered with these bytes.
    {
        const auto flow = host5250::Flow::Load(keel::testing::RecordedFile(QStringLiteral("login.yml")));
        // The recorded entry is the 71-byte reply plus the two bytes that end a Telnet record, so
        // the size 73 picks it out and only the first 71 bytes are compared.
        const auto answer = std::find_if(flow.entries.begin(), flow.entries.end(),
            [](const auto& e) { return e.side == host5250::FlowEntry::Side::Client && e.data.size() == 73; });
        ASSERT_NE(answer, flow.entries.end());
        EXPECT_EQ(answer->data.first(71).toHex(' '), reply.toHex(' '));
    }
}
