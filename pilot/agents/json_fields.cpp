/*
 * Moves single members between JSON objects and Qt values, so that a caller gives only a name and
 * a default. Each getter goes through FindMember, whose null pointer stands for a missing member
 * and selects the default; a present value goes on to platform's converters. The getters for
 * numbers, flags and times pass NonNullMember first, which turns a JSON null into an error before
 * any conversion.
 */
#include "pilot/agents/json_fields.h"

#include "pilot/agents/agent_definition.h"

#include "platform/errors.h"
#include "platform/json.h"

namespace pilot::detail {
namespace {

[[noreturn]] void NotNull(const char* name)
{
    throw platform::FormatError(QStringLiteral("JSON member '%1' must not be null.").arg(QString::fromLatin1(name)));
}

const platform::Json* NonNullMember(const platform::Json& object, const char* name)
{
    const platform::Json* value = FindMember(object, name);
    if (value != nullptr && value->is_null())
        NotNull(name);
    return value;
}

} // namespace

void PutText(platform::Json& object, const char* name, const QString& text)
{
    // An empty text that is not null is still written, so empty and absent differ in the file.
    if (!text.isNull())
        object[name] = platform::ToJson(text);
}

void PutTime(platform::Json& object, const char* name, const QDateTime& time)
{
    object[name] = platform::ToJson(platform::FormatDateTimeOffset(time));
}

// The pointer leads into the object itself, without a copy, so it must not outlive the object.
const platform::Json* FindMember(const platform::Json& object, const char* name)
{
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

QString BoundedText(const platform::Json& value, const char* name)
{
    // The size counts UTF-8 bytes, not characters, and is checked by reference before AsString
    // converts the text.
    if (value.is_string() && qsizetype(value.get_ref<const std::string&>().size()) > MaxTextFieldBytes)
        throw platform::FormatError(QStringLiteral("JSON member '%1' holds more than %2 bytes.")
                                        .arg(QString::fromLatin1(name))
                                        .arg(MaxTextFieldBytes));
    return platform::AsString(value, name);
}

QString GetText(const platform::Json& object, const char* name, const QString& fallback)
{
    const platform::Json* value = FindMember(object, name);
    if (value == nullptr)
        return fallback;
    // The fallback does not apply here: with a fallback of "", a null member still gives a null
    // text.
    if (value->is_null())
        return QString();
    return BoundedText(*value, name);
}

qint32 GetInt(const platform::Json& object, const char* name, qint32 fallback)
{
    const platform::Json* value = NonNullMember(object, name);
    return value == nullptr ? fallback : platform::AsInt32(*value, name);
}

qint64 GetInt64(const platform::Json& object, const char* name, qint64 fallback)
{
    if (NonNullMember(object, name) == nullptr)
        return fallback;
    // Missing and null are dealt with above, so the result is dereferenced only for a member that
    // holds a value.
    return *platform::ReadInt64(object, name);
}

bool GetBool(const platform::Json& object, const char* name, bool fallback)
{
    if (NonNullMember(object, name) == nullptr)
        return fallback;
    return *platform::ReadBool(object, name);
}

QDateTime GetTime(const platform::Json& object, const char* name)
{
    const platform::Json* value = NonNullMember(object, name);
    if (value == nullptr)
        return ZeroDateTime();
    const QString text = platform::AsString(*value, name);
    const std::optional<QDateTime> time = platform::ParseDateTimeOffset(text);
    if (!time)
        throw platform::FormatError(
            QStringLiteral("JSON member '%1' is not a date and time: %2").arg(QString::fromLatin1(name), text));
    return *time;
}

} // namespace pilot::detail
