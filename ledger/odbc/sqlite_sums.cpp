#include "ledger/odbc/sqlite_sums.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace ledger::odbc {
namespace {

// The state of one aggregate: the exact integer sum while every value is an integer, and the
// compensated sum of every value (integers as doubles) for when one is not.
struct Sum {
    double sum;
    double compensation;
    std::int64_t integer;
    std::int64_t count;
    bool approximate; // a value that was no integer came in
    bool overflow;    // the integer sum left the 64-bit range
};

void AddCompensated(Sum& s, double value)
{
    const double t = s.sum + value;
    if (std::fabs(s.sum) >= std::fabs(value))
        s.compensation += (s.sum - t) + value;
    else
        s.compensation += (value - t) + s.sum;
    s.sum = t;
}

double Compensated(const Sum& s)
{
    // An infinite or NaN compensation would spoil a sum that is itself finite.
    return std::isfinite(s.compensation) ? s.sum + s.compensation : s.sum;
}

void Add(sqlite3_context* context, sqlite3_value* value, int sign)
{
    Sum* s = static_cast<Sum*>(sqlite3_aggregate_context(context, sizeof(Sum)));
    const int type = sqlite3_value_numeric_type(value);
    if (s == nullptr || type == SQLITE_NULL)
        return;
    s->count += sign;
    if (type == SQLITE_INTEGER) {
        const std::int64_t v = sqlite3_value_int64(value);
        if (!s->approximate && !s->overflow) {
            const bool overflowed = sign > 0 ? __builtin_add_overflow(s->integer, v, &s->integer)
                                             : __builtin_sub_overflow(s->integer, v, &s->integer);
            s->overflow = overflowed;
        }
        AddCompensated(*s, sign * double(v));
    } else {
        s->approximate = true;
        AddCompensated(*s, sign * sqlite3_value_double(value));
    }
}

void Step(sqlite3_context* context, int, sqlite3_value** values)
{
    Add(context, values[0], 1);
}

void Inverse(sqlite3_context* context, int, sqlite3_value** values)
{
    Add(context, values[0], -1);
}

// The state so far; none when nothing was added yet.
const Sum* State(sqlite3_context* context)
{
    return static_cast<const Sum*>(sqlite3_aggregate_context(context, 0));
}

void SumValue(sqlite3_context* context)
{
    const Sum* s = State(context);
    if (s == nullptr || s->count <= 0)
        return; // NULL
    if (s->overflow && !s->approximate)
        sqlite3_result_error(context, "integer overflow", -1);
    else if (s->approximate)
        sqlite3_result_double(context, Compensated(*s));
    else
        sqlite3_result_int64(context, s->integer);
}

void TotalValue(sqlite3_context* context)
{
    const Sum* s = State(context);
    sqlite3_result_double(context, s == nullptr ? 0.0 : Compensated(*s));
}

void AverageValue(sqlite3_context* context)
{
    const Sum* s = State(context);
    if (s == nullptr || s->count <= 0)
        return; // NULL
    sqlite3_result_double(context, Compensated(*s) / double(s->count));
}

} // namespace

int RegisterCompensatedSums(sqlite3* db)
{
    // Innocuous and deterministic as SQLite's own, so views and indexes may still use them.
    constexpr int Flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct Function {
        const char* name;
        void (*value)(sqlite3_context*);
    };
    for (const Function& f :
        {Function{"sum", &SumValue}, Function{"total", &TotalValue}, Function{"avg", &AverageValue}}) {
        const int code
            = sqlite3_create_window_function(db, f.name, 1, Flags, nullptr, &Step, f.value, f.value, &Inverse, nullptr);
        if (code != SQLITE_OK)
            return code;
    }
    return SQLITE_OK;
}

} // namespace ledger::odbc
