// The emulator's conversation with the host: inbound records and the keyboard lock, the
// checks before an attention key, the read responses byte by byte, the answers given at once,
// and the hidden ranges that keep a password out of the trace.

#include "emulator_fixture.h"
#include "keel/terminal/data_stream_exception.h"
#include "keel/terminal/gds_header.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace keel;
using namespace keel::testing;

namespace {

// The bytes are wrapped by BuildRecord, so each test passes only the 5250 data. Spaces in the hex
// text merely group it: "0452 0000" is the escape byte 04, the command 52 and its two control
// bytes.
QByteArray Record(const char* data)
{
    return GdsHeader::BuildRecord(Hex(data), 3);
}

// A read the host leaves pending, the screen untouched.
const char* const ReadMdt = "0452 0000";
// Asks for every input field, modified or not, where ReadMdt asks for the modified ones alone.
// Both wait for an attention key.
const char* const ReadInputs = "0442 0000";

// The 5250 data of an outbound record, after its header.
std::string Payload(const OutboundRecord& record)
{
    // Call this on a built record only: slicing off the 10 header bytes needs at least that many,
    // and a refused key leaves the record empty.
    return ToHex(QByteArrayView(record.bytes).sliced(GdsHeader::Size));
}

// Outcome of one attention key. When built is false the record is empty, and check says which
// field refused the key, or stays None when the keyboard was locked.
struct Sent {
    bool built = false;
    OutboundRecord record;
    FieldCheckResult check;
};

// A successful press changes the emulator: it uses up the pending read and locks the keyboard, so
// a second press needs a new read from the host.
Sent Press(TerminalEmulator& emulator, TerminalKey key)
{
    Sent sent;
    sent.built = emulator.TryBuildAidResponse(key, sent.record, sent.check);
    return sent;
}

} // namespace

// ---- inbound records ----

