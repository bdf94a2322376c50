/*
 * Translates between attention keys and their AID bytes, and tells whether a key sends field data
 * and what it is called. One constant table holds these answers: Find indexes it by the key's
 * numeric value for the lookups by key, and TryGetKey scans it for the way back. FunctionKey
 * relies on the enum's numbering instead of the table. Nothing is modified at run time, so the
 * calls can come in any order.
 */
#include "keel/terminal/terminal_key.h"

#include "platform/errors.h"

#include <array>

namespace keel {
namespace {

struct KeyRow {
    TerminalKey key;
    // No two rows share a value, so the scan in TryGetKey has at most one match.
    uint8_t aid;
    bool sendsData;
    const char* name;
};

// AID bytes of the 5250 data stream (IBM 5250 Functions Reference, "AID-generating keys").
// clang-format off
constexpr std::array<KeyRow, 35> Keys = {{
    {TerminalKey::Enter,           0xF1, true,  "Enter"},
    {TerminalKey::F1,              0x31, true,  "F1"},
    {TerminalKey::F2,              0x32, true,  "F2"},
    {TerminalKey::F3,              0x33, true,  "F3"},
    {TerminalKey::F4,              0x34, true,  "F4"},
    {TerminalKey::F5,              0x35, true,  "F5"},
    {TerminalKey::F6,              0x36, true,  "F6"},
    {TerminalKey::F7,              0x37, true,  "F7"},
    {TerminalKey::F8,              0x38, true,  "F8"},
    {TerminalKey::F9,              0x39, true,  "F9"},
    {TerminalKey::F10,             0x3A, true,  "F10"},
    {TerminalKey::F11,             0x3B, true,  "F11"},
    {TerminalKey::F12,             0x3C, true,  "F12"},
    {TerminalKey::F13,             0xB1, true,  "F13"},
    {TerminalKey::F14,             0xB2, true,  "F14"},
    {TerminalKey::F15,             0xB3, true,  "F15"},
    {TerminalKey::F16,             0xB4, true,  "F16"},
    {TerminalKey::F17,             0xB5, true,  "F17"},
    {TerminalKey::F18,             0xB6, true,  "F18"},
    {TerminalKey::F19,             0xB7, true,  "F19"},
    {TerminalKey::F20,             0xB8, true,  "F20"},
    {TerminalKey::F21,             0xB9, true,  "F21"},
    {TerminalKey::F22,             0xBA, true,  "F22"},
    {TerminalKey::F23,             0xBB, true,  "F23"},
    {TerminalKey::F24,             0xBC, true,  "F24"},
    {TerminalKey::PA1,             0x6C, false, "PA1"},
    {TerminalKey::PA2,             0x6E, false, "PA2"},
    {TerminalKey::PA3,             0x6B, false, "PA3"},
    {TerminalKey::Clear,           0xBD, false, "Clear"},
    {TerminalKey::Help,            0xF3, false, "Help"},
    {TerminalKey::PageDown,        0xF5, true,  "PageDown"},
    {TerminalKey::PageUp,          0xF4, true,  "PageUp"},
    {TerminalKey::Print,           0xF6, true,  "Print"},
    {TerminalKey::RecordBackspace, 0xF8, true,  "RecordBackspace"},
    {TerminalKey::AidF7,           0xF7, false, "AidF7"},
}};
// clang-format on

// Find reads a key's row at the key's value less one, so the rows keep the keys' order.
constexpr bool RowsFollowTheKeyValues()
{
    // F12 has the value 13, for instance, so its row must stand at index 12. A row left out of the
    // 35 would be zero-initialised, with key 0, and fail here too.
    for (size_t i = 0; i < Keys.size(); ++i)
        if (int(Keys[i].key) != int(i) + 1)
            return false;
    return true;
}
// A key added at the end of the enum without a row still compiles; Find then returns null for it.
static_assert(RowsFollowTheKeyValues(), "the key table is out of the keys' order");

const KeyRow* Find(TerminalKey key)
{
    const int index = int(key) - 1;
    // A cast can produce a value outside the enum: 0 gives index -1 and 36 gives 35, and both are
    // refused.
    if (index < 0 || index >= int(Keys.size()))
        return nullptr;
    return &Keys[size_t(index)];
}

} // namespace

uint8_t AidKeyMap::GetAid(TerminalKey key)
{
    if (const KeyRow* row = Find(key))
        return row->aid;
    throw platform::ArgumentOutOfRangeError(
        QStringLiteral("key"), QString::number(int(key)), QStringLiteral("The key has no attention identifier."));
}

std::optional<TerminalKey> AidKeyMap::TryGetKey(uint8_t aid)
{
    for (const KeyRow& row : Keys) {
        if (row.aid == aid)
            return row.key;
    }
    return std::nullopt;
}

bool AidKeyMap::SendsFieldData(TerminalKey key)
{
    const KeyRow* row = Find(key);
    return row == nullptr || row->sendsData;
}

TerminalKey AidKeyMap::FunctionKey(int number)
{
    if (number < 1 || number > 24)
        throw platform::ArgumentOutOfRangeError(
            QStringLiteral("number"), QString::number(number), QStringLiteral("Function keys are numbered 1 to 24."));
    // Enter holds 1, so the function keys start at 2 and run without a gap: 1 gives F1 (2), 13
    // gives F13 (14), 24 gives F24 (25).
    return TerminalKey(number + 1);
}

const char* AidKeyMap::Name(TerminalKey key)
{
    const KeyRow* row = Find(key);
    // Empty rather than null for a value without a row, so the result can be used as a string
    // unchecked.
    return row ? row->name : "";
}

} // namespace keel
