/*
 * Expands three row lists into constant tables of commands, orders and record operation codes, and
 * finds rows by their byte. Compilation fails if a byte occurs twice in one table, so a lookup has
 * at most one answer. The tables live as long as the program, so the spans and row pointers handed
 * out stay valid and nobody has to free them.
 */
#include "keel/terminal/data_stream_codes.h"

#include <algorithm>
#include <array>

namespace keel {
namespace {

// Drops the name column of a list row. The comma separates the rows, and the one after the last
// row is allowed in a braced list.
#define KEEL_DATA_STREAM_ROW(name, code, mnemonic, text) DataStreamCode{code, mnemonic, text},

constexpr std::array Commands = {KEEL_DATA_STREAM_COMMANDS(KEEL_DATA_STREAM_ROW)};
constexpr std::array Orders = {KEEL_DATA_STREAM_ORDERS(KEEL_DATA_STREAM_ROW)};
constexpr std::array Opcodes = {KEEL_GDS_OPCODES(KEEL_DATA_STREAM_ROW)};

#undef KEEL_DATA_STREAM_ROW

// A byte that two rows of a family claim would make one of them unreachable by Find.
template <size_t N>
constexpr bool CodesAreDistinct(const std::array<DataStreamCode, N>& table)
{
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (table[i].code == table[j].code)
                return false;
    return true;
}

// Each family is checked alone, so one byte may stand for both a command and an order.
static_assert(CodesAreDistinct(Commands), "two data stream commands share a byte");
static_assert(CodesAreDistinct(Orders), "two write-to-display orders share a byte");
static_assert(CodesAreDistinct(Opcodes), "two record operation codes share a byte");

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
    // The high four bits pick the first digit and the low four the second: 0xC1 gives 12 and 1, so
    // "C1". The pair has no terminating zero, which is why its length is passed along.
    constexpr char Digits[] = "0123456789ABCDEF";
    const char text[2] = {Digits[b >> 4], Digits[b & 0x0F]};
    return QString::fromLatin1(text, 2);
}

} // namespace keel
