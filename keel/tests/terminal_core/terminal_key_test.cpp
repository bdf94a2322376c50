/*
 * Pins the mapping between terminal keys and their one-byte aids. The first test sweeps the whole
 * key range for a round trip, the second fixes the bytes themselves, and the last two cover which
 * keys send field data and how function key numbers become keys. A change to the enumeration's
 * values or to the byte table shows up here.
 */
#include "keel/terminal/terminal_key.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <set>

using keel::AidKeyMap;
using keel::TerminalKey;

TEST(AidKeyMap, EveryKeyHasItsAidAndTheReverseLookupGivesItBack)
{
    std::set<uint8_t> aids;
    // The keys are walked by numeric value, so the enumerators must fill 1 to 35 without a gap; 0
    // and 36 below are the nearest values outside.
    for (int value = 1; value <= 35; ++value) {
        const auto key = TerminalKey(value);
        const uint8_t aid = AidKeyMap::GetAid(key);
        aids.insert(aid);
        EXPECT_EQ(AidKeyMap::TryGetKey(aid), key) << value;
    }
    // A set drops duplicates, so 35 entries prove that no two keys share a byte.
    EXPECT_EQ(aids.size(), 35u);
    EXPECT_THROW(AidKeyMap::GetAid(TerminalKey(0)), platform::ArgumentOutOfRangeError);
    EXPECT_THROW(AidKeyMap::GetAid(TerminalKey(36)), platform::ArgumentOutOfRangeError);
}

TEST(AidKeyMap, ProtocolBytes)
{
    // clang-format off
    const std::pair<TerminalKey, uint8_t> rows[] = {
        {TerminalKey::Enter, 0xF1}, {TerminalKey::F1, 0x31},    {TerminalKey::F12, 0x3C},
        {TerminalKey::F13, 0xB1},   {TerminalKey::F24, 0xBC},   {TerminalKey::PA1, 0x6C},
        {TerminalKey::PA2, 0x6E},   {TerminalKey::PA3, 0x6B},   {TerminalKey::Clear, 0xBD},
        {TerminalKey::Help, 0xF3},  {TerminalKey::PageDown, 0xF5}, {TerminalKey::PageUp, 0xF4},
        {TerminalKey::Print, 0xF6}, {TerminalKey::RecordBackspace, 0xF8}, {TerminalKey::AidF7, 0xF7},
    };
    // clang-format on
    for (const auto& [key, aid] : rows)
        EXPECT_EQ(AidKeyMap::GetAid(key), aid) << AidKeyMap::Name(key);
    // The reverse lookup reports an unassigned byte as an empty optional, whereas GetAid throws
    // for an unknown key.
    EXPECT_EQ(AidKeyMap::TryGetKey(0xF2), std::nullopt);
    EXPECT_EQ(AidKeyMap::TryGetKey(0x00), std::nullopt);
}

TEST(AidKeyMap, OnlyPaClearHelpAndAidF7SendNoData)
{
    const std::set<TerminalKey> noData = {TerminalKey::PA1, TerminalKey::PA2, TerminalKey::PA3, TerminalKey::Clear,
        TerminalKey::Help, TerminalKey::AidF7};
    for (int value = 1; value <= 35; ++value)
        EXPECT_EQ(AidKeyMap::SendsFieldData(TerminalKey(value)), !noData.count(TerminalKey(value))) << value;
    // A value outside the range does not throw here: it counts as a key that sends data.
    EXPECT_TRUE(AidKeyMap::SendsFieldData(TerminalKey(99)));
}

TEST(AidKeyMap, FunctionKeyNumbers)
{
    EXPECT_EQ(AidKeyMap::FunctionKey(1), TerminalKey::F1);
    // Function key 13 has the value 14, so casting the number straight to TerminalKey would name a
    // different key.
    EXPECT_EQ(int(AidKeyMap::FunctionKey(13)), 14);
    EXPECT_EQ(AidKeyMap::FunctionKey(24), TerminalKey::F24);
    EXPECT_THROW(AidKeyMap::FunctionKey(0), platform::ArgumentOutOfRangeError);
    EXPECT_THROW(AidKeyMap::FunctionKey(25), platform::ArgumentOutOfRangeError);
}
