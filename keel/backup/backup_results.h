#pragma once
// What the backup operations return. Expected failures are results, never exceptions: a
// success flag, the message for the user and a technical detail (command and reply, or the
// failure's text), which is empty when there is nothing to add.

#include "keel/backup/backup_export.h"
#include "platform/localized_message.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace keel {

// The deletion of the save file, and the user message.
class KEEL_BACKUP_EXPORT BackupCommandResult {
public:
    BackupCommandResult(bool succeeded, platform::LocalizedMessage message, QString detail,
        std::optional<QString> manualCommand = std::nullopt)
        : m_succeeded(succeeded)
        , m_message(std::move(message))
        , m_detail(std::move(detail))
        , m_manualCommand(std::move(manualCommand))
    {
    }

    bool Succeeded() const { return m_succeeded; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    const QString& Detail() const { return m_detail; }
    // On a failed deletion: the CL command that removes the save file by hand.
    const std::optional<QString>& ManualCommand() const { return m_manualCommand; }

    bool operator==(const BackupCommandResult&) const = default;

private:
    bool m_succeeded;
    platform::LocalizedMessage m_message;
    QString m_detail;
    std::optional<QString> m_manualCommand;
};

class KEEL_BACKUP_EXPORT SaveFilePrepareResult {
public:
    SaveFilePrepareResult(bool succeeded, bool created, platform::LocalizedMessage message, QString detail)
        : m_succeeded(succeeded)
        , m_created(created)
        , m_message(std::move(message))
        , m_detail(std::move(detail))
    {
    }

    bool Succeeded() const { return m_succeeded; }
    // The save file was created (false when an existing one was cleared, and on failure).
    bool Created() const { return m_created; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    const QString& Detail() const { return m_detail; }

    bool operator==(const SaveFilePrepareResult&) const = default;

private:
    bool m_succeeded;
    bool m_created;
    platform::LocalizedMessage m_message;
    QString m_detail;
};

class KEEL_BACKUP_EXPORT LibrarySaveResult {
public:
    LibrarySaveResult(bool succeeded, bool hasWarnings, platform::LocalizedMessage message, QString detail,
        std::optional<QStringList> notSavedObjects, std::optional<qint32> notSavedCount)
        : m_succeeded(succeeded)
        , m_hasWarnings(hasWarnings)
        , m_message(std::move(message))
        , m_detail(std::move(detail))
        , m_notSavedObjects(std::move(notSavedObjects))
        , m_notSavedCount(notSavedCount)
    {
    }

    // Saved, completely or with warnings.
    bool Succeeded() const { return m_succeeded; }
    // A partial save, or objects that were not saved.
    bool HasWarnings() const { return m_hasWarnings; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    // The save command and its reply, then the detail of the not-saved listing.
    const QString& Detail() const { return m_detail; }
    // Each "NAME TYPE" (or "NAME" without a type).
    const std::optional<QStringList>& NotSavedObjects() const { return m_notSavedObjects; }
    QStringList NotSavedObjectList() const { return m_notSavedObjects.value_or(QStringList()); }
    // As the host counted them; none when the listing was not read or not counted.
    const std::optional<qint32>& NotSavedCount() const { return m_notSavedCount; }

    bool operator==(const LibrarySaveResult&) const = default;

private:
    bool m_succeeded;
    bool m_hasWarnings;
    platform::LocalizedMessage m_message;
    QString m_detail;
    std::optional<QStringList> m_notSavedObjects;
    std::optional<qint32> m_notSavedCount;
};

class KEEL_BACKUP_EXPORT SaveFileDownloadResult {
public:
    SaveFileDownloadResult(bool succeeded, bool sizeVerified, platform::LocalizedMessage message, QString detail,
        std::optional<QString> localPath, qint64 localBytes, qint64 remoteBytes)
        : m_succeeded(succeeded)
        , m_sizeVerified(sizeVerified)
        , m_message(std::move(message))
        , m_detail(std::move(detail))
        , m_localPath(std::move(localPath))
        , m_localBytes(localBytes)
        , m_remoteBytes(remoteBytes)
    {
    }

