#pragma once
// Helpers for the text forms of the engine's value records ("Type { Member = value, ... }").

#include <QString>

namespace keel::record_text {

inline QString Bool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace keel::record_text
