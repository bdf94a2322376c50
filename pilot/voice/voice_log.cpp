/*
 * Defines the voice logging category, with debug messages off unless enabled by a logging rule.
 */
#include "pilot/voice/voice_log.h"

namespace pilot {
Q_LOGGING_CATEGORY(lcVoice, "pilot.voice", QtInfoMsg)
} // namespace pilot
