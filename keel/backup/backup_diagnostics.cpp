/*
 * Answers questions about a finished prerequisite check and builds up the facts that it gathered.
 * The With methods leave their object alone and return a changed copy, so the caller must keep the
 * result. The check result stores no totals: each question walks the diagnostics again and keeps
 * their order.
 */
#include "keel/backup/backup_diagnostics.h"

#include "platform/text.h"

#include <algorithm>

namespace keel {

// Stores the values as given. The authorities are not sorted or made distinct here, so the caller
// must supply them that way; equality compares them in order.
BackupPrerequisites::BackupPrerequisites(std::optional<keel::HostRelease> hostRelease, qint64 libraryBytes,
    qint32 objectCount, qint32 aspNumber, qint64 hostFreeMegabytes, qint64 localFreeBytes, bool saveFileExists,
    std::optional<QStringList> specialAuthorities, QString limitCapabilities, qint32 checkedObjectCount)
    : m_hostRelease(std::move(hostRelease))
    , m_libraryBytes(libraryBytes)
    , m_objectCount(objectCount)
    , m_aspNumber(aspNumber)
    , m_hostFreeMegabytes(hostFreeMegabytes)
    , m_localFreeBytes(localFreeBytes)
    , m_saveFileExists(saveFileExists)
    , m_specialAuthorities(std::move(specialAuthorities))
    , m_limitCapabilities(std::move(limitCapabilities))
    , m_checkedObjectCount(checkedObjectCount)
{
}

bool BackupPrerequisites::HasSaveAuthority() const
{
    // The accessor returns a new list at each call, so a local copy is needed for both iterators
    // to belong to the same list. Authorities that were not gathered count as an empty list, so
    // false can also mean not known.
    const QStringList authorities = SpecialAuthorityList();
    return std::any_of(authorities.cbegin(), authorities.cend(), [](const QString& authority) {
        return platform::EqualsOrdinalIgnoreCase(authority, QStringLiteral("*ALLOBJ"))
            || platform::EqualsOrdinalIgnoreCase(authority, QStringLiteral("*SAVSYS"));
    });
}

bool BackupPrerequisites::IsLimitedUser() const
{
    // Any other value gives false, including *NO and the empty default of a check that did not
    // read the user.
    return platform::EqualsOrdinalIgnoreCase(m_limitCapabilities, QStringLiteral("*YES"))
        || platform::EqualsOrdinalIgnoreCase(m_limitCapabilities, QStringLiteral("*PARTIAL"));
}

BackupPrerequisites BackupPrerequisites::WithHostRelease(std::optional<keel::HostRelease> release) const
{
    auto copy = *this;
    copy.m_hostRelease = std::move(release);
    return copy;
}

// Replaces all five values together, so a caller that lacks one must pass its default: 1 for the
// pool, 0 for the others.
BackupPrerequisites BackupPrerequisites::WithSpace(
    qint64 libraryBytes, qint32 objectCount, qint32 aspNumber, qint64 hostFreeMegabytes, qint64 localFreeBytes) const
{
    auto copy = *this;
    copy.m_libraryBytes = libraryBytes;
    copy.m_objectCount = objectCount;
    copy.m_aspNumber = aspNumber;
    copy.m_hostFreeMegabytes = hostFreeMegabytes;
    copy.m_localFreeBytes = localFreeBytes;
    return copy;
}

BackupPrerequisites BackupPrerequisites::WithSaveFileExists(bool exists) const
{
    auto copy = *this;
    copy.m_saveFileExists = exists;
    return copy;
}

BackupPrerequisites BackupPrerequisites::WithUser(
    std::optional<QStringList> specialAuthorities, QString limitCapabilities) const
{
    auto copy = *this;
    // An absent list overwrites an earlier one and marks the authorities as not known, which
    // differs from a known empty list.
    copy.m_specialAuthorities = std::move(specialAuthorities);
    copy.m_limitCapabilities = std::move(limitCapabilities);
    return copy;
}

BackupPrerequisites BackupPrerequisites::WithCheckedObjectCount(qint32 count) const
{
    auto copy = *this;
    copy.m_checkedObjectCount = count;
    return copy;
}

bool PrerequisiteCheckResult::HasFailures() const
{
    // Warning and Unknown do not count, so CanContinue stays true when a topic could not be
    // checked, and also when there are no diagnostics.
    return std::any_of(m_diagnostics.cbegin(), m_diagnostics.cend(), [](const auto& d) { return d.IsFailure(); });
}

bool PrerequisiteCheckResult::NeedsAttention() const
{
    return std::any_of(
        m_diagnostics.cbegin(), m_diagnostics.cend(), [](const auto& d) { return d.IsFailure() || d.IsWarning(); });
}

QList<BackupDiagnostic> PrerequisiteCheckResult::Problems() const
{
    QList<BackupDiagnostic> problems;
    for (const BackupDiagnostic& diagnostic : m_diagnostics) {
        // Takes in Warning, Failed and Unknown; with PassedChecks as its exact opposite, each
        // diagnostic lands in one of the two lists.
        if (diagnostic.Severity() != DiagnosticSeverity::Passed)
            problems.append(diagnostic);
    }
    return problems;
}

QList<BackupDiagnostic> PrerequisiteCheckResult::PassedChecks() const
{
    QList<BackupDiagnostic> passed;
    for (const BackupDiagnostic& diagnostic : m_diagnostics) {
        if (diagnostic.Severity() == DiagnosticSeverity::Passed)
            passed.append(diagnostic);
    }
    return passed;
}

QStringList PrerequisiteCheckResult::DeniedObjects() const
{
    QStringList denied;
    for (const BackupDiagnostic& diagnostic : m_diagnostics) {
        // Selects by kind alone, whatever the severity. A diagnostic without items adds nothing,
        // and repeated names stay repeated.
        if (diagnostic.Kind() == BackupDiagnosticKind::ObjectAuthority)
            denied.append(diagnostic.ItemList());
    }
    return denied;
}

qint32 PrerequisiteCheckResult::CountOfKind(BackupDiagnosticKind kind) const
{
    return qint32(std::count_if(
        m_diagnostics.cbegin(), m_diagnostics.cend(), [kind](const auto& d) { return d.Kind() == kind; }));
}

std::optional<BackupDiagnostic> PrerequisiteCheckResult::FirstOfKind(BackupDiagnosticKind kind) const
{
    for (const BackupDiagnostic& diagnostic : m_diagnostics) {
        // Returns a copy that does not depend on this result's lifetime; if several share the
        // kind, the earliest in the list wins.
        if (diagnostic.Kind() == kind)
            return diagnostic;
    }
    return std::nullopt;
}

} // namespace keel
