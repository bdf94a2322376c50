#pragma once
// What a hostile or broken disk can put where a store expects its file: a file nobody may read,
// a folder, a link to an endless device, a link that never ends, a pipe nobody writes to, and
// a file padded to 100 MB. Each kind is made at a path for the store tests to start on.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

enum class UnusableFile { Unreadable, Folder, LinkToDevice, LinkLoop, Pipe, Padded };

struct UnusableFileCase {
    UnusableFile kind;
    const char* name;
};

inline constexpr UnusableFileCase UnusableFileCases[] = {
    {UnusableFile::Unreadable, "a file nobody may read"},
    {UnusableFile::Folder, "a folder"},
    {UnusableFile::LinkToDevice, "a link to /dev/zero"},
    {UnusableFile::LinkLoop, "a link to itself"},
    {UnusableFile::Pipe, "a pipe nobody writes to"},
    {UnusableFile::Padded, "valid JSON padded to 100 MB"},
};

// Whether the kind means anything for this process: root reads a file of mode 000.
inline bool Applies(UnusableFile kind)
{
    return kind != UnusableFile::Unreadable || ::geteuid() != 0;
}

// Makes the kind at the path (its folder is made); false when it could not.
inline bool MakeUnusableFile(const QString& path, UnusableFile kind, const QByteArray& json = "{}")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case UnusableFile::Unreadable: {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            return false;
        file.close();
        return ::chmod(native.constData(), 0) == 0;
    }
    case UnusableFile::Folder:
        return QDir().mkpath(path + QStringLiteral("/inside"));
    case UnusableFile::LinkToDevice:
        return ::symlink("/dev/zero", native.constData()) == 0;
    case UnusableFile::LinkLoop:
        return ::symlink(native.constData(), native.constData()) == 0;
    case UnusableFile::Pipe:
        return ::mkfifo(native.constData(), 0600) == 0;
    case UnusableFile::Padded: {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            return false;
        const QByteArray blanks(1024 * 1024, ' ');
        for (int i = 0; i < 100; ++i) {
            if (file.write(blanks) != blanks.size())
                return false;
        }
        return true;
    }
    }
    return false;
}

// Whether something of the kind is at the path (a link is looked at, not followed).
inline bool IsUnusableFile(const QString& path, UnusableFile kind)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    switch (kind) {
    case UnusableFile::Unreadable:
        return S_ISREG(status.st_mode) && (status.st_mode & 0777) == 0;
    case UnusableFile::Folder:
        return S_ISDIR(status.st_mode);
    case UnusableFile::LinkToDevice:
    case UnusableFile::LinkLoop:
        return S_ISLNK(status.st_mode);
    case UnusableFile::Pipe:
        return S_ISFIFO(status.st_mode);
    case UnusableFile::Padded:
        return S_ISREG(status.st_mode) && status.st_size > 100 * 1024 * 1024;
    }
    return false;
}

} // namespace testsupport
