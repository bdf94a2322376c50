/*
 * Describes the transfer panel to the shell: a factory for its model, a QML view, two menu entries
 * and an open step. The entries differ in a boolean parameter, which open passes to clearForm as
 * the direction.
 */
#include "vitrine/transfer/file_transfer_panel.h"

#include "vitrine/toolkit/localization_service.h"
#include "vitrine/transfer/file_transfer_view_model.h"

namespace vitrine {

PanelDescriptor FileTransferPanel()
{
    PanelDescriptor panel(QString::fromLatin1(FileTransferPanelId), PanelScope::SessionTab);
    panel.create = [](PanelHost& host, TerminalSessionViewModel* terminal, QObject* parent) -> QObject* {
        // The two null arguments make the constructor choose its own transfer service and use the
        // terminal session for automation.
        return new FileTransferViewModel(terminal, host.Settings(), nullptr, nullptr, parent);
    };
    panel.view = PanelView(QStringLiteral("transfer/FileTransferPanel.qml"), "fileTransferPanel", 80);
    // The parameter is the direction: true sends a local file to the host.
    panel.menuEntries = {
        PanelMenuEntry(QStringLiteral("menuSendFile"), TrKey("MenuSendFile"), QStringLiteral("IconSendFile"),
            PanelMenu::Session, 200)
            .WithParameter(true),
        PanelMenuEntry(QStringLiteral("menuReceiveFile"), TrKey("MenuReceiveFile"), QStringLiteral("IconReceiveFile"),
            PanelMenu::Session, 210)
            .WithParameter(false),
    };
    panel.open = [](PanelHost&, QObject* model, const QVariant& upload) {
        // The cast is unchecked, so model has to be the object that create returned.
        static_cast<FileTransferViewModel*>(model)->clearForm(upload.toBool());
        return true;
    };
    return panel;
}

} // namespace vitrine
