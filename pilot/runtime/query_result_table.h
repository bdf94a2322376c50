#pragma once
// The columns and rows one executed agent statement returned. Values are the data source's
// (ledger::DataValue: an invalid QVariant is SQL null).

#include "pilot/pilot_export.h"

#include "ledger/data_source.h"

#include <QList>
#include <QString>

#include <chrono>

namespace pilot {

class PILOT_EXPORT QueryColumn {
public:
    QueryColumn(QString name, QString typeName, bool isNumeric);

    // As the data source reports them.
    const QString& Name() const { return m_name; }
    const QString& TypeName() const { return m_typeName; }
    bool IsNumeric() const { return m_isNumeric; }

    bool operator==(const QueryColumn& other) const = default;
    QString ToString() const;

private:
    QString m_name;
    QString m_typeName;
    bool m_isNumeric;
};

class PILOT_EXPORT QueryResultTable {
public:
    QueryResultTable(
        QList<QueryColumn> columns, QList<ledger::DataRow> rows, bool truncated, std::chrono::nanoseconds elapsed);

    const QList<QueryColumn>& Columns() const { return m_columns; }
    // One value per column, in column order.
    const QList<ledger::DataRow>& Rows() const { return m_rows; }
    // The statement had more rows than were read.
    bool Truncated() const { return m_truncated; }
    // From the start of the execution to the building of the table.
    std::chrono::nanoseconds Elapsed() const { return m_elapsed; }

    qint32 RowCount() const { return qint32(m_rows.size()); }
    // One row of at most four columns: shown inline by the chat.
    bool IsCompact() const { return m_rows.size() == 1 && m_columns.size() <= 4; }

    bool operator==(const QueryResultTable& other) const = default;
    QString ToString() const;

private:
    QList<QueryColumn> m_columns;
    QList<ledger::DataRow> m_rows;
    bool m_truncated;
    std::chrono::nanoseconds m_elapsed;
};

} // namespace pilot
