#pragma once
// The logging category of the 5250 data stream and the screen (QT_LOGGING_RULES=
// "keel.terminal.debug=true"). Only codes and positions are logged, never screen contents:
// a record may carry what a non-display field holds.

#include "keel/terminal/terminal_core_export.h"
#include <QLoggingCategory>

namespace keel {
// Q_DECLARE_LOGGING_CATEGORY, exported: the session logs under it too.
KEEL_TERMINAL_CORE_EXPORT const QLoggingCategory& lcTerminal();
} // namespace keel
