// How the FTP host reads names under its two name formats: the table the transfers of every
// later feature rely on.

#include "testing/ftphost/ftp_host_names.h"

#include <gtest/gtest.h>

namespace ftphost {
namespace {

using Kind = HostObjectPath::Kind;

// One row of the table: a name, the name format it is read under, and the expected result.
// Library, file and member are filled for library objects, path for stream files; the fields that
// do not apply are empty strings, and the test compares those too.
struct NameCase {
    const char* name;
    int format;
    Kind kind;
    const char* library;
    const char* file;
    const char* member;
    const char* path;
};

TEST(FtpHostNames, BothFormats)
{
    // The current directory of every case. It is why QCLSRC.NIGHTLY, which has no library, is
    // expected in QGPL.
    const QString qgpl = QStringLiteral("/QSYS.LIB/QGPL.LIB");
    // Library names are expected in upper case whatever the input, while a stream file keeps its
    // case. Names that start with a slash are read as paths under format 0 as well, and doubled
    // slashes, dots and parent steps are resolved: /home//TESTUSR/./x/../a.txt gives
    // /home/TESTUSR/a.txt.
    const NameCase cases[] = {
        {"MYLIB/QRPGLESRC.HELLO", 0, Kind::Member, "MYLIB", "QRPGLESRC", "HELLO", ""},
        {"mylib/qclsrc.nightly", 0, Kind::Member, "MYLIB", "QCLSRC", "NIGHTLY", ""},
        {"QCLSRC.NIGHTLY", 0, Kind::Member, "QGPL", "QCLSRC", "NIGHTLY", ""},
        {"MYLIB/BACKUP", 0, Kind::File, "MYLIB", "BACKUP", "", ""},
        {"MYLIB/F.", 0, Kind::Invalid, "", "", "", ""},
        {"A/B/C", 0, Kind::Invalid, "", "", "", ""},
        {"/QSYS.LIB/MYLIB.LIB/QRPGLESRC.FILE/HELLO.MBR", 0, Kind::Member, "MYLIB", "QRPGLESRC", "HELLO", ""},
        {"/QSYS.LIB/MYLIB.LIB/QRPGLESRC.FILE/HELLO.MBR", 1, Kind::Member, "MYLIB", "QRPGLESRC", "HELLO", ""},
        {"/qsys.lib/mylib.lib/backup.file", 1, Kind::File, "MYLIB", "BACKUP", "", ""},
        {"/QSYS.LIB/SAVF.FILE", 1, Kind::File, "QSYS", "SAVF", "", ""},
        {"/QSYS.LIB/MYLIB.LIB/X.PGM", 1, Kind::Invalid, "", "", "", ""},
        {"/QSYS.LIB/MYLIB.LIB/F.FILE/M.MBR/EXTRA", 1, Kind::Invalid, "", "", "", ""},
        {"/home/TESTUSR/a.txt", 1, Kind::StreamFile, "", "", "", "/home/TESTUSR/a.txt"},
        {"/home//TESTUSR/./x/../a.txt", 0, Kind::StreamFile, "", "", "", "/home/TESTUSR/a.txt"},
        {"HELLO.MBR", 1, Kind::Invalid, "", "", "", ""}, // relative to QGPL.LIB: a member needs its file
        {"QRPGLESRC.FILE/HELLO.MBR", 1, Kind::Member, "QGPL", "QRPGLESRC", "HELLO", ""},
        {"  ", 0, Kind::Invalid, "", "", "", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HostObjectPath path = ResolveObjectPath(QString::fromLatin1(c.name), c.format, qgpl);
        EXPECT_EQ(path.kind, c.kind);
        // An invalid path has no parts to compare. If only one side is invalid, the check above
        // has already failed the case, and more failures would add nothing.
        if (path.kind == Kind::Invalid || c.kind == Kind::Invalid)
            continue;
        EXPECT_EQ(path.library, QString::fromLatin1(c.library));
        EXPECT_EQ(path.file, QString::fromLatin1(c.file));
        EXPECT_EQ(path.member, QString::fromLatin1(c.member));
        EXPECT_EQ(path.path, QString::fromLatin1(c.path));
    }
}

TEST(FtpHostNames, DirectoriesAndTheirDisplay)
{
    // Under format 0 a bare name is a library, even from the root; under format 1 the same kind of
    // name is a step below the current directory.
    EXPECT_EQ(ResolveDirectory(QStringLiteral("mylib"), 0, QStringLiteral("/")), QStringLiteral("/QSYS.LIB/MYLIB.LIB"));
    EXPECT_EQ(ResolveDirectory(QStringLiteral("/QSYS.LIB"), 0, QStringLiteral("/")), QStringLiteral("/QSYS.LIB"));
    EXPECT_EQ(ResolveDirectory(QStringLiteral("x"), 1, QStringLiteral("/home")), QStringLiteral("/home/x"));
    EXPECT_EQ(ResolveDirectory(QStringLiteral(".."), 1, QStringLiteral("/home")), QStringLiteral("/"));
    EXPECT_EQ(DisplayDirectory(QStringLiteral("/QSYS.LIB/MYLIB.LIB"), 0), QStringLiteral("MYLIB"));
    EXPECT_EQ(DisplayDirectory(QStringLiteral("/QSYS.LIB/MYLIB.LIB"), 1), QStringLiteral("/QSYS.LIB/MYLIB.LIB"));
    // Outside the library file system there is no library to take from the directory, so QGPL is
    // expected.
    EXPECT_EQ(CurrentLibrary(QStringLiteral("/home")), QStringLiteral("QGPL"));
}

} // namespace
} // namespace ftphost
