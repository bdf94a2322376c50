#pragma once
// The settings file's JSON form: one object with a camel-case member per property in declared
// order, two-space indent, null texts and empty optionals left out, enumerations as numbers,
// whole floats without a fraction.

#include "keel/settings/app_settings.h"

#include <QByteArray>

#include <optional>

namespace keel {

class SettingsJsonContext {
public:
    // The record as written; a float that is not finite is an ArgumentOutOfRangeError.
    static QByteArray Serialize(const AppSettings& settings);
    // Builds the record from the text: members are matched exactly, unknown ones skipped, and a
    // missing member takes the empty value of its type (null text, false, 0, no value), not the
    // record's default. Nothing is normalised. None for the JSON literal null. Malformed text,
    // a top-level value that is not an object or a member of the wrong kind is a FormatError.
    static std::optional<AppSettings> Deserialize(const QByteArray& utf8);
};

} // namespace keel
