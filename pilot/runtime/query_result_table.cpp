/*
 * Builds the column and table values that carry a statement's result, taking their lists by value
 * and moving them in, and writes both as record text for reading by people.
 */
#include "pilot/runtime/query_result_table.h"

#include "pilot/agents/record_support.h"

namespace pilot {

QueryColumn::QueryColumn(QString name, QString typeName, bool isNumeric)
    : m_name(std::move(name))
    , m_typeName(std::move(typeName))
    , m_isNumeric(isNumeric)
{
}

QString QueryColumn::ToString() const
{
    return detail::RecordText("QueryColumn")
        .Add("Name", m_name)
        .Add("TypeName", m_typeName)
        .Add("IsNumeric", m_isNumeric)
        .Done();
}

QueryResultTable::QueryResultTable(
    QList<QueryColumn> columns, QList<ledger::DataRow> rows, bool truncated, std::chrono::nanoseconds elapsed)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
    , m_truncated(truncated)
    , m_elapsed(elapsed)
{
}

QString QueryResultTable::ToString() const
{
    // Columns and rows appear as counts, so the text stays short and holds no cell values. Elapsed
    // is cut to whole milliseconds: 1,999,999 ns reads as 1.
    return detail::RecordText("QueryResultTable")
        .Raw("Columns", QStringLiteral("[%1 items]").arg(m_columns.size()))
        .Raw("Rows", QStringLiteral("[%1 items]").arg(m_rows.size()))
        .Add("Truncated", m_truncated)
        .Add("Elapsed", qint64(std::chrono::duration_cast<std::chrono::milliseconds>(m_elapsed).count()))
        .Add("RowCount", RowCount())
        .Add("IsCompact", IsCompact())
        .Done();
}

} // namespace pilot
