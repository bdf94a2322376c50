/*
 * Decides which tables of the diagram get a card and reports the outcome as row changes. A new
 * view, a changed list, or a table that moves or changes height leads to Update(), which repeats
 * Reconcile() while a pass has caused further changes, up to a limit. Reconcile() ranks the tables
 * through Place() and edits m_cards to match. The connections in m_watched have to follow the
 * list's rows, so Watch() and the Unwatch methods are driven by the list's own signals.
 */
#include "vitrine/workspace/diagram_cards_model.h"

#include <QSet>

namespace vitrine {

DiagramCardsModel::DiagramCardsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void DiagramCardsModel::SetTables(ObjectListModel* tables)
{
    if (m_tables == tables)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_tableSignals))
        disconnect(connection);
    m_tableSignals.clear();
    UnwatchAll();
    // Set before Watch() and Update(), which both read the tables through it.
    m_tables = tables;
    if (tables) {
        m_tableSignals = {
            connect(tables, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    // Watched before the pass, so a height that changes while the new card is made
                    // is already heard.
                    Watch(first, last);
                    Update();
                }),
            connect(tables, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { Unwatch(first, last); }),
            connect(tables, &QAbstractItemModel::rowsRemoved, this, &DiagramCardsModel::Update),
            connect(tables, &QAbstractItemModel::rowsMoved, this, &DiagramCardsModel::Update),
            connect(tables, &QAbstractItemModel::modelAboutToBeReset, this, &DiagramCardsModel::UnwatchAll),
            connect(tables, &QAbstractItemModel::modelReset, this,
                [this] {
                    // An empty list gives a last row of -1, and the loop in Watch() does not run.
                    Watch(0, m_tables->Count() - 1);
                    Update();
                }),
            // A list destroyed before this model leaves it nothing to watch.
            connect(tables, &QObject::destroyed, this,
                [this] {
                    m_watched.clear();
                    // The QPointer already reads null when destroyed is emitted, so this pass
                    // removes all the cards.
                    Update();
                }),
        };
        Watch(0, tables->Count() - 1);
    }
    // Needed for a null list too: it empties the cards.
    Update();
    Q_EMIT tablesChanged();
}

void DiagramCardsModel::SetView(const QRectF& view)
{
    if (m_view == view)
        return;
    m_view = view;
    Update();
    Q_EMIT viewChanged();
}

int DiagramCardsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant DiagramCardsModel::data(const QModelIndex& index, int role) const
{
    if (role != ItemRole || !index.isValid() || index.row() >= m_cards.size())
        return {};
    return QVariant::fromValue<QObject*>(m_cards[index.row()]);
}

QHash<int, QByteArray> DiagramCardsModel::roleNames() const
{
    return {{ItemRole, QByteArrayLiteral("item")}};
}

int DiagramCardsModel::Place(const loupe::TableNode& node) const
{
    const QRectF place(node.X(), node.Y(), loupe::TableNode::NodeWidth, node.Height());
    // Open on the far sides, as a card one unit past the view's edge shows nothing of itself.
    const auto overlaps = [&place](const QRectF& box) {
        return place.right() > box.left() && place.left() < box.right() && place.bottom() > box.top()
            && place.top() < box.bottom();
    };
    if (overlaps(m_view))
        return 2;
    // With a view of 1000 by 600 at the origin, dx is 1260 and dy 860, so the grown box runs from
    // -1260 to 2260 across and -860 to 1460 down. A made card with its left edge at 2200 can stay;
    // at 2260 it goes.
    const double dx = m_view.width() + KeepBeyond;
    const double dy = m_view.height() + KeepBeyond;
    return overlaps(m_view.adjusted(-dx, -dy, dx, dy)) ? 1 : 0;
}

void DiagramCardsModel::Watch(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        auto* node = qobject_cast<loupe::TableNode*>(m_tables->At(row));
        if (!node)
            continue;
        QList<QMetaObject::Connection>& connections = m_watched[node];
        for (const auto signal :
            {&loupe::TableNode::xChanged, &loupe::TableNode::yChanged, &loupe::TableNode::heightChanged})
            connections.append(connect(node, signal, this, &DiagramCardsModel::Update));
    }
}

void DiagramCardsModel::Unwatch(int first, int last)
{
    // Has to run while the rows are still in the list, as At() supplies the keys.
    for (int row = first; row <= last; ++row) {
        // A row that was never watched, such as one that is no TableNode, yields an empty list
        // here.
        for (const QMetaObject::Connection& connection : m_watched.take(m_tables->At(row)))
            disconnect(connection);
    }
}

void DiagramCardsModel::UnwatchAll()
{
    for (const QList<QMetaObject::Connection>& connections : std::as_const(m_watched)) {
        for (const QMetaObject::Connection& connection : connections)
            disconnect(connection);
    }
    m_watched.clear();
}

void DiagramCardsModel::Update()
{
    // A card made here may change a table's place (its rows shown): that change is taken
    // once this pass is done, not inside it.
    if (m_updating) {
        m_again = true;
        return;
    }
    m_updating = true;
    m_again = true;
    // Places settle in a pass or two; a few more are all a change is given.
    for (int pass = 0; pass < MaxPasses && m_again; ++pass) {
        // Cleared before the pass, so that a nested Update() during it can ask for another.
        m_again = false;
        Reconcile();
    }
    m_updating = false;
}

void DiagramCardsModel::Reconcile()
{
    const QSet<const loupe::TableNode*> made(m_cards.cbegin(), m_cards.cend());
    QList<loupe::TableNode*> next;
    // A null list or an empty view leaves next empty, and every card goes.
    if (m_tables && !m_view.isEmpty()) {
        for (QObject* item : m_tables->Items()) {
            auto* node = qobject_cast<loupe::TableNode*>(item);
            if (!node)
                continue;
            const int place = Place(*node);
            if (place == 2 || (place == 1 && made.contains(node)))
                next.append(node);
        }
    }
    const int before = int(m_cards.size());
    const QSet<const loupe::TableNode*> kept(next.cbegin(), next.cend());
    // Backwards, so a removal does not shift the rows still to be visited. Only pointers are
    // compared, as a removed table may be gone already.
    for (int row = int(m_cards.size()) - 1; row >= 0; --row) {
        if (kept.contains(m_cards[row]))
            continue;
        beginRemoveRows({}, row, row);
        m_cards.removeAt(row);
        endRemoveRows();
    }
    // What stays is in the tables' order unless they were moved: then the cards start over.
    qsizetype at = 0;
    // Counts how many cards appear in next in the same order. Cards A, C against A, B, C give 2,
    // so B is simply inserted; against C, A they give 1, which calls for the reset.
    for (const loupe::TableNode* node : std::as_const(next)) {
        if (at < m_cards.size() && m_cards[at] == node)
            ++at;
    }
    if (at != m_cards.size()) {
        beginResetModel();
        m_cards = next;
        endResetModel();
    } else {
        // Rows before this one already equal next. For A, C becoming A, B, C, row 1 holds C, B
        // goes in there, and C then matches at row 2.
        for (int row = 0; row < next.size(); ++row) {
            if (row < m_cards.size() && m_cards[row] == next[row])
                continue;
            beginInsertRows({}, row, row);
            m_cards.insert(row, next[row]);
            endInsertRows();
        }
    }
    // Compares totals only: one card removed and another inserted in the same pass emits nothing
    // here.
    if (m_cards.size() != before)
        Q_EMIT countChanged();
}

} // namespace vitrine
