#pragma once
// The logging category of the Telnet wire (QT_LOGGING_RULES="keel.telnet.debug=true").
// Only negotiation steps and record sizes are logged, never record contents: a record may
// hold a password typed into a non-display field.

#include "keel/terminal/terminal_core_export.h"
#include <QLoggingCategory>

namespace keel {
// Q_DECLARE_LOGGING_CATEGORY, exported: the transport logs under it too.
KEEL_TERMINAL_CORE_EXPORT const QLoggingCategory& lcTelnet();
} // namespace keel
