#pragma once
// One table per value record: each property with its file name and how to read, write,
// compare, hash and show it. The table holds the declared order in one place, so the JSON
// file, equality and the text form cannot drift apart. Internal to the settings records.

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/text.h"

#include <QHashFunctions>
#include <QString>

#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace keel::detail {

template <typename Record>
struct RecordField {
    QString property;     // as declared: "MinimumFontSize"
    std::string jsonName; // camel case: "minimumFontSize"
    // Adds the member to the object; null texts and empty optionals are left out.
    void (*write)(const Record& record, platform::Json& object, const std::string& name);
    // Sets the property from the object; a missing member gives the empty value of its type.
    // A value of the wrong kind, or a number out of range, is a FormatError.
    void (*read)(Record& record, const platform::Json& object, const std::string& name);
    bool (*equal)(const Record& a, const Record& b);
    size_t (*hash)(const Record& record, size_t seed);
    QString (*text)(const Record& record);
};

template <typename Record>
using RecordFields = std::vector<RecordField<Record>>;

// The first letter lower case, the rest unchanged.
inline std::string CamelCase(const char* property)
{
    std::string name(property);
    if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z')
        name[0] = char(name[0] - 'A' + 'a');
    return name;
}

template <typename T>
struct IsOptional : std::false_type {
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
};

// --- reading ---------------------------------------------------------------------------------

// No stored text comes near this (the longest are folder lists and a PEM key); a longer one
// is damage, and holding it would freeze every view that shows it.
inline constexpr qsizetype MaxStoredTextLength = 64 * 1024;

inline QString ReadStoredText(const platform::Json& value, const char* name)
{
    const auto tooLong = [name] {
        return platform::FormatError(QStringLiteral("JSON member '%1' is longer than %2 characters.")
                                         .arg(QString::fromUtf8(name))
                                         .arg(MaxStoredTextLength));
    };
    // A UTF-16 unit takes at most three UTF-8 bytes: a longer text is refused before it is converted.
    if (value.is_string() && value.get_ref<const std::string&>().size() > size_t(3 * MaxStoredTextLength))
        throw tooLong();
    QString text = platform::AsString(value, name);
    if (text.size() > MaxStoredTextLength)
        throw tooLong();
    return text;
}

template <typename T>
T ReadScalar(const platform::Json& value, const char* name)
{
    if constexpr (std::is_same_v<T, QString>) {
        return ReadStoredText(value, name);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            throw platform::FormatError(
                QStringLiteral("JSON member '%1' must be true or false.").arg(QString::fromUtf8(name)));
        return value.get<bool>();
    } else if constexpr (std::is_same_v<T, double>) {
        if (!value.is_number())
            throw platform::FormatError(
                QStringLiteral("JSON member '%1' must be a number.").arg(QString::fromUtf8(name)));
        return value.get<double>();
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(std::is_same_v<std::underlying_type_t<T>, qint32>);
        return T(platform::AsInt32(value, name));
    } else {
        static_assert(std::is_same_v<T, qint32>);
        return platform::AsInt32(value, name);
    }
}

template <typename T>
T ReadValue(const platform::Json& object, const std::string& name)
{
    const auto it = object.find(name);
    if (it == object.end())
        return T{};
    if constexpr (IsOptional<T>::value) {
        if (it->is_null())
            return std::nullopt;
        return ReadScalar<typename T::value_type>(*it, name.c_str());
    } else if constexpr (std::is_same_v<T, QString>) {
        if (it->is_null())
            return QString();
        return ReadScalar<T>(*it, name.c_str());
    } else {
        // A null where a number or flag belongs is as wrong as a text there.
        if (it->is_null())
            throw platform::FormatError(
                QStringLiteral("JSON member '%1' must not be null.").arg(QString::fromStdString(name)));
        return ReadScalar<T>(*it, name.c_str());
    }
}

// --- writing ---------------------------------------------------------------------------------

inline platform::Json NumberJson(double value, const std::string& name)
{
    if (!std::isfinite(value))
        throw platform::ArgumentOutOfRangeError(
            QString::fromStdString(name), QString::number(value), QStringLiteral("A stored number must be finite."));
    // Whole numbers are written without a fraction (272, not 272.0); others in their shortest
    // exact form.
    if (std::floor(value) == value && std::fabs(value) < 9007199254740992.0)
        return platform::Json(static_cast<int64_t>(value));
    return platform::Json(value);
}

