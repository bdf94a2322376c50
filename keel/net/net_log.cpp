/*
 * Defines the keel.net logging category, whose debug messages stay off unless logging rules enable
 * them.
 */
#include "keel/net/net_log.h"

namespace keel {
Q_LOGGING_CATEGORY(lcNet, "keel.net", QtInfoMsg)
}
