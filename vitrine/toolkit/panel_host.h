#pragma once
// What the shell offers the panels it shows: the shared services their view models are made
// on, the view models of the window's other panels, the selected session's terminal, and the
// few things of the root a panel may ask for (open another panel, connect, switch the
// language). The shell's panel registry implements it; a feature meets it in its panel
// descriptor's factory and opening rule (panel_descriptor.h), never the shell itself.

#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace keel {
class ProfileStore;
}
namespace ledger {
class DataAccessGuard;
class DataConnection;
} // namespace ledger

namespace vitrine {

// Every feature stands on the toolkit, so the services and the terminal are only named here;
// a factory includes what it uses.
class AiSettingsViewModel;
class DataAccessViewModel;
class SettingsService;
class TerminalSessionViewModel;

class VITRINE_EXPORT PanelHost : public QObject {
    Q_OBJECT
    // Known to the QML tooling as the registry's base, so the bindings that read it compile ahead.
    QML_ANONYMOUS

public:
    using QObject::QObject;
    ~PanelHost() override;

    virtual const std::shared_ptr<SettingsService>& Settings() const = 0;
    virtual const std::shared_ptr<keel::ProfileStore>& Profiles() const = 0;
    // The request guard start-up provided for SQL data access.
    virtual std::shared_ptr<ledger::DataAccessGuard> DataAccessGuard() const = 0;
    // The application's one data connection, made by the root on that guard; never null.
    virtual const std::shared_ptr<ledger::DataConnection>& DataConnection() const = 0;
    // The data access panel's view model, the connection's editor, for the constructors that
    // name it (declared here, reached through DataConnectionAccessOf); null without the panel.
    virtual DataAccessViewModel* DataAccess() = 0;
    // The AI settings panel's view model, for the constructors that name it (reached through
    // AiServiceSettingsOf).
    virtual AiSettingsViewModel* AiSettings() = 0;

    // The view model of a panel that lives once per window, made by its factory on first use;
    // null for a panel that is not registered or lives per session tab.
    virtual QObject* WindowPart(const QString& id) = 0;
    template <typename T>
    T* WindowPart(const QString& id)
    {
        return qobject_cast<T*>(WindowPart(id));
    }
    // The selected tab's terminal; never null once the first tab is open.
    virtual TerminalSessionViewModel* CurrentTerminal() const = 0;

    // Asks for the panel as its menu entry does: its opening rule decides; true when it shows.
    virtual bool Open(const QString& id, const QVariant& parameter = QVariant()) = 0;
    // Shows or hides it without asking its rule.
    virtual void SetOpen(const QString& id, bool open) = 0;
    virtual bool IsOpen(const QString& id) const = 0;

    // The root's connect of the selected tab with the connection form (asking first over a
    // connected session), and its switch of the interface language (saved, remembered by the
    // selected profile).
    virtual QCoro::Task<void> ConnectAsync() = 0;
    virtual void SelectLanguage(qint32 language) = 0;

Q_SIGNALS:
    // Another tab was selected: CurrentTerminal() changed.
    void currentTerminalChanged();
};

} // namespace vitrine
