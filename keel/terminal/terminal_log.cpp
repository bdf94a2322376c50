/*
 * Defines the keel.terminal logging category; debug messages are off by default.
 */
#include "keel/terminal/terminal_log.h"

namespace keel {
Q_LOGGING_CATEGORY(lcTerminal, "keel.terminal", QtInfoMsg)
}
