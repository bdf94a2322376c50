#include "vitrine/settings/settings_service.h"

#include "platform/errors.h"

namespace vitrine {

SettingsService::SettingsService(std::shared_ptr<keel::SettingsStore> store, QObject* parent)
    : QObject(parent)
    , m_store(store ? std::move(store) : std::make_shared<keel::SettingsStore>())
{
    m_current = m_store->Load().Normalize();
    m_loadNotice = m_store->LoadNotice();
    m_saved = m_current;
}

void SettingsService::Change(const ChangeFunction& change)
{
    if (!change)
        throw platform::ArgumentNullError(QStringLiteral("change"));
    // The store saves the normalised record; keep that form so that what is shown is what
    // the next run reads.
    keel::AppSettings next = change(m_current).Normalize();
    if (next != m_current) {
        m_current = std::move(next);
        Q_EMIT changed();
    }
    // Saved after the signal: a handler that changes the record again is saved with it.
    if (m_current == m_saved)
        return;
    const keel::AppSettings saving = m_current;
    m_store->Save(saving);
    m_saved = saving;
}

} // namespace vitrine