TEST(EmulatorRecords, CursorGoesToTheFirstInputFieldUnlessTheHostPlacedIt)
{
    // Clear unit, write to display: an output field, then input fields at (5, 6) and (7, 6).
    const char* const screen = "0440 0411 0000 11 0302 20 C1C2 11 0505 1D 4000 24 0005 11 0705 1D 4000 24 0003";
    // In the screen data 11 sets the address, 1D starts a field and 13 places the cursor. The
    // field order at (5, 5) puts the attribute byte there, so the first input position is (5, 6).
    // The second case adds "13 0707", which overrides that default although (7, 7) is not the
    // start of a field.
    struct Case {
        const char* name;
        std::string record;
        int row;
        int column;
    };
    const Case cases[] = {
        {"NoCursorOrder", std::string(screen) + " 0452 0000", 5, 6},
        {"InsertCursor", std::string(screen) + " 13 0707 0452 0000", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalEmulator emulator(ScreenSize::Standard(), CodePageCatalog::Get(37));
        emulator.ProcessRecord(Record(c.record.c_str()));
        EXPECT_EQ(emulator.CursorRow(), c.row);
        EXPECT_EQ(emulator.CursorColumn(), c.column);
    }
}

// Walks one emulator through a whole cycle: locked at the start, unlocked by a read, locked again
// by Enter, unlocked by the next read. The order matters, since each record builds on the state
// left by the one before.
TEST(EmulatorRecords, KeyboardIsUnlockedExactlyWhileAReadIsPending)
{
    TerminalEmulator emulator(ConnectionOptions{});
    EXPECT_TRUE(emulator.KeyboardLocked());
    emulator.ProcessRecord(Record("0440 0411 0000 11 0505 1D 4000 24 0005"));
    EXPECT_TRUE(emulator.KeyboardLocked()) << "a screen without a read";
    emulator.ProcessRecord(Record(ReadMdt));
    EXPECT_FALSE(emulator.KeyboardLocked());
    // Writes one character at row 24, column 1 and carries no read command. The read from the
    // previous record is still unanswered, so the operator may go on typing.
    emulator.ProcessRecord(Record("0411 0000 11 1801 C1"));
    EXPECT_FALSE(emulator.KeyboardLocked()) << "a later record without a read keeps the earlier one";

    ASSERT_TRUE(Press(emulator, TerminalKey::Enter).built);
    EXPECT_TRUE(emulator.KeyboardLocked());
    EXPECT_EQ(emulator.PendingRead(), PendingReadKind::None);
    // The same kind of write as above, but Enter has used up the read. With nothing pending, the
    // write must not unlock the keyboard, and another Enter is refused.
    emulator.ProcessRecord(Record("0411 0000 11 1801 C2"));
    EXPECT_TRUE(emulator.KeyboardLocked());
    EXPECT_FALSE(Press(emulator, TerminalKey::Enter).built);
    emulator.ProcessRecord(Record(ReadInputs));
    EXPECT_FALSE(emulator.KeyboardLocked());
}

// Typed state means the typed-field set and the field-end flag. A good record clears both; a
// record that throws has to leave them, the lock and the waiting read as they were, so that the
// operator can carry on.
TEST(EmulatorRecords, EveryRecordForgetsTheTypedStateButAMalformedOneChangesNoState)
{
    EmulatorFixture f;
    // The 0x40 bit makes this a field-exit-required field. Four characters fill it without an
    // exit, so the field-end flag is set and the emulator has local state that could be lost.
    const auto field = f.Field(5, 10, 4, Ffw(0x00, 0x40));
    f.emulator.ProcessRecord(Record(ReadMdt));
    f.CursorIn(*field);
    f.emulator.TypeText(QStringLiteral("ABCD"));
    ASSERT_TRUE(f.emulator.AtFieldEnd());

    // The record begins with a valid write and fails at the unknown command 99, so the exception
    // comes after processing has started.
    EXPECT_THROW(f.emulator.ProcessRecord(Record("0411 0000 C1 0499")), DataStreamException);
    EXPECT_FALSE(f.emulator.KeyboardLocked());
    EXPECT_TRUE(f.emulator.AtFieldEnd());
    EXPECT_TRUE(f.emulator.TypedFields().contains(field));
    EXPECT_TRUE(f.Screen().Lock().try_lock()) << "the screen lock is released";
    // A successful try_lock owns the lock, so it is given back before the next records are
    // processed.
    f.Screen().Lock().unlock();
    // An immediate read before the fault is not answered, and the waiting read stays.
    EXPECT_THROW(f.emulator.ProcessRecord(Record("0472 0499")), DataStreamException);
    OutboundRecord answer;
    EXPECT_FALSE(f.emulator.TryGetImmediateReadResponse(answer));
    EXPECT_EQ(f.emulator.PendingRead(), PendingReadKind::ReadMdtFields);
    EXPECT_FALSE(f.emulator.Processor().PendingReadImmediate());
    // Nor a query or a save-screen request, not even after the next record.
    EXPECT_THROW(f.emulator.ProcessRecord(Record("04F3 0005 D97000 0402 0499")), DataStreamException);

    f.emulator.ProcessRecord(Record("0411 0000 11 1801 C1"));
    EXPECT_FALSE(f.emulator.TryGetQueryReply(answer));
    EXPECT_FALSE(f.emulator.TryGetSaveScreenResponse(answer));
    EXPECT_FALSE(f.emulator.AtFieldEnd());
    EXPECT_TRUE(f.emulator.TypedFields().empty());
    // The field still holds its four characters and was never exited. The check passes because it
    // is no longer in the typed set, which the good record emptied.
    EXPECT_EQ(f.emulator.CheckMandatoryFields(), FieldCheckResult::None());
}

// ---- read responses ----

namespace {

// One row of the read-response table. The setup function has to leave a read pending and the
// keyboard unlocked, or the key builds nothing.
struct ResponseCase {
    const char* name;
    std::function<void(EmulatorFixture&)> setUp; // defines fields, types, leaves a read pending
    TerminalKey key;
    // Compared as text with the output of ToHex, so it must use upper-case byte pairs with single
    // spaces. It starts with the cursor row, the cursor column and the key's AID byte.
    const char* payload; // after the record header
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResponseCase. Without it a failure would dump the raw bytes of the struct.
void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << c.name;
}

const ResponseCase ResponseCases[] = {
    {"ReadMdt_ModifiedFieldsTrimmedAfterTheirAddress",
        [](EmulatorFixture& f) {
            const auto ab = f.Field(5, 10, 5);
            // Typing blanks marks the field modified, but trailing blanks are trimmed. Only its
            // address, 11 07 02, is sent, which tells the host that the field was changed and is
            // now blank.
            const auto blanks = f.Field(7, 2, 3);
            f.Field(9, 2, 3); // not modified: not sent
            f.emulator.ProcessRecord(Record(ReadMdt));
            f.CursorIn(*ab);
            f.emulator.TypeText(QStringLiteral("AB"));
            f.CursorIn(*blanks);
            f.emulator.TypeText(QStringLiteral("   "));
            // The response opens with the cursor address, so the cursor is put at a known place:
            // row 5, column 10 gives 05 0A.
            f.emulator.SetCursorPosition(f.At(5, 10));
        },
        TerminalKey::Enter, "05 0A F1 11 05 0A C1 C2 11 07 02"},
    {"ReadInputFields_EveryFieldWholeNullsAsBlanks",
        [](EmulatorFixture& f) {
            // A read of input fields sends no addresses, only the fields one after another at full
            // length. X and two nulls give E7 40 40, then the untouched two-position field gives
            // 40 40, so the host can split the data by field length.
            const auto x = f.Field(3, 4, 3);
            f.Field(4, 4, 2);
            f.emulator.ProcessRecord(Record(ReadInputs));
            f.CursorIn(*x);
            f.emulator.TypeChar(QLatin1Char('X'));
        },
        TerminalKey::F3, "03 05 33 E7 40 40 40 40"},
    {"PA1_ThreeBytesEvenWithAnEmptyMandatoryField",
        [](EmulatorFixture& f) {
            // A PA key sends the cursor and its AID without field data, so X does not appear
            // although its field was modified. The empty mandatory field (0x08) does not stop the
            // key either.
            const auto typed = f.Field(3, 4, 3);
            f.Field(4, 4, 2, Ffw(0x00, 0x08));
            f.emulator.ProcessRecord(Record(ReadMdt));
            f.CursorIn(*typed);
            f.emulator.TypeChar(QLatin1Char('X'));
        },
        TerminalKey::PA1, "03 05 6C"},
    {"RightAdjustBlankFill_AdjustedWithoutFieldExit",
        [](EmulatorFixture& f) {
            // The 0x06 in the second byte asks for right adjustment with blanks. Enter performs
            // the missing field exit: "12" becomes three blanks, F1 F2. The cursor is still
            // reported where typing left it, column 22 (0x16).
            const auto amount = f.Field(6, 20, 5, Ffw(0x03, 0x06));
            f.emulator.ProcessRecord(Record(ReadMdt));
            f.CursorIn(*amount);
            f.emulator.TypeText(QStringLiteral("12"));
        },
        TerminalKey::Enter, "06 16 F1 11 06 14 40 40 40 F1 F2"},
    {"RightAdjustAtTheCursor_ClearedFromTheCursorFirst",
        [](EmulatorFixture& f) {
            const auto amount = f.Field(6, 20, 5, Ffw(0x03, 0x05));
            f.emulator.ProcessRecord(Record(ReadMdt));
            f.CursorIn(*amount);
            f.emulator.TypeText(QStringLiteral("123"));
            // The automatic exit acts like a Field Exit at the cursor: it first clears from there
            // to the end. At offset 2 the "3" is lost, and the remaining "12" is filled with zeros
            // to F0 F0 F0 F1 F2.
            f.CursorIn(*amount, 2);
        },
        TerminalKey::Enter, "06 16 F1 11 06 14 F0 F0 F0 F1 F2"},
    {"RightAdjustAwayFromTheCursor_KeepsItsData",
        [](EmulatorFixture& f) {
            const auto amount = f.Field(6, 20, 5, Ffw(0x03, 0x05));
            const auto other = f.Field(8, 20, 3);
            f.emulator.ProcessRecord(Record(ReadMdt));
            f.CursorIn(*amount);
            f.emulator.TypeText(QStringLiteral("123"));
            // With the cursor in another field, the automatic exit has no position to clear from.
            // All three digits stay and are only moved right, giving F0 F0 F1 F2 F3.
            f.CursorIn(*other);
        },
        TerminalKey::Enter, "08 14 F1 11 06 14 F0 F0 F1 F2 F3"},
    {"SignedNumericAfterFieldMinus_ZonedDigitNoSignPosition",
        [](EmulatorFixture& f) {
            // In a signed numeric field the minus travels in the zone of the last digit: 42 is
            // sent as F4 D2, not F4 F2. The field's last position holds the sign on the screen and
            // is not sent as data of its own.
            const auto amount = f.Field(6, 20, 5, Ffw(0x07));
            f.emulator.ProcessRecord(Record(ReadMdt));
            f.CursorIn(*amount);
            f.emulator.TypeText(QStringLiteral("42"));
            f.emulator.FieldMinus();
        },
        TerminalKey::Enter, "06 14 F1 11 06 14 F4 D2"},
    {"Dup_SentAsTheDupByte",
        [](EmulatorFixture& f) {
            const auto field = f.Field(6, 20, 4, Ffw(0x10));
            f.emulator.ProcessRecord(Record(ReadMdt));
            // Dup fills from the cursor to the end of the field. Starting at offset 1 leaves the
            // first position null, which is sent as a blank (40) because data follows it, then
            // three 1C bytes.
            f.CursorIn(*field, 1);
            f.emulator.Dup();
        },
        TerminalKey::PageDown, "06 14 F5 11 06 14 40 1C 1C 1C"},
};

class ReadResponses : public ::testing::TestWithParam<ResponseCase> { };

} // namespace

TEST_P(ReadResponses, CarryWhatThePendingReadAsksFor)
{
    // Each row gets its own fixture, so no fields or pending reads carry over from one row to the
    // next.
    EmulatorFixture f;
    GetParam().setUp(f);
    const Sent sent = Press(f.emulator, GetParam().key);
    ASSERT_TRUE(sent.built);
    EXPECT_EQ(sent.check, FieldCheckResult::None());
    EXPECT_EQ(Payload(sent.record), GetParam().payload);
    const auto header = GdsHeader::TryParse(sent.record.bytes);
    ASSERT_TRUE(header);
    // The header's length must count the header itself, so it equals the size of the whole record.
    // The final 3 is the opcode for an answer to a waiting read; the immediate answers tested
    // further down use other values.
    EXPECT_EQ(*header, GdsHeader(uint16_t(sent.record.bytes.size()), 0x12A0, 4, 0, 3));
}

// The row name becomes part of the test name, so it must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ReadResponses, ::testing::ValuesIn(ResponseCases),
    [](const auto& row) { return std::string(row.param.name); });

