#pragma once
// The emulator and its attention keys as Qt meta-types, so that view models and the terminal
// control can pass them through properties, QML bindings and command parameters:
//
//   Q_PROPERTY(keel::TerminalEmulator* terminal READ Terminal NOTIFY terminalChanged)   // view model
//   TerminalControl { emulator: session.terminal }                                      // QML
//   command->Execute(QVariant::fromValue(keel::TerminalKey::F3));                       // key command
//
// The emulator is not owned by whoever holds the pointer: its session owns it, and the view
// model clears its property before the session goes.

#include "keel/terminal/terminal_emulator.h"
#include "keel/terminal/terminal_key.h"

#include <QMetaType>

Q_DECLARE_METATYPE(keel::TerminalEmulator*)
Q_DECLARE_METATYPE(keel::TerminalKey)
