#pragma once
// How the IBM i FTP server reads the name of a STOR, RETR, SIZE or DELE under its two name
// formats, as far as this host needs it:
//   format 0: LIB/FILE.MBR, LIB/FILE (the file itself), FILE.MBR (in the current library);
//   format 1: /QSYS.LIB/LIB.LIB/FILE.FILE/MBR.MBR, /QSYS.LIB/LIB.LIB/NAME.FILE (a save file or
//             a file), and any other path: a stream file. Relative paths start at the
//             working directory.
// A name that begins with a slash is a path under either format: a guess at the host, which
// lets a plain FTP client reach stream files without SITE NAMEFMT 1.

#include <QString>

namespace ftphost {

struct HostObjectPath {
    enum class Kind { Invalid, Member, File, StreamFile };
    Kind kind = Kind::Invalid;
    QString library; // upper case
    QString file;
    QString member;
    QString path; // a stream file's absolute path
};

// The working directory's library: /QSYS.LIB/X.LIB gives X, anything else QGPL.
QString CurrentLibrary(const QString& directory);

HostObjectPath ResolveObjectPath(const QString& name, int nameFormat, const QString& directory);

// The directory a CWD leads to, absolute and without a trailing slash ("/" for the root);
// empty when the name cannot be one. Format 0 names a library: CWD MYLIB gives
// /QSYS.LIB/MYLIB.LIB.
QString ResolveDirectory(const QString& name, int nameFormat, const QString& directory);

// As PWD shows the directory: the library name under format 0 inside a library, else the path.
QString DisplayDirectory(const QString& directory, int nameFormat);

} // namespace ftphost