// ---- checks before an attention key ----

TEST(EmulatorAttention, AnEmptyMandatoryFieldRefusesTheKeyWithTheCursorOnIt)
{
    EmulatorFixture f;
    // Stands before the required field and needs right adjustment, so the test can tell whether
    // the automatic field exit ran before the mandatory check refused the key.
    const auto amount = f.Field(3, 10, 4, Ffw(0x03, 0x06));
    const auto required = f.Field(5, 10, 4, Ffw(0x00, 0x08));
    f.emulator.ProcessRecord(Record(ReadMdt));
    f.CursorIn(*amount);
    f.emulator.TypeText(QStringLiteral("7"));

    const Sent sent = Press(f.emulator, TerminalKey::Enter);
    EXPECT_FALSE(sent.built);
    EXPECT_EQ(sent.check, FieldCheckResult(FieldCheckKind::MandatoryEntry, required));
    EXPECT_TRUE(sent.record.bytes.isEmpty());
    EXPECT_EQ(f.emulator.CursorPosition(), required->DataStart());
    EXPECT_FALSE(f.emulator.KeyboardLocked());
    EXPECT_EQ(f.emulator.PendingRead(), PendingReadKind::ReadMdtFields);
    // The automatic field exit has run: the typed amount is adjusted, exited and still typed.
    EXPECT_EQ(f.Bytes(*amount), "40 40 40 F7");
    EXPECT_TRUE(f.emulator.ExitedFields().contains(amount));
    EXPECT_TRUE(f.emulator.TypedFields().contains(amount));

    // The refusal left the cursor on the required field and the keyboard unlocked, so typing works
    // at once, with no reset and no cursor movement, and the next Enter goes through.
    f.emulator.TypeText(QStringLiteral("X"));
    EXPECT_TRUE(Press(f.emulator, TerminalKey::Enter).built);
}

