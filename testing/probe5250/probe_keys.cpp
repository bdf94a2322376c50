/*
 * Builds one list of keys from two sources: a run of the TerminalKey enumeration, named by
 * AidKeyMap, and the LocalKeys table, whose entries carry their own action where the emulator
 * handles the key alone. FindKey and KeyNames both walk that list, so the names a user may type
 * and the names listed in an error agree. The kind of an entry tells the runner whether to call
 * press or which send to use.
 */
#include "testing/probe5250/probe_keys.h"

#include "platform/text.h"

#include <array>

namespace probe5250 {
namespace {

using keel::TerminalEmulator;
using keel::TerminalKey;
using Kind = ProbeKey::Kind;

// clang-format off
const std::array<ProbeKey, 18> LocalKeys = {{
    {"Tab",        Kind::Local, {}, [](TerminalEmulator& e) { e.Tab(); return true; }},
    {"Backtab",    Kind::Local, {}, [](TerminalEmulator& e) { e.Backtab(); return true; }},
    {"Home",       Kind::Local, {}, [](TerminalEmulator& e) { e.MoveToFirstInputField(); return true; }},
    {"Left",       Kind::Local, {}, [](TerminalEmulator& e) { e.MoveCursor(-1); return true; }},
    {"Right",      Kind::Local, {}, [](TerminalEmulator& e) { e.MoveCursor(1); return true; }},
    {"Up",         Kind::Local, {}, [](TerminalEmulator& e) { e.MoveCursor(-e.Columns()); return true; }},
    {"Down",       Kind::Local, {}, [](TerminalEmulator& e) { e.MoveCursor(e.Columns()); return true; }},
    {"FieldExit",  Kind::Local, {}, [](TerminalEmulator& e) { return e.FieldExit(); }},
    {"FieldPlus",  Kind::Local, {}, [](TerminalEmulator& e) { return e.FieldPlus(); }},
    {"FieldMinus", Kind::Local, {}, [](TerminalEmulator& e) { return e.FieldMinus(); }},
    {"Dup",        Kind::Local, {}, [](TerminalEmulator& e) { return e.Dup(); }},
    {"Backspace",  Kind::Local, {}, [](TerminalEmulator& e) { return e.Backspace(); }},
    {"Delete",     Kind::Local, {}, [](TerminalEmulator& e) { return e.DeleteChar(); }},
    {"EraseEof",   Kind::Local, {}, [](TerminalEmulator& e) { return e.EraseToEndOfField(); }},
    {"Insert",     Kind::Local, {}, [](TerminalEmulator& e) { e.ToggleInsertMode(); return true; }},
    {"Reset",      Kind::Local, {}, [](TerminalEmulator& e) { e.ResetKeyboard(); return true; }},
    {"Attention",  Kind::Attention, {}, nullptr},
    {"AidF7",      Kind::AidOnly, TerminalKey::AidF7, nullptr},
}};
// clang-format on

QList<ProbeKey> AllKeys()
{
    QList<ProbeKey> keys;
    // The attention keys by the names the keyboard shows (AidF7 goes out on its own path).
    for (int value = int(TerminalKey::Enter); value <= int(TerminalKey::RecordBackspace); ++value) {
        // The cast relies on the enumerators from Enter to RecordBackspace having consecutive
        // values. A key added between them joins the list by itself.
        const auto key = TerminalKey(value);
        // No press function: the runner sends these through the session by their aid value.
        keys.append({keel::AidKeyMap::Name(key), Kind::Aid, key, nullptr});
    }
    for (const ProbeKey& key : LocalKeys)
        keys.append(key);
    return keys;
}

} // namespace

// Returns a copy, because the list searched is a temporary that dies with the call. The first
// match wins, so the enumerated keys come before LocalKeys.
std::optional<ProbeKey> FindKey(const QString& name)
{
    for (const ProbeKey& key : AllKeys()) {
        if (platform::EqualsOrdinalIgnoreCase(QString::fromLatin1(key.name), name))
            return key;
    }
    return std::nullopt;
}

// Keeps the order of the list. ParseStep prints these names when a key is unknown.
QStringList KeyNames()
{
    QStringList names;
    for (const ProbeKey& key : AllKeys())
        names.append(QString::fromLatin1(key.name));
    return names;
}

} // namespace probe5250
