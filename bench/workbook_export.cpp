// The workbook export of a large query result: 100,000 rows of 10 columns (numbers, decimals,
// texts, dates, booleans) read from a result made in memory page by page and written into a
// file, beside libxlsxwriter writing the same cells in its streaming mode in the same run
// (bench/xlsxwriter/). The counters give both times and their ratio (ours / libxlsxwriter);
// the libxlsxwriter time includes starting its helper program, a few milliseconds.

#include "ledger/query_result_exporter.h"
#include "platform/decimal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int Rows = 100000;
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
        return QStringLiteral("Customer %1").arg(row);
    case 4:
        return QStringLiteral("%1").arg(row % 100000, 5, 10, QLatin1Char('0'));
    case 5:
        return QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(row);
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
    GeneratedResult()
    {
        for (int c = 0; c < ColumnCount; ++c)
            m_columns.append(ledger::DataColumn(QStringLiteral("C%1").arg(c), QStringLiteral(""), QString(), 0, true));
    }
    const QList<ledger::DataColumn>& Columns() const override { return m_columns; }
    bool IsComplete() const override { return m_next >= Rows; }
    QCoro::Task<QList<ledger::DataRow>> ReadPageAsync(qint32 maxRows, platform::CancellationToken) override
    {
        QList<ledger::DataRow> page;
        for (; m_next < Rows && page.size() < maxRows; ++m_next) {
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
    int m_next = 0;
};

void ExportOurs(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QEventLoop loop;
    bool done = false;
    auto run = [](QFile& target, bool& finished, QEventLoop& waiting) -> QCoro::Task<void> {
        co_await ledger::QueryResultExporter::WriteWorkbookAsync(
            &target, std::make_shared<GeneratedResult>(), 2000, 0, {}, {});
        finished = true;
        waiting.quit();
    };
    auto task = run(file, done, loop);
    if (!done)
        loop.exec();
}

// libxlsxwriter carries its own copy of minizip under the same names as QuaZip's, so the two
// cannot share a process: its side runs in a helper program of its own, timed from here.
void ExportWithLibxlsxwriter(const QString& path)
{
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_xlsxwriter_cells"),
        {path, QString::number(Rows)});
    if (!helper.waitForFinished(600000) || helper.exitCode() != 0)
        qFatal("bench_xlsxwriter_cells failed: %s", helper.readAllStandardError().constData());
}

void WorkbookExport100kRows(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString ours = folder.filePath(QStringLiteral("ours.xlsx"));
    const QString theirs = folder.filePath(QStringLiteral("libxlsxwriter.xlsx"));
    double oursSeconds = 0;
    double theirsSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ExportOurs(ours);
        const auto middle = std::chrono::steady_clock::now();
        ExportWithLibxlsxwriter(theirs);
        const auto end = std::chrono::steady_clock::now();
        oursSeconds += std::chrono::duration<double>(middle - start).count();
        theirsSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double iterations = double(state.iterations());
    state.counters["bridge_s"] = oursSeconds / iterations;
    state.counters["libxlsxwriter_s"] = theirsSeconds / iterations;
    state.counters["ratio"] = oursSeconds / theirsSeconds;
    state.counters["bridge_rows_per_s"] = Rows * iterations / oursSeconds;
    state.counters["bridge_bytes"] = double(QFile(ours).size());
    state.counters["libxlsxwriter_bytes"] = double(QFile(theirs).size());
}
BENCHMARK(WorkbookExport100kRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