TEST(EmulatorAttention, ChecksSeeNonDisplayContentAndFieldExitRequired)
{
    EmulatorFixture f;
    // The last argument makes the field non-display. It is also mandatory, so the check has to
    // look at the stored bytes; the visible text would make a filled password look empty.
    const auto password = f.Field(3, 10, 6, Ffw(0x00, 0x08), true);
    const auto code = f.Field(5, 10, 4, Ffw(0x00, 0x40));
    f.emulator.ProcessRecord(Record(ReadMdt));
    EXPECT_EQ(f.emulator.CheckMandatoryFields(), FieldCheckResult(FieldCheckKind::MandatoryEntry, password));

    // Typed unseen: the field shows blank but is not empty.
    f.CursorIn(*password);
    f.emulator.TypeText(QStringLiteral("PW"));
    ASSERT_TRUE(f.Screen().FieldText(*password).isEmpty());
    EXPECT_TRUE(f.emulator.CheckMandatoryFields().IsOk());

    f.CursorIn(*code);
    f.emulator.TypeText(QStringLiteral("AB"));
    // "AB" leaves two of the four positions free and no exit key was pressed, so a bare check
    // reports the field. Press succeeds below because it performs the exit before it checks.
    EXPECT_EQ(f.emulator.CheckMandatoryFields(), FieldCheckResult(FieldCheckKind::FieldExitRequired, code));
    // The attention key exits it by itself.
    EXPECT_TRUE(Press(f.emulator, TerminalKey::Enter).built);
}

