// Reading a query result of 100,000 rows of 10 columns (integers, texts, a decimal, a double, a
// timestamp, a date) from a SQLite database through unixODBC and the SQLite ODBC driver: the
// program's connection read page by page as the data access panel and the exports read it,
// beside unixODBC's own isql printing the same rows over the same driver in the same run.
// Both run as processes of their own (bench/child_process.h): the counters give each side's
// time from start to end, its peak memory and the ratios (ours / isql).
//
//   bench_sql_read --benchmark_repetitions=5
//   bench_sql_read --read CONNECTION_STRING      (the program's side, run by the benchmark)

#include "bench/child_process.h"
#include "ledger/data_access_request.h"
#include "ledger/odbc/odbc_connector.h"
#include "ledger/read_only_data_source.h"

#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int Rows = 100000;
constexpr qint32 PageSize = 2000; // what the exports read a result by
constexpr const char* Query
    = "SELECT id, code, name, amount, quantity, ratio, created, shipped, note, region FROM items";

// The figures of the same benchmark before the reading was reworked (bench/README.md).
constexpr double BeforeRatio = 2.25;
constexpr double GoalRatio = 1.1;
constexpr double GoalMemoryRatio = 2.0;

struct Fixture {
    testsupport::SqliteOdbcDriver driver;
    QTemporaryDir folder;
    QString connectionString;
    QString queryFile;

    Fixture()
    {
        const QString path = folder.filePath(QStringLiteral("items.db"));
        testsupport::SqliteDatabase database(path);
        database.Execute(QStringLiteral(
            "CREATE TABLE items (id INTEGER, code VARCHAR(8), name VARCHAR(40), amount DECIMAL(12,2), "
            "quantity INTEGER, ratio DOUBLE, created TIMESTAMP, shipped DATE, note VARCHAR(60), region CHAR(2));"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
            "INSERT INTO items SELECT x, printf('%05d', x), 'Customer ' || x, printf('%d.%02d', x / 100, x % 100), "
            "x % 97, x * 0.125, datetime('2024-01-01 00:00:00', '+' || x || ' seconds'), "
            "date('2024-01-01', '+' || (x % 365) || ' days'), 'a note on row ' || x, "
            "substr('NSEW', x % 4 + 1, 1) || 'X' FROM c;")
                             .arg(Rows));
        connectionString = testsupport::SqliteOdbcDriver::ConnectionString(path);
        queryFile = folder.filePath(QStringLiteral("query.sql"));
        QFile file(queryFile);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("the query file could not be written");
        file.write(QByteArray(Query) + "\n\n");
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// The program's side: connect as the data access panel does (read-only), read every page.
QCoro::Task<qint64> ReadAll(QString connectionString)
{
    ledger::OdbcConnector connector(ledger::DataProviderKind::OdbcDsn);
    const ledger::DataAccessRequest request(QStringLiteral("localhost"), 8471, QStringLiteral("bench"), QString(),
        ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql, connectionString, true);
    std::shared_ptr<ledger::IDataSource> source = co_await connector.ConnectAsync(request, {});
    std::shared_ptr<ledger::IQueryResult> result
        = co_await source->QueryAsync(QString::fromLatin1(Query), ledger::ReadOnlyDataSource::NoRowCap, {});
    qint64 rows = 0;
    while (!result->IsComplete()) {
        const QList<ledger::DataRow> page = co_await result->ReadPageAsync(PageSize, {});
        if (page.isEmpty())
            break;
        rows += page.size();
    }
    co_await result->DisposeAsync();
    co_await source->DisposeAsync();
    co_return rows;
}

int ReadMain(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const qint64 rows = testsupport::Run(ReadAll(QString::fromUtf8(argv[2])), std::chrono::minutes(10));
    std::printf("%lld\n", static_cast<long long>(rows));
    return rows == Rows ? 0 : 1;
}

void SqlRead100kRows(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string connection = fixture.connectionString.toStdString();
    bench::ChildRun ours;
    bench::ChildRun theirs;
    for (auto _ : state) {
        const bench::ChildRun a = bench::RunChild({self, "--read", connection});
        const bench::ChildRun b
            = bench::RunChild({"isql", "-b", "-d,", "-k", connection}, fixture.queryFile.toStdString());
        ours.seconds += a.seconds;
        theirs.seconds += b.seconds;
        ours.cpuSeconds += a.cpuSeconds;
        theirs.cpuSeconds += b.cpuSeconds;
        ours.peakMegabytes = std::max(ours.peakMegabytes, a.peakMegabytes);
        theirs.peakMegabytes = std::max(theirs.peakMegabytes, b.peakMegabytes);
    }
    const double n = double(state.iterations());
    state.counters["bridge_s"] = ours.seconds / n;
    state.counters["isql_s"] = theirs.seconds / n;
    state.counters["ratio"] = ours.seconds / theirs.seconds;
    state.counters["bridge_cpu_s"] = ours.cpuSeconds / n;
    state.counters["isql_cpu_s"] = theirs.cpuSeconds / n;
    state.counters["cpu_ratio"] = ours.cpuSeconds / theirs.cpuSeconds;
    state.counters["bridge_MB"] = ours.peakMegabytes;
    state.counters["isql_MB"] = theirs.peakMegabytes;
    state.counters["memory_ratio"] = ours.peakMegabytes / theirs.peakMegabytes;
    state.counters["before_ratio"] = BeforeRatio;
    state.counters["goal_ratio"] = GoalRatio;
    state.counters["goal_memory_ratio"] = GoalMemoryRatio;
}
BENCHMARK(SqlRead100kRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0)
        return ReadMain(argc, argv);
    QCoreApplication application(argc, argv);
    TheFixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
