#pragma once
// What became of an attention key the user pressed: sent to the host, or refused because the
// keyboard was locked or a field check failed.

#include "keel/terminal/field_check_result.h"
#include "keel/terminal/terminal_export.h"

#include <QString>

namespace keel {

class KEEL_TERMINAL_EXPORT AidSendResult {
public:
    AidSendResult() = default;
    AidSendResult(bool sent, bool keyboardLocked, FieldCheckResult fieldCheck)
        : m_sent(sent)
        , m_keyboardLocked(keyboardLocked)
        , m_fieldCheck(std::move(fieldCheck))
    {
    }

    // The read response was built and written to the host.
    bool Sent() const { return m_sent; }
    // The keyboard was locked when the key was refused (false when Sent).
    bool KeyboardLocked() const { return m_keyboardLocked; }
    // The failed check when one refused the key, else FieldCheckResult::None().
    const FieldCheckResult& FieldCheck() const { return m_fieldCheck; }

    bool operator==(const AidSendResult&) const = default;

    // "AidSendResult { Sent = false, KeyboardLocked = true, FieldCheck = FieldCheckResult { ... } }".
    QString ToString() const;

private:
    bool m_sent = false;
    bool m_keyboardLocked = false;
    FieldCheckResult m_fieldCheck;
};

} // namespace keel
