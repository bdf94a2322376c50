#pragma once
// The texts that run a CL command, or an SQL statement inside one, on an IBM i host over the
// FTP control connection. The server runs what follows RCMD as a CL command in its own job.
//
//   Prefix("CHKOBJ OBJ(QSYS/MYLIB) OBJTYPE(*LIB)")  ->  RCMD CHKOBJ OBJ(QSYS/MYLIB) OBJTYPE(*LIB)
//   WrapQuoted("SELECT 'A' FROM X")                 ->  RUNSQL SQL('SELECT ''A'' FROM X') COMMIT(*NONE)

#include "keel/ftp/ftp_export.h"
#include <QString>

namespace keel {

class KEEL_FTP_EXPORT RemoteCommandText {
public:
    // The IBM i FTP server's remote-command subcommand and its blank.
    static constexpr const char* RemoteCommand = "RCMD ";
    // RUNSQL opens the quoted SQL parameter; the suffix closes it and asks for no commitment
    // control. Hosts and stored command logs depend on these texts: never change them.
    static constexpr const char* RunSqlHead = "RUNSQL SQL('";
    static constexpr const char* RunSqlTail = "') COMMIT(*NONE)";

    // RCMD, a blank and the command unchanged.
    static QString Prefix(const QString& command);
    // The statement, its apostrophes doubled and nothing else changed, as the SQL parameter of
    // RUNSQL. Pass the result through Prefix before sending it.
    static QString WrapQuoted(const QString& statement);
    // Every apostrophe doubled, for text inside a quoted CL or SQL parameter.
    static QString DoubleQuotes(const QString& text);
};

} // namespace keel
