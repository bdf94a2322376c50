/*
 * Supplies the default clock, a steady one that setting the system time does not move.
 */
#include "pilot/voice/voice_clock.h"

namespace pilot {

VoiceClock SystemVoiceClock()
{
    return [] { return std::chrono::steady_clock::now(); };
}

} // namespace pilot
