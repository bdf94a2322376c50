/*
 * Turns the names a client sends into a library, file and member, or into a stream file's absolute
 * path, and keeps the working directory in one absolute form. Names read as paths are first joined
 * to the directory and tidied, then split by their .LIB, .FILE and .MBR suffixes; the LIB/FILE.MBR
 * form is split at its slash and dot. The functions hold no state and do not look up whether an
 * object exists. A name that cannot be read comes back with the kind Invalid or as an empty
 * string.
 */
#include "testing/ftphost/ftp_host_names.h"

#include <QStringList>

namespace ftphost {
namespace {

const QString Libraries = QStringLiteral("/QSYS.LIB");

// Joins and tidies a path: relative to the directory, no empty or "." parts, ".." taken back.
QString AbsolutePath(const QString& name, const QString& directory)
{
    const QString joined = name.startsWith(u'/') ? name : directory + u'/' + name;
    QStringList parts;
    for (const QString& part : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        // At the root there is nothing to take back, so "/../a" gives "/a".
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return u'/' + parts.join(u'/');
}

// "NAME.SUFFIX" -> NAME when the suffix is the given one (ignoring case).
QString WithoutSuffix(const QString& part, const QString& suffix)
{
    // The size check wants at least one character before the dot: ".LIB" gives nothing, "a.lib"
    // gives "A".
    if (part.size() <= suffix.size() + 1 || !part.endsWith(u'.' + suffix, Qt::CaseInsensitive))
        return {};
    return part.left(part.size() - suffix.size() - 1).toUpper();
}

HostObjectPath FromPath(const QString& path)
{
    HostObjectPath result;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts[0].compare(QLatin1String("QSYS.LIB"), Qt::CaseInsensitive) != 0) {
        if (parts.isEmpty())
            return result;
        result.kind = HostObjectPath::Kind::StreamFile;
        result.path = path;
        return result;
    }
    // The library part may be left out: /QSYS.LIB/X.FILE stays in QSYS, /QSYS.LIB/MYLIB.LIB/X.FILE
    // moves on by one part.
    qsizetype next = 1;
    result.library = QStringLiteral("QSYS");
    if (next < parts.size()) {
        const QString library = WithoutSuffix(parts[next], QStringLiteral("LIB"));
        if (!library.isEmpty()) {
            result.library = library;
            ++next;
        }
    }
    // A path that ends at a library is no object, so its kind stays Invalid, but the library name
    // is filled in. CurrentLibrary and the session's IsDirectory rely on that; the failures below
    // return an empty result instead.
    if (next >= parts.size())
        return result;
    result.file = WithoutSuffix(parts[next], QStringLiteral("FILE"));
    if (result.file.isEmpty())
        return {};
    ++next;
    if (next == parts.size()) {
        result.kind = HostObjectPath::Kind::File;
        return result;
    }
    result.member = WithoutSuffix(parts[next], QStringLiteral("MBR"));
    if (result.member.isEmpty() || next + 1 != parts.size())
        return {};
    result.kind = HostObjectPath::Kind::Member;
    return result;
}

} // namespace

QString CurrentLibrary(const QString& directory)
{
    const HostObjectPath place = FromPath(directory);
    if (directory.startsWith(Libraries + u'/', Qt::CaseInsensitive) && place.file.isEmpty())
        return place.library;
    return QStringLiteral("QGPL");
}

HostObjectPath ResolveObjectPath(const QString& name, int nameFormat, const QString& directory)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (nameFormat == 1 || trimmed.startsWith(u'/'))
        return FromPath(AbsolutePath(trimmed, directory));

    HostObjectPath result;
    // "mylib/src.main" gives MYLIB, SRC and MAIN; "src" alone gives the file SRC in the current
    // library.
    QString rest = trimmed.toUpper();
    const qsizetype slash = rest.indexOf(u'/');
    result.library = slash < 0 ? CurrentLibrary(directory) : rest.left(slash);
    if (slash >= 0)
        rest = rest.mid(slash + 1);
    const qsizetype dot = rest.indexOf(u'.');
    result.file = dot < 0 ? rest : rest.left(dot);
    result.member = dot < 0 ? QString() : rest.mid(dot + 1);
    // This turns away "LIB/", "A/B/C" and "FILE.", each of which leaves a part empty or a slash
    // too many.
    if (result.library.isEmpty() || result.file.isEmpty() || rest.contains(u'/')
        || (dot >= 0 && result.member.isEmpty()))
        return {};
    result.kind = dot < 0 ? HostObjectPath::Kind::File : HostObjectPath::Kind::Member;
    return result;
}

QString ResolveDirectory(const QString& name, int nameFormat, const QString& directory)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (nameFormat == 0 && !trimmed.contains(u'/'))
        return Libraries + u'/' + trimmed.toUpper() + QStringLiteral(".LIB");
    return AbsolutePath(trimmed, directory);
}

QString DisplayDirectory(const QString& directory, int nameFormat)
{
    if (nameFormat == 0 && directory.startsWith(Libraries + u'/', Qt::CaseInsensitive))
        return CurrentLibrary(directory);
    return directory;
}

} // namespace ftphost
