#pragma once
// The values read from the host's list screens of spooled files: one entry per list row with
// the columns of every view, one page as read in one view, the merged list, and the outcome of
// a whole list read. The terminal's HostObjectListParser reads them; the session automation
// drives the views and pages, and the FTP room's spooled-file exporter addresses each entry by
// its job and number. Both stand on this room, which stands on neither.

#include "keel/spool/spool_export.h"
#include <QList>
#include <QString>

#include <optional>

namespace keel {

class KEEL_SPOOL_EXPORT HostObjectListEntry {
public:
    HostObjectListEntry() = default;
    // Texts as read from the screen, trimmed; a column the producing view does not show is
    // empty (or 0).
    HostObjectListEntry(QString name, qint32 number, QString column19, QString view2Column31, QString view2Column43,
        QString view2Column55, qint32 view2Count60, qint32 view2Count76, QString view3Column31, QString view3Column42,
        QString view3Column49, QString view3Column59, QString jobName, QString jobUser, QString jobNumber);

    // Named after the view legends: a page of kind 1 is the view whose F11 legend offers
    // "View 2", and so on (see HostObjectListParser).
    // Every view: the spooled file's name.
    const QString& Name() const { return m_name; }
    // Kind 3: the spooled file's number within its job.
    qint32 Number() const { return m_number; }
    // Kinds 1 and 2: the user.
    const QString& Column19() const { return m_column19; }
    // Kind 1: device or queue, user data, status, total pages, copies.
    const QString& View2Column31() const { return m_view2Column31; }
    const QString& View2Column43() const { return m_view2Column43; }
    const QString& View2Column55() const { return m_view2Column55; }
    qint32 View2Count60() const { return m_view2Count60; }
    qint32 View2Count76() const { return m_view2Count76; }
    // Kind 2: form type, priority, date, time.
    const QString& View3Column31() const { return m_view3Column31; }
    const QString& View3Column42() const { return m_view3Column42; }
    const QString& View3Column49() const { return m_view3Column49; }
    const QString& View3Column59() const { return m_view3Column59; }
    // Kind 3: the job that made the file.
    const QString& JobName() const { return m_jobName; }
    const QString& JobUser() const { return m_jobUser; }
    const QString& JobNumber() const { return m_jobNumber; }

    // The qualified job name, NUMBER/USER/NAME; empty parts stay empty.
    QString QualifiedName() const;
    // Job name, user and number are all non-empty, so the job can be named in a host command.
    bool HasQualifiedName() const;
    // The status is the open status (the file is still being written).
    bool HasSpecialType() const;
    // "QPRINT no. 3 of QPADEV0001".
    QString DisplayName() const;
    // "QPRINT_123456_3", with '-' for an empty job number: tells entries apart and names
    // their files.
    QString Key() const;

    HostObjectListEntry WithName(QString v) const
    {
        auto c = *this;
        c.m_name = std::move(v);
        return c;
    }
    HostObjectListEntry WithNumber(qint32 v) const
    {
        auto c = *this;
        c.m_number = v;
        return c;
    }
    HostObjectListEntry WithColumn19(QString v) const
    {
        auto c = *this;
        c.m_column19 = std::move(v);
        return c;
    }
    HostObjectListEntry WithView2Column31(QString v) const
    {
        auto c = *this;
        c.m_view2Column31 = std::move(v);
        return c;
    }
    HostObjectListEntry WithView2Column43(QString v) const
    {
        auto c = *this;
        c.m_view2Column43 = std::move(v);
        return c;
    }
    HostObjectListEntry WithView2Column55(QString v) const
    {
        auto c = *this;
        c.m_view2Column55 = std::move(v);
        return c;
    }
    HostObjectListEntry WithView2Count60(qint32 v) const
    {
        auto c = *this;
        c.m_view2Count60 = v;
        return c;
    }
    HostObjectListEntry WithView2Count76(qint32 v) const
    {
        auto c = *this;
        c.m_view2Count76 = v;
        return c;
    }
    HostObjectListEntry WithView3Column31(QString v) const
    {
        auto c = *this;
        c.m_view3Column31 = std::move(v);
        return c;
    }
    HostObjectListEntry WithView3Column42(QString v) const
    {
        auto c = *this;
        c.m_view3Column42 = std::move(v);
        return c;
    }
    HostObjectListEntry WithView3Column49(QString v) const
    {
        auto c = *this;
        c.m_view3Column49 = std::move(v);
        return c;
    }
    HostObjectListEntry WithView3Column59(QString v) const
    {
        auto c = *this;
        c.m_view3Column59 = std::move(v);
        return c;
    }
    HostObjectListEntry WithJobName(QString v) const
    {
        auto c = *this;
        c.m_jobName = std::move(v);
        return c;
    }
    HostObjectListEntry WithJobUser(QString v) const
    {
        auto c = *this;
        c.m_jobUser = std::move(v);
        return c;
    }
    HostObjectListEntry WithJobNumber(QString v) const
    {
        auto c = *this;
        c.m_jobNumber = std::move(v);
        return c;
    }

