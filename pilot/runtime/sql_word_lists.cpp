/*
 * Holds the fixed word sets that statement text is looked up in. Each accessor builds its set
 * through the Set helper on the first call, keeps it in a function-local static and hands out a
 * const reference to that one object, so later calls cost no copy and concurrent first calls build
 * it once. The sets overlap: LEFT and RIGHT are both keywords and functions, and CHAR and DATE
 * both functions and type names. A hit in one set therefore says nothing about the others, and the
 * place of the word in the statement has to decide which set to ask.
 */
#include "pilot/runtime/sql_word_lists.h"

namespace pilot {
namespace {

// Stores the words exactly as written, so an entry in lower case would never be found by the
// upper-case text that lookups take. Latin-1 is enough because the words are plain ASCII, and a
// word listed twice is simply kept once.
QSet<QString> Set(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* word : words)
        set.insert(QString::fromLatin1(word));
    return set;
}

} // namespace

const QSet<QString>& SqlWordLists::Keywords()
{
    // clang-format off
    static const QSet<QString> words = Set({
        "SELECT", "DISTINCT", "ALL", "FROM", "WHERE", "GROUP", "BY", "HAVING", "ORDER", "ASC", "DESC",
        "NULLS", "FIRST", "LAST", "UNION", "INTERSECT", "EXCEPT", "MINUS", "JOIN", "INNER", "LEFT",
        "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL", "ON", "USING", "AS", "WITH", "RECURSIVE",
        "AND", "OR", "NOT", "IS", "NULL", "LIKE", "ESCAPE", "IN", "BETWEEN", "EXISTS", "CASE",
        "WHEN", "THEN", "ELSE", "END", "FETCH", "NEXT", "ROW", "ROWS", "ONLY", "LIMIT", "OFFSET",
        "FOR", "READ", "OPTIMIZE", "ANY", "SOME", "OVER", "PARTITION", "CURRENT", "VALUES",
        "WINDOW", "COLLATE", "GLOB", "REGEXP", "MATCH", "INTO", "UR", "CS", "RS", "RR", "NC",
        "LEADING", "TRAILING", "BOTH", "PRECEDING", "FOLLOWING", "UNBOUNDED", "RANGE",
    });
    // clang-format on
    return words;
}

const QSet<QString>& SqlWordLists::Functions()
{
    // clang-format off
    static const QSet<QString> words = Set({
        // aggregates
        "COUNT", "COUNT_BIG", "SUM", "AVG", "MIN", "MAX", "STDDEV", "VARIANCE",
        // window ranks
        "ROW_NUMBER", "RANK", "DENSE_RANK",
        // text
        "UPPER", "LOWER", "UCASE", "LCASE", "SUBSTR", "SUBSTRING", "LENGTH", "CHAR_LENGTH",
        "CHARACTER_LENGTH", "TRIM", "LTRIM", "RTRIM", "STRIP", "CONCAT", "REPLACE", "LEFT",
        "RIGHT", "LPAD", "RPAD", "POSITION", "LOCATE", "INSTR", "REPEAT", "SPACE", "TRANSLATE",
        // numbers
        "ABS", "ROUND", "CEIL", "CEILING", "FLOOR", "MOD", "POWER", "SQRT", "SIGN", "TRUNC", "EXP",
        "LN", "LOG10", "GREATEST", "LEAST",
        // conversions and nulls
        "CAST", "CHAR", "VARCHAR", "DECIMAL", "DEC", "INTEGER", "INT", "BIGINT", "SMALLINT",
        "DOUBLE", "FLOAT", "DIGITS", "COALESCE", "IFNULL", "NULLIF", "VALUE",
        // dates and times
        "DATE", "TIME", "TIMESTAMP", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "DAYS",
        "DAYOFWEEK", "DAYOFYEAR", "WEEK", "QUARTER", "DAYNAME", "MONTHNAME", "EXTRACT",
        "VARCHAR_FORMAT", "TO_CHAR", "TO_DATE", "TIMESTAMP_FORMAT", "STRFTIME", "JULIAN_DAY",
        "LAST_DAY", "ADD_MONTHS", "MONTHS_BETWEEN",
    });
    // clang-format on
    return words;
}

// CURRENT alone is in Keywords() and DATE, TIME and TIMESTAMP are in Functions(), so the two-word
// forms cannot be found by a lookup here.
const QSet<QString>& SqlWordLists::ValueWords()
{
    // CURRENT DATE, CURRENT TIME and CURRENT TIMESTAMP, written as two words, are read as well.
    static const QSet<QString> words = Set({"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"});
    return words;
}

const QSet<QString>& SqlWordLists::TypeNames()
{
    // clang-format off
    static const QSet<QString> words = Set({
        "CHAR", "CHARACTER", "VARCHAR", "DECIMAL", "DEC", "NUMERIC", "INTEGER", "INT", "SMALLINT",
        "BIGINT", "DOUBLE", "FLOAT", "REAL", "DATE", "TIME", "TIMESTAMP", "TEXT",
    });
    // clang-format on
    return words;
}

const QSet<QString>& SqlWordLists::TableFunctionWords()
{
    static const QSet<QString> words = Set({"TABLE", "LATERAL", "XMLTABLE", "JSON_TABLE", "UNNEST"});
    return words;
}

} // namespace pilot
