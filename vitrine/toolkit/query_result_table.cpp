/*
 * Holds a query result as columns plus rows and serves it to table views. Reset sets the columns
 * and empties the rows, then AppendRows adds rows in batches, so a result can grow without another
 * reset. Cells and headers both answer the numeric role from the column.
 */
#include "vitrine/toolkit/query_result_table.h"

namespace vitrine {

QString QueryResultColumn::ToString() const
{
    return QStringLiteral("QueryResultColumn { Name = ") + m_name + QStringLiteral(", IsNumeric = ")
        + (m_isNumeric ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(" }");
}

QueryResultTableModel::QueryResultTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void QueryResultTableModel::Reset(QList<QueryResultColumn> columns)
{
    // Both comparisons need the old content, so they are made before it is replaced; the signals
    // wait until the reset has ended.
    const bool hadRows = !m_rows.isEmpty();
    const bool columnsDiffer = columns != m_columns;
    beginResetModel();
    m_columns = std::move(columns);
    m_rows.clear();
    endResetModel();
    if (hadRows)
        Q_EMIT rowCountChanged();
    if (columnsDiffer)
        Q_EMIT columnsChanged();
}

void QueryResultTableModel::AppendRows(const QList<QueryResultRow>& rows)
{
    if (rows.isEmpty())
        return;
    // The last row is inclusive: 5 rows added to 10 announce 10 to 14. An empty batch would put
    // the last before the first, hence the early return.
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.append(rows);
    endInsertRows();
    Q_EMIT rowCountChanged();
}

int QueryResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QueryResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryResultTableModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes, those of another model and those out of range, so the row and
    // column lookups below stay within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_rows[index.row()].GetCell(index.column());
    case IsNumericRole:
        return m_columns[index.column()].IsNumeric();
    default:
        return {};
    }
}

QVariant QueryResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].Name();
    if (role == IsNumericRole)
        return m_columns[section].IsNumeric();
    return {};
}

QHash<int, QByteArray> QueryResultTableModel::roleNames() const
{
    // Starting from the base roles keeps "display" available to delegates beside the added role.
    QHash<int, QByteArray> roles = QAbstractTableModel::roleNames();
    roles.insert(IsNumericRole, "isNumeric");
    return roles;
}

} // namespace vitrine
