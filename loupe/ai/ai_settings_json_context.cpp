/*
 * Turns an AiSettings record into JSON bytes and back. Both directions use the same field table,
 * AiSettings::Fields(), so the written and the read members stay in step, while the connection
 * check has its own writer and reader here. Serialize adds the derived members after the table has
 * been written, and Deserialize starts from a default record and fills in what the text holds. Bad
 * check members are thrown as platform::FormatError, which AiSettingsStore::Load catches.
 */
#include "loupe/ai/ai_settings_json_context.h"

#include "keel/settings/record_fields.h"
#include "platform/errors.h"
#include "platform/json.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace loupe {
namespace detail {
namespace {

// Keeps a null text apart from an empty one: only a null QString becomes JSON null, an empty one
// still goes through ToJson.
platform::Json TextOrNull(const QString& text)
{
    return text.isNull() ? platform::Json(nullptr) : platform::ToJson(text);
}

// Without a value from ReadString the result is a null QString, not merely an empty one, to match
// TextOrNull.
QString ReadTextOrNull(const platform::Json& object, const char* name)
{
    return platform::ReadString(object, name).value_or(QString());
}

// The width of 2 is a minimum, so 7 gives 07 and a longer number would not be cut.
QString TwoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

platform::Json WriteCheckRecord(const ConnectionCheckRecord& record)
{
    platform::Json object = platform::Json::object();
    object["succeeded"] = record.Succeeded();
    object["checkedAt"] = platform::ToJson(platform::FormatDateTimeOffset(record.CheckedAt()));
    object["fingerprint"] = TextOrNull(record.Fingerprint());
    object["messageKey"] = TextOrNull(record.MessageKey());
    object["model"] = TextOrNull(record.Model());
    return object;
}

// An absent member is no error: the flag stays false, the time stays ZeroTime() and the texts are
// null. A member that is present but of the wrong form throws.
ConnectionCheckRecord ReadCheckRecord(const platform::Json& value, const std::string& name)
{
    platform::RequireObject(value, name.c_str());
    const auto succeeded = value.find("succeeded");
    bool flag = false;
    if (succeeded != value.end()) {
        // JSON null is refused here as well, since only a missing member may leave the flag at
        // false.
        if (!succeeded->is_boolean())
            throw platform::FormatError(QStringLiteral("JSON member 'succeeded' must be true or false."));
        flag = succeeded->get<bool>();
    }
    QDateTime checkedAt = ConnectionCheckRecord::ZeroTime();
    if (const std::optional<QString> text = platform::ReadString(value, "checkedAt")) {
        const std::optional<QDateTime> parsed = platform::ParseDateTimeOffset(*text);
        if (!parsed)
            throw platform::FormatError(
                QStringLiteral("JSON member 'checkedAt' is not a date and time: %1").arg(*text));
        checkedAt = *parsed;
    }
    // A fingerprint of the older, plain form could test a guessed key offline: it is dropped,
    // and the check reads as one not made for these settings.
    QString fingerprint = ReadTextOrNull(value, "fingerprint");
    // Only the fingerprint is replaced; the outcome, time, message key and model are kept as read.
    if (!fingerprint.isEmpty() && !AiSettingsFingerprint::IsKeyed(fingerprint))
        fingerprint = QStringLiteral("");
    return ConnectionCheckRecord(
        flag, checkedAt, fingerprint, ReadTextOrNull(value, "messageKey"), ReadTextOrNull(value, "model"));
}

// Hours, minutes and seconds are each taken from the total by division and remainder. 93784
// seconds give 1 day, 26 % 24 = 2 hours, 1563 % 60 = 3 minutes and 4 seconds, so 1.02:03:04. The
// day part is left out when it is 0.
QString FormatTimeSpan(std::chrono::seconds span)
{
    qint64 total = span.count();
    QString text;
    // The sign is written once and removed first, because a C++ remainder keeps the sign of its
    // dividend and each part would otherwise be negative. -90 seconds give -00:01:30.
    if (total < 0) {
        text += QLatin1Char('-');
        total = -total;
    }
    const qint64 days = total / 86400;
    if (days > 0)
        text += QString::number(days) + QLatin1Char('.');
    text += TwoDigits(total / 3600 % 24) + QLatin1Char(':') + TwoDigits(total / 60 % 60) + QLatin1Char(':')
        + TwoDigits(total % 60);
    return text;
}

} // namespace detail

QByteArray AiSettingsJsonContext::Serialize(const AiSettings& settings)
{
    platform::Json object = keel::detail::WriteRecord(AiSettings::Fields(), settings);
    // For readers of the file only; computed again on reading.
    object["apiTimeout"] = platform::ToJson(detail::FormatTimeSpan(settings.ApiTimeout()));
    object["toolTimeout"] = platform::ToJson(detail::FormatTimeSpan(settings.ToolTimeout()));
    object["usesCommandLineTool"] = settings.UsesCommandLineTool();
    object["effectiveModel"] = platform::ToJson(settings.EffectiveModel());
    return platform::DumpJson(object);
}

std::optional<AiSettings> AiSettingsJsonContext::Deserialize(const QByteArray& utf8)
{
    const platform::Json root = platform::ParseJson(utf8);
    // Has to come before RequireObject, because null is not an object. Load turns the empty result
    // into the defaults without a notice.
    if (root.is_null())
        return std::nullopt;
    platform::RequireObject(root, "AI settings");
    return keel::detail::ReadRecordKeepingMissing(AiSettings::Fields(), root, AiSettings());
}

} // namespace loupe
