#pragma once
// The keys a probe can press: the attention keys (sent to the host through the session), the
// AID-only key, Attention, and the keys that work on the screen alone.

#include "keel/terminal/terminal_emulator.h"
#include "keel/terminal/terminal_key.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace probe5250 {

struct ProbeKey {
    enum class Kind {
        Aid,       // a read response (SendAidAsync)
        AidOnly,   // cursor and AID F7 alone (SendAidOnlyAsync)
        Attention, // IAC IP (SendAttentionAsync)
        Local,     // the emulator's own editing and cursor keys
    };
    const char* name;
    Kind kind;
    keel::TerminalKey aid; // Aid
    // Local: false when the key did nothing (keyboard locked, not in a field).
    bool (*press)(keel::TerminalEmulator& emulator);
};

// The key of a name, ignoring case; nothing for an unknown name.
std::optional<ProbeKey> FindKey(const QString& name);
QStringList KeyNames();

} // namespace probe5250
