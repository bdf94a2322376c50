#pragma once
// The clock voice captures measure their limits with. Only differences and equality of its
// readings count, so tests hand in a clock they move by hand.

#include "pilot/pilot_export.h"

#include <chrono>
#include <functional>

namespace pilot {

using VoiceClock = std::function<std::chrono::steady_clock::time_point()>;

// The system's monotonic clock.
PILOT_EXPORT VoiceClock SystemVoiceClock();

} // namespace pilot
