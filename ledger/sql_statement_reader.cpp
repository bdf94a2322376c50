#include "ledger/sql_statement_reader.h"

#include <QChar>

#include <stdexcept>

namespace ledger {
namespace {

// Every character that some convention of reading lines takes for the end of one, besides the
// line feed: CR, VT, FF, the file, group and record separators, NEL, U+2028 and U+2029.
inline bool IsOtherLineBreak(char16_t c)
{
    return c == 0x0B || c == 0x0C || c == 0x0D || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

inline bool IsAsciiBlank(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

inline bool IsAnyBlank(char16_t c)
{
    if (c < 0x80)
        return IsAsciiBlank(c);
    return QChar(c).isSpace();
}

// SQLite's identifier characters: ASCII letters and digits, "_", "$" and every character
// beyond ASCII (SQLite reads UTF-8, and every byte of a character beyond ASCII is one of them).
inline bool IsSqliteIdChar(char16_t c)
{
    if (c >= 0x80)
        return true;
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}

inline bool IsAsciiWordCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_';
}

// The reading's word characters and blanks, inlined where the reader walks the text (the
// members below are for callers outside).
inline bool WordIn(char16_t c, bool sqlite)
{
    if (c < 0x80)
        return IsAsciiWordCharacter(c);
    // SQLite reads every character beyond ASCII as part of a name.
    if (sqlite)
        return true;
    const QChar ch(c);
    return ch.isLetter() || ch.isDigit();
}

inline bool BlankIn(char16_t c, bool sqlite)
{
    if (c < 0x80)
        return IsAsciiBlank(c);
    // SQLite's blanks are ASCII's, and a byte-order mark where a token would start; every other
    // character beyond ASCII is part of a name to it.
    if (sqlite)
        return c == 0xFEFF;
    return QChar(c).isSpace();
}

} // namespace

SqlStatementReader::SqlStatementReader(QStringView text, SqlDialect reading)
    : m_text(text)
    , m_sqlite(reading == SqlDialect::Sqlite)
{
    if (reading != SqlDialect::Sqlite && reading != SqlDialect::Db2ForI)
        throw std::invalid_argument("a statement is read as one engine reads it");
}

QList<SqlDialect> SqlStatementReader::Readings(SqlDialect dialect)
{
    if (dialect == SqlDialect::Any)
        return {SqlDialect::Db2ForI, SqlDialect::Sqlite};
    return {dialect};
}

bool SqlStatementReader::IsWordCharacter(char16_t c, SqlDialect reading)
{
    return WordIn(c, reading == SqlDialect::Sqlite);
}

bool SqlStatementReader::IsBlank(char16_t c, SqlDialect reading)
{
    return BlankIn(c, reading == SqlDialect::Sqlite);
}

QList<SqlLexeme> SqlStatementReader::Read(QStringView text, SqlDialect reading)
{
    SqlStatementReader reader(text, reading);
    QList<SqlLexeme> lexemes;
    SqlLexeme lexeme;
    while (reader.Next(lexeme))
        lexemes.append(lexeme);
    return lexemes;
}

bool SqlStatementReader::Next(SqlLexeme& lexeme)
{
    const qsizetype n = m_text.size();
    const qsizetype i = m_at;
    if (i >= n)
        return false;
    const char16_t c = m_text[i].unicode();
    const char16_t next = i + 1 < n ? m_text[i + 1].unicode() : 0;
    lexeme = SqlLexeme{};
    lexeme.start = i;
    qsizetype end = i + 1;
    if (c == u'-' && next == u'-') {
        lexeme.kind = SqlLexemeKind::LineComment;
        end = SkipLineComment(i + 2, lexeme.uncertainBreak);
    } else if (c == u'/' && next == u'*') {
        lexeme.kind = SqlLexemeKind::BlockComment;
        end = SkipBlockComment(i + 2, lexeme.closed);
    } else if (c == u'\'') {
        lexeme.kind = SqlLexemeKind::String;
        lexeme.quote = c;
        end = SkipQuoted(i, c, lexeme.closed);
    } else if (c == u'"' || (m_sqlite && c == u'`')) {
        lexeme.kind = SqlLexemeKind::DelimitedName;
        lexeme.quote = c;
        end = SkipQuoted(i, c, lexeme.closed);
    } else if (m_sqlite && c == u'[') {
        // No escape inside: the first "]" closes it.
        lexeme.kind = SqlLexemeKind::DelimitedName;
        lexeme.quote = c;
        const qsizetype close = m_text.indexOf(u']', i + 1);
        lexeme.closed = close >= 0;
        end = close < 0 ? n : close + 1;
    } else if (m_sqlite && (c == u'$' || c == u'@' || c == u':' || c == u'#')) {
        lexeme.kind = SqlLexemeKind::Variable;
        end = SkipVariable(i);
    } else if (!m_sqlite && (c == u'U' || c == u'u') && next == u'&' && i + 2 < n && m_text[i + 2] == u'"') {
        lexeme.kind = SqlLexemeKind::DelimitedName;
        lexeme.quote = u'"';
        lexeme.unicodeEscapes = true;
        end = SkipQuoted(i + 2, u'"', lexeme.closed);
    } else if (BlankIn(c, m_sqlite)) {
        lexeme.kind = SqlLexemeKind::Blank;
        while (end < n && BlankIn(m_text[end].unicode(), m_sqlite))
            ++end;
    } else if (WordIn(c, m_sqlite)) {
        // SQLite reads "$" inside a name as part of it; one that starts a token starts a variable.
        lexeme.kind = SqlLexemeKind::Word;
        while (end < n) {
            const char16_t part = m_text[end].unicode();
            if (m_sqlite && part == u'$' ? !IsSqliteIdChar(m_text[end - 1].unicode()) : !WordIn(part, m_sqlite))
                break;
            ++end;
        }
    } else {
        lexeme.kind = SqlLexemeKind::Symbol;
    }
    lexeme.length = end - i;
    m_at = end;
    return true;
}

QString SqlStatementReader::Value(const SqlLexeme& lexeme) const
{
    QStringView text = Text(lexeme);
    if (lexeme.kind != SqlLexemeKind::String && lexeme.kind != SqlLexemeKind::DelimitedName)
        return text.toString();
    if (lexeme.unicodeEscapes)
        text = text.mid(2);
    const qsizetype contentLength = text.size() - 1 - (lexeme.closed ? 1 : 0);
    QString content = text.mid(1, std::max<qsizetype>(contentLength, 0)).toString();
    if (lexeme.quote != u'[')
        content.replace(QString(2, QChar(lexeme.quote)), QString(QChar(lexeme.quote)));
    return lexeme.unicodeEscapes ? UnicodeEscaped(content) : content;
}

// \\ is a backslash, \XXXX and \+XXXXXX the character of that hexadecimal number; anything else
// after a backslash stands as written (the engine refuses it).
QString SqlStatementReader::UnicodeEscaped(QStringView content)
{
    QString name;
    name.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] != u'\\' || i + 1 >= content.size()) {
            name.append(content[i]);
            continue;
        }
        if (content[i + 1] == u'\\') {
            name.append(u'\\');
            ++i;
            continue;
        }
        const bool wide = content[i + 1] == u'+';
        const qsizetype digits = wide ? 6 : 4;
        const qsizetype from = i + (wide ? 2 : 1);
        bool ok = false;
        const uint code = from + digits <= content.size() ? content.mid(from, digits).toUInt(&ok, 16) : 0;
        if (!ok || code > 0x10FFFF) {
            name.append(content[i]);
            continue;
        }
        const char32_t character = code;
        name.append(QString::fromUcs4(&character, 1));
        i = from + digits - 1;
    }
    return name;
}