// The lock is tested before anything else. A check of None with built false therefore means
// locked, even though the second field is mandatory and empty; a caller cannot take None alone as
// success.
TEST(EmulatorAttention, ALockedKeyboardRefusesWithoutACheckAndChangesNothing)
{
    EmulatorFixture f;
    const auto amount = f.Field(3, 10, 4, Ffw(0x03, 0x05));
    f.Field(5, 10, 4, Ffw(0x00, 0x08));
    f.emulator.ProcessRecord(Record(ReadMdt));
    f.CursorIn(*amount);
    f.emulator.TypeText(QStringLiteral("1"));
    f.emulator.SetKeyboardLocked(true);

    const Sent sent = Press(f.emulator, TerminalKey::Enter);
    EXPECT_FALSE(sent.built);
    EXPECT_EQ(sent.check, FieldCheckResult::None());
    EXPECT_TRUE(sent.record.bytes.isEmpty());
    // Right adjustment with zeros would have given F0 F0 F0 F1. The digit still standing in the
    // first position proves that the automatic exit did not run.
    EXPECT_EQ(f.Bytes(*amount), "F1 00 00 00");
    EXPECT_EQ(f.emulator.CursorPosition(), amount->DataStart() + 1);
    EXPECT_EQ(f.emulator.PendingRead(), PendingReadKind::ReadMdtFields);
}

TEST(EmulatorAttention, AnAcceptedKeyLocksTheKeyboardAndClearsTheLocalState)
{
    EmulatorFixture f;
    const auto field = f.Field(3, 10, 2);
    f.emulator.ProcessRecord(Record(ReadMdt));
    f.CursorIn(*field);
    // Builds up every piece of local state that an accepted key must clear: typed and exited
    // fields, the field-end flag and insert mode.
    f.emulator.SetInsertMode(true);
    f.emulator.TypeText(QStringLiteral("AB"));
    f.emulator.FieldExit();
    f.CursorIn(*field, 1);
    // The two-position field is already full, and inserting into a full field is refused.
    // Overwriting the last position is what sets the field-end flag again.
    f.emulator.SetInsertMode(false);
    f.emulator.TypeText(QStringLiteral("C"));
    ASSERT_TRUE(f.emulator.AtFieldEnd());
    f.emulator.SetInsertMode(true);

    ASSERT_TRUE(Press(f.emulator, TerminalKey::F12).built);
    EXPECT_TRUE(f.emulator.KeyboardLocked());
    EXPECT_FALSE(f.emulator.InsertMode());
    EXPECT_FALSE(f.emulator.AtFieldEnd());
    EXPECT_EQ(f.emulator.PendingRead(), PendingReadKind::None);
    EXPECT_TRUE(f.emulator.TypedFields().empty());
    EXPECT_TRUE(f.emulator.ExitedFields().empty());
    EXPECT_FALSE(Press(f.emulator, TerminalKey::Enter).built) << "locked until the host reads again";
}

