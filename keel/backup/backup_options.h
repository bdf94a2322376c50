#pragma once
// Everything one backup needs, as the backup panel fills it in: the FTP login, the library to
// save, the save file on the host, the local folder, the moment of the run (part of the local
// file name), the save choices and the rules of the run. An immutable value; change a copy.

#include "keel/backup/backup_export.h"
#include "keel/backup/library_save_options.h"
#include "keel/ftp/host_file_location.h"
#include "platform/localized_message.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace keel {

class KEEL_BACKUP_EXPORT BackupOptions {
public:
    // How long the library save may take before its reply is given up.
    static constexpr std::chrono::hours DefaultCommandTimeout{2};

    static constexpr const char* HostRequiredKey = "Backup.HostRequired";
    static constexpr const char* UserRequiredKey = "Backup.UserRequired";
    static constexpr const char* PasswordRequiredKey = "Backup.PasswordRequired";
    static constexpr const char* FolderRequiredKey = "Backup.FolderRequired";

    BackupOptions(QString host, QString user, QString password, QString library, QString saveFileLibrary,
        QString saveFileName, QString localFolder, QDateTime timestamp, LibrarySaveOptions saveOptions, qint32 port,
        bool deleteSaveFileAfterDownload, bool clearExistingSaveFile, qint32 objectCheckLimit,
        std::optional<std::chrono::milliseconds> commandTimeout, qint32 libraryObjectCount);

    const QString& Host() const { return m_host; }
    const QString& User() const { return m_user; }
    const QString& Password() const { return m_password; }
    const QString& Library() const { return m_library; }
    const QString& SaveFileLibrary() const { return m_saveFileLibrary; }
    const QString& SaveFileName() const { return m_saveFileName; }
    const QString& LocalFolder() const { return m_localFolder; }
    const QDateTime& Timestamp() const { return m_timestamp; }
    const LibrarySaveOptions& SaveOptions() const { return m_saveOptions; }
    qint32 Port() const { return m_port; }
    bool DeleteSaveFileAfterDownload() const { return m_deleteSaveFileAfterDownload; }
    bool ClearExistingSaveFile() const { return m_clearExistingSaveFile; }
    qint32 ObjectCheckLimit() const { return m_objectCheckLimit; }
    const std::optional<std::chrono::milliseconds>& CommandTimeout() const { return m_commandTimeout; }
    qint32 LibraryObjectCount() const { return m_libraryObjectCount; }

    std::chrono::milliseconds EffectiveCommandTimeout() const;
    // SAVLIB/BMYLIB style, normalized.
    QString QualifiedSaveFileName() const;
    QString SaveFilePath() const;
    HostFileLocation SaveFileLocation() const;
    // The local folder joined with BackupNaming::LocalFileName of library and timestamp.
    QString LocalFilePath() const;
    // None when the object count is not known (0 or less); else the count minus the
    // objects not saved, not below 0.
    std::optional<qint32> SavedObjectCount(qint32 notSavedCount) const;

    // The first problem, in this order: host, user, password (empty only; blanks pass),
    // library, save-file library, save-file name, target release, local folder; the empty
    // message when the options are usable.
    platform::LocalizedMessage Validate() const;

    BackupOptions WithPassword(QString password) const;
    BackupOptions WithTimestamp(QDateTime timestamp) const;
    BackupOptions WithSaveOptions(LibrarySaveOptions saveOptions) const;
    BackupOptions WithDeleteSaveFileAfterDownload(bool flag) const;
    BackupOptions WithClearExistingSaveFile(bool flag) const;
    BackupOptions WithObjectCheckLimit(qint32 limit) const;
    BackupOptions WithCommandTimeout(std::optional<std::chrono::milliseconds> timeout) const;
    BackupOptions WithLibraryObjectCount(qint32 count) const;

    bool operator==(const BackupOptions&) const = default;

    // Every field by name and value but the password, for diagnostics.
    QString ToString() const;

private:
    QString m_host;
    QString m_user;
    QString m_password;
    QString m_library;
    QString m_saveFileLibrary;
    QString m_saveFileName;
    QString m_localFolder;
    QDateTime m_timestamp;
    LibrarySaveOptions m_saveOptions;
    qint32 m_port;
    bool m_deleteSaveFileAfterDownload;
    bool m_clearExistingSaveFile;
    qint32 m_objectCheckLimit;
    std::optional<std::chrono::milliseconds> m_commandTimeout;
    qint32 m_libraryObjectCount;
};

} // namespace keel
