/*
 * Describes the backup panel to the shell as a set of callbacks: whether it is offered, how its
 * model is made, and what happens when it opens. The shell's host supplies the settings, from
 * which the log folder is worked out.
 */
#include "vitrine/backup/library_backup_panel.h"

#include "keel/backup/library_backup_service.h"
#include "vitrine/backup/library_backup_view_model.h"
#include "vitrine/toolkit/localization_service.h"

#include <QDir>
#include <QFileInfo>

namespace vitrine {
namespace {

// Beside the settings file, the folder of the library backup logs.
constexpr const char* BackupLogFolder = "Logs";

} // namespace

bool IsLibraryBackupOffered()
{
    return keel::LibraryBackupService::IsAvailable();
}

PanelDescriptor LibraryBackupPanel()
{
    PanelDescriptor panel(QString::fromLatin1(LibraryBackupPanelId), PanelScope::SessionTab);
    panel.isOffered = IsLibraryBackupOffered;
    panel.create = [](PanelHost& host, TerminalSessionViewModel* terminal, QObject* parent) -> QObject* {
        const QString logs
            = QFileInfo(host.Settings()->Store()->FilePath()).dir().filePath(QLatin1String(BackupLogFolder));
        // The null service makes the view model create its own LibraryBackupService.
        return new LibraryBackupViewModel(
            terminal, nullptr, host.Settings(), logs, LibraryBackupViewModel::DefaultFtpPort, parent);
    };
    panel.view = PanelView(QStringLiteral("backup/LibraryBackupPanel.qml"), "libraryBackupPanel", 60);
    panel.menuEntries = {{QStringLiteral("menuLibraryBackup"), TrKey("MenuLibraryBackup"),
        QStringLiteral("IconLibraryBackup"), PanelMenu::Tools, 400, PanelEnabling::WhileConnected}};
    panel.open = [](PanelHost&, QObject* model, const QVariant&) {
        // The cast is unchecked, so the model passed in must be the one create returned.
        static_cast<LibraryBackupViewModel*>(model)->Open();
        return true;
    };
    return panel;
}

} // namespace vitrine