TEST(EmulatorAttention, AKeyThatIsNoKeyFailsBeforeAnythingChanges)
{
    EmulatorFixture f;
    const auto amount = f.Field(3, 10, 4, Ffw(0x03, 0x05));
    f.emulator.ProcessRecord(Record(ReadMdt));
    f.CursorIn(*amount);
    f.emulator.TypeText(QStringLiteral("1"));
    // 99 is not a key the emulator knows, and that has to be found before the automatic field
    // exit. Otherwise the "1" would already be shifted right when the exception arrives.
    EXPECT_THROW({ [[maybe_unused]] auto s = Press(f.emulator, TerminalKey(99)); }, platform::ArgumentOutOfRangeError);
    EXPECT_EQ(f.Bytes(*amount), "F1 00 00 00");
    EXPECT_FALSE(f.emulator.KeyboardLocked());
}

// Reset has two separate effects: insert mode is switched off in either case, while the lock is
// lifted only if the host is waiting for input.
TEST(EmulatorAttention, ResetUnlocksOnlyWhileAReadIsPending)
{
    EmulatorFixture f;
    f.emulator.SetKeyboardLocked(true);
    f.emulator.SetInsertMode(true);
    f.emulator.ResetKeyboard();
    EXPECT_TRUE(f.emulator.KeyboardLocked());
    EXPECT_FALSE(f.emulator.InsertMode());

    f.emulator.ProcessRecord(Record(ReadMdt));
    f.emulator.SetKeyboardLocked(true);
    f.emulator.SetInsertMode(true);
    f.emulator.ResetKeyboard();
    EXPECT_FALSE(f.emulator.KeyboardLocked());
    EXPECT_FALSE(f.emulator.InsertMode());
}

// ---- answers the host asks for ----

TEST(EmulatorAnswers, QueryReplyAndSavedScreenAreHandedOutOnce)
{
    EmulatorFixture f;
    const auto password = f.Field(7, 53, 10, Ffw(0x00), true);
    f.emulator.ProcessRecord(Record(ReadMdt));
    f.CursorIn(*password);
    f.emulator.TypeText(QStringLiteral("SECRET"));

    // One record carries two requests, a query and a save-screen. Each has its own getter, so
    // answering one does not use up the other.
    f.emulator.ProcessRecord(Record("04F3 0005 D97000 0402"));
    OutboundRecord reply;
    ASSERT_TRUE(f.emulator.TryGetQueryReply(reply));
    // 10 bytes of header and 61 of reply.
    EXPECT_EQ(reply.bytes.size(), 71);
    EXPECT_TRUE(reply.hidden.isEmpty());
    EXPECT_FALSE(f.emulator.TryGetQueryReply(reply));
    // A getter with nothing to hand out also empties the caller's record, so an earlier reply left
    // in the variable cannot be sent twice.
    EXPECT_TRUE(reply.bytes.isEmpty());

    OutboundRecord saved;
    ASSERT_TRUE(f.emulator.TryGetSaveScreenResponse(saved));
    EXPECT_EQ(GdsHeader::TryParse(saved.bytes)->Opcode(), 4);
    // The record sent to the host keeps the password, because the host needs it to restore the
    // screen. Only the copy made with the hidden ranges loses it.
    const QByteArray masked = TraceEntry::MaskedCopy(saved.bytes, saved.hidden);
    EXPECT_TRUE(saved.bytes.contains(f.Encoded(QStringLiteral("SECRET"))));
    EXPECT_FALSE(masked.contains(f.Encoded(QStringLiteral("SECRET"))));
    EXPECT_FALSE(f.emulator.TryGetSaveScreenResponse(saved));
    EXPECT_FALSE(f.emulator.KeyboardLocked()) << "the read MDT still waits";
}

