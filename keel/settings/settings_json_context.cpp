#include "keel/settings/settings_json_context.h"

#include "keel/settings/record_fields.h"

#include "platform/json.h"

namespace keel {

QByteArray SettingsJsonContext::Serialize(const AppSettings& settings)
{
    return platform::DumpJson(detail::WriteRecord(AppSettings::Fields(), settings));
}

std::optional<AppSettings> SettingsJsonContext::Deserialize(const QByteArray& utf8)
{
    const platform::Json root = platform::ParseJson(utf8);
    if (root.is_null())
        return std::nullopt;
    platform::RequireObject(root, "settings");
    // Every property is assigned, so the record's own defaults do not survive: a member missing
    // from the file reads as the empty value of its type.
    return detail::ReadRecord(AppSettings::Fields(), root, AppSettings());
}

} // namespace keel
