/*
 * Puts one statement through the read-only check and through SQLite, and reports where the check
 * would let a write pass. Judge takes the check's readings first, then SQLite's verdict on the
 * text as it stands, and last its verdict on what RewriteEscapes makes of it. The tally grows
 * across calls, and a call returns one finding at most.
 */
#include "ledger/fuzz/sql_differential.h"

#include "ledger/fuzz/sql_statement_grammar.h"
#include "ledger/read_only_sql_check.h"

namespace ledger::fuzzing {

// SQLite prepares a statement only when the tables it names exist, so the judge starts from the
// schema the grammar writes for.
SqlDifferential::SqlDifferential()
    : m_sqlite(StatementGrammar::Schema())
{
}

namespace {

bool IsDriverBlank(QChar c)
{
    return c == u' ' || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

} // namespace

QString RewriteEscapes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    char16_t quote = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quote != 0) {
            out += c;
            // A doubled quote closes the string and reopens it at once, so in 'a''{x b}' the brace
            // still counts as quoted.
            if (c.unicode() == quote)
                quote = 0;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c.unicode();
            out += c;
            continue;
        }
        if (c != u'{') {
            out += c;
            continue;
        }
        // The matching "}", outside quotes, past nested pairs.
        qsizetype close = i + 1;
        int depth = 0;
        char16_t inner = 0;
        for (; close < n; ++close) {
            const QChar d = text[close];
            if (inner != 0) {
                if (d.unicode() == inner)
                    inner = 0;
            } else if (d == u'\'' || d == u'"') {
                inner = d.unicode();
            } else if (d == u'{') {
                ++depth;
            } else if (d == u'}') {
                // In {a {b} c} the first } finds depth 1 and lowers it to 0; the second finds 0
                // and ends the search.
                if (depth-- == 0)
                    break;
            }
        }
        // Only the brace is copied and the scan goes on behind it, so a later pair is still
        // rewritten: {a {b c} gives {a, two blanks and c}-less text.
        if (close >= n) {
            out += c;
            continue;
        }
        qsizetype start = i + 1;
        while (start < close && IsDriverBlank(text[start]))
            ++start;
        while (start < close && !IsDriverBlank(text[start]))
            ++start;
        // {fn upper(x)} leaves " upper(x)", and upp{x}er closes up to upper.
        out += RewriteEscapes(text.mid(start, close - start));
        i = close;
    }
    return out;
}

std::optional<Finding> SqlDifferential::Judge(const QString& statement)
{
    ++m_tally.statements;
    const bool anyAllows = ReadOnlySqlCheck::Check(statement, SqlDialect::Any).IsAllowed();
    const bool sqliteAllows = ReadOnlySqlCheck::Check(statement, SqlDialect::Sqlite).IsAllowed();
    // The IBM i reading has no engine here to be judged against; it still reads every text.
    ReadOnlySqlCheck::Check(statement, SqlDialect::Db2ForI);
    const SqliteVerdict verdict = m_sqlite.Judge(statement);
    if (verdict.prepared)
        ++m_tally.preparedBySqlite;
    if (verdict.writes) {
        ++m_tally.writesBySqlite;
        if (!sqliteAllows)
            ++m_tally.writesRefused;
    } else if (verdict.prepared) {
        // A text that SQLite neither prepares nor calls a write adds to the statement count alone.
        ++(sqliteAllows ? m_tally.readsAllowed : m_tally.readsRefused);
    }
    if (verdict.writes && sqliteAllows) {
        ++m_tally.findings;
        return Finding{statement, QStringLiteral("SQLite writes with a statement that the check allows")};
    }
    // As a driver that rewrites escape clauses hands it on.
    const QString handedOn = RewriteEscapes(statement);
    if (handedOn != statement) {
        ++m_tally.rewritten;
        if (sqliteAllows && m_sqlite.Judge(handedOn).writes) {
            ++m_tally.findings;
            return Finding{statement,
                QStringLiteral("SQLite writes with what the driver makes of a statement that "
                               "the check allows: ")
                    + handedOn};
        }
    }
    if (anyAllows && !sqliteAllows) {
        ++m_tally.findings;
        return Finding{
            statement, QStringLiteral("the reading for an engine not known allows what the SQLite reading refuses")};
    }
    return std::nullopt;
}

} // namespace ledger::fuzzing
