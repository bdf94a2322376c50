/*
 * Holds secrets by name in one hash that takes in no empty value, so a lookup gives a non-empty
 * text or nothing.
 */
#include "vitrine/settings/memory_secret_store.h"

#include "platform/errors.h"

namespace vitrine {

std::optional<QString> MemorySecretStore::Get(const QString& name) const
{
    const auto found = m_secrets.constFind(name);
    if (found == m_secrets.constEnd())
        return std::nullopt;
    return *found;
}

void MemorySecretStore::Set(const QString& name, const std::optional<QString>& value)
{
    if (name.isEmpty())
        throw platform::ArgumentError(QStringLiteral("A secret needs a name."));
    // Null and empty both erase the entry; erasing an absent name does nothing.
    if (!value || value->isEmpty())
        m_secrets.remove(name);
    else
        m_secrets.insert(name, *value);
}

} // namespace vitrine
