/*
 * Joins continued DDS lines and cuts their text into constants and keywords with arguments.
 * ParseKeywords moves one index through the text, and ParseArguments and SkipQuoted tell it where
 * to go on. ReadQuoted gives a constant's value and SkipQuoted its end, so both must treat doubled
 * apostrophes alike. Malformed text does not stop the scan: an open quote or parenthesis simply
 * runs to the end of the text.
 */
#include "loupe/model/dds_keyword_text.h"

#include "platform/text.h"

#include <limits>

namespace loupe {
namespace {

constexpr QChar Apostrophe = u'\'';
constexpr QChar Blank = u' ';
constexpr QChar OpenParenthesis = u'(';
constexpr QChar CloseParenthesis = u')';
constexpr QChar FixedContinuation = u'-';
constexpr QChar WordContinuation = u'+';

bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QString SkipLeadingBlanks(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == Blank)
        ++at;
    return text.mid(at);
}

} // namespace

QList<DdsKeyword> DdsKeywordText::ParseKeywords(const QString& text, const QList<DdsIndicator>& conditions, int line)
{
    QList<DdsKeyword> keywords;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == Apostrophe) {
            // Jumps over the whole constant, so words inside it are not taken for keywords.
            i = SkipQuoted(text, i + 1);
        } else if (!IsNameStart(c)) {
            ++i;
        } else {
            // For "colhdg('Order' 'No')" the name becomes COLHDG, with the quoted arguments Order
            // and No in their own case.
            const qsizetype start = i++;
            while (i < text.size() && IsNameChar(text[i]))
                ++i;
            const QString name = platform::ToUpperInvariant(text.mid(start, i - start));
            QStringList arguments;
            QList<bool> quoted;
            // A blank before the parenthesis leaves the keyword without arguments; what the
            // parenthesis holds is scanned as keywords.
            if (i < text.size() && text[i] == OpenParenthesis)
                arguments = ParseArguments(text, i, &quoted);
            keywords.append(DdsKeyword(name, arguments, quoted, conditions, line));
        }
    }
    return keywords;
}

QString DdsKeywordText::ConstantText(const QString& text)
{
    const QString area = SkipLeadingBlanks(text);
    // No constant at the start and an empty constant both give an empty text, so callers cannot
    // tell them apart.
    return area.startsWith(Apostrophe) ? ReadQuoted(area, 1) : QString();
}

bool DdsKeywordText::EndsWithContinuation(const QString& text)
{
    const QString trimmed = platform::TrimEnd(text);
    return trimmed.endsWith(FixedContinuation) || trimmed.endsWith(WordContinuation);
}

QString DdsKeywordText::AppendContinuation(const QString& text, const QString& next)
{
    QString head = platform::TrimEnd(text);
    if (head.endsWith(FixedContinuation)) {
        // A minus keeps the next line's leading blanks: "TEXT('Order-" and "  number')" give
        // "TEXT('Order  number')".
        head.chop(1);
        return head + next;
    }
    if (head.endsWith(WordContinuation)) {
        head.chop(1);
        // A plus drops the next line's leading blanks. Outside quotes one blank is put in to keep
        // keywords apart; inside an open quote nothing is added, since it would become part of the
        // constant.
        return head + (HasOpenQuote(head) ? QString() : QString(Blank)) + SkipLeadingBlanks(next);
    }
    return text + next;
}

// The position must be on the opening parenthesis. On return it is just after the matching closing
// one, or at the end of the text if there is none.
QStringList DdsKeywordText::ParseArguments(const QString& text, qsizetype& position, QList<bool>* quoted)
{
    QStringList arguments;
    QString pending;
    const auto add = [&](const QString& argument, bool isQuoted) {
        arguments.append(argument);
        if (quoted)
            quoted->append(isQuoted);
    };
    // Ends an unquoted argument. Empty pending text adds nothing, so repeated blanks do not
    // produce empty arguments.
    const auto complete = [&] {
        const QString argument = pending.trimmed();
        if (!argument.isEmpty())
            add(platform::ToUpperInvariant(argument), false);
        pending.clear();
    };
    int depth = 0;
    qsizetype i = position;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == Apostrophe) {
            // A quote also ends the unquoted text before it, so "(A'b')" gives A and b.
            complete();
            add(ReadQuoted(text, i + 1), true);
            i = SkipQuoted(text, i + 1);
            continue;
        }
        if (c == Blank) {
            // Blanks separate arguments only at the outer level: "(A (B C) D)" gives A, (B C) and
            // D.
            if (depth == 1)
                complete();
            else
                pending.append(c);
        } else if (c == OpenParenthesis) {
            // The outermost parenthesis is not part of an argument; nested ones are kept.
            if (++depth != 1)
                pending.append(c);
        } else if (c == CloseParenthesis) {
            if (--depth == 0) {
                complete();
                position = i + 1;
                return arguments;
            }
            pending.append(c);
        } else {
            pending.append(c);
        }
        ++i;
    }
    complete();
    position = text.size();
    return arguments;
}

// The start is the character after the opening apostrophe. A doubled apostrophe stands for one, so
// 'It''s' gives It's.
QString DdsKeywordText::ReadQuoted(const QString& text, qsizetype start)
{
    QString value;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] == Apostrophe) {
            if (i + 1 < text.size() && text[i + 1] == Apostrophe) {
                value.append(Apostrophe);
                ++i;
                continue;
            }
            break;
        }
        value.append(text[i]);
    }
    return value;
}

qsizetype DdsKeywordText::SkipQuoted(const QString& text, qsizetype start)
{
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] == Apostrophe) {
            if (i + 1 < text.size() && text[i + 1] == Apostrophe) {
                ++i;
                continue;
            }
            // The index after the closing apostrophe: 7 for 'It''s' when the opening one is at 0.
            return i + 1;
        }
    }
    return text.size();
}

bool DdsKeywordText::HasOpenQuote(const QString& text)
{
    // A doubled apostrophe adds two and leaves the parity alone: "TEXT('It''s" has three, so its
    // quote is open.
    return text.count(Apostrophe) % 2 != 0;
}

bool DdsKeywordText::IsNameStart(QChar c)
{
    return IsAsciiLetter(c) || c == u'*';
}

bool DdsKeywordText::IsNameChar(QChar c)
{
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'*' || c == u'_';
}

std::optional<int> DdsKeywordText::WholeNumber(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // 2147483647 passes and 2147483648 gives none.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(value);
}

} // namespace loupe
