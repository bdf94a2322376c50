#pragma once
// The texts with which the data model asks the host about its objects: the check-object command
// for a library and for a file, the SQL call that runs a host command, and the two lists of host
// message identifiers by which the replies of such checks are classified.
//
//   LibraryCheck("mylib", "*EXECUTE")          ->  CHKOBJ OBJ(QSYS/MYLIB) OBJTYPE(*LIB) AUT(*EXECUTE)
//   ObjectCheck("mylib", "cust", "*OBJOPR")    ->  CHKOBJ OBJ(MYLIB/CUST) OBJTYPE(*FILE) AUT(*OBJOPR)
//   WrapCommand("SNDMSG MSG('Hi')")            ->  CALL QSYS2.QCMDEXC('SNDMSG MSG(''Hi'')')
//
// Names are trimmed and upper-cased, and must be host object names (HostTextError otherwise),
// so no name can carry a parameter of its own into the command.

#include "loupe/loupe_export.h"
#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT CheckCommandText {
public:
    static constexpr const char* LibraryCheckHead = "CHKOBJ OBJ(QSYS/";
    static constexpr const char* LibraryCheckMiddle = ") OBJTYPE(*LIB) AUT(";
    static constexpr const char* ObjectCheckHead = "CHKOBJ OBJ(";
    static constexpr const char* ObjectCheckMiddle = ") OBJTYPE(*FILE) AUT(";
    static constexpr const char* CheckTail = ")";
    static constexpr const char* CommandCallHead = "CALL QSYS2.QCMDEXC('";
    static constexpr const char* CommandCallTail = "')";

    // The object exists, the user lacks the authority (object, library).
    static const QStringList& AuthorityMessageIds();
    // The object or its library does not exist (object, library).
    static const QStringList& NotFoundMessageIds();

    // Trimmed and upper-cased; a null text gives the empty text.
    static QString Normalize(const QString& text);
    static QString LibraryCheck(const QString& library, const QString& authority);
    static QString ObjectCheck(const QString& library, const QString& objectName, const QString& authority);
    // A null command is an ArgumentNullError; the command's apostrophes are doubled.
    static QString WrapCommand(const QString& command);
};

} // namespace loupe
