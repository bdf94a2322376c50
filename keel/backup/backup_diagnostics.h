#pragma once
// The outcome of the prerequisite check: one diagnostic per checked topic (kind, severity,
// message, technical detail, and the objects the user may not save), and the facts the check
// gathered about the host, the library and the user.

#include "keel/backup/backup_export.h"
#include "keel/backup/host_release.h"
#include "platform/localized_message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace keel {

enum class BackupDiagnosticKind : qint32 {
    Library = 0,          // the library to save exists and is accessible
    SpecialAuthority = 1, // special authorities of the user and its groups
    ObjectAuthority = 2,  // authority to save the library's objects
    UserCapabilities = 3, // limited capabilities of the user profile
    SaveFileLibrary = 4,  // the library that is to hold the save file
    HostCommands = 5,     // remote commands run, and the backup's commands may be used
    SaveFile = 6,         // the save file exists already or will be created
    Space = 7,            // the library's size against free space on the host and locally
    Connection = 8,       // platform, options, FTP session
    FolderAccess = 9,     // the save-file library can be reached by path in binary mode
};

enum class DiagnosticSeverity : qint32 {
    Passed = 0,
    Warning = 1,
    Failed = 2,
    Unknown = 3, // the topic could not be checked; shown as a warning
};

class KEEL_BACKUP_EXPORT BackupDiagnostic {
public:
    BackupDiagnostic(BackupDiagnosticKind kind, DiagnosticSeverity severity, platform::LocalizedMessage message,
        QString detail = QString(), std::optional<QStringList> items = std::nullopt)
        : m_kind(kind)
        , m_severity(severity)
        , m_message(std::move(message))
        , m_detail(std::move(detail))
        , m_items(std::move(items))
    {
    }

    BackupDiagnosticKind Kind() const { return m_kind; }
    DiagnosticSeverity Severity() const { return m_severity; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    const QString& Detail() const { return m_detail; }
    // What the log keeps and the list of outcomes does not show: a long statement sent and
    // the host's reply to it. Empty for most.
    const QString& LogDetail() const { return m_logDetail; }
    BackupDiagnostic WithLogDetail(QString logDetail) const
    {
        BackupDiagnostic copy = *this;
        copy.m_logDetail = std::move(logDetail);
        return copy;
    }
    const std::optional<QStringList>& Items() const { return m_items; }
    QStringList ItemList() const { return m_items.value_or(QStringList()); }
    bool IsFailure() const { return m_severity == DiagnosticSeverity::Failed; }
    bool IsWarning() const
    {
        return m_severity == DiagnosticSeverity::Warning || m_severity == DiagnosticSeverity::Unknown;
    }

    bool operator==(const BackupDiagnostic& other) const
    {
        return m_kind == other.m_kind && m_severity == other.m_severity && m_message == other.m_message
            && m_detail == other.m_detail && m_items == other.m_items && m_logDetail == other.m_logDetail;
    }

private:
    BackupDiagnosticKind m_kind;
    DiagnosticSeverity m_severity;
    platform::LocalizedMessage m_message;
    QString m_detail;
    std::optional<QStringList> m_items;
    QString m_logDetail;
};

class KEEL_BACKUP_EXPORT BackupPrerequisites {
public:
    // The facts of a check that gathered nothing.
    BackupPrerequisites() = default;
    BackupPrerequisites(std::optional<keel::HostRelease> hostRelease, qint64 libraryBytes, qint32 objectCount,
        qint32 aspNumber, qint64 hostFreeMegabytes, qint64 localFreeBytes, bool saveFileExists,
        std::optional<QStringList> specialAuthorities, QString limitCapabilities, qint32 checkedObjectCount);

