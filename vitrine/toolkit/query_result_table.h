#pragma once
// The last query result of the data access panel as the grid shows it: the columns (a name and
// whether the values are numbers) and rows of cell texts, in a table model that grows page by
// page and starts over with each result.

#include "vitrine/vitrine_export.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class QueryResultColumn {
public:
    QueryResultColumn(QString name, bool isNumeric)
        : m_name(std::move(name))
        , m_isNumeric(isNumeric)
    {
    }
    const QString& Name() const { return m_name; }
    // The grid sorts such a column by value and right-aligns it.
    bool IsNumeric() const { return m_isNumeric; }
    bool operator==(const QueryResultColumn&) const = default;
    QString ToString() const;

private:
    QString m_name;
    bool m_isNumeric;
};

class VITRINE_EXPORT QueryResultRow {
public:
    QueryResultRow() = default;
    explicit QueryResultRow(QStringList cells)
        : m_cells(std::move(cells))
    {
    }
    const QStringList& Cells() const { return m_cells; }
    // The cell's text; empty outside the row.
    QString GetCell(int index) const { return index >= 0 && index < m_cells.size() ? m_cells[index] : QString(); }
    bool operator==(const QueryResultRow&) const = default;

private:
    QStringList m_cells;
};

class VITRINE_EXPORT QueryResultTableModel : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the data access view model.")
    Q_PROPERTY(int rowCount READ RowCount NOTIFY rowCountChanged)
    Q_PROPERTY(int columnCount READ ColumnCount NOTIFY columnsChanged)

public:
    enum Role { IsNumericRole = Qt::UserRole + 1 };

    explicit QueryResultTableModel(QObject* parent = nullptr);

    const QList<QueryResultColumn>& Columns() const { return m_columns; }
    const QList<QueryResultRow>& Rows() const { return m_rows; }
    int RowCount() const { return int(m_rows.size()); }
    int ColumnCount() const { return int(m_columns.size()); }
    // Null outside the rows.
    const QueryResultRow* RowAt(int row) const { return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr; }

    // A new result: its columns, and no rows yet.
    void Reset(QList<QueryResultColumn> columns);
    void AppendRows(const QList<QueryResultRow>& rows);
    void Clear() { Reset({}); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void rowCountChanged();
    void columnsChanged();

private:
    QList<QueryResultColumn> m_columns;
    QList<QueryResultRow> m_rows;
};

} // namespace vitrine
