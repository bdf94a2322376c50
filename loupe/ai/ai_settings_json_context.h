#pragma once
// The AI settings file's JSON form: one object with the 24 stored properties in declared
// order (camel case, two-space indent, enumerations as numbers, absent texts left out, the
// check record as an object of five members), then four computed members for people who
// read the file: the two time-outs as time-span texts (00:10:00), whether the tool answers,
// and the effective model. Reading skips those four and every member it does not know; a
// member missing from the file keeps the record's default.

#include "loupe/ai/ai_settings.h"
#include "loupe/loupe_export.h"

#include "platform/json.h"

#include <QByteArray>
#include <QDateTime>

#include <chrono>
#include <optional>

namespace loupe {

class AiSettingsJsonContext {
public:
    // The record as written (not normalised here).
    static QByteArray Serialize(const AiSettings& settings);
    // None for the JSON literal null. Malformed text, comments, a top-level value that is not
    // an object, a member of the wrong kind (a quoted number, an enumeration as its name, a
    // null for a number or a flag), a number beyond 32 bits or a check time that is no date
    // is a FormatError. Nothing is normalised.
    static std::optional<AiSettings> Deserialize(const QByteArray& utf8);
};

namespace detail {

platform::Json WriteCheckRecord(const ConnectionCheckRecord& record);
ConnectionCheckRecord ReadCheckRecord(const platform::Json& value, const std::string& name);

// [-][d.]hh:mm:ss[.fffffff]: 600 seconds is 00:10:00.
LOUPE_EXPORT QString FormatTimeSpan(std::chrono::seconds span);

} // namespace detail
} // namespace loupe
