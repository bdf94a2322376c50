#pragma once
// The library, file and member commands of the host's command line, answering as IBM i does:
// a command that ran clears the line and says what it did; a refused one stays on the line
// with the host's message on the message line.
//   CRTLIB LIB(lib) [TEXT('...')]                 an existing library is refused
//   CRTSRCPF FILE(lib/file) [TEXT('...')]         an existing file, a missing library refused
//   ADDPFM FILE(lib/file) MBR(member) [TEXT(..)]  an existing member refused
//   CHGPFM FILE(lib/file) MBR(member) [SRCTYPE(type)] [TEXT('...')]
//                                                 a missing member: the not-found message
//   RMVM FILE(lib/file) MBR(member)               a missing member: the not-found message
// The file may be unqualified (*LIBL).

#include "testing/host5250/host_options.h"

namespace host5250 {

void RegisterMemberCommands(CommandRegistry& registry);

} // namespace host5250
