#pragma once
// The seven base colours of a 5250 colour display. Which screen colour each one becomes is
// the terminal palette's business.

#include "keel/terminal/terminal_core_export.h"
#include <QString>

#include <cstdint>

namespace keel {

enum class ScreenColor : int32_t {
    Green = 0,
    White = 1,
    Red = 2,
    Turquoise = 3,
    Yellow = 4,
    Pink = 5,
    Blue = 6,
};

// The member name ("Turquoise"), for text forms and diagnostics.
KEEL_TERMINAL_CORE_EXPORT QString ToString(ScreenColor color);

} // namespace keel
