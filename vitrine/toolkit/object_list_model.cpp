/*
 * Keeps a flat list of QObject pointers and presents each as one row. Insert, Append and Reset
 * take items in through Adopt, which watches their destroyed signal; the removal paths cut that
 * connection before they let an item go. Where the model owns its items, QObject parenting carries
 * the ownership. Each change to m_items sits between the matching begin and end calls, and
 * countChanged follows once the rows are consistent again.
 */
#include "vitrine/toolkit/object_list_model.h"

#include "platform/errors.h"

#include <QJSEngine>

namespace vitrine {

ObjectListModel::ObjectListModel(bool ownsItems, QObject* parent)
    : QAbstractListModel(parent)
    , m_ownsItems(ownsItems)
{
}

ObjectListModel::~ObjectListModel()
{
    // Owned items die with the model as its children; the others just stop being watched.
    for (QObject* item : std::as_const(m_items))
        disconnect(item, &QObject::destroyed, this, nullptr);
}

// The limit is exclusive. With three items, At(3) throws, while Insert passes Count() + 1 and so
// accepts 3 as the end position.
void ObjectListModel::CheckIndex(int index, int limit, const char* name) const
{
    if (index < 0 || index >= limit)
        throw platform::ArgumentOutOfRangeError(QString::fromLatin1(name), QString::number(index));
}

QObject* ObjectListModel::At(int index) const
{
    CheckIndex(index, Count(), "index");
    return m_items[index];
}

int ObjectListModel::IndexOf(const QObject* item) const
{
    return int(m_items.indexOf(item));
}

void ObjectListModel::Adopt(QObject* item)
{
    platform::ThrowIfNull(item, "item");
    if (m_ownsItems)
        item->setParent(this);
    // Without this the QML engine may take ownership of a parentless object returned by get() and
    // garbage-collect it while it is still listed.
    QJSEngine::setObjectOwnership(item, QJSEngine::CppOwnership);
    connect(item, &QObject::destroyed, this, &ObjectListModel::OnItemDestroyed);
}

// RemoveAt arrives here after TakeAt has already disconnected and unparented the item, so for an
// owned item only the delete is left to do.
void ObjectListModel::Release(QObject* item, bool destroy)
{
    disconnect(item, &QObject::destroyed, this, nullptr);
    if (!m_ownsItems)
        return;
    if (destroy)
        delete item;
    else
        item->setParent(nullptr);
}

void ObjectListModel::Append(QObject* item)
{
    Insert(Count(), item);
}

void ObjectListModel::Insert(int index, QObject* item)
{
    CheckIndex(index, Count() + 1, "index");
    // Adopt throws on null, so it runs before beginInsertRows; a throw between begin and end would
    // leave the views in an unfinished insert.
    Adopt(item);
    beginInsertRows({}, index, index);
    m_items.insert(index, item);
    endInsertRows();
    Q_EMIT countChanged();
}

void ObjectListModel::RemoveAt(int index)
{
    Release(TakeAt(index), true);
}

bool ObjectListModel::Remove(QObject* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

QObject* ObjectListModel::TakeAt(int index)
{
    CheckIndex(index, Count(), "index");
    beginRemoveRows({}, index, index);
    QObject* item = m_items.takeAt(index);
    endRemoveRows();
    Q_EMIT countChanged();
    disconnect(item, &QObject::destroyed, this, nullptr);
    if (m_ownsItems)
        item->setParent(nullptr);
    return item;
}

// Both indexes use the numbering of the list as it stands, and "to" is where the item ends up.
// Moving 1 to 3 in A B C D gives A C D B and announces destination 4; moving 3 to 1 announces 1.
void ObjectListModel::Move(int from, int to)
{
    CheckIndex(from, Count(), "from");
    CheckIndex(to, Count(), "to");
    if (from == to)
        return;
    // beginMoveRows names the row before which the moved row lands in the old numbering.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_items.move(from, to);
    endMoveRows();
}

void ObjectListModel::Clear()
{
    Reset({});
}

void ObjectListModel::Reset(const QList<QObject*>& items)
{
    for (QObject* item : items)
        platform::ThrowIfNull(item, "items");
    const int before = Count();
    beginResetModel();
    // For old items A B and new items B C in an owning model, only A is dropped. B is disconnected
    // here and adopted again below, so it stays connected just once.
    const QList<QObject*> old = std::exchange(m_items, {});
    QList<QObject*> dropped;
    for (QObject* item : old) {
        disconnect(item, &QObject::destroyed, this, nullptr);
        if (!items.contains(item) && m_ownsItems)
            dropped.append(item);
    }
    for (QObject* item : items)
        Adopt(item);
    m_items = items;
    endResetModel();
    // Deleted once the views have let their delegates go: a delegate bound to an item must
    // not see it die under it.
    qDeleteAll(dropped);
    if (before != Count())
        Q_EMIT countChanged();
}

// Called from the QObject destructor, when the derived parts of the item are already gone; the
// pointer may be compared but not used as its former type.
void ObjectListModel::OnItemDestroyed(QObject* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return;
    beginRemoveRows({}, index, index);
    m_items.removeAt(index);
    endRemoveRows();
    Q_EMIT countChanged();
}

int ObjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= Count() || index.column() != 0)
        return {};
    if (role == ItemRole)
        return QVariant::fromValue(m_items[index.row()]);
    return {};
}

QHash<int, QByteArray> ObjectListModel::roleNames() const
{
    return {{ItemRole, QByteArrayLiteral("item")}};
}

} // namespace vitrine
