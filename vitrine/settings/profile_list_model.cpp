/*
 * Presents a list of connection profiles to Qt views and keeps them in step with it. Reset,
 * RemoveAt and Replace change m_profiles and tell attached views through the matching model
 * signals, while data answers a view's request by picking one member of the row's profile. Callers
 * that pass a bad index get an exception, but a view that does so gets an empty value.
 */
#include "vitrine/settings/profile_list_model.h"

#include "platform/errors.h"

namespace vitrine {

ProfileListModel::ProfileListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ProfileListModel::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw platform::ArgumentOutOfRangeError(QStringLiteral("index"), QString::number(index));
}

const keel::ConnectionProfile& ProfileListModel::At(int index) const
{
    CheckIndex(index);
    return m_profiles[index];
}

int ProfileListModel::IndexOf(const keel::ConnectionProfile& profile) const
{
    return int(m_profiles.indexOf(profile));
}

void ProfileListModel::Reset(QList<keel::ConnectionProfile> profiles)
{
    // Taken before the list is overwritten: replacing three profiles by three others resets the
    // views but emits no countChanged.
    const int before = Count();
    beginResetModel();
    m_profiles = std::move(profiles);
    endResetModel();
    if (Count() != before)
        Q_EMIT countChanged();
}

void ProfileListModel::RemoveAt(int index)
{
    CheckIndex(index);
    // Views must hear of the removal while the row still exists, and endRemoveRows must follow the
    // actual removal.
    beginRemoveRows({}, index, index);
    m_profiles.removeAt(index);
    endRemoveRows();
    Q_EMIT countChanged();
}

void ProfileListModel::Replace(int index, const keel::ConnectionProfile& profile)
{
    CheckIndex(index);
    m_profiles[index] = profile;
    // The parameter hides the inherited index() method, hence the explicit this.
    const QModelIndex changed = this->index(index);
    Q_EMIT dataChanged(changed, changed);
}

int ProfileListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : Count();
}

QVariant ProfileListModel::data(const QModelIndex& index, int role) const
{
    // Refuses an invalid index, one from another model or a row past the end, so the lookup below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const keel::ConnectionProfile& profile = m_profiles[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return profile.Name();
    case HostRole:
        return profile.Host();
    case PortRole:
        return profile.Port();
    case UseTlsRole:
        return profile.UseTls();
    case UserNameRole:
        return profile.UserName();
    case DeviceNameRole:
        return profile.DeviceName();
    case CcsidRole:
        return profile.Ccsid();
    case TerminalTypeRole:
        return profile.TerminalType();
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileListModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {NameRole, "name"},
        {HostRole, "host"},
        {PortRole, "port"},
        {UseTlsRole, "useTls"},
        {UserNameRole, "userName"},
        {DeviceNameRole, "deviceName"},
        {CcsidRole, "ccsid"},
        {TerminalTypeRole, "terminalType"},
    };
}

} // namespace vitrine
