/*
 * Turns a list of profiles into a JSON array and back, with ConnectionProfile::Fields() naming the
 * members in both directions. Reading checks the shape from the outside in: the root, then each
 * entry, then its members.
 */
#include "keel/settings/profile_json_context.h"

#include "keel/settings/record_fields.h"

#include "platform/json.h"

namespace keel {

QByteArray ProfileJsonContext::Serialize(const QList<ConnectionProfile>& profiles)
{
    platform::Json array = platform::Json::array();
    for (const ConnectionProfile& profile : profiles)
        array.push_back(detail::WriteRecord(ConnectionProfile::Fields(), profile));
    return platform::DumpJson(array);
}

std::optional<QList<ConnectionProfile>> ProfileJsonContext::Deserialize(const QByteArray& utf8)
{
    const platform::Json root = platform::ParseJson(utf8);
    // Must come before RequireArray, since a null root is an accepted answer and not an error.
    if (root.is_null())
        return std::nullopt;
    platform::RequireArray(root, "profiles");
    QList<ConnectionProfile> profiles;
    profiles.reserve(qsizetype(root.size()));
    for (const platform::Json& entry : root) {
        if (entry.is_null())
            continue;
        platform::RequireObject(entry, "profile");
        profiles.append(detail::ReadRecord(ConnectionProfile::Fields(), entry, ConnectionProfile()));
    }
    return profiles;
}

} // namespace keel