    bool operator==(const HostObjectListEntry&) const = default;

    QString ToString() const;

private:
    QString m_name = QStringLiteral("");
    qint32 m_number = 0;
    QString m_column19 = QStringLiteral("");
    QString m_view2Column31 = QStringLiteral("");
    QString m_view2Column43 = QStringLiteral("");
    QString m_view2Column55 = QStringLiteral("");
    qint32 m_view2Count60 = 0;
    qint32 m_view2Count76 = 0;
    QString m_view3Column31 = QStringLiteral("");
    QString m_view3Column42 = QStringLiteral("");
    QString m_view3Column49 = QStringLiteral("");
    QString m_view3Column59 = QStringLiteral("");
    QString m_jobName = QStringLiteral("");
    QString m_jobUser = QStringLiteral("");
    QString m_jobNumber = QStringLiteral("");
};

// One page of the list as one view shows it.
class KEEL_SPOOL_EXPORT HostObjectListPage {
public:
    HostObjectListPage() = default;
    HostObjectListPage(qint32 kind, QList<HostObjectListEntry> entries, bool moreMarker, bool endMarker)
        : m_kind(kind)
        , m_entries(std::move(entries))
        , m_moreMarker(moreMarker)
        , m_endMarker(endMarker)
    {
    }

    // HostObjectListParser's list kind (0 for no list screen).
    qint32 Kind() const { return m_kind; }
    // Empty for kinds 0 and 4.
    const QList<HostObjectListEntry>& Entries() const { return m_entries; }
    // A row from row 10 down ends with a continuation text ("More...").
    bool MoreMarker() const { return m_moreMarker; }
    // A row from row 10 down ends with an end-of-list text ("Bottom").
    bool EndMarker() const { return m_endMarker; }

    bool operator==(const HostObjectListPage&) const = default;
    QString ToString() const;

private:
    qint32 m_kind = 0;
    QList<HostObjectListEntry> m_entries;
    bool m_moreMarker = false;
    bool m_endMarker = false;
};

// Three views of one page merged: complete entries, or the reader's merge-failure text.
class KEEL_SPOOL_EXPORT HostObjectList {
public:
    HostObjectList() = default;
    HostObjectList(QList<HostObjectListEntry> entries, std::optional<QString> errorMessage)
        : m_entries(std::move(entries))
        , m_errorMessage(std::move(errorMessage))
    {
    }

    const QList<HostObjectListEntry>& Entries() const { return m_entries; }
    // None on success.
    const std::optional<QString>& ErrorMessage() const { return m_errorMessage; }

    bool operator==(const HostObjectList&) const = default;
    QString ToString() const;

private:
    QList<HostObjectListEntry> m_entries;
    std::optional<QString> m_errorMessage;
};

// The outcome of reading a whole list over its pages.
class KEEL_SPOOL_EXPORT HostObjectListRequest {
public:
    HostObjectListRequest() = default;
    HostObjectListRequest(QList<HostObjectListEntry> entries, bool truncated)
        : m_entries(std::move(entries))
        , m_truncated(truncated)
    {
    }

    const QList<HostObjectListEntry>& Entries() const { return m_entries; }
    // The reading stopped at its page limit before the end of the list was seen.
    bool Truncated() const { return m_truncated; }

    bool operator==(const HostObjectListRequest&) const = default;
    QString ToString() const;

private:
    QList<HostObjectListEntry> m_entries;
    bool m_truncated = false;
};

} // namespace keel
