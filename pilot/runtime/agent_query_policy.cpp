/*
 * Judges one statement in stages, returning a rejected verdict at the first stage that fails and
 * otherwise the text with its row limit. Check goes from length to the read-only check, tokens,
 * nesting and finally the reading against the agent's tables. The same token list feeds the reader
 * and ApplyRowLimit, which uses token positions to insert into the text, so tokens and text must
 * belong together. Nothing is kept between calls.
 */
#include "pilot/runtime/agent_query_policy.h"

#include "pilot/agents/record_support.h"
#include "pilot/runtime/agent_query_reader.h"
#include "pilot/runtime/sql_tokenizer.h"

#include "ledger/read_only_sql_check.h"
#include "platform/errors.h"

namespace pilot {
namespace {

using platform::LocalizedMessage;

LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

const char* ProblemKey(SqlTextProblem problem)
{
    switch (problem) {
    case SqlTextProblem::Comment:
        return AgentQueryPolicy::CommentKey;
    case SqlTextProblem::ControlCharacter:
        return AgentQueryPolicy::ControlCharacterKey;
    case SqlTextProblem::ForeignQuoting:
        return AgentQueryPolicy::ForeignQuotingKey;
    case SqlTextProblem::Unclosed:
        return AgentQueryPolicy::UnclosedKey;
    // None never gets here from Check, which asks for a key only when there is a problem; it
    // shares the fallback so that the switch names every case.
    case SqlTextProblem::Ambiguous:
    case SqlTextProblem::None:
        break;
    }
    return AgentQueryPolicy::AmbiguousTextKey;
}

// The words are alternatives, and an index outside the list is simply no match.
bool IsWordAt(const QList<SqlToken>& tokens, qsizetype i, std::initializer_list<const char*> words)
{
    if (i < 0 || i >= tokens.size())
        return false;
    for (const char* word : words) {
        if (tokens[i].IsWord(word))
            return true;
    }
    return false;
}

} // namespace

AgentQueryCheck::AgentQueryCheck(bool allowed, QString statement, platform::LocalizedMessage error,
    QStringList referencedTables, qint32 referencedColumnCount)
    : m_allowed(allowed)
    , m_statement(statement.isNull() ? QStringLiteral("") : std::move(statement))
    , m_error(std::move(error))
    , m_referencedTables(std::move(referencedTables))
    , m_referencedColumnCount(referencedColumnCount)
{
}

AgentQueryCheck AgentQueryCheck::Rejected(platform::LocalizedMessage error)
{
    return AgentQueryCheck(false, QStringLiteral(""), std::move(error), {}, 0);
}

QString AgentQueryCheck::ToString() const
{
    return detail::RecordText("AgentQueryCheck")
        .Add("Allowed", m_allowed)
        .Add("Statement", m_statement)
        .Add("Error", m_error.ToString())
        .Add("ReferencedTables", m_referencedTables.join(u", "))
        .Add("ReferencedColumnCount", qint64(m_referencedColumnCount))
        .Done();
}

AgentQueryCheck AgentQueryPolicy::Check(
    const AgentDefinition* definition, const QString& statement, qint32 rowLimit, ledger::SqlDialect dialect)
{
    // A missing definition is a caller's error and throws, whereas a bad statement comes back as a
    // rejected verdict.
    platform::ThrowIfNull(definition, "definition");
    const QString text = statement.isNull() ? QStringLiteral("") : statement;
    if (text.size() > MaxStatementLength)
        return AgentQueryCheck::Rejected(Message(TooLongKey, {qint64(MaxStatementLength)}));
    const ledger::SqlCheckResult readOnly = ledger::ReadOnlySqlCheck::Check(text, dialect);
    if (!readOnly.IsAllowed())
        return AgentQueryCheck::Rejected(Message(NotReadOnlyKey, {readOnly.Message()}));

    const SqlTokenization reading = SqlTokenizer::Read(text, dialect);
    if (reading.problem != SqlTextProblem::None)
        return AgentQueryCheck::Rejected(Message(ProblemKey(reading.problem)));
    QList<SqlToken> tokens = reading.tokens;
    // Only semicolons at the end are dropped, so ";;" becomes an empty statement while one between
    // two statements stays for the reader. The text itself is trimmed later, in ApplyRowLimit.
    while (!tokens.isEmpty() && tokens.last().IsSymbol(u';'))
        tokens.removeLast();
    if (tokens.isEmpty())
        return AgentQueryCheck::Rejected(Message(EmptyStatementKey));

    int depth = 0;
    for (const SqlToken& token : tokens) {
        // Every opening parenthesis counts, including those of function calls: 32 open at once
        // pass, the 33rd is refused. This has to run before ReadAgentQuery, whose recursion it
        // bounds.
        if (token.IsSymbol(u'(') && ++depth > MaxNesting)
            return AgentQueryCheck::Rejected(Message(TooDeepKey, {MaxNesting}));
        if (token.IsSymbol(u')'))
            --depth;
    }

    const detail::AgentTableIndex index = detail::BuildTableIndex(*definition);
    detail::QueryReading read;
    try {
        read = detail::ReadAgentQuery(tokens, index);
    } catch (const detail::QueryRefusal& refusal) {
        // The reader reports a refusal by throwing from whatever depth it has reached; here it
        // becomes an ordinary verdict. Other exceptions pass through to the caller.
        return AgentQueryCheck::Rejected(refusal.message);
    }
    // A larger limit written by the model is refused, not lowered: with rowLimit 100, FETCH FIRST
    // 500 is rejected and 100 passes. ApplyRowLimit can therefore leave an existing limit as it
    // is.
    if (rowLimit > 0 && read.outerRowLimit && *read.outerRowLimit > rowLimit)
        return AgentQueryCheck::Rejected(Message(RowLimitKey, {rowLimit}));
    return AgentQueryCheck(true, ApplyRowLimit(text, tokens, rowLimit), LocalizedMessage::Empty(),
        read.referencedTables, qint32(read.referencedColumns.size()));
}

QString AgentQueryPolicy::ApplyRowLimit(const QString& statement, const QList<SqlToken>& tokens, qint32 rowLimit)
{
    QString text = statement.isNull() ? QStringLiteral("") : statement;
    // Blanks and semicolons can alternate, so the trimming repeats until a pass removes nothing:
    // "A ; ;" becomes "A ; ", then "A ", then "A". Only the end is cut, so token positions stay
    // valid.
    for (;;) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1].isSpace())
            --end;
        while (end > 0 && text[end - 1] == u';')
            --end;
        if (end == text.size())
            break;
        text.truncate(end);
    }
    if (rowLimit <= 0)
        return text;

    // The tokens of the outermost query, outside every parenthesis, within the trimmed text.
    QList<SqlToken> outer;
    int depth = 0;
    for (const SqlToken& token : tokens) {
        // Tokens of the trimmed tail, such as semicolons, no longer have a place in the text.
        if (token.Position() >= text.size())
            break;
        if (token.IsSymbol(u'('))
            ++depth;
        else if (token.IsSymbol(u')'))
            --depth;
        else if (depth == 0)
            outer.append(token);
    }
    // Peel the clauses that must stay last.
    qsizetype keep = outer.size();
    // Repeats because several of these clauses may follow each other. Peeling also removes the
    // FETCH of FOR FETCH ONLY, which the search below would otherwise take for a row limit.
    for (;;) {
        const qsizetype n = keep;
        if (n >= 3 && IsWordAt(outer, n - 3, {"FOR"}) && IsWordAt(outer, n - 2, {"READ", "FETCH"})
            && IsWordAt(outer, n - 1, {"ONLY"}))
            keep -= 3;
        else if (n >= 4 && IsWordAt(outer, n - 4, {"OPTIMIZE"}) && IsWordAt(outer, n - 3, {"FOR"})
            && IsWordAt(outer, n - 1, {"ROW", "ROWS"}))
            keep -= 4;
        else if (n >= 2 && IsWordAt(outer, n - 2, {"WITH"}) && IsWordAt(outer, n - 1, {"NC", "UR", "CS", "RS", "RR"}))
            keep -= 2;
        else
            break;
    }
    // Looks only at tokens outside parentheses, so a limit inside a subquery does not count as one
    // for the whole statement.
    for (qsizetype i = 0; i < keep; ++i) {
        if (IsWordAt(outer, i, {"FETCH", "LIMIT"}))
            return text;
    }
    const QString clause = QStringLiteral(" FETCH FIRST ") + QString::number(rowLimit) + QStringLiteral(" ROWS ONLY");
    if (keep == outer.size())
        return text + clause;
    // The clause goes in front of the first peeled token. With rowLimit 100, "SELECT A FROM L.T
    // WITH UR" becomes "SELECT A FROM L.T FETCH FIRST 100 ROWS ONLY WITH UR".
    const qsizetype at = outer[keep].Position();
    QString head = text.left(at);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    return head + clause + u' ' + text.mid(at);
}

} // namespace pilot
