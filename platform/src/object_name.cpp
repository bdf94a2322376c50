/*
 * Normalizes an object name and checks it against a rule set. CheckObjectName trims the text,
 * upper-cases it if the rules say so, and then tests emptiness, length, first character and the
 * rest in that order. The first fault met is the one reported, and the normalized name is returned
 * beside it.
 */
#include "platform/object_name.h"

#include <QChar>

namespace platform {

namespace {

bool IsAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool IsAsciiLetter(QChar c)
{
    return IsAsciiUpper(c) || (c >= u'a' && c <= u'z');
}

bool IsSpecial(QChar c)
{
    return c == u'$' || c == u'#' || c == u'@';
}

} // namespace

QString ToUpperAscii(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out) {
        // Other letters stay as they are, so the result doesn't depend on a locale: "aé" becomes
        // "Aé".
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return out;
}

bool HasFormatCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        // A format character beyond U+FFFF has its category on the whole code point, so a pair is
        // joined before the lookup. A lone surrogate is looked up by itself and is not
        // Other_Format.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (QChar::category(code) == QChar::Other_Format)
            return true;
    }
    return false;
}

ObjectNameCheck CheckObjectName(QStringView text, const ObjectNameRuleSet& rules, ObjectNameRole role)
{
    ObjectNameCheck check;
    const QStringView trimmed = text.trimmed();
    check.name = rules.upperCase ? ToUpperAscii(trimmed) : trimmed.toString();
    const QString& n = check.name;
    if (n.isEmpty()) {
        check.fault = ObjectNameFault::Empty;
        return check;
    }
    // Length is counted in UTF-16 units after trimming, so surrounding blanks don't use it up.
    if (n.size() > rules.maximumLength) {
        check.fault = ObjectNameFault::TooLong;
        return check;
    }
    // Upper-cased, a lower-case letter left is no letter of the name; kept, it counts as one.
    const auto isLetter = [&](QChar c) { return rules.upperCase ? IsAsciiUpper(c) : IsAsciiLetter(c); };
    const QChar first = n.front();
    // Digits, underscore and period are refused here although the loop below may accept them
    // later: "1A" is a BadFirstCharacter, "A1" passes.
    if (!isLetter(first) && !(rules.specialFirst && IsSpecial(first))) {
        check.fault = ObjectNameFault::BadFirstCharacter;
        return check;
    }
    const bool period = rules.AllowsPeriod(role);
    for (const QChar c : n) {
        if (!isLetter(c) && !IsSpecial(c) && !(c >= u'0' && c <= u'9') && c != u'_' && !(period && c == u'.')) {
            check.fault = ObjectNameFault::BadCharacter;
            return check;
        }
    }
    return check;
}

} // namespace platform
