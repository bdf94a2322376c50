/*
 * Fills in one descriptor whose callbacks make the workspace's view model, prepare it once its
 * window shows and tell it when the window closes. The window callbacks get the model back as a
 * plain QObject and cast it without a check, so they rely on create returning this type.
 */
#include "vitrine/workspace/workspace_panel.h"

#include "vitrine/data_access/data_access_panel.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"
#include "vitrine/workspace/host_access_provider.h"

#include <QPointer>

namespace vitrine {

PanelDescriptor WorkspacePanel()
{
    PanelDescriptor panel(QString::fromLatin1(WorkspacePanelId), PanelScope::SessionTab);
    panel.isOffered = IsDataAccessOffered;
    // The host through the session's FTP sign-in, or the window's data connection to it.
    panel.create = [](PanelHost& host, TerminalSessionViewModel* terminal, QObject* parent) -> QObject* {
        // The same data connection goes to the access provider and to the view model itself.
        DataAccessViewModel* dataAccess = host.DataAccess();
        return new DataModelWorkspaceViewModel(
            terminal, std::make_shared<HostAccessProvider>(terminal, dataAccess), host.Settings(), dataAccess, parent);
    };
    panel.window = PanelViewUrl(QStringLiteral("workspace/DataModelWorkspaceWindow.qml"));
    panel.windowSingle = true;
    panel.windowShown = [](QObject* model) -> QCoro::Task<void> {
        // The lambda captures nothing, so the coroutine depends only on its own locals after it
        // suspends. A null model is skipped.
        QPointer<DataModelWorkspaceViewModel> workspace(static_cast<DataModelWorkspaceViewModel*>(model));
        if (workspace)
            co_await workspace->PrepareAsync();
    };
    panel.windowClosed = [](QObject* model) { static_cast<DataModelWorkspaceViewModel*>(model)->OnWindowClosed(); };
    panel.menuEntries = {PanelMenuEntry(QStringLiteral("menuDataModelWorkspace"), TrKey("MenuDataModelWorkspace"),
        QStringLiteral("IconWorkspace"), PanelMenu::Tools, 310, PanelEnabling::WhileConnected)
                             .OpeningWindow()};
    return panel;
}

} // namespace vitrine
