#pragma once
// Display sessions that start right in one of the host programs, signed on as the options'
// user: after the negotiation the program's screen comes first; leaving it shows the IBM i
// main menu with the program's message, and the session goes on as the "main-menu" one does.
//
// By name (BuiltInScenario), on the options' library (the sample unless a test gives another):
//   splf        WRKSPLF SELECT(*CURRENT): 25 files, three pages of the list
//   splf-many   the same on a library of its own with 1100 more files: 125 pages
//   seu         STRSEU SRCFILE(MYLIB/QRPGLESRC) SRCMBR(BIGPGM) OPTION(2): 100 lines
//   seu-browse  the same member, OPTION(5)
//   seu-window  the same member in edit mode, showing from column 11

#include "testing/host5250/host_job.h"
#include "testing/host5250/program_commands.h"
#include "testing/host5250/scenario.h"

#include <functional>
#include <memory>

namespace host5250 {

// The first program of a session, made for its job (which knows the user and the options).
using ProgramMaker = std::function<CommandStart(HostJob& job)>;
// The program a command starts, as the command line would start it.
ProgramMaker ProgramOfCommand(QString command);

// Negotiates, runs the first program (or, when it cannot start, shows its message on the
// menu), then the main menu; a sign-off leads to the sign-on display.
QCoro::Task<void> PlayProgramSession(HostConnection& connection, HostOptions options, ProgramMaker first);
ScenarioFactory ProgramSessionFactory(HostOptions options, ProgramMaker first);

// The scenarios above by name, or null.
std::unique_ptr<Scenario> ProgramSessionScenario(const QString& name, const HostOptions& options);
QStringList ProgramSessionScenarioNames();

} // namespace host5250
