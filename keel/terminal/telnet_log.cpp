/*
 * Defines the logging category, with debug messages off by default.
 */
#include "keel/terminal/telnet_log.h"

namespace keel {
Q_LOGGING_CATEGORY(lcTelnet, "keel.telnet", QtInfoMsg)
}
