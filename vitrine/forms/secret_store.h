#pragma once
// Named secrets for the panels that remember one (the data access panel keeps the database
// password of a profile here). The same three operations as the AI settings' protected secret
// store, which stands in for this one once the tree has it. MemorySecretStore keeps the
// secrets for the running program only: nothing is written to disk, in the clear or otherwise.

#include <QHash>
#include <QString>

#include <optional>

namespace vitrine {

class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    // The secret, or none.
    virtual std::optional<QString> Get(const QString& name) const = 0;
    // Stores the value under the name; an absent or empty value removes the secret.
    virtual void Set(const QString& name, const std::optional<QString>& value) = 0;
    // Get gives a text that is not empty.
    bool Has(const QString& name) const
    {
        const std::optional<QString> value = Get(name);
        return value && !value->isEmpty();
    }
};

class MemorySecretStore : public ISecretStore {
public:
    std::optional<QString> Get(const QString& name) const override;
    void Set(const QString& name, const std::optional<QString>& value) override;

private:
    QHash<QString, QString> m_secrets;
};

} // namespace vitrine
