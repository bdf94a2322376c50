#pragma once
// A stand-in for the shell where a test shows one panel on its own: the services on the
// default files, the terminal the test gives, the open panels as a set, and the root's
// connect and language switch recorded instead of done.

#include "keel/settings/profile_store.h"
#include "ledger/data_access_guard.h"
#include "ledger/data_connection.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/toolkit/panel_host.h"

#include <QSet>

#include <memory>

namespace testsupport {

class TestPanelHost : public vitrine::PanelHost {
public:
    explicit TestPanelHost(vitrine::TerminalSessionViewModel* terminal = nullptr)
        : m_terminal(terminal)
    {
    }

    const std::shared_ptr<vitrine::SettingsService>& Settings() const override { return m_settings; }
    const std::shared_ptr<keel::ProfileStore>& Profiles() const override { return m_profiles; }
    std::shared_ptr<ledger::DataAccessGuard> DataAccessGuard() const override { return nullptr; }
    const std::shared_ptr<ledger::DataConnection>& DataConnection() const override { return m_connection; }
    vitrine::DataAccessViewModel* DataAccess() override { return nullptr; }
    QObject* WindowPart(const QString&) override { return nullptr; }
    vitrine::TerminalSessionViewModel* CurrentTerminal() const override { return m_terminal; }
    bool Open(const QString& id, const QVariant&) override
    {
        SetOpen(id, true);
        return true;
    }
    void SetOpen(const QString& id, bool open) override
    {
        if (open)
            m_open.insert(id);
        else
            m_open.remove(id);
    }
    bool IsOpen(const QString& id) const override { return m_open.contains(id); }
    QCoro::Task<void> ConnectAsync() override
    {
        ++connects;
        co_return;
    }
    void SelectLanguage(qint32 language) override { languages.append(language); }

    int connects = 0;
    QList<qint32> languages;

private:
    vitrine::TerminalSessionViewModel* m_terminal;
    std::shared_ptr<vitrine::SettingsService> m_settings = std::make_shared<vitrine::SettingsService>();
    std::shared_ptr<keel::ProfileStore> m_profiles = std::make_shared<keel::ProfileStore>();
    std::shared_ptr<ledger::DataConnection> m_connection = std::make_shared<ledger::DataConnection>(
        std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::None()));
    QSet<QString> m_open;
};

} // namespace testsupport
