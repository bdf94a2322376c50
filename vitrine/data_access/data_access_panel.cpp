/*
 * Builds the descriptor by which the shell offers, makes, opens and stops the SQL data access
 * panel. The object that create returns comes back to open and stop as a plain QObject and is cast
 * there without a check, so those three must agree on DataAccessViewModel.
 */
#include "vitrine/data_access/data_access_panel.h"

#include "ledger/data_feature_switches.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

bool IsDataAccessOffered()
{
    return ledger::DataFeatureSwitches::Current().DataAccess();
}

PanelDescriptor DataAccessPanel()
{
    PanelDescriptor panel(QString::fromLatin1(DataAccessPanelId), PanelScope::Window);
    panel.isOffered = IsDataAccessOffered;
    // Signs in through the guard start-up provided.
    panel.create = [](PanelHost& host, TerminalSessionViewModel*, QObject* parent) -> QObject* {
        // The null stands for the secret store, which the view model then picks itself; the guard
        // counts only when the host has no connection.
        return new DataAccessViewModel(host.Profiles(), nullptr, host.DataAccessGuard(), host.DataConnection(), parent);
    };
    panel.view = PanelView(QStringLiteral("data_access/DataAccessPanel.qml"), "dataAccessPanel", 50);
    panel.menuEntries = {{QStringLiteral("menuDataAccess"), TrKey("MenuDataAccess"), QStringLiteral("IconDataAccess"),
        PanelMenu::Session, 400}};
    panel.open = [](PanelHost&, QObject* model, const QVariant&) {
        static_cast<DataAccessViewModel*>(model)->Activate();
        return true;
    };
    panel.stop = [](QObject* model) { return static_cast<DataAccessViewModel*>(model)->DisposeAsync(); };
    return panel;
}

} // namespace vitrine
