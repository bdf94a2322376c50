#pragma once
// The screen as the probe prints it. Plain: one line per row, each exactly as wide as the
// screen. JSON: {"rows": [...], "cursor": {"row", "col"}, "keyboardLocked",
// "fields": [{"row", "col", "length", "input", "nonDisplay", "text"}]}, positions 1-based (a
// field's is its first data position). Non-display contents read as blanks in both.

#include "keel/terminal/terminal_emulator.h"

#include <QByteArray>
#include <QStringList>

namespace probe5250 {

QStringList ScreenRows(const keel::TerminalEmulator& emulator);
QByteArray PlainReport(const keel::TerminalEmulator& emulator);
QByteArray JsonReport(const keel::TerminalEmulator& emulator);

} // namespace probe5250
