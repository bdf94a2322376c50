#pragma once
// Runs the statements an agent's policy let through, over the chat's data connection, and
// holds their rows. Each statement goes through ReadOnlyDataSource, so the data access check
// reads it once more, and runs under one time limit; a failure in the database or a statement
// past its limit becomes AgentQueryException, which the model gets back as a failed step.
//
// Only a connection that the driver itself keeps from changing anything will do: a rollback
// cannot undo what a function does outside the database, so a source whose barrier is a
// rollback or the check alone is refused when the executor is made.

#include "pilot/pilot_export.h"
#include "pilot/runtime/query_result_table.h"

#include "ledger/data_source.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

namespace pilot {

class PILOT_EXPORT IAgentQueryExecutor {
public:
    virtual ~IAgentQueryExecutor() = default;
    // The statement as the policy returned it; at most max(rowLimit, 1) rows are kept, one
    // more is read to tell whether the result was cut.
    virtual QCoro::Task<QueryResultTable> ExecuteAsync(
        QString statement, qint32 rowLimit, platform::CancellationToken token)
        = 0;
    // How the engine behind it reads a statement, for the policy to read it the same way.
    virtual ledger::SqlDialect Dialect() const { return ledger::SqlDialect::Any; }
};

class PILOT_EXPORT SqlQueryExecutor : public IAgentQueryExecutor {
public:
    // A model may write a statement whose cost has no bound (a join of a table with itself
    // four times, a recursive query without end); no answer is worth holding the host longer.
    static constexpr std::chrono::seconds StatementTimeLimit{60};
    static constexpr const char* ReadOnlyRequiredText
        = "Agents need a read-only connection: the driver must refuse every change.";

    // A null source is an ArgumentNullError; one that the driver does not keep read-only is a
    // DataAccessException. The time limit is StatementTimeLimit but for tests.
    explicit SqlQueryExecutor(
        std::shared_ptr<ledger::IDataSource> source, std::chrono::milliseconds timeLimit = StatementTimeLimit);

    QCoro::Task<QueryResultTable> ExecuteAsync(
        QString statement, qint32 rowLimit, platform::CancellationToken token) override;
    ledger::SqlDialect Dialect() const override { return m_source->Dialect(); }

private:
    std::shared_ptr<ledger::IDataSource> m_source;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace pilot
