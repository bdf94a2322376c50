/*
 * Resolves per-user folders through Qt's standard paths, adding ApplicationFolderName to the
 * config and data locations.
 */
#include "platform/folders.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString ApplicationDataFolder()
{
    // filePath joins the two names and creates nothing, so the folder may not exist yet.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QString::fromLatin1(ApplicationFolderName));
}

QString LocalApplicationDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QString::fromLatin1(ApplicationFolderName));
}

QString UserProfileFolder()
{
    return QDir::homePath();
}

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace platform
