#pragma once
// The code families of the 5250 data stream: the commands that follow the escape byte, the
// orders inside a write, and the operation codes of the record header. One table per family
// names each code: the processor dispatches on the enumerations, the trace and the tests take
// their names from the tables.
//
// References: IBM 5250 Functions Reference (SA21-9247), "5250 data stream commands" and
// "Write to display orders"; RFC 1205, "5250 Telnet interface" (operation codes).

#include <QString>

#include <cstdint>
#include <span>

namespace keel {

// Every command begins with this byte.
inline constexpr uint8_t DataStreamEscape = 0x04;

// clang-format off
enum class DataStreamCommand : uint8_t {
    SaveScreen             = 0x02,
    WriteToDisplay         = 0x11,
    RestoreScreen          = 0x12,
    ClearUnitAlternate     = 0x20,
    WriteErrorCode         = 0x21,
    WriteErrorCodeToWindow = 0x22,
    Roll                   = 0x23,
    ClearUnit              = 0x40,
    ReadInputFields        = 0x42,
    ClearFormatTable       = 0x50,
    ReadMdtFields          = 0x52,
    ReadScreen             = 0x62,
    ReadImmediate          = 0x72,
    ReadMdtFieldsAlternate = 0x82,
    WriteStructuredField   = 0xF3,
};

enum class DataStreamOrder : uint8_t {
    StartOfHeader                 = 0x01,
    RepeatToAddress               = 0x02,
    EraseToAddress                = 0x03,
    TransparentData               = 0x10,
    SetBufferAddress              = 0x11,
    WriteExtendedAttribute        = 0x12,
    InsertCursor                  = 0x13,
    MoveCursor                    = 0x14,
    WriteToDisplayStructuredField = 0x15,
    StartOfField                  = 0x1D,
};

enum class GdsOpcode : uint8_t {
    NoOperation     = 0,
    Invite          = 1,
    OutputOnly      = 2,
    PutGet          = 3,
    SaveScreen      = 4,
    RestoreScreen   = 5,
    ReadImmediate   = 6,
    ReadScreen      = 8,
    CancelInvite    = 10,
    MessageLightOn  = 11,
    MessageLightOff = 12,
};
// clang-format on

// One row of a code table: the byte, the manual's mnemonic and the operation's name.
struct DataStreamCode {
    uint8_t code;
    const char* mnemonic;
    const char* name;
};

std::span<const DataStreamCode> DataStreamCommands();
std::span<const DataStreamCode> DataStreamOrders();
std::span<const DataStreamCode> GdsOpcodes();

// The row of the code, or null when the family has no such code.
const DataStreamCode* FindDataStreamCommand(uint8_t code);
const DataStreamCode* FindDataStreamOrder(uint8_t code);
const DataStreamCode* FindGdsOpcode(uint8_t code);

// The byte as two upper-case hexadecimal digits, as messages and the trace show codes.
QString HexByte(uint8_t b);

} // namespace keel
