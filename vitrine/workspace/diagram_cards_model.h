#pragma once
// The tables of the workspace diagram that have a card, for the diagram's Repeater: those
// whose place lies in the view, and those made before that are still within a view's size of
// it (a zoom or a scroll back and forth does not make the same cards again). The rows keep the
// tables' order, so the cards stack as the tables do. One pass over the tables on a change of
// the view or of a table's place decides it all: a big model costs the cards seen, not an item
// and a binding per table.
//
//   Repeater {
//       model: DiagramCardsModel { tables: workspace.diagram.tables; view: Qt.rect(x, y, w, h) }
//       delegate: TableNodeView { required property QtObject item; node: item; ... }
//   }

#include "loupe/model/table_node.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/vitrine_export.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT DiagramCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The diagram's loupe::TableNode objects, in order.
    Q_PROPERTY(vitrine::ObjectListModel* tables READ Tables WRITE SetTables NOTIFY tablesChanged)
    // The part of the surface in view, in the surface's own units.
    Q_PROPERTY(QRectF view READ View WRITE SetView NOTIFY viewChanged)
    Q_PROPERTY(int count READ Count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1 };
    // A card once made stays while its place is within the view grown by the view's size and
    // this much more on every side.
    static constexpr double KeepBeyond = 260;
    // Passes over the tables one change may take, when making a card moves a table again.
    static constexpr int MaxPasses = 4;

    explicit DiagramCardsModel(QObject* parent = nullptr);

    ObjectListModel* Tables() const { return m_tables; }
    void SetTables(ObjectListModel* tables);
    QRectF View() const { return m_view; }
    void SetView(const QRectF& view);
    int Count() const { return int(m_cards.size()); }
    const QList<loupe::TableNode*>& Cards() const { return m_cards; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void tablesChanged();
    void viewChanged();
    void countChanged();

private:
    // 2 in view, 1 near it (where a made card stays), 0 far from it.
    int Place(const loupe::TableNode& node) const;
    void Watch(int first, int last);
    void Unwatch(int first, int last);
    void UnwatchAll();
    // The cards the tables and the view call for, reached from the ones there are through
    // row removals and insertions (a reset only when the tables changed their order).
    void Update();
    void Reconcile();

    QPointer<ObjectListModel> m_tables;
    QList<QMetaObject::Connection> m_tableSignals;
    QHash<const QObject*, QList<QMetaObject::Connection>> m_watched;
    QRectF m_view;
    QList<loupe::TableNode*> m_cards;
    bool m_updating = false;
    bool m_again = false;
};

} // namespace vitrine
