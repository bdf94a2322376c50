#pragma once
// The logging category of the Telnet wire (QT_LOGGING_RULES="keel.telnet.debug=true").
// Only negotiation steps and record sizes are logged, never record contents: a record may
// hold a password typed into a non-display field.

#include <QLoggingCategory>

namespace keel {
Q_DECLARE_LOGGING_CATEGORY(lcTelnet)
}
