/*
 * Builds the descriptors that tell the shell about two terminal panels, and hands the key-binding
 * rows to the view of the first. Each descriptor carries plain data and callbacks that run later,
 * so building one creates no view model and needs no session.
 */
#include "vitrine/terminal/terminal_panels.h"

#include "vitrine/terminal/key_binding_catalog.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

QVariantList KeyBindingHelpViewModel::Groups()
{
    return KeyBindingCatalog::GroupsAsVariants();
}

PanelDescriptor KeyBindingHelpPanel()
{
    PanelDescriptor panel(QString::fromLatin1(KeyBindingHelpPanelId), PanelScope::Window);
    // Host and session are ignored because the help does not depend on either. The parent passed
    // in owns the new object in the Qt way.
    panel.create = [](PanelHost&, TerminalSessionViewModel*, QObject* parent) -> QObject* {
        return new KeyBindingHelpViewModel(parent);
    };
    panel.view = PanelView(QStringLiteral("terminal/KeyBindingPanel.qml"), "keyBindingPanel", 30);
    panel.menuEntries = {{QStringLiteral("menuKeyBindings"), TrKey("MenuKeyBindings"), QStringLiteral("IconKeyboard"),
        PanelMenu::Tools, 300}};
    return panel;
}

PanelDescriptor ProtocolTracePanel()
{
    PanelDescriptor panel(QString::fromLatin1(ProtocolTracePanelId), PanelScope::Window);
    panel.window = PanelViewUrl(QStringLiteral("terminal/ProtocolTraceWindow.qml"));
    // Each window follows the trace of the session selected when it opened.
    panel.windowModel = [](PanelHost& host) -> QObject* {
        // With no terminal selected the result is null, so whoever runs this callback has to
        // expect a missing model.
        TerminalSessionViewModel* terminal = host.CurrentTerminal();
        return terminal != nullptr ? terminal->createProtocolTraceViewModel() : nullptr;
    };
    panel.menuEntries = {PanelMenuEntry(QStringLiteral("menuProtocolTrace"), TrKey("MenuProtocolTrace"),
        QStringLiteral("IconProtocolTrace"), PanelMenu::Tools, 500)
                             .OpeningWindow()};
    return panel;
}

} // namespace vitrine
