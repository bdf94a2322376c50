#include "testing/ftphost/ftp_host_state.h"

#include "testing/ftphost/spool_commands.h"

namespace ftphost {

FtpHostState FtpHostState::Sample()
{
    FtpHostState state;
    state.users.insert(QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"));
    state.library = ibmi::HostLibrary::Sample();
    state.backup = BackupHost::Sample();
    RegisterBackupCommands(state.remoteCommands);
    RegisterSpoolCommands(state.remoteCommands);
    state.workspace.catalogue = ibmi::HostCatalogue::Sample();
    for (const ibmi::HostCatalogueTable& table : std::as_const(state.workspace.catalogue.tables)) {
        if (table.fileType == QLatin1String("D"))
            state.library.AddDatabaseFile(table.library, table.name.toUpper(), 0);
    }
    state.library.AddSourceFile(QStringLiteral("SHOPLIB"), QStringLiteral("QDDSSRC"));
    RegisterWorkspaceCommands(state.remoteCommands);
    return state;
}

} // namespace ftphost
