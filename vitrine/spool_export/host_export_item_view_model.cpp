/*
 * Presents one entry of the host's list as fixed properties beside a changeable selection mark,
 * and derives its status and name flags by comparisons that ignore case.
 */
#include "vitrine/spool_export/host_export_item_view_model.h"

#include "platform/text.h"

namespace vitrine {
namespace {

constexpr qsizetype TimestampPartLength = 5;

} // namespace

HostExportItemViewModel::HostExportItemViewModel(keel::HostObjectListEntry entry, QObject* parent)
    : ViewModelBase(parent)
    , m_entry(std::move(entry))
{
}

bool HostExportItemViewModel::HasMarkedStatus() const
{
    return platform::EqualsOrdinalIgnoreCase(m_entry.View2Column55(), QString::fromLatin1(MarkedStatus));
}

bool HostExportItemViewModel::HasReservedName() const
{
    return platform::EqualsOrdinalIgnoreCase(m_entry.Name(), QString::fromLatin1(ReservedName));
}

QString HostExportItemViewModel::TimestampText() const
{
    const QString date = m_entry.View3Column49().left(TimestampPartLength);
    const QString time = m_entry.View3Column59().left(TimestampPartLength);
    // The space stands only between two present parts: without a date, the time "08:13:45" gives
    // "08:13", and with neither the text is empty.
    if (!date.isEmpty() && !time.isEmpty())
        return date + u' ' + time;
    return date.isEmpty() ? time : date;
}

} // namespace vitrine