    const std::optional<keel::HostRelease>& HostRelease() const { return m_hostRelease; }
    qint64 LibraryBytes() const { return m_libraryBytes; }
    qint32 ObjectCount() const { return m_objectCount; }
    // The auxiliary storage pool that holds the library; 1 (the system pool) when not known.
    qint32 AspNumber() const { return m_aspNumber; }
    qint64 HostFreeMegabytes() const { return m_hostFreeMegabytes; }
    // Of the drive that holds the local folder; 0 when not known.
    qint64 LocalFreeBytes() const { return m_localFreeBytes; }
    bool SaveFileExists() const { return m_saveFileExists; }
    // Of the user and its groups, distinct and sorted.
    const std::optional<QStringList>& SpecialAuthorities() const { return m_specialAuthorities; }
    QStringList SpecialAuthorityList() const { return m_specialAuthorities.value_or(QStringList()); }
    const QString& LimitCapabilities() const { return m_limitCapabilities; }
    qint32 CheckedObjectCount() const { return m_checkedObjectCount; }

    // *ALLOBJ or *SAVSYS among the special authorities.
    bool HasSaveAuthority() const;
    // Limited capabilities *YES or *PARTIAL.
    bool IsLimitedUser() const;

    BackupPrerequisites WithHostRelease(std::optional<keel::HostRelease> release) const;
    BackupPrerequisites WithSpace(qint64 libraryBytes, qint32 objectCount, qint32 aspNumber, qint64 hostFreeMegabytes,
        qint64 localFreeBytes) const;
    BackupPrerequisites WithSaveFileExists(bool exists) const;
    BackupPrerequisites WithUser(std::optional<QStringList> specialAuthorities, QString limitCapabilities) const;
    BackupPrerequisites WithCheckedObjectCount(qint32 count) const;

    bool operator==(const BackupPrerequisites&) const = default;

private:
    std::optional<keel::HostRelease> m_hostRelease;
    qint64 m_libraryBytes = 0;
    qint32 m_objectCount = 0;
    qint32 m_aspNumber = 1;
    qint64 m_hostFreeMegabytes = 0;
    qint64 m_localFreeBytes = 0;
    bool m_saveFileExists = false;
    std::optional<QStringList> m_specialAuthorities;
    QString m_limitCapabilities;
    qint32 m_checkedObjectCount = 0;
};

class KEEL_BACKUP_EXPORT PrerequisiteCheckResult {
public:
    PrerequisiteCheckResult(QList<BackupDiagnostic> diagnostics, BackupPrerequisites prerequisites)
        : m_diagnostics(std::move(diagnostics))
        , m_prerequisites(std::move(prerequisites))
    {
    }

    // Ordered by kind.
    const QList<BackupDiagnostic>& Diagnostics() const { return m_diagnostics; }
    const BackupPrerequisites& Prerequisites() const { return m_prerequisites; }

    bool HasFailures() const;
    bool CanContinue() const { return !HasFailures(); }
    // Failures, or a warning (Warning or Unknown).
    bool NeedsAttention() const;
    // The diagnostics that did not pass, in order.
    QList<BackupDiagnostic> Problems() const;
    // The passed diagnostics, in order.
    QList<BackupDiagnostic> PassedChecks() const;
    // The items of every object-authority diagnostic: the objects the user may not save.
    QStringList DeniedObjects() const;
    qint32 CountOfKind(BackupDiagnosticKind kind) const;
    std::optional<BackupDiagnostic> FirstOfKind(BackupDiagnosticKind kind) const;

    bool operator==(const PrerequisiteCheckResult&) const = default;

private:
    QList<BackupDiagnostic> m_diagnostics;
    BackupPrerequisites m_prerequisites;
};

// One row of the user-profile statement.
class KEEL_BACKUP_EXPORT UserProfileRow {
public:
    UserProfileRow(QString name, QStringList specialAuthorities, QString limitCapabilities, QStringList groups)
        : m_name(std::move(name))
        , m_specialAuthorities(std::move(specialAuthorities))
        , m_limitCapabilities(std::move(limitCapabilities))
        , m_groups(std::move(groups))
    {
    }

    const QString& Name() const { return m_name; }
    const QStringList& SpecialAuthorities() const { return m_specialAuthorities; }
    const QString& LimitCapabilities() const { return m_limitCapabilities; }
    // The group profile and the supplemental groups.
    const QStringList& Groups() const { return m_groups; }

    bool operator==(const UserProfileRow&) const = default;

private:
    QString m_name;
    QStringList m_specialAuthorities;
    QString m_limitCapabilities;
    QStringList m_groups;
};

} // namespace keel
