#pragma once
// A list model over item view models (QObjects) for ListView, Repeater and the like. Each row
// has one role, "item", holding the object; delegates declare `required property var item`
// (or the concrete type) and bind to its properties, which notify on their own.
//
// An item that is destroyed elsewhere drops out of the list. With ownsItems the model parents
// the items it receives and deletes the ones it removes; TakeAt hands one back instead.
// TypedListModel<T> adds typed access for C++ callers.

#include "vitrine/vitrine_export.h"
#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT ObjectListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists are made by view models.")
    Q_PROPERTY(int count READ Count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1 };

    explicit ObjectListModel(bool ownsItems = false, QObject* parent = nullptr);
    ~ObjectListModel() override;

    int Count() const { return int(m_items.size()); }
    QObject* At(int index) const;
    int IndexOf(const QObject* item) const;
    bool Contains(const QObject* item) const { return IndexOf(item) >= 0; }
    const QList<QObject*>& Items() const { return m_items; }

    void Append(QObject* item);
    // index may equal Count() (append); anything else out of range is an ArgumentOutOfRangeError.
    void Insert(int index, QObject* item);
    // Removes the item at the index, deleting it when the model owns its items.
    void RemoveAt(int index);
    bool Remove(QObject* item);
    // Removes the item at the index and gives it to the caller (unparented when owned).
    QObject* TakeAt(int index);
    void Move(int from, int to);
    void Clear();
    // Replaces the whole content in one reset.
    void Reset(const QList<QObject*>& items);

    Q_INVOKABLE QObject* get(int index) const { return At(index); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void Adopt(QObject* item);
    void Release(QObject* item, bool destroy);
    void OnItemDestroyed(QObject* item);
    void CheckIndex(int index, int limit, const char* name) const;

    QList<QObject*> m_items;
    bool m_ownsItems;
};

template <typename T>
class TypedListModel : public ObjectListModel {
public:
    using ObjectListModel::ObjectListModel;
    T* At(int index) const { return static_cast<T*>(ObjectListModel::At(index)); }
    T* TakeAt(int index) { return static_cast<T*>(ObjectListModel::TakeAt(index)); }
    QList<T*> ToList() const
    {
        QList<T*> list;
        list.reserve(Items().size());
        for (QObject* item : Items())
            list.append(static_cast<T*>(item));
        return list;
    }
};

} // namespace vitrine