template <typename T>
void WriteScalar(platform::Json& object, const std::string& name, const T& value)
{
    if constexpr (std::is_same_v<T, QString>)
        object[name] = platform::ToJson(value);
    else if constexpr (std::is_same_v<T, double>)
        object[name] = NumberJson(value, name);
    else if constexpr (std::is_enum_v<T>)
        object[name] = static_cast<qint32>(value);
    else
        object[name] = value;
}

template <typename T>
void WriteValue(platform::Json& object, const std::string& name, const T& value)
{
    if constexpr (IsOptional<T>::value) {
        if (value)
            WriteScalar(object, name, *value);
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!value.isNull())
            WriteScalar(object, name, value);
    } else {
        WriteScalar(object, name, value);
    }
}

// --- equality, hash, text --------------------------------------------------------------------

template <typename T>
bool SameValue(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, QString>)
        return a.isNull() == b.isNull() && a == b; // null and empty differ
    else if constexpr (std::is_same_v<T, double>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else
        return a == b;
}

template <typename T>
size_t HashValue(const T& value, size_t seed)
{
    if constexpr (IsOptional<T>::value)
        return value ? HashValue(*value, ::qHash(1, seed)) : ::qHash(0, seed);
    else if constexpr (std::is_enum_v<T>)
        return ::qHash(static_cast<qint32>(value), seed);
    else if constexpr (std::is_same_v<T, double>)
        return std::isnan(value) ? ::qHash(0, seed) : ::qHash(value, seed);
    else
        return ::qHash(value, seed);
}

template <typename T>
QString TextValue(const T& value)
{
    if constexpr (IsOptional<T>::value)
        return value ? TextValue(*value) : QString();
    else if constexpr (std::is_same_v<T, QString>)
        return value.isNull() ? QStringLiteral("null") : value;
    else if constexpr (std::is_enum_v<T>)
        return QString::number(static_cast<qint32>(value));
    else
        return platform::FormatInvariant(QVariant::fromValue(value));
}

// --- the table -------------------------------------------------------------------------------

template <typename M>
struct MemberOf;
template <typename R, typename T>
struct MemberOf<T R::*> {
    using Record = R;
    using Type = T;
};

template <auto Member>
RecordField<typename MemberOf<decltype(Member)>::Record> Field(const char* property)
{
    using R = typename MemberOf<decltype(Member)>::Record;
    using T = typename MemberOf<decltype(Member)>::Type;
    return {
        QString::fromLatin1(property),
        CamelCase(property),
        [](const R& r, platform::Json& o, const std::string& n) { WriteValue(o, n, r.*Member); },
        [](R& r, const platform::Json& o, const std::string& n) { r.*Member = ReadValue<T>(o, n); },
        [](const R& a, const R& b) { return SameValue(a.*Member, b.*Member); },
        [](const R& r, size_t seed) { return HashValue(r.*Member, seed); },
        [](const R& r) { return TextValue(r.*Member); },
    };
}

template <typename Record>
platform::Json WriteRecord(const RecordFields<Record>& fields, const Record& record)
{
    platform::Json object = platform::Json::object();
    for (const auto& field : fields)
        field.write(record, object, field.jsonName);
    return object;
}

// Member names match exactly; unknown members are skipped.
template <typename Record>
Record ReadRecord(const RecordFields<Record>& fields, const platform::Json& object, Record record)
{
    platform::RequireObject(object, "record");
    for (const auto& field : fields)
        field.read(record, object, field.jsonName);
    return record;
}

// As ReadRecord, but a member missing from the object leaves the given record's value, so
// the record's defaults survive in a file written before the member existed.
template <typename Record>
Record ReadRecordKeepingMissing(const RecordFields<Record>& fields, const platform::Json& object, Record record)
{
    platform::RequireObject(object, "record");
    for (const auto& field : fields) {
        if (object.contains(field.jsonName))
            field.read(record, object, field.jsonName);
    }
    return record;
}

template <typename Record>
bool EqualRecords(const RecordFields<Record>& fields, const Record& a, const Record& b)
{
    for (const auto& field : fields) {
        if (!field.equal(a, b))
            return false;
    }
    return true;
}

template <typename Record>
size_t HashRecord(const RecordFields<Record>& fields, const Record& record, size_t seed)
{
    for (const auto& field : fields)
        seed = field.hash(record, seed);
    return seed;
}

// "Type { Name = value, ... }"
template <typename Record>
QString RecordText(const RecordFields<Record>& fields, const char* type, const Record& record)
{
    QString text = QString::fromLatin1(type) + QStringLiteral(" { ");
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += fields[i].property + QStringLiteral(" = ") + fields[i].text(record);
    }
    return text + QStringLiteral(" }");
}

} // namespace keel::detail
