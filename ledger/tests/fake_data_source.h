/*
 * Gives tests a query result and a data source without a database or an event loop: the coroutines
 * here do not suspend. MemoryResult moves one cursor forward, so its rows can be read through
 * once. RecordingSource answers whatever the statement says and adds statement and cap together,
 * so equal positions in the two lists belong to the same query.
 */
#pragma once
// Scripted stand-ins at the data source seam: a result over rows held in memory, handed out
// in pages, and a source that records what it was asked and answers with such results.

#include "ledger/data_source.h"

#include <QStringList>

#include <memory>

namespace ledgertest {

using ledger::DataColumn;
using ledger::DataRow;

// The labels are empty, so each column displays under its name.
inline QList<DataColumn> Columns(const QStringList& names)
{
    QList<DataColumn> columns;
    for (const QString& name : names)
        columns.append(DataColumn(name, QStringLiteral(""), QString(), 0, true));
    return columns;
}

class MemoryResult : public ledger::IQueryResult {
public:
    MemoryResult(QList<DataColumn> columns, QList<DataRow> rows)
        : m_columns(std::move(columns))
        , m_rows(std::move(rows))
    {
    }
    const QList<DataColumn>& Columns() const override { return m_columns; }
    // True as soon as the last row is handed out, and from the start when there are no rows.
    bool IsComplete() const override { return m_next >= m_rows.size(); }
    QCoro::Task<QList<DataRow>> ReadPageAsync(qint32 maxRows, platform::CancellationToken token) override
    {
        // Thrown before the size is recorded, so a cancelled read leaves no trace in pageSizes.
        token.ThrowIfCancellationRequested();
        pageSizes.append(maxRows);
        // mid stops at the end: three rows in pages of two give two, then one.
        const QList<DataRow> page = m_rows.mid(m_next, maxRows);
        m_next += page.size();
        co_return page;
    }
    QCoro::Task<void> DisposeAsync() override
    {
        disposed = true;
        co_return;
    }

    QList<qint32> pageSizes;
    bool disposed = false;

private:
    QList<DataColumn> m_columns;
    QList<DataRow> m_rows;
    qsizetype m_next = 0;
};

class RecordingSource : public ledger::IDataSource {
public:
    explicit RecordingSource(bool readOnly)
        : m_readOnly(readOnly)
    {
    }
    bool IsReadOnly() const override { return m_readOnly; }
    ledger::SqlDialect Dialect() const override { return dialect; }
    QCoro::Task<std::shared_ptr<ledger::IQueryResult>> QueryAsync(
        QString statement, qint32 maxRows, platform::CancellationToken) override
    {
        queries.append(statement);
        // The cap is recorded but not applied.
        caps.append(maxRows);
        co_return std::make_shared<MemoryResult>(ledgertest::Columns({QStringLiteral("A")}), QList<DataRow>{{1}});
    }
    QCoro::Task<qint32> ExecuteAsync(QString statement, platform::CancellationToken) override
    {
        executed.append(statement);
        // A fixed count that a test can recognise.
        co_return 3;
    }
    QCoro::Task<void> DisposeAsync() override { co_return; }

    ledger::SqlDialect dialect = ledger::SqlDialect::Any;
    QStringList queries;
    QList<qint32> caps;
    QStringList executed;

private:
    bool m_readOnly;
};

} // namespace ledgertest
