#pragma once
// The payroll tables in a SQLite database reached through unixODBC and the SQLite ODBC driver,
// read-only, with SQLite's spelling of the fetch clause put in on the test side.

#include "runtime_fixtures.h"

#include "ledger/data_source.h"
#include "ledger/odbc/odbc_connector.h"
#include "testsupport/sqlite_database.h"
#include "testsupport/sqlite_dialect.h"
#include "testsupport/tasks.h"

#include <QTemporaryDir>

#include <memory>

namespace pilottest {

// Hands every query on with FETCH FIRST n ROWS ONLY written as LIMIT n.
class SqliteFetchSource : public ledger::IDataSource {
public:
    explicit SqliteFetchSource(std::shared_ptr<ledger::IDataSource> inner)
        : m_inner(std::move(inner))
    {
    }
    bool IsReadOnly() const override { return m_inner->IsReadOnly(); }
    ledger::ReadOnlyEnforcement Enforcement() const override { return m_inner->Enforcement(); }
    ledger::SqlDialect Dialect() const override { return m_inner->Dialect(); }
    QCoro::Task<std::shared_ptr<ledger::IQueryResult>> QueryAsync(
        QString statement, qint32 maxRows, platform::CancellationToken token) override
    {
        queries.append(statement);
        return m_inner->QueryAsync(testsupport::FetchFirstAsLimit(statement), maxRows, std::move(token));
    }
    QCoro::Task<qint32> ExecuteAsync(QString statement, platform::CancellationToken token) override
    {
        return m_inner->ExecuteAsync(std::move(statement), std::move(token));
    }
    QCoro::Task<void> DisposeAsync() override { return m_inner->DisposeAsync(); }

    const std::shared_ptr<ledger::IDataSource>& Inner() const { return m_inner; }
    // Every statement as it arrived.
    QStringList queries;

private:
    std::shared_ptr<ledger::IDataSource> m_inner;
};

// The agent's tables in the main schema: 150 employees, 450 orders, 450 numbers.
class PayrollDatabase {
public:
    PayrollDatabase()
        : m_database(m_folder.filePath(QStringLiteral("payroll.db")))
    {
        m_database.Execute(QStringLiteral(
            "CREATE TABLE EMP (EMPNO INTEGER, NAME TEXT, DEPT TEXT, STATUS TEXT, SALARY NUMERIC, SSN TEXT, "
            "HIRED DATE);"
            "CREATE TABLE ORDERS (ID INTEGER, EMP_ID INTEGER, STATUS TEXT, AMOUNT NUMERIC);"
            "CREATE TABLE NUMBERS (N INTEGER);"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 450) "
            "INSERT INTO NUMBERS SELECT x FROM c;"
            "INSERT INTO EMP SELECT N, 'Name ' || N, CASE N % 3 WHEN 0 THEN 'A' WHEN 1 THEN 'B' ELSE 'C' END, 'S', "
            "1000 + N, printf('%03d-45-6789', N), '2024-01-01' FROM NUMBERS WHERE N <= 150;"
            "INSERT INTO ORDERS SELECT N, 1 + N % 150, 'OPEN', N * 10 FROM NUMBERS;"));
    }

    const QString& Path() const { return m_database.Path(); }
    testsupport::SqliteDatabase& Database() { return m_database; }

    // A connection the driver keeps read-only (readOnly true) or a writable one.
    std::shared_ptr<ledger::IDataSource> Connect(bool readOnly = true) const
    {
        const ledger::DataAccessRequest request(QStringLiteral("localhost"), 8471, QStringLiteral("tester"),
            QStringLiteral("pw"), ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(m_database.Path()), readOnly);
        ledger::OdbcConnector connector(ledger::DataProviderKind::OdbcDsn);
        return testsupport::Run(connector.ConnectAsync(request, {}));
    }

    std::shared_ptr<SqliteFetchSource> ConnectWithFetch() const
    {
        return std::make_shared<SqliteFetchSource>(Connect(true));
    }

private:
    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
    testsupport::SqliteDatabase m_database;
};

// The payroll agent over the main schema.
inline pilot::AgentDefinition MainPayrollAgent(pilot::AgentRunSettings settings = pilot::AgentRunSettings())
{
    return PayrollAgent(std::move(settings), QStringLiteral("MAIN"));
}

} // namespace pilottest
