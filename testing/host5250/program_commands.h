#pragma once
// The commands that start the host programs of this folder, as typed on a command line:
//   WRKSPLF SELECT(*CURRENT | *ALL | user)
//   STRSEU SRCFILE([library/]file) SRCMBR(member) OPTION(2 | 5) [TYPE(type)]
// Option 2 edits (a missing member is created when it is saved), option 5 browses. Both work
// on HostOptions::library; *CURRENT is the signed-on user.

#include "testing/host5250/host_library.h"
#include "testing/host5250/host_program.h"

#include <memory>

namespace host5250 {

struct CommandStart {
    std::shared_ptr<HostProgram> program; // what the command starts
    QString message;                      // why it did not start
};

// The program of a WRKSPLF or STRSEU command, or the host's message why it cannot start (a
// missing file or member, a bad option, a command that is neither).
CommandStart StartProgramCommand(std::shared_ptr<HostLibrary> library, const ClCommand& command, const QString& user,
    int ccsid, EditorQuirks quirks = {});

// WRKSPLF and STRSEU into the registry: each runs its program on the job's display and
// returns to the menu with the program's message.
void RegisterProgramCommands(CommandRegistry& registry);

} // namespace host5250
