#pragma once
// The saved connection profiles as a list for views: one row per profile value, with its
// name as the display text and a few members as roles for delegates. The view model owns the
// content; views only read it.

#include "keel/settings/connection_profile.h"
#include "vitrine/vitrine_export.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT ProfileListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists are made by view models.")
    Q_PROPERTY(int count READ Count NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        HostRole,
        PortRole,
        UseTlsRole,
        UserNameRole,
        DeviceNameRole,
        CcsidRole,
        TerminalTypeRole,
    };

    explicit ProfileListModel(QObject* parent = nullptr);

    int Count() const { return int(m_profiles.size()); }
    const QList<keel::ConnectionProfile>& Profiles() const { return m_profiles; }
    // ArgumentOutOfRangeError outside 0..Count()-1.
    const keel::ConnectionProfile& At(int index) const;
    // The first entry equal to the profile (value equality), or -1.
    int IndexOf(const keel::ConnectionProfile& profile) const;

    void Reset(QList<keel::ConnectionProfile> profiles);
    void Clear() { Reset({}); }
    void RemoveAt(int index);
    void Replace(int index, const keel::ConnectionProfile& profile);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void CheckIndex(int index) const;

    QList<keel::ConnectionProfile> m_profiles;
};

} // namespace vitrine
