#include "keel/terminal/data_stream_codes.h"

#include <algorithm>
#include <array>

namespace keel {
namespace {

// clang-format off
// IBM 5250 Functions Reference, "5250 data stream commands".
// clang-format off
constexpr std::array<DataStreamCode, 15> Commands = {{
    {0x02, "SS",   "save screen"},
    {0x11, "WTD",  "write to display"},
    {0x12, "RSTS", "restore screen"},
    {0x20, "CUA",  "clear unit alternate"},
    {0x21, "WEC",  "write error code"},
    {0x22, "WECW", "write error code to window"},
    {0x23, "ROLL", "roll"},
    {0x40, "CU",   "clear unit"},
    {0x42, "RIF",  "read input fields"},
    {0x50, "CFT",  "clear format table"},
    {0x52, "RMF",  "read MDT fields"},
    {0x62, "RDS",  "read screen"},
    {0x72, "RI",   "read immediate"},
    {0x82, "RMFA", "read MDT fields alternate"},
    {0xF3, "WSF",  "write structured field"},
}};
// clang-format on

// IBM 5250 Functions Reference, "Write to display orders".
// clang-format off
constexpr std::array<DataStreamCode, 10> Orders = {{
    {0x01, "SOH",  "start of header"},
    {0x02, "RA",   "repeat to address"},
    {0x03, "EA",   "erase to address"},
    {0x10, "TD",   "transparent data"},
    {0x11, "SBA",  "set buffer address"},
    {0x12, "WEA",  "write extended attribute"},
    {0x13, "IC",   "insert cursor"},
    {0x14, "MC",   "move cursor"},
    {0x15, "WDSF", "write to display structured field"},
    {0x1D, "SF",   "start of field"},
}};
// clang-format on

// RFC 1205, the operation code of the record header's variable part.
// clang-format off
constexpr std::array<DataStreamCode, 11> Opcodes = {{
    {0,  "NOP",  "no operation"},
    {1,  "INV",  "invite"},
    {2,  "OUT",  "output only"},
    {3,  "PG",   "put/get"},
    {4,  "SS",   "save screen"},
    {5,  "RSTS", "restore screen"},
    {6,  "RI",   "read immediate"},
    {8,  "RDS",  "read screen"},
    {10, "CINV", "cancel invite"},
    {11, "MLON", "turn on message light"},
    {12, "MLOF", "turn off message light"},
}};
// clang-format on
// clang-format on

template <size_t N>
const DataStreamCode* Find(const std::array<DataStreamCode, N>& table, uint8_t code)
{
    const auto row
        = std::find_if(table.begin(), table.end(), [code](const DataStreamCode& r) { return r.code == code; });
    return row == table.end() ? nullptr : &*row;
}

} // namespace

std::span<const DataStreamCode> DataStreamCommands()
{
    return Commands;
}

std::span<const DataStreamCode> DataStreamOrders()
{
    return Orders;
}

std::span<const DataStreamCode> GdsOpcodes()
{
    return Opcodes;
}

const DataStreamCode* FindDataStreamCommand(uint8_t code)
{
    return Find(Commands, code);
}

const DataStreamCode* FindDataStreamOrder(uint8_t code)
{
    return Find(Orders, code);
}

const DataStreamCode* FindGdsOpcode(uint8_t code)
{
    return Find(Opcodes, code);
}

QString HexByte(uint8_t b)
{
    constexpr char Digits[] = "0123456789ABCDEF";
    const char text[2] = {Digits[b >> 4], Digits[b & 0x0F]};
    return QString::fromLatin1(text, 2);
}

} // namespace keel
