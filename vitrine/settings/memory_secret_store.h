#pragma once
// Secrets kept for the running program only: what a panel remembers when the protected store
// on disk cannot be opened, and what tests hand a view model. Nothing is ever written.

#include "loupe/ai/secret_store.h"
#include "vitrine/vitrine_export.h"

#include <QHash>

namespace vitrine {

class VITRINE_EXPORT MemorySecretStore : public loupe::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) const override;
    void Set(const QString& name, const std::optional<QString>& value) override;

private:
    QHash<QString, QString> m_secrets;
};

} // namespace vitrine
