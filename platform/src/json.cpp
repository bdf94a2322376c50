/*
 * Parses and writes JSON, and turns its values into Qt and C++ types with errors that name the
 * member. The Read functions look a member up through Member, which makes an absent member and a
 * null one the same empty optional, and then check its kind; the As functions check a value
 * already in hand, where null is a wrong kind. A mismatch ends in a FormatError. The date
 * functions at the end convert between QDateTime and ISO-style text with a UTC offset.
 */
#include "platform/json.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace platform {
namespace {

// Being noreturn, it lets IntegerOf end on this call without returning a value.
[[noreturn]] void WrongKind(const char* name, const char* expected, const Json& value)
{
    throw FormatError(
        QStringLiteral("JSON member '%1' must be %2, found %3.")
            .arg(QString::fromUtf8(name), QString::fromLatin1(expected), QString::fromLatin1(value.type_name())));
}

// The pointer leads into the caller's object and lasts as long as that member stays in place. A
// value that is no object throws instead of counting as an absent member.
const Json* Member(const Json& object, const char* name)
{
    if (!object.is_object())
        throw FormatError(QStringLiteral("Expected a JSON object around member '%1'.").arg(QString::fromUtf8(name)));
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

template <typename T>
T IntegerOf(const Json& value, const char* name)
{
    if (value.is_number_integer()) {
        // Unsigned values are compared as uint64_t, because one above the int64_t maximum would
        // turn negative if read as signed. For int32_t, 3000000000 exceeds 2147483647 and throws.
        if (value.is_number_unsigned()) {
            const auto u = value.get<uint64_t>();
            if (u > uint64_t(std::numeric_limits<T>::max()))
                throw FormatError(QStringLiteral("JSON member '%1' is out of range.").arg(QString::fromUtf8(name)));
            return T(u);
        }
        const auto i = value.get<int64_t>();
        if (i < int64_t(std::numeric_limits<T>::min()) || i > int64_t(std::numeric_limits<T>::max()))
            throw FormatError(QStringLiteral("JSON member '%1' is out of range.").arg(QString::fromUtf8(name)));
        return T(i);
    }
    if (value.is_number_float()) {
        // 3.0 is an integer for readers of the files we write; 3.5 is not.
        const double d = value.get<double>();
        if (std::floor(d) == d && d >= double(std::numeric_limits<T>::min())
            && d <= double(std::numeric_limits<T>::max()))
            return T(d);
        // A whole number too large for T ends here as well: 1e10 read as int32_t gets this
        // message, not the out-of-range one.
        throw FormatError(QStringLiteral("JSON member '%1' must be an integer.").arg(QString::fromUtf8(name)));
    }
    WrongKind(name, "an integer", value);
}

} // namespace

Json ParseJson(const QByteArray& utf8)
{
    try {
        // The library's exceptions are translated here, so callers handle malformed text as the
        // same FormatError as a wrong member.
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(QStringLiteral("Malformed JSON: %1").arg(QString::fromUtf8(e.what())));
    }
}

QByteArray DumpJson(const Json& value)
{
    // Indents by two spaces and leaves non-ASCII text as UTF-8. With the replace handler, invalid
    // UTF-8 in a string becomes U+FFFD instead of making dump throw.
    const std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Json ToJson(const QString& text)
{
    return Json(text.toStdString());
}

// Hands back the reference it was given, so the check can stand inside a larger expression.
const Json& RequireObject(const Json& value, const char* what)
{
    if (!value.is_object())
        WrongKind(what, "an object", value);
    return value;
}

const Json& RequireArray(const Json& value, const char* what)
{
    if (!value.is_array())
        WrongKind(what, "an array", value);
    return value;
}

std::optional<QString> ReadString(const Json& object, const char* name)
{
    const Json* value = Member(object, name);
    if (!value)
        return std::nullopt;
    return AsString(*value, name);
}

std::optional<bool> ReadBool(const Json& object, const char* name)
{
    const Json* value = Member(object, name);
    if (!value)
        return std::nullopt;
    // Nothing is converted: 1 or "true" throws.
    if (!value->is_boolean())
        WrongKind(name, "true or false", *value);
    return value->get<bool>();
}

std::optional<int32_t> ReadInt32(const Json& object, const char* name)
{
    const Json* value = Member(object, name);
    if (!value)
        return std::nullopt;
    return IntegerOf<int32_t>(*value, name);
}

std::optional<int64_t> ReadInt64(const Json& object, const char* name)
{
    const Json* value = Member(object, name);
    if (!value)
        return std::nullopt;
    return IntegerOf<int64_t>(*value, name);
}

std::optional<double> ReadDouble(const Json& object, const char* name)
{
    const Json* value = Member(object, name);
    if (!value)
        return std::nullopt;
    // Integers pass too, so 3 reads as 3.0.
    if (!value->is_number())
        WrongKind(name, "a number", *value);
    return value->get<double>();
}

QString AsString(const Json& value, const char* what)
{
    if (!value.is_string())
        WrongKind(what, "a string", value);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

int32_t AsInt32(const Json& value, const char* what)
{
    return IntegerOf<int32_t>(value, what);
}

// Unlike Member, answers nullptr for a value that is no object.
const Json* FindMemberIgnoringCase(const Json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const QString wanted = QString::fromUtf8(name);
    const Json* found = nullptr;
    // The loop runs on after a match, so among keys differing in case the last in iteration order
    // wins. If that one is null the result is nullptr, even when an earlier match held a value.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (EqualsOrdinalIgnoreCase(QString::fromStdString(it.key()), wanted))
            found = &it.value();
    }
    return found == nullptr || found->is_null() ? nullptr : found;
}

namespace {

QString TwoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FormatDateTimeOffset(const QDateTime& time)
{
    // Fixes the time to its own current offset, so the clock reading and the offset written below
    // belong together.
    const QDateTime local = time.toOffsetFromUtc(time.offsetFromUtc());
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (const int ms = local.time().msec(); ms != 0) {
        // Padding comes before the trimming: 5 ms gives "005", and 120 ms gives "120", then "12".
        // As ms is not zero, a digit is left.
        QString fraction = QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    const int offset = local.offsetFromUtc();
    // The sign is written separately, so the division works on a positive number: -12600 seconds
    // are 210 minutes, written "-03:30".
    const int minutes = std::abs(offset) / 60;
    text += (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + TwoDigits(minutes / 60) + QLatin1Char(':')
        + TwoDigits(minutes % 60);
    return text;
}

std::optional<QDateTime> ParseDateTimeOffset(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,7}))?(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&m](int group) { return m.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QString fraction = m.captured(7);
    // Pads, then cuts to three digits: "5" becomes "500" ms and "1239999" becomes 123, without
    // rounding.
    const int ms = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime clock(number(4), number(5), number(6), ms);
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    int offset = 0;
    // Group 8 holds the Z, which leaves the offset at zero. Otherwise hours up to 14 and minutes
    // up to 59 are accepted, and "-03:30" gives -12600 seconds.
    if (m.captured(8).isEmpty()) {
        if (number(10) > 14 || number(11) > 59)
            return std::nullopt;
        offset = (number(10) * 60 + number(11)) * 60 * (m.captured(9) == QStringLiteral("-") ? -1 : 1);
    }
    return QDateTime(date, clock, Qt::OffsetFromUTC, offset);
}

} // namespace platform
