#include "keel/backup/backup_log_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/text.h"

#include <QDir>
#include <QLocale>

namespace keel {

QString BackupLogFile::DefaultFolder()
{
    static const QString folder = QDir(platform::ApplicationDataFolder()).filePath(QLatin1String(FolderName));
    return folder;
}

QString BackupLogFile::FileName(const QString& library, const QDateTime& timestamp)
{
    return QLatin1String(FilePrefix) + platform::ToUpperInvariant(library.trimmed()) + QLatin1String(FileSeparator)
        + QLocale::c().toString(timestamp, QLatin1String(FileTimeFormat)) + QLatin1String(FileSuffix);
}

QString BackupLogFile::MaskSecret(const QString& line, const QString& secret)
{
    if (secret.size() < MinimumMaskedLength)
        return line;
    QString masked = line;
    masked.replace(secret, QLatin1String(Mask), Qt::CaseSensitive);
    return masked;
}

std::optional<QString> BackupLogFile::Write(const QString& folder, const QString& library, const QDateTime& timestamp,
    const QStringList& lines, const QString& secret)
{
    const QString target = platform::IsNullOrWhiteSpace(folder) ? DefaultFolder() : folder;
    const QString path = QDir(target).filePath(FileName(library, timestamp));
    QString text;
    for (const QString& line : lines)
        text += MaskSecret(line, secret) + u'\n';
    try {
        platform::SaveFileAtomically(path, text.toUtf8());
    } catch (const platform::IoError&) {
        return std::nullopt;
    }
    return path;
}

} // namespace keel
