#pragma once
// The logging category of the 5250 data stream and the screen (QT_LOGGING_RULES=
// "keel.terminal.debug=true"). Only codes and positions are logged, never screen contents:
// a record may carry what a non-display field holds.

#include <QLoggingCategory>

namespace keel {
Q_DECLARE_LOGGING_CATEGORY(lcTerminal)
}
