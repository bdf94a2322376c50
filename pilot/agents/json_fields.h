#pragma once
// The member rules of pilot's JSON files. Writing leaves absent (null) texts out. Reading: a
// missing member gives the field's default; null is absent for a text and wrong for a
// number, flag, enumeration or time, as any other wrong kind is (FormatError). Internal to
// pilot.

#include "platform/json.h"

#include <QDateTime>
#include <QString>

#include <type_traits>

namespace pilot::detail {

void PutText(platform::Json& object, const char* name, const QString& text);
void PutTime(platform::Json& object, const char* name, const QDateTime& time);
template <typename E>
void PutEnum(platform::Json& object, const char* name, E value)
{
    static_assert(std::is_same_v<std::underlying_type_t<E>, qint32>);
    object[name] = static_cast<qint32>(value);
}

// No text of an agent or a run comes near this; a longer one is damage (FormatError), and
// refusing it keeps one field from costing many times its size in copies.
inline constexpr qsizetype MaxTextFieldBytes = 1024 * 1024;

const platform::Json* FindMember(const platform::Json& object, const char* name);
// A text of at most MaxTextFieldBytes, else FormatError.
QString BoundedText(const platform::Json& value, const char* name);
QString GetText(const platform::Json& object, const char* name, const QString& fallback = QString());
qint32 GetInt(const platform::Json& object, const char* name, qint32 fallback);
qint64 GetInt64(const platform::Json& object, const char* name, qint64 fallback);
bool GetBool(const platform::Json& object, const char* name, bool fallback);
// A missing member is the zero date-time.
QDateTime GetTime(const platform::Json& object, const char* name);
template <typename E>
E GetEnum(const platform::Json& object, const char* name, E fallback)
{
    return static_cast<E>(GetInt(object, name, static_cast<qint32>(fallback)));
}

} // namespace pilot::detail
