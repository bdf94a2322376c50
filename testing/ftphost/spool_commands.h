#pragma once
// The host commands of spooled-file exports, as RCMD runs them:
//
//   CPYSPLF FILE(name) TOFILE(*TOSTMF) JOB(number/user/job) SPLNBR(n) TOSTMF('/path')
//           CTLCHAR(*FCFC) | WSCST(*PDF) [STMFOPT(*REPLACE)]
//       finds the spooled file in the host library by its job and number and writes the
//       stream file: its records as forms-control text, or a small PDF of its first page;
//       550 CPF3303 when there is no such file, 550 CPFA0A0 when the stream file exists and
//       STMFOPT(*REPLACE) is missing.
//   RMVLNK OBJLNK('/path')
//       removes a stream file; 550 CPFA0A9 when there is none.
//
// Faults: cpysplf-550 refuses every copy, rmvlnk-550 every remove (dele-550, in the session,
// refuses DELE).

#include "testing/ftphost/remote_commands.h"
#include "testing/ibmi/host_library.h"

#include <QByteArray>

namespace ftphost {

void RegisterSpoolCommands(RemoteCommandRegistry& registry);

// The bytes CPYSPLF writes for a spooled file, so that tests can compare what arrived.
QByteArray SpooledFileStreamText(const ibmi::HostSpooledFile& file);
QByteArray SpooledFilePdf(const ibmi::HostSpooledFile& file);

} // namespace ftphost
