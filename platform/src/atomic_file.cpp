#include "platform/atomic_file.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace platform {

namespace {

void Save(const QString& path, const QByteArray& contents, std::optional<QFileDevice::Permissions> permissions)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw IoError(QStringLiteral("Could not create the folder %1.").arg(info.absolutePath()));
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk, a file size limit) is seen here rather
    // than lost in a buffer flushed where commit() does not report it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw IoError(QStringLiteral("Could not open %1 for writing: %2").arg(path, file.errorString()));
    if (permissions && !file.setPermissions(*permissions)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw IoError(QStringLiteral("Could not restrict the permissions of %1: %2").arg(path, reason));
    }
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw IoError(QStringLiteral("Could not write %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw IoError(QStringLiteral("Could not save %1: %2").arg(path, file.errorString()));
}

} // namespace

void SaveFileAtomically(const QString& path, const QByteArray& contents)
{
    Save(path, contents, std::nullopt);
}

void SaveFileAtomically(const QString& path, const QByteArray& contents, QFileDevice::Permissions permissions)
{
    Save(path, contents, permissions);
}

QString QuarantineDamagedFile(const QString& path)
{
    const QString badPath = path + QStringLiteral(".bad");
    if (QFile::exists(badPath) && !QFile::remove(badPath))
        return {};
    if (!QFile::rename(path, badPath))
        return {};
    return badPath;
}

} // namespace platform
