/*
 * Carries the outcome of listing a host's libraries as plain values: a success flag, a message, a
 * technical detail and, optionally, the entries. The optional keeps an absent list apart from one
 * that is present but empty. The constructors check nothing, so the length limits, the sorting and
 * the absence on failure noted below are up to the code that builds the values.
 */
#pragma once
// The host's libraries as the backup panel offers them to choose from.

#include "keel/backup/backup_export.h"
#include "platform/localized_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace keel {

class KEEL_BACKUP_EXPORT LibraryListEntry {
public:
    LibraryListEntry(QString name, QString description)
        : m_name(std::move(name))
        , m_description(std::move(description))
    {
    }

    // At most 10 characters.
    const QString& Name() const { return m_name; }
    // At most 50 characters; may be empty.
    const QString& Description() const { return m_description; }

    bool operator==(const LibraryListEntry&) const = default;

private:
    QString m_name;
    QString m_description;
};

class KEEL_BACKUP_EXPORT LibraryListResult {
public:
    LibraryListResult(bool succeeded, platform::LocalizedMessage message, QString detail,
        std::optional<QList<LibraryListEntry>> libraries)
        : m_succeeded(succeeded)
        , m_message(std::move(message))
        , m_detail(std::move(detail))
        , m_libraries(std::move(libraries))
    {
    }

    bool Succeeded() const { return m_succeeded; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    const QString& Detail() const { return m_detail; }
    // Sorted by name; absent on failure.
    const std::optional<QList<LibraryListEntry>>& Libraries() const { return m_libraries; }
    // An absent list and an empty one both come back as an empty list here; use Libraries() where
    // the difference matters.
    QList<LibraryListEntry> LibraryList() const { return m_libraries.value_or(QList<LibraryListEntry>()); }

    bool operator==(const LibraryListResult&) const = default;

private:
    bool m_succeeded;
    platform::LocalizedMessage m_message;
    QString m_detail;
    std::optional<QList<LibraryListEntry>> m_libraries;
};

} // namespace keel
