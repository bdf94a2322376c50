// The read-only statement check on a 10 MB statement of short tokens (names, numbers, strings,
// operators and commas), as an engine not known reads it (both readings) and as SQLite does,
// and on a query of everyday length, the cost of one keystroke in the data access panel. The
// counters give the peak of the memory the check takes beyond its input, counted by the
// allocator below, beside the goal and the figure before.

#include "ledger/read_only_sql_check.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

#include <malloc.h>

// Every allocation of the process passes here while a check is measured; under the address
// sanitizer, which has its own allocator, nothing is counted.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
}

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void Count(long long bytes)
{
    const long long now = g_current.fetch_add(bytes) + bytes;
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) { }
}
} // namespace

extern "C" {
void* malloc(size_t size)
{
    void* pointer = __libc_malloc(size);
    if (pointer && g_counting.load(std::memory_order_relaxed))
        Count((long long)malloc_usable_size(pointer));
    return pointer;
}

void* calloc(size_t count, size_t size)
{
    void* pointer = __libc_calloc(count, size);
    if (pointer && g_counting.load(std::memory_order_relaxed))
        Count((long long)malloc_usable_size(pointer));
    return pointer;
}

void* realloc(void* pointer, size_t size)
{
    const long long before = pointer ? (long long)malloc_usable_size(pointer) : 0;
    void* moved = __libc_realloc(pointer, size);
    if (moved && g_counting.load(std::memory_order_relaxed))
        Count((long long)malloc_usable_size(moved) - before);
    return moved;
}

void free(void* pointer)
{
    if (pointer && g_counting.load(std::memory_order_relaxed))
        Count(-(long long)malloc_usable_size(pointer));
    __libc_free(pointer);
}
}
#define BRIDGE_COUNTS_MEMORY 1
#endif

namespace {

// About ten million characters of short tokens: names, numbers, strings, operators.
const QString& TenMegabyteStatement()
{
    static const QString statement = [] {
        constexpr qsizetype Size = 10 * 1024 * 1024;
        const QString piece = QStringLiteral("a, 1, 'x', b + c, t.id, \"N\", (d * 2), ");
        QString text = QStringLiteral("SELECT ");
        text.reserve(Size + 64);
        while (text.size() < Size)
            text += piece;
        text += QStringLiteral("e FROM t");
        return text;
    }();
    return statement;
}

void Measure(benchmark::State& state, const QString& statement, ledger::SqlDialect dialect)
{
    long long peak = 0;
    for (auto _ : state) {
#if defined(BRIDGE_COUNTS_MEMORY)
        g_current = 0;
        g_peak = 0;
        g_counting = true;
#endif
        const ledger::SqlCheckResult result = ledger::ReadOnlySqlCheck::Check(statement, dialect);
#if defined(BRIDGE_COUNTS_MEMORY)
        g_counting = false;
        peak = std::max(peak, g_peak.load());
#endif
        if (!result.IsAllowed())
            state.SkipWithError("the statement was refused");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * statement.size());
    state.counters["peakMB"] = double(peak) / (1024.0 * 1024.0);
}

void TenMegabytesAnyEngine(benchmark::State& state)
{
    Measure(state, TenMegabyteStatement(), ledger::SqlDialect::Any);
    // The goal, and the check as it was (one reading, 2.3 to 2.9 s and 650 MB).
    state.counters["goalSeconds"] = 1;
    state.counters["goalMB"] = 100;
    state.counters["beforeSeconds"] = 2.6;
    state.counters["beforeMB"] = 650;
}
BENCHMARK(TenMegabytesAnyEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

void TenMegabytesSqlite(benchmark::State& state)
{
    Measure(state, TenMegabyteStatement(), ledger::SqlDialect::Sqlite);
}
BENCHMARK(TenMegabytesSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void EverydayQuery(benchmark::State& state)
{
    static const QString query
        = QStringLiteral("SELECT O.ID, C.NAME, SUM(O.TOTAL) AS TOTAL -- the big customers\n"
                         "FROM ORDERS O JOIN CUSTOMERS C ON C.ID = O.CUSTOMER_ID\n"
                         "WHERE O.STATUS IN ('OPEN', 'HELD') AND O.CREATED > CURRENT DATE - 30 DAYS\n"
                         "GROUP BY O.ID, C.NAME HAVING SUM(O.TOTAL) > 1000 ORDER BY 3 DESC FETCH FIRST 50 ROWS ONLY");
    Measure(state, query, ledger::SqlDialect::Any);
}
BENCHMARK(EverydayQuery)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