TEST(EmulatorAnswers, ReadImmediateIsAnsweredAtOnceAndTheWaitingReadStays)
{
    EmulatorFixture f;
    const auto user = f.Field(6, 53, 10, Ffw(0x00));
    const auto password = f.Field(7, 53, 10, Ffw(0x00), true);
    f.Field(8, 53, 10, Ffw(0x00));
    f.emulator.ProcessRecord(Record(ReadMdt));
    f.CursorIn(*user);
    f.emulator.TypeText(QStringLiteral("JOE"));
    f.CursorIn(*password);
    f.emulator.TypeText(QStringLiteral("PW"));

    OutboundRecord answer;
    EXPECT_FALSE(f.emulator.TryGetImmediateReadResponse(answer));
    f.emulator.ProcessRecord(Record("0472"));
    ASSERT_TRUE(f.emulator.TryGetImmediateReadResponse(answer));
    EXPECT_EQ(GdsHeader::TryParse(answer.bytes)->Opcode(), 6);
    // The AID byte is 00 because no key was pressed. The third field is absent since it was not
    // modified, and the cursor is at row 7, column 55 (07 37), just after "PW".
    EXPECT_EQ(Payload(answer), "07 37 00 11 06 35 D1 D6 C5 11 07 35 D7 E6");
    // The password starts 12 bytes into the data: 3 for cursor and AID, 3 for the first address, 3
    // for "JOE" and 3 for the second address.
    EXPECT_EQ(answer.hidden, (QList<HiddenRange>{{GdsHeader::Size + 12, 2}}));
    EXPECT_FALSE(f.emulator.TryGetImmediateReadResponse(answer));

    // The operator goes on; Enter still answers the read MDT with what was typed.
    EXPECT_FALSE(f.emulator.KeyboardLocked());
    EXPECT_EQ(f.emulator.PendingRead(), PendingReadKind::ReadMdtFields);
    const Sent sent = Press(f.emulator, TerminalKey::Enter);
    ASSERT_TRUE(sent.built);
    EXPECT_EQ(Payload(sent.record), "07 37 F1 11 06 35 D1 D6 C5 11 07 35 D7 E6");
    // Only a read that waits for a key can be put back as pending. An immediate read is answered
    // at once, so resuming one is an argument error.
    EXPECT_THROW(
        f.emulator.Processor().ResumePendingRead(DataStreamCommand::ReadImmediate), platform::ArgumentOutOfRangeError);
}

TEST(EmulatorAnswers, ReadScreenSendsEveryPositionWithHiddenContentMarked)
{
    EmulatorFixture f;
    // Attribute 27 at (7, 53) makes the field non-display, with its data from column 54. As the
    // only input field it also receives the cursor, so the typing below needs no positioning.
    f.emulator.ProcessRecord(Record("0440 0411 0000 11 0101 C1C2 11 0735 1D 4000 27 0004 11 0901 C3"));
    f.emulator.ProcessRecord(Record(ReadMdt));
    f.emulator.TypeText(QStringLiteral("PW"));
    f.emulator.ProcessRecord(Record("0462"));
    EXPECT_FALSE(f.emulator.KeyboardLocked()) << "the read MDT still waits";

    OutboundRecord answer;
    ASSERT_TRUE(f.emulator.TryGetImmediateReadResponse(answer));
    EXPECT_EQ(GdsHeader::TryParse(answer.bytes)->Opcode(), 8);
    // A read of the screen sends 24 x 80 positions with no cursor, AID or addresses, so a screen
    // position is also the offset into the data.
    ASSERT_EQ(answer.bytes.size(), GdsHeader::Size + 1920);
    const QByteArray screen = answer.bytes.mid(GdsHeader::Size);
    EXPECT_EQ(ToHex(screen.first(3)), "C1 C2 00");
    EXPECT_EQ(ToHex(screen.mid(f.At(7, 53), 6)), "27 D7 E6 00 00 00");
    EXPECT_EQ(quint8(screen[f.At(9, 1)]), 0xC3);
    // Position (7, 54) is 6 * 80 + 53 = 533, which gives offset 543 in the record. The range
    // covers the two typed bytes, not the nulls that fill the rest of the field.
    EXPECT_EQ(answer.hidden, (QList<HiddenRange>{{GdsHeader::Size + f.At(7, 54), 2}}));
}

// ---- the trace never sees what a non-display field holds ----

