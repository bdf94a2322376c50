#pragma once
// The host commands and SQL statements with which the workspace operations put a model's file
// on the host: check the file and the source member, add, rename and remove members, write the
// member's lines through a work alias, create and delete the file.
//
//   FileCheck        CHKOBJ OBJ(MYLIB/CUSTLF) OBJTYPE(*FILE)
//   MemberCheck      CHKOBJ OBJ(MYLIB/QDDSSRC) OBJTYPE(*FILE) MBR(CUSTLF)
//   AddMember        ADDPFM FILE(MYLIB/QDDSSRC) MBR(CUSTLF) SRCTYPE(LF) TEXT('Customers')
//   RenameMember     RNMM FILE(MYLIB/QDDSSRC) MBR(CUSTLF) NEWMBR($LPOLD1)
//   RemoveMember     RMVM FILE(MYLIB/QDDSSRC) MBR(CUSTLF)
//   CreateSourceAlias CREATE ALIAS QTEMP.MBRWRIT FOR MYLIB.QDDSSRC(CUSTLF)
//   InsertSourceLines INSERT INTO QTEMP.MBRWRIT (SRCSEQ, SRCDAT, SRCDTA) VALUES (1.00, 240315, '...'), ...
//   CreateFile       CRTLF FILE(MYLIB/CUSTLF) SRCFILE(MYLIB/QDDSSRC) SRCMBR(CUSTLF) TEXT('Customers')
//   DeleteFile       DLTF FILE(MYLIB/CUSTLF)
//
// Names are trimmed and upper-cased and must be host object names, texts hold no control
// character (HostTextError otherwise); apostrophes in texts are doubled.

#include "loupe/loupe_export.h"
#include "loupe/model/document_source.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT WorkspaceCommandText {
public:
    // The alias through which the operations write a member; the member reader has its own.
    static constexpr const char* WriteAlias = "QTEMP.MBRWRIT";
    static constexpr const char* SourceType = "LF";
    static constexpr const char* DatePattern = "yyMMdd";
    static constexpr const char* InsertHead = "INSERT INTO QTEMP.MBRWRIT (SRCSEQ, SRCDAT, SRCDTA) VALUES ";
    static constexpr const char* WorkLibrary = "QTEMP";
    // The most characters of rows one insert statement carries (a longer row stands alone).
    static constexpr int MaxInsertRows = 1000;
    static constexpr int MaxDescriptionLength = 50;

    static QString Normalize(const QString& text);
    static QString EscapeQuotes(const QString& text);
    static QString Truncate(const QString& text, int maximum);

    static QString FileCheck(const QString& library, const QString& file);
    static QString MemberCheck(const QString& library, const QString& sourceFile, const QString& member);
    static QString AddMember(
        const QString& library, const QString& sourceFile, const QString& member, const QString& description);
    static QString RemoveMember(const QString& library, const QString& sourceFile, const QString& member);
    static QString RenameMember(
        const QString& library, const QString& sourceFile, const QString& member, const QString& newName);
    static QString CreateSourceAlias(const QString& library, const QString& sourceFile, const QString& member);
    static QString DropAliasStatement();
    // One row per line, numbered from 1 and dated with the time stamp, gathered into
    // statements of at most MaxInsertRows characters of rows.
    static QStringList InsertSourceLines(const QStringList& lines, const QDateTime& timestamp);
    // The create command of the source's file in the file library (the source's library, or
    // QTEMP to compile it aside), from the source's member of the same name.
    static QString CreateFile(const QString& fileLibrary, const DocumentSource& source);
    static QString DeleteFile(const QString& library, const QString& file);
};

} // namespace loupe
