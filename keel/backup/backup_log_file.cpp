#include "keel/backup/backup_log_file.h"

#include "keel/ftp/remote_command_text.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/text.h"

#include <QDir>
#include <QLocale>

#include <algorithm>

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

QStringList BackupLogFile::SecretForms(const QString& secret)
{
    // As typed; as a quoted host parameter carries it (apostrophes doubled); as the control
    // connection's ISO-8859-1 carries it back (what it cannot hold as '?'). Longest first, so a
    // form that holds another is masked whole.
    QStringList forms;
    for (const QString& form : {secret, RemoteCommandText::DoubleQuotes(secret)}) {
        forms.append(form);
        forms.append(QString::fromLatin1(platform::EncodeLatin1Lossy(form)));
    }
    forms.removeDuplicates();
    std::stable_sort(
        forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return forms;
}

QString BackupLogFile::MaskSecret(const QString& line, const QString& secret)
{
    if (secret.size() < MinimumMaskedLength)
        return line;
    QString masked = line;
    // The host may echo a password in capitals (and compares it so): case does not protect it.
    for (const QString& form : SecretForms(secret))
        masked.replace(form, QLatin1String(Mask), Qt::CaseInsensitive);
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
