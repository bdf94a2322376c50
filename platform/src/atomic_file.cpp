#include "platform/atomic_file.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

void SaveFileAtomically(const QString& path, const QByteArray& contents)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw IoError(QStringLiteral("Could not create the folder %1.").arg(info.absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IoError(QStringLiteral("Could not open %1 for writing: %2").arg(path, file.errorString()));
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw IoError(QStringLiteral("Could not write %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw IoError(QStringLiteral("Could not save %1: %2").arg(path, file.errorString()));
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