    // The save file is in its final local path.
    bool Succeeded() const { return m_succeeded; }
    // The host reported a size and the local size equals it.
    bool SizeVerified() const { return m_sizeVerified; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    const QString& Detail() const { return m_detail; }
    const std::optional<QString>& LocalPath() const { return m_localPath; }
    qint64 LocalBytes() const { return m_localBytes; }
    // 0 when the host reported none.
    qint64 RemoteBytes() const { return m_remoteBytes; }

    bool operator==(const SaveFileDownloadResult&) const = default;

private:
    bool m_succeeded;
    bool m_sizeVerified;
    platform::LocalizedMessage m_message;
    QString m_detail;
    std::optional<QString> m_localPath;
    qint64 m_localBytes;
    qint64 m_remoteBytes;
};

// The whole run.
class KEEL_BACKUP_EXPORT BackupRunResult {
public:
    BackupRunResult(bool succeeded, bool cancelled, platform::LocalizedMessage message, QString detail,
        std::optional<QString> localPath, qint64 localBytes, qint32 libraryObjectCount,
        std::optional<QStringList> notSavedObjects, bool saveFileKept, std::optional<QString> manualCommand,
        std::chrono::milliseconds elapsed)
        : m_succeeded(succeeded)
        , m_cancelled(cancelled)
        , m_message(std::move(message))
        , m_detail(std::move(detail))
        , m_localPath(std::move(localPath))
        , m_localBytes(localBytes)
        , m_libraryObjectCount(libraryObjectCount)
        , m_notSavedObjects(std::move(notSavedObjects))
        , m_saveFileKept(saveFileKept)
        , m_manualCommand(std::move(manualCommand))
        , m_elapsed(elapsed)
    {
    }

    // Saved and downloaded.
    bool Succeeded() const { return m_succeeded; }
    bool Cancelled() const { return m_cancelled; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    // The failed step's detail, or the download's on success.
    const QString& Detail() const { return m_detail; }
    const std::optional<QString>& LocalPath() const { return m_localPath; }
    qint64 LocalBytes() const { return m_localBytes; }
    // The options' count on success and after a failed download; 0 otherwise.
    qint32 LibraryObjectCount() const { return m_libraryObjectCount; }
    const std::optional<QStringList>& NotSavedObjects() const { return m_notSavedObjects; }
    QStringList NotSavedObjectList() const { return m_notSavedObjects.value_or(QStringList()); }
    bool HasNotSavedObjects() const { return m_succeeded && !NotSavedObjectList().isEmpty(); }
    // None when the object count is not known; else the count minus the objects not saved.
    std::optional<qint32> SavedObjectCount() const;
    // The save file remains on the host.
    bool SaveFileKept() const { return m_saveFileKept; }
    // The CL command that deletes the remaining save file by hand, when known.
    const std::optional<QString>& ManualCommand() const { return m_manualCommand; }
    std::chrono::milliseconds Elapsed() const { return m_elapsed; }

    bool operator==(const BackupRunResult&) const = default;

private:
    bool m_succeeded;
    bool m_cancelled;
    platform::LocalizedMessage m_message;
    QString m_detail;
    std::optional<QString> m_localPath;
    qint64 m_localBytes;
    qint32 m_libraryObjectCount;
    std::optional<QStringList> m_notSavedObjects;
    bool m_saveFileKept;
    std::optional<QString> m_manualCommand;
    std::chrono::milliseconds m_elapsed;
};

inline std::optional<qint32> BackupRunResult::SavedObjectCount() const
{
    if (m_libraryObjectCount <= 0)
        return std::nullopt;
    return std::max<qint32>(0, m_libraryObjectCount - qint32(NotSavedObjectList().size()));
}

} // namespace keel
