#pragma once
// JSON over nlohmann ordered_json: declared member order, 2-space indent, QString support,
// and strict readers where a wrong kind or an out-of-range number is a FormatError.

#include "platform/platform_export.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace platform {

using Json = nlohmann::ordered_json;

// Parses UTF-8 text; malformed text, comments and trailing commas are a FormatError.
PLATFORM_EXPORT Json ParseJson(const QByteArray& utf8);
// UTF-8 text with 2-space indent and no trailing newline.
PLATFORM_EXPORT QByteArray DumpJson(const Json& value);

PLATFORM_EXPORT Json ToJson(const QString& text);

// The date and time of every stored record: ISO 8601 with the UTC offset, and the
// milliseconds when there are any (2026-01-31T14:05:09.123+01:00).
PLATFORM_EXPORT QString FormatDateTimeOffset(const QDateTime& time);
// Reads that form with 0 to 7 fraction digits and an offset (or Z); none when it is not one.
PLATFORM_EXPORT std::optional<QDateTime> ParseDateTimeOffset(const QString& text);

// Strict readers of an object member. A missing or null member gives nullopt; a member of
// another kind, or a number that does not fit, is a FormatError naming the member.
PLATFORM_EXPORT const Json& RequireObject(const Json& value, const char* what);
PLATFORM_EXPORT const Json& RequireArray(const Json& value, const char* what);
PLATFORM_EXPORT std::optional<QString> ReadString(const Json& object, const char* name);
PLATFORM_EXPORT std::optional<bool> ReadBool(const Json& object, const char* name);
PLATFORM_EXPORT std::optional<int32_t> ReadInt32(const Json& object, const char* name);
PLATFORM_EXPORT std::optional<int64_t> ReadInt64(const Json& object, const char* name);
std::optional<double> ReadDouble(const Json& object, const char* name);

// The member of an object whose name equals the given one ignoring case (ordinal, upper-cased
// units); of several, the last, as a later value replaces an earlier one. Null when there is
// none or it is null.
PLATFORM_EXPORT const Json* FindMemberIgnoringCase(const Json& object, const char* name);

// The same checks for a bare value (an array element, say).
PLATFORM_EXPORT QString AsString(const Json& value, const char* what);
PLATFORM_EXPORT int32_t AsInt32(const Json& value, const char* what);

} // namespace platform

// QString reads and writes as a JSON string.
namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    static void from_json(const ordered_json& j, QString& s) { s = QString::fromStdString(j.get<std::string>()); }
    static void from_json(const json& j, QString& s) { s = QString::fromStdString(j.get<std::string>()); }
};
} // namespace nlohmann
