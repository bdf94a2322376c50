#pragma once
// The attention keys: each sends an AID byte to the host, most of them with the input
// fields' data.

#include "keel/terminal/terminal_core_export.h"
#include <cstdint>
#include <optional>

namespace keel {

// clang-format off
enum class TerminalKey : int32_t {
    Enter = 1,
    F1 = 2, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    F13 = 14, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
    PA1 = 26,
    PA2 = 27,
    PA3 = 28,
    Clear = 29,
    Help = 30,
    PageDown = 31, // roll up
    PageUp = 32,   // roll down
    Print = 33,
    RecordBackspace = 34,
    AidF7 = 35,    // sent as cursor address and AID alone
};
// clang-format on

class KEEL_TERMINAL_CORE_EXPORT AidKeyMap {
public:
    // ArgumentOutOfRangeError for a value that is not a key.
    static uint8_t GetAid(TerminalKey key);
    static std::optional<TerminalKey> TryGetKey(uint8_t aid);
    // False for PA1-PA3, Clear, Help and AidF7; true otherwise, non-keys included.
    static bool SendsFieldData(TerminalKey key);
    // F1 for 1 ... F24 for 24; ArgumentOutOfRangeError otherwise.
    static TerminalKey FunctionKey(int number);
    // The key's name as the keyboard shows it ("Enter", "F12", "PageDown").
    static const char* Name(TerminalKey key);
};

} // namespace keel
