#pragma once
// The application's one settings record. Every owner of a preference (the root view model,
// the update check, the tool panels) holds the same service and changes the record through
// Change: the change is applied to the latest record and the result is saved whole. No
// owner keeps a copy of its own, so saving one value never writes back a stale record over a
// value another owner changed since.
//
//   settings->Change([zoom](const keel::AppSettings& s) { return s.WithZoom(zoom); });
//
// UI thread only.

#include "keel/settings/app_settings.h"
#include "keel/settings/settings_store.h"
#include "platform/localized_message.h"
#include "vitrine/vitrine_export.h"

#include <QObject>

#include <functional>
#include <memory>

namespace vitrine {

class VITRINE_EXPORT SettingsService : public QObject {
    Q_OBJECT

public:
    using ChangeFunction = std::function<keel::AppSettings(const keel::AppSettings&)>;

    // Without a store: one on the default file. Loads the record once, here; a damaged or
    // unreadable file gives the defaults and LoadNotice says so.
    explicit SettingsService(std::shared_ptr<keel::SettingsStore> store = nullptr, QObject* parent = nullptr);

    const std::shared_ptr<keel::SettingsStore>& Store() const { return m_store; }
    // The latest record; replaced by every change, never changed in place.
    const keel::AppSettings& Current() const { return m_current; }
    // Empty after a clean load, else what the store said about the file.
    const platform::LocalizedMessage& LoadNotice() const { return m_loadNotice; }

    // Applies the change to the latest record and keeps the result, then saves it whole when
    // it differs from what the file holds. A failed save throws the store's IoError: the new
    // record stays in use for this run and the next change writes it again.
    void Change(const ChangeFunction& change);

Q_SIGNALS:
    // After the record was replaced by a different one (before it is saved).
    void changed();

private:
    std::shared_ptr<keel::SettingsStore> m_store;
    platform::LocalizedMessage m_loadNotice;
    keel::AppSettings m_current;
    // What the file holds as far as this service knows: the loaded or last saved record.
    keel::AppSettings m_saved;
};

} // namespace vitrine
