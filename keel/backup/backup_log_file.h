#pragma once
// The log of one backup run, written whole after the run (the panel composes its lines). The
// password is masked wherever it occurs, in any letter case and in the forms the host echoes
// it in (SecretForms); a password shorter than MinimumMaskedLength is not searched for, since
// masking every "ab" would both garble the log and show where the password's letters occur.

#include "keel/backup/backup_export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace keel {

class KEEL_BACKUP_EXPORT BackupLogFile {
public:
    // Backup - MYLIB_240315_143012.log
    static constexpr const char* FilePrefix = "Backup - ";
    static constexpr const char* FileSeparator = "_";
    static constexpr const char* FileTimeFormat = "yyMMdd_HHmmss";
    static constexpr const char* FileSuffix = ".log";
    // Below the application-data folder.
    static constexpr const char* FolderName = "Logs";
    static constexpr const char* Mask = "********";
    static constexpr int MinimumMaskedLength = 4;

    // The application-data folder's Logs.
    static QString DefaultFolder();
    static QString FileName(const QString& library, const QDateTime& timestamp);
    // Every occurrence of the secret, in any letter case and any of its forms, replaced by the
    // mask (a secret shorter than MinimumMaskedLength masks nothing).
    static QString MaskSecret(const QString& line, const QString& secret);
    // The secret as typed, with its apostrophes doubled as a quoted host parameter holds it,
    // and each as ISO-8859-1 brings it back; longest first.
    static QStringList SecretForms(const QString& secret);

    // Writes the masked lines, each ended by a line break, as UTF-8 into the folder (the
    // default one when blank; created when missing), replacing a log of the same name, in
    // one atomic save. The path written, or none when the file could not be written.
    static std::optional<QString> Write(const QString& folder, const QString& library, const QDateTime& timestamp,
        const QStringList& lines, const QString& secret);
};

} // namespace keel
