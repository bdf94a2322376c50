#pragma once
// The names the host channels and operations insert beyond the model's own: a user profile, a
// source member, a spooled listing. They pass the same name rule as the model's names
// (HostTextRules), refused with a HostTextError that names their role.

#include "loupe/loupe_export.h"
#include <QString>

namespace loupe {

class LOUPE_EXPORT HostNameRoles {
public:
    static constexpr const char* UserProfileRoleKey = "Model.Role.UserProfile";
    static constexpr const char* MemberRoleKey = "Model.Role.Member";
    static constexpr const char* ListingRoleKey = "Model.Role.Listing";

    // Throws HostTextError with the role of that key unless the name is a host object name.
    static void Require(const QString& name, const char* roleKey);
};

} // namespace loupe
