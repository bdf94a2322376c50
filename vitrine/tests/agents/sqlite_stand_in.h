#pragma once
// The IBM i data connection the agent tests stand on: SQLite through unixODBC, every statement
// recorded, and Db2's row limit written as SQLite reads it.

#include "ledger/data_access_exception.h"
#include "ledger/odbc/odbc_connector.h"

#include <QCoroTimer>
#include <QStringList>

#include <testsupport/sqlite_dialect.h>

#include <chrono>
#include <memory>
#include <optional>

namespace agentstest {

inline const QString DbPassword = QStringLiteral("db-secret");

// What SQLite was asked and how often a connection was opened, over the whole test.
struct Journal {
    QStringList statements;
    int connects = 0;
    // The next connects wait for their cancel.
    bool stall = false;
    // What the connections say keeps them from changing anything.
    std::optional<ledger::ReadOnlyEnforcement> enforcement;
};

// Hands each statement on, recorded, with FETCH FIRST n ROWS ONLY written as SQLite reads it.
// A connection its set-up closed to changes (query_only) says it is read-only as a driver's is.
class RecordingSource : public ledger::IDataSource {
public:
    RecordingSource(std::shared_ptr<ledger::IDataSource> inner, std::shared_ptr<Journal> journal, bool closedBySetUp)
        : m_inner(std::move(inner))
        , m_journal(std::move(journal))
        , m_closedBySetUp(closedBySetUp)
    {
    }
    bool IsReadOnly() const override { return m_closedBySetUp || m_inner->IsReadOnly(); }
    ledger::ReadOnlyEnforcement Enforcement() const override
    {
        if (m_journal->enforcement)
            return *m_journal->enforcement;
        return m_closedBySetUp ? ledger::ReadOnlyEnforcement::Driver : m_inner->Enforcement();
    }
    ledger::SqlDialect Dialect() const override { return m_inner->Dialect(); }
    QCoro::Task<std::shared_ptr<ledger::IQueryResult>> QueryAsync(
        QString statement, qint32 maxRows, platform::CancellationToken token) override
    {
        m_journal->statements.append(statement);
        return m_inner->QueryAsync(testsupport::FetchFirstAsLimit(statement), maxRows, std::move(token));
    }
    QCoro::Task<qint32> ExecuteAsync(QString statement, platform::CancellationToken token) override
    {
        m_journal->statements.append(statement);
        return m_inner->ExecuteAsync(std::move(statement), std::move(token));
    }
    QCoro::Task<void> DisposeAsync() override { return m_inner->DisposeAsync(); }

private:
    std::shared_ptr<ledger::IDataSource> m_inner;
    std::shared_ptr<Journal> m_journal;
    bool m_closedBySetUp;
};

// Opens the request's ODBC connection, refused for a wrong password as the host would. With
// set-up statements (attaching databases, then closing it to changes) the connection is opened
// writable for them and runs them before it is handed out.
class SqliteConnector : public ledger::IDataSourceConnector {
public:
    explicit SqliteConnector(std::shared_ptr<Journal> journal, QStringList setUp = {})
        : m_journal(std::move(journal))
        , m_setUp(std::move(setUp))
    {
    }
    QCoro::Task<std::shared_ptr<ledger::IDataSource>> ConnectAsync(
        ledger::DataAccessRequest request, platform::CancellationToken token) override
    {
        const std::shared_ptr<Journal> journal = m_journal;
        const QStringList setUp = m_setUp;
        ++journal->connects;
        while (journal->stall) {
            token.ThrowIfCancellationRequested();
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        if (request.Password() != DbPassword)
            throw ledger::DataAccessException(
                QStringLiteral("[SQL30082] Password not valid."), QStringLiteral("08001"), -30082, QString());
        ledger::OdbcConnector odbc(ledger::DataProviderKind::OdbcDsn);
        const ledger::DataAccessRequest opened = setUp.isEmpty() ? request : request.WithIsReadOnly(false);
        QCoro::Task<std::shared_ptr<ledger::IDataSource>> opening = odbc.ConnectAsync(opened, token);
        std::shared_ptr<ledger::IDataSource> source = co_await std::move(opening);
        for (const QString& statement : setUp) {
            QCoro::Task<qint32> running = source->ExecuteAsync(statement, token);
            co_await std::move(running);
        }
        std::shared_ptr<ledger::IDataSource> recorded
            = std::make_shared<RecordingSource>(source, journal, !setUp.isEmpty());
        co_return recorded;
    }

private:
    std::shared_ptr<Journal> m_journal;
    QStringList m_setUp;
};

} // namespace agentstest
