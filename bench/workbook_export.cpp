// The workbook export of a large query result: 100,000 and 1,000,000 rows of 10 columns
// (numbers, decimals, texts, dates, booleans) read from a result made in memory page by page
// and written into a file, beside libxlsxwriter writing the same cells in its constant-memory
// mode in the same run (bench/xlsxwriter/). Each side runs as a process of its own
// (bench/child_process.h); the counters give both times, both peaks of memory and the ratio
// (ours / libxlsxwriter).
//
//   bench_workbook_export --benchmark_repetitions=3
//   bench_workbook_export --write FILE ROWS      (the program's side, run by the benchmark)

#include "bench/child_process.h"
#include "ledger/query_result_exporter.h"
#include "platform/decimal.h"

#include <testsupport/tasks.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int ColumnCount = 10;

ledger::DataValue Cell(int row, int column)
{
    switch (column) {
    case 0:
        return qint64(row);
    case 1:
        return QVariant::fromValue(platform::Decimal::FromParts(unsigned(row) * 100 + 50, 2, false));
    case 2:
        return row * 0.25;
    case 3:
        return QStringLiteral("Customer ") + QString::number(row);
    case 4:
        return QString::number(row % 100000).rightJustified(5, u'0');
    case 5:
        // As a database hands out a timestamp without a zone.
        return QDateTime(QDate(2024, 1, 1).addDays(row / 86400), QTime(0, 0).addSecs(row % 86400), Qt::UTC);
    case 6:
        return row % 2 == 0;
    case 7:
        return qint64(row) * 7;
    case 8:
        return QStringLiteral("a note & <more>");
    default:
        return QVariant::fromValue(platform::Decimal::FromParts(unsigned(row), 3, row % 3 == 0));
    }
}

// Rows made as they are read, one page at a time, as a database hands them out.
class GeneratedResult : public ledger::IQueryResult {
public:
    explicit GeneratedResult(int rows)
        : m_rows(rows)
    {
        for (int c = 0; c < ColumnCount; ++c)
            m_columns.append(ledger::DataColumn(QStringLiteral("C%1").arg(c), QStringLiteral(""), QString(), 0, true));
    }
    const QList<ledger::DataColumn>& Columns() const override { return m_columns; }
    bool IsComplete() const override { return m_next >= m_rows; }
    QCoro::Task<QList<ledger::DataRow>> ReadPageAsync(qint32 maxRows, platform::CancellationToken) override
    {
        QList<ledger::DataRow> page;
        for (; m_next < m_rows && page.size() < maxRows; ++m_next) {
            ledger::DataRow row;
            for (int c = 0; c < ColumnCount; ++c)
                row.append(Cell(m_next, c));
            page.append(std::move(row));
        }
        co_return page;
    }
    QCoro::Task<void> DisposeAsync() override { co_return; }

private:
    QList<ledger::DataColumn> m_columns;
    int m_rows;
    int m_next = 0;
};

int WriteMain(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    const int rows = std::atoi(argv[3]);
    ledger::ExportOutcome outcome;
    auto run = [](QFile& target, int count, ledger::ExportOutcome& written) -> QCoro::Task<void> {
        written = co_await ledger::QueryResultExporter::WriteWorkbookAsync(
            &target, std::make_shared<GeneratedResult>(count), 2000, 0, {}, {});
    };
    testsupport::Run(run(file, rows, outcome), std::chrono::minutes(30));
    file.close();
    return outcome.rowsWritten == rows ? 0 : 1;
}

// Figures of the same benchmark before the writer was reworked (bench/README.md).
constexpr double BeforeRatio = 1.75;
constexpr double GoalRatio = 1.0;

void WorkbookExport(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir folder;
    const std::string ours = folder.filePath(QStringLiteral("ours.xlsx")).toStdString();
    const std::string theirs = folder.filePath(QStringLiteral("libxlsxwriter.xlsx")).toStdString();
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string helper
        = (QCoreApplication::applicationDirPath() + QStringLiteral("/bench_xlsxwriter_cells")).toStdString();
    bench::ChildRun a;
    bench::ChildRun b;
    for (auto _ : state) {
        const bench::ChildRun one = bench::RunChild({self, "--write", ours, std::to_string(rows)});
        const bench::ChildRun other = bench::RunChild({helper, theirs, std::to_string(rows)});
        a.seconds += one.seconds;
        b.seconds += other.seconds;
        a.cpuSeconds += one.cpuSeconds;
        b.cpuSeconds += other.cpuSeconds;
        a.peakMegabytes = std::max(a.peakMegabytes, one.peakMegabytes);
        b.peakMegabytes = std::max(b.peakMegabytes, other.peakMegabytes);
    }
    const double iterations = double(state.iterations());
    state.counters["bridge_s"] = a.seconds / iterations;
    state.counters["libxlsxwriter_s"] = b.seconds / iterations;
    state.counters["ratio"] = a.seconds / b.seconds;
    state.counters["bridge_cpu_s"] = a.cpuSeconds / iterations;
    state.counters["libxlsxwriter_cpu_s"] = b.cpuSeconds / iterations;
    state.counters["cpu_ratio"] = a.cpuSeconds / b.cpuSeconds;
    state.counters["bridge_MB"] = a.peakMegabytes;
    state.counters["libxlsxwriter_MB"] = b.peakMegabytes;
    state.counters["bridge_bytes"] = double(QFile(QString::fromStdString(ours)).size());
    state.counters["libxlsxwriter_bytes"] = double(QFile(QString::fromStdString(theirs)).size());
    state.counters["before_ratio"] = BeforeRatio;
    state.counters["goal_ratio"] = GoalRatio;
}
BENCHMARK(WorkbookExport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0)
        return WriteMain(argc, argv);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
