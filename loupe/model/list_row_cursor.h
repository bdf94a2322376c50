#pragma once
// A query result over rows already in memory: the data access view wraps the rows it shows in
// one to export them. Only moves forward.

#include "ledger/data_source.h"
#include "loupe/loupe_export.h"

#include <QList>

namespace loupe {

class LOUPE_EXPORT ListRowCursor : public ledger::IQueryResult {
public:
    ListRowCursor(QList<ledger::DataColumn> columns, QList<ledger::DataRow> rows);

    const QList<ledger::DataColumn>& Columns() const override { return m_columns; }
    bool IsComplete() const override { return m_position >= m_rows.size(); }
    // The rows handed out so far.
    qint32 Position() const { return m_position; }
    // The next rows, at most maxRows (below 1 counts as 0); the token is not consulted.
    QCoro::Task<QList<ledger::DataRow>> ReadPageAsync(qint32 maxRows, platform::CancellationToken token) override;
    QCoro::Task<void> DisposeAsync() override;

private:
    QList<ledger::DataColumn> m_columns;
    QList<ledger::DataRow> m_rows;
    qint32 m_position = 0;
};

} // namespace loupe
