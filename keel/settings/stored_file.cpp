#include "keel/settings/stored_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>

namespace keel {
Q_LOGGING_CATEGORY(lcSettings, "keel.settings", QtInfoMsg)
}

namespace keel::detail {

std::optional<QByteArray> ReadStoredFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (info.isDir())
        throw platform::IoError(QStringLiteral("%1 is a folder, not a file.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::IoError(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::IoError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return bytes;
}

QString SetDamagedFileAside(const QString& path, const QString& reason)
{
    const QString kept = platform::QuarantineDamagedFile(path);
    if (kept.isEmpty()) {
        qCWarning(lcSettings).noquote() << "Damaged file" << path << "could not be moved aside:" << reason;
        return path;
    }
    qCWarning(lcSettings).noquote() << "Damaged file" << path << "kept as" << kept << ":" << reason;
    return kept;
}

} // namespace keel::detail
