#pragma once
// The code families of the 5250 data stream: the commands that follow the escape byte, the
// orders inside a write, and the operation codes of the record header. One table per family
// names each code: the processor dispatches on the enumerations, the trace and the tests take
// their names from the tables.
//
// References: IBM 5250 Functions Reference (SA21-9247), "5250 data stream commands" and
// "Write to display orders"; RFC 1205, "5250 Telnet interface" (operation codes).

#include "keel/terminal/terminal_core_export.h"
#include <QString>

#include <cstdint>
#include <span>

namespace keel {

// Every command begins with this byte.
inline constexpr uint8_t DataStreamEscape = 0x04;

// Each family is one table: a row gives the enumerator, its byte, the manual's mnemonic and
// the operation's name. The enumeration and the name table below are both made from it, so
// they cannot disagree; the .cpp checks at compile time that no byte is listed twice.
// clang-format off
#define KEEL_DATA_STREAM_COMMANDS(X) \
    X(SaveScreen,             0x02, "SS",   "save screen")                \
    X(WriteToDisplay,         0x11, "WTD",  "write to display")           \
    X(RestoreScreen,          0x12, "RSTS", "restore screen")             \
    X(ClearUnitAlternate,     0x20, "CUA",  "clear unit alternate")       \
    X(WriteErrorCode,         0x21, "WEC",  "write error code")           \
    X(WriteErrorCodeToWindow, 0x22, "WECW", "write error code to window") \
    X(Roll,                   0x23, "ROLL", "roll")                       \
    X(ClearUnit,              0x40, "CU",   "clear unit")                 \
    X(ReadInputFields,        0x42, "RIF",  "read input fields")          \
    X(ClearFormatTable,       0x50, "CFT",  "clear format table")         \
    X(ReadMdtFields,          0x52, "RMF",  "read MDT fields")            \
    X(ReadScreen,             0x62, "RDS",  "read screen")                \
    X(ReadImmediate,          0x72, "RI",   "read immediate")             \
    X(ReadMdtFieldsAlternate, 0x82, "RMFA", "read MDT fields alternate")  \
    X(WriteStructuredField,   0xF3, "WSF",  "write structured field")

#define KEEL_DATA_STREAM_ORDERS(X) \
    X(StartOfHeader,                 0x01, "SOH",  "start of header")                   \
    X(RepeatToAddress,               0x02, "RA",   "repeat to address")                 \
    X(EraseToAddress,                0x03, "EA",   "erase to address")                  \
    X(TransparentData,               0x10, "TD",   "transparent data")                  \
    X(SetBufferAddress,              0x11, "SBA",  "set buffer address")                \
    X(WriteExtendedAttribute,        0x12, "WEA",  "write extended attribute")          \
    X(InsertCursor,                  0x13, "IC",   "insert cursor")                     \
    X(MoveCursor,                    0x14, "MC",   "move cursor")                       \
    X(WriteToDisplayStructuredField, 0x15, "WDSF", "write to display structured field") \
    X(StartOfField,                  0x1D, "SF",   "start of field")

#define KEEL_GDS_OPCODES(X) \
    X(NoOperation,     0,  "NOP",  "no operation")          \
    X(Invite,          1,  "INV",  "invite")                \
    X(OutputOnly,      2,  "OUT",  "output only")           \
    X(PutGet,          3,  "PG",   "put/get")               \
    X(SaveScreen,      4,  "SS",   "save screen")           \
    X(RestoreScreen,   5,  "RSTS", "restore screen")        \
    X(ReadImmediate,   6,  "RI",   "read immediate")        \
    X(ReadScreen,      8,  "RDS",  "read screen")           \
    X(CancelInvite,    10, "CINV", "cancel invite")         \
    X(MessageLightOn,  11, "MLON", "turn on message light") \
    X(MessageLightOff, 12, "MLOF", "turn off message light")
// clang-format on

#define KEEL_DATA_STREAM_ENUMERATOR(name, code, mnemonic, text) name = code,

// IBM 5250 Functions Reference, "5250 data stream commands".
enum class DataStreamCommand : uint8_t { KEEL_DATA_STREAM_COMMANDS(KEEL_DATA_STREAM_ENUMERATOR) };

// IBM 5250 Functions Reference, "Write to display orders".
enum class DataStreamOrder : uint8_t { KEEL_DATA_STREAM_ORDERS(KEEL_DATA_STREAM_ENUMERATOR) };

// RFC 1205, the operation code of the record header's variable part.
enum class GdsOpcode : uint8_t { KEEL_GDS_OPCODES(KEEL_DATA_STREAM_ENUMERATOR) };

#undef KEEL_DATA_STREAM_ENUMERATOR

// One row of a code table: the byte, the manual's mnemonic and the operation's name.
struct KEEL_TERMINAL_CORE_EXPORT DataStreamCode {
    uint8_t code;
    const char* mnemonic;
    const char* name;
};

std::span<const DataStreamCode> DataStreamCommands();
std::span<const DataStreamCode> DataStreamOrders();
std::span<const DataStreamCode> GdsOpcodes();

// The row of the code, or null when the family has no such code.
KEEL_TERMINAL_CORE_EXPORT const DataStreamCode* FindDataStreamCommand(uint8_t code);
const DataStreamCode* FindDataStreamOrder(uint8_t code);
const DataStreamCode* FindGdsOpcode(uint8_t code);

// The byte as two upper-case hexadecimal digits, as messages and the trace show codes.
QString HexByte(uint8_t b);

} // namespace keel
