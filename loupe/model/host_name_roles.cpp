/*
 * Turns the refusal message of the shared name check into an exception.
 */
#include "loupe/model/host_name_roles.h"

#include "loupe/model/host_text_rules.h"

namespace loupe {

void HostNameRoles::Require(const QString& name, const char* roleKey)
{
    // The role goes into the check, which words the refusal; an empty message means the name
    // passed.
    const platform::LocalizedMessage refusal
        = HostTextRules::CheckName(name, platform::LocalizedMessage::Create(QString::fromLatin1(roleKey)));
    if (!refusal.IsEmpty())
        throw HostTextError(refusal);
}

} // namespace loupe
