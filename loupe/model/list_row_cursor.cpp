/*
 * Pages through a row list held in memory: a page is a copy of the next slice, and the position
 * then moves on by its size, so the following call starts where this one ended.
 */
#include "loupe/model/list_row_cursor.h"

#include <algorithm>

namespace loupe {

ListRowCursor::ListRowCursor(QList<ledger::DataColumn> columns, QList<ledger::DataRow> rows)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
{
}

QCoro::Task<QList<ledger::DataRow>> ListRowCursor::ReadPageAsync(qint32 maxRows, platform::CancellationToken)
{
    // Below 1 must become 0, because mid() takes -1 as "all the rest". With 10 rows, position 8
    // and maxRows 5 the count is 2; at the end it is 0.
    const qint64 count = std::min<qint64>(std::max(maxRows, 0), m_rows.size() - m_position);
    QList<ledger::DataRow> page = m_rows.mid(m_position, count);
    m_position += qint32(count);
    co_return page;
}

QCoro::Task<void> ListRowCursor::DisposeAsync()
{
    co_return;
}

} // namespace loupe
