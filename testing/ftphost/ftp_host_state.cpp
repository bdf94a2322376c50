#include "testing/ftphost/ftp_host_state.h"

#include "testing/ftphost/spool_commands.h"

namespace ftphost {

FtpHostState FtpHostState::Sample()
{
    FtpHostState state;
    state.users.insert(QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"));
    state.library = ibmi::HostLibrary::Sample();
    RegisterSpoolCommands(state.remoteCommands);
    return state;
}

} // namespace ftphost
