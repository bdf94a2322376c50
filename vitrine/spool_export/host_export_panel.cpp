#include "vitrine/spool_export/host_export_panel.h"

#include "vitrine/spool_export/host_export_view_model.h"
#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

PanelDescriptor HostExportPanel()
{
    PanelDescriptor panel(QString::fromLatin1(HostExportPanelId), PanelScope::SessionTab);
    panel.create = [](PanelHost&, TerminalSessionViewModel* terminal, QObject* parent) -> QObject* {
        return new HostExportViewModel(terminal, nullptr, HostExportViewModel::DefaultFtpPort, parent);
    };
    panel.view = PanelView(QStringLiteral("spool_export/HostExportPanel.qml"), "hostExportPanel", 40);
    // The spooled files are listed through the session: it needs a command line.
    panel.menuEntries = {{QStringLiteral("menuHostExport"), TrKey("MenuHostExport"), QStringLiteral("IconHostExport"),
        PanelMenu::Session, 220, PanelEnabling::WhileCommandLine}};
    panel.open = [](PanelHost&, QObject* model, const QVariant&) {
        static_cast<HostExportViewModel*>(model)->Open();
        return true;
    };
    // A list read drives the terminal: it ends before the terminal goes.
    panel.stop = [](QObject* model) { return static_cast<HostExportViewModel*>(model)->StopAsync(); };
    return panel;
}

} // namespace vitrine
