#pragma once
// One run of the probe: connect, play the steps in order against the session, print the
// screen, dispose. Failures go to standard error in English; the result is the exit code.

#include "testing/probe5250/message_texts.h"
#include "testing/probe5250/probe_arguments.h"

#include <QCoroTask>

namespace probe5250 {

namespace exitcode {
inline constexpr int Done = 0;
inline constexpr int BadArguments = 1;
inline constexpr int ConnectionFailed = 2;
inline constexpr int TimedOut = 3;
inline constexpr int SessionEnded = 4;     // the host closed the session, or the link broke
inline constexpr int StepRefused = 5;      // the screen did not take a key, a text or a cursor position
inline constexpr int Failed = 6;           // anything else went wrong
inline constexpr int DataStreamFailed = 7; // the host sent what a 5250 terminal refuses
} // namespace exitcode

QCoro::Task<int> RunProbe(ProbeArguments arguments, MessageTexts texts);

} // namespace probe5250