TEST(EmulatorAnswers, ReadResponsesCarryTheRangesOfNonDisplayData)
{
    // Runs the same typing under both kinds of read, because the password lies at a different
    // offset and has a different length in each response.
    struct Case {
        const char* name;
        const char* read;
        QList<HiddenRange> hidden; // offsets into the record
    };
    const Case cases[] = {
        // 10 header, 3 cursor and AID, 3 SBA, "JOE", 3 SBA: the password's 6 bytes.
        {"ReadMdt", ReadMdt, {{22, 6}}},
        // 10 header, 3 cursor and AID, the user's 10 positions: the password's 10.
        {"ReadInputFields", ReadInputs, {{23, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorFixture f;
        const auto user = f.Field(6, 53, 10);
        const auto password = f.Field(7, 53, 10, Ffw(0x00), true);
        f.emulator.ProcessRecord(Record(c.read));
        f.CursorIn(*user);
        f.emulator.TypeText(QStringLiteral("JOE"));
        f.CursorIn(*password);
        f.emulator.TypeText(QStringLiteral("SECRET"));

        const Sent sent = Press(f.emulator, TerminalKey::Enter);
        ASSERT_TRUE(sent.built);
        EXPECT_EQ(sent.record.hidden, c.hidden);
        ProtocolTraceBuffer trace(10);
        const TraceEntry entry = trace.Add(sent.record);
        EXPECT_TRUE(sent.record.bytes.contains(f.Encoded(QStringLiteral("SECRET"))));
        EXPECT_FALSE(entry.Data().contains(f.Encoded(QStringLiteral("SECRET"))));
        EXPECT_TRUE(entry.Data().contains(f.Encoded(QStringLiteral("JOE"))));
        const int hidden = c.hidden.front().length;
        // The hidden bytes are replaced by a mark of fixed length. The 28-byte modified-fields
        // record keeps 22 bytes plus the mark, the 33-byte input-fields record 23 plus the mark.
        EXPECT_EQ(entry.Data().size(), sent.record.bytes.size() - hidden + TraceEntry::HiddenMarkLength)
            << "the password's length does not show";
    }
}

// ---- a host field that runs past the last position ----

TEST(EmulatorRecords, AFieldPastTheEndOfTheScreenCanBeTypedErasedAndSent)
{
    // Both reads run the same edits, since one sends addresses and the other relies on field order
    // and length. The field must count as 9 positions for typing, erasing and sending alike.
    for (const char* read : {ReadMdt, ReadInputs}) {
        SCOPED_TRACE(read);
        TerminalEmulator emulator(ScreenSize::Standard(), CodePageCatalog::Get(37));
        // A right-adjust numeric field of 20 positions whose attribute stands at row 24, column
        // 71: 9 of them are on the screen.
        emulator.ProcessRecord(
            Record((std::string("0440 0411 0000 11 1847 1D 4305 24 0014 11 0105 1D 4000 24 0003 ") + read).c_str()));
        // The cursor starts in the field defined first, although the second one, at row 1, stands
        // higher on the screen. Data begins at position 23 * 80 + 71 = 1911 and ends at 1919.
        const ScreenFieldPtr last = emulator.FieldAtCursor();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->Length(), 9);

        // Nine digits fit and the tenth is refused. The cursor stays on 1919, the last position of
        // the screen, instead of running past it.
        EXPECT_EQ(emulator.TypeText(QStringLiteral("1234567890")), EditResult::FieldFull);
        EXPECT_EQ(emulator.CursorPosition(), 1919);
        emulator.SetInsertMode(true);
        emulator.SetCursorPosition(1919);
        EXPECT_EQ(emulator.TypeChar(QLatin1Char('9')), EditResult::InsertFull);
        emulator.SetInsertMode(false);
        EXPECT_TRUE(emulator.DeleteChar());
        EXPECT_TRUE(emulator.Backspace());
        // 1916 is offset 5 in the field, so the first five digits survive the erase whatever the
        // two deletions before it removed.
        emulator.SetCursorPosition(1916);
        EXPECT_TRUE(emulator.EraseToEndOfField());
        EXPECT_EQ(emulator.Screen().FieldText(*last), QStringLiteral("12345"));
        // Right-adjusts "12345" over the 9 usable positions with four leading zeros and puts the
        // minus in the zone of the last digit, so F5 becomes D5.
        EXPECT_TRUE(emulator.FieldMinus());
        EXPECT_EQ(emulator.CursorRow(), 1) << "tabbed on to the next field the host defined";
        emulator.Backtab();
        EXPECT_EQ(emulator.CursorPosition(), last->DataStart());
        emulator.MoveCursor(9);
        EXPECT_EQ(emulator.CursorPosition(), 0) << "past the last position wraps to the first";

        const Sent sent = Press(emulator, TerminalKey::Enter);
        ASSERT_TRUE(sent.built);
        const std::string data = "F0 F0 F0 F0 F1 F2 F3 F4 D5";
        // Comparing the pointers is enough, because the loop takes its values from these same
        // constants. Without addresses, the field at row 24 still comes before the one at row 1:
        // the data follows the order of definition, and the three blanks belong to the untouched
        // second field.
        EXPECT_EQ(
            Payload(sent.record), read == ReadMdt ? "01 01 F1 11 18 48 " + data : "01 01 F1 " + data + " 40 40 40");
    }
}