// Past the quoted text that opens at `open`; one that is never closed runs to the end.
qsizetype SqlStatementReader::SkipQuoted(qsizetype open, char16_t quote, bool& closed) const
{
    const qsizetype n = m_text.size();
    qsizetype i = open + 1;
    while (true) {
        const qsizetype found = m_text.indexOf(QChar(quote), i);
        if (found < 0) {
            closed = false;
            return n;
        }
        if (found + 1 < n && m_text[found + 1].unicode() == quote) {
            i = found + 2; // a doubled quote is one quoted character
            continue;
        }
        closed = true;
        return found + 1;
    }
}

// After "--". SQLite ends the comment at a line feed and nowhere else. The IBM i database
// ends it at the end of the line, but which characters end a line there is not certain beyond
// the line feed: the comment ends at the first other break, marked when text stands behind it
// before the next line feed.
qsizetype SqlStatementReader::SkipLineComment(qsizetype from, char16_t& uncertainBreak) const
{
    const qsizetype n = m_text.size();
    if (m_sqlite) {
        const qsizetype feed = m_text.indexOf(u'\n', from);
        return feed < 0 ? n : feed + 1;
    }
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = m_text[i].unicode();
        if (c == u'\n')
            return i + 1;
        if (!IsOtherLineBreak(c))
            continue;
        for (qsizetype j = i + 1; j < n && m_text[j] != u'\n'; ++j) {
            if (!IsAnyBlank(m_text[j].unicode()) && !IsOtherLineBreak(m_text[j].unicode())) {
                uncertainBreak = c;
                break;
            }
        }
        return i + 1;
    }
    return n;
}

// After "/*". SQLite ends the comment at the first "*/"; the IBM i database nests them.
qsizetype SqlStatementReader::SkipBlockComment(qsizetype from, bool& closed) const
{
    const qsizetype n = m_text.size();
    closed = false;
    if (!m_sqlite) {
        int depth = 1;
        for (qsizetype i = from; i + 1 < n;) {
            const char16_t c = m_text[i].unicode();
            const char16_t next = m_text[i + 1].unicode();
            if (c == u'/' && next == u'*') {
                ++depth;
                i += 2;
            } else if (c == u'*' && next == u'/') {
                i += 2;
                if (--depth == 0) {
                    closed = true;
                    return i;
                }
            } else {
                ++i;
            }
        }
        return n;
    }
    const qsizetype close = m_text.indexOf(QLatin1String("*/"), from);
    closed = close >= 0;
    return close < 0 ? n : close + 2;
}

// SQLite's variables ($name, @name, :name, #name), as its tokenizer reads them: a name may go
// on with "::" and end in a bracket that takes everything up to ")" or a blank, quotes and
// comment marks included.
qsizetype SqlStatementReader::SkipVariable(qsizetype start) const
{
    const qsizetype n = m_text.size();
    int nameLength = 0;
    qsizetype i = start + 1;
    for (; i < n; ++i) {
        const char16_t c = m_text[i].unicode();
        if (c == 0)
            break;
        if (IsSqliteIdChar(c)) {
            ++nameLength;
        } else if (c == u'(' && nameLength > 0) {
            do {
                ++i;
            } while (i < n && m_text[i] != QChar(0) && !IsAsciiBlank(m_text[i].unicode()) && m_text[i] != u')');
            if (i < n && m_text[i] == u')')
                ++i;
            return i;
        } else if (c == u':' && i + 1 < n && m_text[i + 1] == u':') {
            ++i;
        } else {
            break;
        }
    }
    return i;
}

} // namespace ledger
