/*
 * Cuts text out of source lines by column number and scans keyword text in one pass from left to
 * right. JoinColumns builds on Columns for each line it is given. ParseKeywords collects a name,
 * then hands the position of a following parenthesis to ReadArguments, which reports where the
 * scan goes on. No state is kept between calls, and names and unquoted arguments come out
 * upper-cased.
 */
#include "loupe/analysis/fixed_column_text.h"

#include "loupe/analysis/source_text.h"

#include "platform/text.h"

namespace loupe {

ParsedKeyword::ParsedKeyword(QString name, QStringList arguments)
    : m_name(std::move(name))
    , m_arguments(std::move(arguments))
{
}

QString ParsedKeyword::FirstArgument() const
{
    return m_arguments.isEmpty() ? QString() : m_arguments[0];
}

QString ParsedKeyword::SecondArgument() const
{
    return m_arguments.size() < 2 ? QString() : m_arguments[1];
}

// Quotes dropped by ReadArguments are not put back, so the text may parse to something else than
// this value.
QString ParsedKeyword::ToString() const
{
    if (m_arguments.isEmpty())
        return m_name;
    return m_name + u'(' + m_arguments.join(u':') + u')';
}

namespace FixedColumnText {
namespace {

bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Digits, hyphens and underscores can continue a name but not begin one: in 12ABC the scan skips
// 12 and finds ABC.
bool StartsName(QChar c)
{
    return IsAsciiLetter(c) || c == u'*' || c == u'/';
}

bool ContinuesName(QChar c)
{
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'*' || c == u'-' || c == u'/' || c == u'_';
}

} // namespace

QString Columns(const QString& line, int from, int to)
{
    if (from < 1 || to < from || line.size() < from)
        return QString();
    return line.mid(from - 1, qsizetype(to) - from + 1);
}

QChar CharAt(const QString& line, int column)
{
    if (column < 1 || column > line.size())
        return QChar(u' ');
    return platform::ToUpperInvariant(line[column - 1]);
}

QString JoinColumns(const QStringList& lines, int from, int to)
{
    QString result;
    for (const QString& line : lines) {
        const QString piece = source_text::TrimEnd(Columns(line, from, to));
        if (piece.isEmpty())
            continue;
        // Testing the result, not the line's index, keeps a leading blank away when the first
        // lines gave empty pieces.
        if (!result.isEmpty())
            result += u' ';
        result += piece;
    }
    return result;
}

QList<ParsedKeyword> ParseKeywords(const QString& text)
{
    QList<ParsedKeyword> keywords;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!StartsName(text[i])) {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        // Whatever StartsName accepts, ContinuesName accepts too, so this loop moves at least one
        // character and the outer loop cannot stall.
        while (i < n && ContinuesName(text[i]))
            ++i;
        const QString name = platform::ToUpperInvariant(text.mid(nameStart, i - nameStart));
        // A separate index looks past the blanks, so NAME (A) is one keyword, while i stays right
        // behind the name if no list follows.
        qsizetype next = i;
        while (next < n && text[next].isSpace())
            ++next;
        QStringList arguments;
        qsizetype end = 0;
        if (next < n && text[next] == u'(' && ReadArguments(text, next, arguments, end)) {
            keywords.append(ParsedKeyword(name, arguments));
            i = end;
        } else {
            // An unclosed list: the keyword stands alone and its text is scanned for more names.
            keywords.append(ParsedKeyword(name, {}));
        }
    }
    return keywords;
}

// Only colons at depth 1 separate arguments; deeper parentheses stay in the text. (a:'b c':f(x:y))
// gives A, b c and F(X:Y), and () gives one empty argument.
bool ReadArguments(const QString& text, qsizetype start, QStringList& arguments, qsizetype& end)
{
    arguments.clear();
    int depth = 0;
    QChar quote;
    bool inQuote = false;
    QString current;
    // One quoted stretch is enough to keep the case of the whole argument; finish resets the flag
    // for the next one.
    bool quoted = false;
    const auto finish = [&] {
        const QString trimmed = current.trimmed();
        arguments.append(quoted ? trimmed : platform::ToUpperInvariant(trimmed));
        current.clear();
        quoted = false;
    };
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuote) {
            if (c == quote)
                inQuote = false;
            else
                current += c;
        } else if (c == u'"' || c == u'\'') {
            inQuote = true;
            quote = c;
            quoted = true;
        } else if (c == u'(') {
            ++depth;
            if (depth != 1)
                current += c;
        } else if (c == u')') {
            --depth;
            if (depth > 0) {
                current += c;
            } else {
                finish();
                end = i + 1;
                return true;
            }
        } else if (c == u':' && depth == 1) {
            finish();
        } else {
            current += c;
        }
    }
    finish();
    end = text.size();
    return false;
}

} // namespace FixedColumnText

} // namespace loupe
