/*
 * Gives the text forms of a check's kind and of the whole result, the second using the first; an
 * unnamed kind prints as its number.
 */
#include "keel/terminal/field_check_result.h"

namespace keel {

QString ToString(FieldCheckKind kind)
{
    // clang-format off
    switch (kind) {
    case FieldCheckKind::None:              return QStringLiteral("None");
    case FieldCheckKind::MandatoryEntry:    return QStringLiteral("MandatoryEntry");
    case FieldCheckKind::FieldExitRequired: return QStringLiteral("FieldExitRequired");
    }
    // clang-format on
    return QString::number(int(kind));
}

QString FieldCheckResult::ToString() const
{
    // The field may be null, so it is tested before its position is read.
    return QStringLiteral("FieldCheckResult { Kind = %1, Field = %2 }")
        .arg(keel::ToString(m_kind), m_field ? QString::number(m_field->AttributePosition()) : QStringLiteral("null"));
}

} // namespace keel
