/*
 * Implements the texts derived from spooled-file list values: job names, keys and display names
 * for single entries, and a readable dump for each type. The dumps nest, as a page or list prints
 * its entries through ListText, which calls each entry's ToString. Nothing here changes an entry;
 * the methods just combine the columns that the entry holds, and columns its view did not supply
 * show up as empty texts or 0.
 */
#include "keel/spool/host_object_list.h"

#include "platform/text.h"

#include <QStringList>

namespace keel {
namespace {

// IBM i names a job NUMBER/USER/NAME.
constexpr QChar JobSeparator = u'/';
// Key parts are joined so that the key stays usable as a file name here and on the host.
constexpr QChar KeySeparator = u'_';
constexpr QChar MissingJobNumber = u'-';
// A spooled file's status while its job still writes it.
const QString OpenStatus = QStringLiteral("OPN");

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Needs a ToString() on the item type. An empty list gives "[]".
template <typename T>
QString ListText(const QList<T>& items)
{
    QStringList texts;
    for (const T& item : items)
        texts.append(item.ToString());
    return QStringLiteral("[") + texts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

} // namespace

// Many neighbouring parameters share the type QString, so two swapped arguments still compile; the
// order is that of the members.
HostObjectListEntry::HostObjectListEntry(QString name, qint32 number, QString column19, QString view2Column31,
    QString view2Column43, QString view2Column55, qint32 view2Count60, qint32 view2Count76, QString view3Column31,
    QString view3Column42, QString view3Column49, QString view3Column59, QString jobName, QString jobUser,
    QString jobNumber)
    : m_name(std::move(name))
    , m_number(number)
    , m_column19(std::move(column19))
    , m_view2Column31(std::move(view2Column31))
    , m_view2Column43(std::move(view2Column43))
    , m_view2Column55(std::move(view2Column55))
    , m_view2Count60(view2Count60)
    , m_view2Count76(view2Count76)
    , m_view3Column31(std::move(view3Column31))
    , m_view3Column42(std::move(view3Column42))
    , m_view3Column49(std::move(view3Column49))
    , m_view3Column59(std::move(view3Column59))
    , m_jobName(std::move(jobName))
    , m_jobUser(std::move(jobUser))
    , m_jobNumber(std::move(jobNumber))
{
}

// Both separators are written even when parts are empty, so a default entry gives "//". Test
// HasQualifiedName before using the text in a host command.
QString HostObjectListEntry::QualifiedName() const
{
    return m_jobNumber + JobSeparator + m_jobUser + JobSeparator + m_jobName;
}

bool HostObjectListEntry::HasQualifiedName() const
{
    return !m_jobName.isEmpty() && !m_jobUser.isEmpty() && !m_jobNumber.isEmpty();
}

// Compares the whole status without regard to case: "opn" matches, "OPNX" does not. An entry read
// from a view without the status column has an empty text and answers false.
bool HostObjectListEntry::HasSpecialType() const
{
    return platform::EqualsOrdinalIgnoreCase(m_view2Column55, OpenStatus);
}

// For people, not for lookup: files number 3 named QPRINT from two jobs both called QPADEV0001
// read the same here, while Key separates them by job number.
QString HostObjectListEntry::DisplayName() const
{
    return m_name + QStringLiteral(" no. ") + QString::number(m_number) + QStringLiteral(" of ") + m_jobName;
}

// The placeholder keeps the middle part filled: file 3 of QPRINT without a job number becomes
// "QPRINT_-_3".
QString HostObjectListEntry::Key() const
{
    const QString job = m_jobNumber.isEmpty() ? QString(MissingJobNumber) : m_jobNumber;
    return m_name + KeySeparator + job + KeySeparator + QString::number(m_number);
}

QString HostObjectListEntry::ToString() const
{
    // Joined, not formatted with arg(): screen texts may hold '%'.
    const QStringList members{
        QStringLiteral("Name = ") + m_name,
        QStringLiteral("Number = ") + QString::number(m_number),
        QStringLiteral("Column19 = ") + m_column19,
        QStringLiteral("View2Column31 = ") + m_view2Column31,
        QStringLiteral("View2Column43 = ") + m_view2Column43,
        QStringLiteral("View2Column55 = ") + m_view2Column55,
        QStringLiteral("View2Count60 = ") + QString::number(m_view2Count60),
        QStringLiteral("View2Count76 = ") + QString::number(m_view2Count76),
        QStringLiteral("View3Column31 = ") + m_view3Column31,
        QStringLiteral("View3Column42 = ") + m_view3Column42,
        QStringLiteral("View3Column49 = ") + m_view3Column49,
        QStringLiteral("View3Column59 = ") + m_view3Column59,
        QStringLiteral("JobName = ") + m_jobName,
        QStringLiteral("JobUser = ") + m_jobUser,
        QStringLiteral("JobNumber = ") + m_jobNumber,
    };
    return QStringLiteral("HostObjectListEntry { ") + members.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

QString HostObjectListPage::ToString() const
{
    // One arg() call with all the texts fills the places in a single pass. Chained calls would
    // also replace a "%2" that came in with an entry's screen text.
    return QStringLiteral("HostObjectListPage { Kind = %1, Entries = %2, MoreMarker = %3, EndMarker = %4 }")
        .arg(QString::number(m_kind), ListText(m_entries), BoolText(m_moreMarker), BoolText(m_endMarker));
}

QString HostObjectList::ToString() const
{
    // No error message and an empty one print alike, so test ErrorMessage() itself to detect a
    // failure.
    return QStringLiteral("HostObjectList { Entries = %1, ErrorMessage = %2 }")
        .arg(ListText(m_entries), m_errorMessage.value_or(QString()));
}

QString HostObjectListRequest::ToString() const
{
    return QStringLiteral("HostObjectListRequest { Entries = %1, Truncated = %2 }")
        .arg(ListText(m_entries), BoolText(m_truncated));
}

} // namespace keel
