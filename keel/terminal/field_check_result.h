#pragma once
// Why the checks before an attention key refused it, and which field made them do so.

#include "keel/terminal/screen_field.h"
#include "keel/terminal/terminal_core_export.h"

#include <QString>

#include <cstdint>

namespace keel {

enum class FieldCheckKind : int32_t {
    None = 0,
    MandatoryEntry = 1,    // a mandatory-enter field holds no data
    FieldExitRequired = 2, // a field-exit-required field was typed into and not exited
};

KEEL_TERMINAL_CORE_EXPORT QString ToString(FieldCheckKind kind);

class KEEL_TERMINAL_CORE_EXPORT FieldCheckResult {
public:
    FieldCheckResult() = default;
    FieldCheckResult(FieldCheckKind kind, ScreenFieldPtr field)
        : m_kind(kind)
        , m_field(std::move(field))
    {
    }

    static FieldCheckResult None() { return {}; }

    FieldCheckKind Kind() const { return m_kind; }
    // The field concerned (the same object as on the screen), or null.
    const ScreenFieldPtr& Field() const { return m_field; }
    bool IsOk() const { return m_kind == FieldCheckKind::None; }

    // The field compares by identity.
    bool operator==(const FieldCheckResult&) const = default;

    // "FieldCheckResult { Kind = MandatoryEntry, Field = 453 }": the field by its attribute
    // position, or null.
    QString ToString() const;

private:
    FieldCheckKind m_kind = FieldCheckKind::None;
    ScreenFieldPtr m_field;
};

} // namespace keel
