#include "pilot/runtime/sql_tokenizer.h"

#include "pilot/agents/record_support.h"
#include "pilot/runtime/agent_query_reader.h"

#include "ledger/sql_statement_reader.h"

namespace pilot {
namespace {

using ledger::SqlLexeme;
using ledger::SqlLexemeKind;

// The blanks a statement may hold between tokens. Every other one (vertical tab, form feed,
// NEL, the Unicode separators, a byte-order mark) is a line break or blank to one reader and
// not to another.
bool IsPlainBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == 0xFEFF;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits with at most one decimal point between digits.
bool IsPlainNumber(QStringView text)
{
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            continue;
        if (text[i] != u'.' || point || i == 0 || i + 1 == text.size())
            return false;
        point = true;
    }
    return !text.isEmpty();
}

// The reader takes a qualified name for one word: it becomes its parts and the points between.
SqlTextProblem AddWord(QList<SqlToken>& tokens, QStringView text, qsizetype start)
{
    // SQLite takes every character beyond ASCII for a letter, NEL and the separators too; and
    // one beyond ASCII may upper-case to an ASCII letter (the long s to S, the dotless i to I)
    // that the engines do not read into it. Names and keywords are ASCII.
    for (const QChar c : text) {
        if (IsControl(c))
            return SqlTextProblem::ControlCharacter;
        if (c.unicode() > 0x7F)
            return SqlTextProblem::Ambiguous;
    }
    if (IsDigit(text[0])) {
        if (!IsPlainNumber(text))
            return SqlTextProblem::Ambiguous;
        tokens.append(SqlToken(SqlTokenKind::Number, text.toString(), qint32(start), qint32(text.size())));
        return SqlTextProblem::None;
    }
    qsizetype partStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'.')
            continue;
        const QStringView part = text.mid(partStart, i - partStart);
        if (!part.isEmpty()) {
            // A part that starts with a digit (T.1A) is neither a name nor a number.
            if (IsDigit(part[0]))
                return SqlTextProblem::Ambiguous;
            tokens.append(SqlToken(
                SqlTokenKind::Word, detail::UpperInvariant(part), qint32(start + partStart), qint32(part.size())));
        }
        if (i < text.size())
            tokens.append(SqlToken(SqlTokenKind::Symbol, QStringLiteral("."), qint32(start + i), 1));
        partStart = i + 1;
    }
    return SqlTextProblem::None;
}

SqlTokenization ReadOne(const QString& statement, ledger::SqlDialect reading)
{
    SqlTokenization result;
    ledger::SqlStatementReader reader(statement, reading);
    SqlLexeme lexeme;
    const auto fail = [&result](SqlTextProblem problem) {
        result.tokens.clear();
        result.problem = problem;
        return result;
    };
    while (reader.Next(lexeme)) {
        const QStringView text = reader.Text(lexeme);
        switch (lexeme.kind) {
        case SqlLexemeKind::Blank:
            for (const QChar c : text) {
                if (!IsPlainBlank(c))
                    return fail(SqlTextProblem::ControlCharacter);
            }
            break;
        case SqlLexemeKind::LineComment:
        case SqlLexemeKind::BlockComment:
            return fail(SqlTextProblem::Comment);
        case SqlLexemeKind::Variable:
            return fail(SqlTextProblem::ForeignQuoting);
        case SqlLexemeKind::String:
        case SqlLexemeKind::DelimitedName: {
            const bool string = lexeme.kind == SqlLexemeKind::String;
            if (lexeme.quote != (string ? u'\'' : u'"'))
                return fail(SqlTextProblem::ForeignQuoting);
            if (!lexeme.closed)
                return fail(SqlTextProblem::Unclosed);
            result.tokens.append(SqlToken(string ? SqlTokenKind::StringLiteral : SqlTokenKind::QuotedIdentifier,
                reader.Value(lexeme), qint32(lexeme.start), qint32(lexeme.length)));
            break;
        }
        case SqlLexemeKind::Word:
            if (const SqlTextProblem problem = AddWord(result.tokens, text, lexeme.start);
                problem != SqlTextProblem::None)
                return fail(problem);
            break;
        case SqlLexemeKind::Symbol:
            for (const QChar c : text) {
                if (IsControl(c) || IsPlainBlank(c))
                    return fail(SqlTextProblem::ControlCharacter);
                if (c == u'`' || c == u'[' || c == u']')
                    return fail(SqlTextProblem::ForeignQuoting);
                // An apostrophe or double quote left as a symbol opens nothing the reader saw.
                if (c == u'\'' || c == u'"')
                    return fail(SqlTextProblem::Unclosed);
            }
            result.tokens.append(
                SqlToken(SqlTokenKind::Symbol, text.toString(), qint32(lexeme.start), qint32(lexeme.length)));
            break;
        }
    }
    return result;
}

} // namespace

QString SqlToken::ToString() const
{
    return detail::RecordText("SqlToken")
        .Add("Kind", qint64(m_kind))
        .Add("Text", m_text)
        .Add("Position", qint64(m_position))
        .Add("Length", qint64(m_length))
        .Done();
}

SqlTokenization SqlTokenizer::Read(const QString& statement, ledger::SqlDialect dialect)
{
    const QString text = statement.isNull() ? QStringLiteral("") : statement;
    SqlTokenization first;
    bool haveFirst = false;
    for (const ledger::SqlDialect reading : ledger::SqlStatementReader::Readings(dialect)) {
        SqlTokenization one = ReadOne(text, reading);
        if (one.problem != SqlTextProblem::None)
            return one;
        if (!haveFirst) {
            first = std::move(one);
            haveFirst = true;
        } else if (one.tokens != first.tokens) {
            return SqlTokenization{{}, SqlTextProblem::Ambiguous};
        }
    }
    return first;
}

QList<SqlToken> SqlTokenizer::Tokenize(const QString& statement, ledger::SqlDialect dialect)
{
    return Read(statement, dialect).tokens;
}

} // namespace pilot
