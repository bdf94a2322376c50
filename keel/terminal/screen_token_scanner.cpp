#include "keel/terminal/screen_token_scanner.h"

#include <algorithm>

namespace keel {
namespace {

bool IsAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// The key number of a legend: ASCII digits only (digits of other scripts match the pattern but
// are no key number), 1 to 24.
std::optional<int> KeyNumber(QStringView digits)
{
    int number = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    if (number < 1 || number > 24)
        return std::nullopt;
    return number;
}

// From `from`, up to the first two adjacent blanks or the end, trailing blanks removed.
QString Caption(QStringView row, qsizetype from)
{
    qsizetype end = row.indexOf(u"  ", from);
    if (end < 0)
        end = row.size();
    QStringView caption = row.mid(from, end - from);
    while (!caption.isEmpty() && caption.back() == u' ')
        caption.chop(1);
    return caption.toString();
}

} // namespace

std::optional<ScreenTextMatch> ScreenTextPattern::Match(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    for (qsizetype p = text.indexOf(u'F', std::max<qsizetype>(from, 0)); p >= 0 && size - p >= 3;
         p = text.indexOf(u'F', p + 1)) {
        if (p > 0 && IsAsciiLetterOrDigit(text[p - 1]))
            continue;
        qsizetype digits = 0;
        while (digits < 2 && p + 1 + digits < size && text[p + 1 + digits].isDigit())
            ++digits;
        // Greedy without backtracking: after two digits the next must be '='; giving one back
        // would put a digit where the '=' has to be.
        const qsizetype equals = p + 1 + digits;
        if (digits == 0 || equals >= size || text[equals] != u'=')
            continue;
        return ScreenTextMatch{p, digits + 2, text.mid(p + 1, digits)};
    }
    return std::nullopt;
}

QList<ScreenTextMatch> ScreenTextPattern::Matches(QStringView text)
{
    QList<ScreenTextMatch> matches;
    for (auto match = Match(text, 0); match; match = Match(text, match->index + match->length))
        matches.append(*match);
    return matches;
}

QList<ScreenToken> ScreenTokenScanner::FindAll(const ScreenBuffer& screen)
{
    QList<ScreenToken> tokens;
    const QStringList rows = screen.RowTexts();
    for (int row = 1; row <= int(rows.size()); ++row) {
        const QString& text = rows[row - 1];
        for (const ScreenTextMatch& match : ScreenTextPattern::Matches(text)) {
            const std::optional<int> number = KeyNumber(match.digits);
            if (!number)
                continue;
            tokens.append(ScreenToken(row, int32_t(match.index + 1), int32_t(match.length - 1),
                AidKeyMap::FunctionKey(*number), Caption(text, match.index + match.length)));
        }
    }
    return tokens;
}

std::optional<ScreenToken> ScreenTokenScanner::FindAt(const ScreenBuffer& screen, int row, int column)
{
    for (const ScreenToken& token : FindAll(screen)) {
        if (token.Contains(row, column))
            return token;
    }
    return std::nullopt;
}

} // namespace keel
