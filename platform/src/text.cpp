/*
 * Text helpers with fixed, mostly locale-free rules: case-insensitive comparison, trimming,
 * placeholder formatting, Latin-1 encoding and line endings. The case-insensitive functions fold
 * one UTF-16 unit at a time, so that equality, order and hash agree with one another. FormatValue
 * turns a variant into text for a given locale, and FormatComposite puts ready strings into a
 * pattern.
 */
#include "platform/text.h"

#include "platform/errors.h"

#include <QHashFunctions>

#include <charconv>
#include <cmath>

namespace platform {

QChar ToUpperInvariant(QChar c)
{
    return c.toUpper();
}

QString ToUpperInvariant(const QString& text)
{
    QString result(text.size(), Qt::Uninitialized);
    // Folding unit by unit keeps the length, which the preallocated result relies on. "ß" stays
    // "ß", where QString::toUpper would give "SS".
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = text[i].toUpper();
    return result;
}

int CompareOrdinalIgnoreCase(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Folding to upper case decides where the characters between the two alphabets sort: '_'
        // (0x5F) comes after 'B' (0x42), so "a_" is greater than "ab".
        const char16_t x = a[i].toUpper().unicode();
        const char16_t y = b[i].toUpper().unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With a common prefix the shorter text comes first.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsOrdinalIgnoreCase(const QString& a, const QString& b)
{
    // The size test is a shortcut, as texts of different size can't compare as 0.
    return a.size() == b.size() && CompareOrdinalIgnoreCase(a, b) == 0;
}

size_t HashOrdinalIgnoreCase(const QString& text)
{
    // Must fold exactly as CompareOrdinalIgnoreCase does, or equal texts would land in different
    // hash buckets.
    return qHash(ToUpperInvariant(text));
}

QString TrimEnd(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end).toString();
}

bool IsNullOrWhiteSpace(const QString& text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    // Empty and null text get here without entering the loop.
    return true;
}

// Fills placeholders of the form {index,alignment:format}. Argument text is added as it is and not
// scanned again, so braces inside it are harmless to the parse. With "ab" as argument 0,
// "{{{0,-4}}}" gives "{ab  }".
QString FormatComposite(const QString& format, const QStringList& arguments)
{
    QString out;
    out.reserve(format.size() + 16);
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c == u'}') {
            if (i + 1 < n && format[i + 1] == u'}') {
                out += u'}';
                ++i;
                continue;
            }
            throw FormatError(QStringLiteral("Input string was not in a correct format: stray '}' at %1.").arg(i));
        }
        if (c != u'{') {
            out += c;
            continue;
        }
        // A doubled brace must be recognized before a placeholder is looked for, or "{{" would be
        // read as an opening one.
        if (i + 1 < n && format[i + 1] == u'{') {
            out += u'{';
            ++i;
            continue;
        }
        const qsizetype close = format.indexOf(u'}', i + 1);
        if (close < 0)
            throw FormatError(QStringLiteral("Input string was not in a correct format: unclosed '{' at %1.").arg(i));
        const QString inner = format.mid(i + 1, close - i - 1);
        // What follows the colon is dropped: the arguments are already strings, so "{0:N2}"
        // inserts the same text as "{0}".
        QString spec = inner.section(u':', 0, 0);
        const QString indexText = spec.section(u',', 0, 0).trimmed();
        const QString alignText = spec.contains(u',') ? spec.section(u',', 1).trimmed() : QString();
        bool ok = false;
        const int index = indexText.toInt(&ok);
        if (!ok || index < 0)
            throw FormatError(QStringLiteral("Input string was not in a correct format: '{%1}'.").arg(inner));
        if (index >= arguments.size())
            throw FormatError(QStringLiteral("Index (zero based) must be greater than or equal to zero and less than "
                                             "the size of the argument list: '{%1}'.")
                                  .arg(inner));
        QString value = arguments[index];
        if (!alignText.isEmpty()) {
            const int align = alignText.toInt(&ok);
            if (!ok)
                throw FormatError(QStringLiteral("Input string was not in a correct format: '{%1}'.").arg(inner));
            // The sign picks the side and the size is a minimum width: "ab" at 5 becomes "   ab",
            // at -5 "ab   ", and at 1 it stays uncut.
            const qsizetype width = std::abs(align);
            if (value.size() < width)
                value = align < 0 ? value.leftJustified(width) : value.rightJustified(width);
        }
        out += value;
        // Resumes at the closing brace, which the loop's own increment then passes.
        i = close;
    }
    return out;
}

QString FormatValue(const QVariant& value, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return {};
    QLocale plain = locale;
    // Drops the grouping but keeps the locale's other number conventions, so 1234567 has no
    // separators while a decimal comma remains.
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        // These words are the same in whatever locale is passed.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return plain.toString(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return plain.toString(value.toULongLong());
    case QMetaType::Float:
        return plain.toString(double(value.toFloat()), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("\u221E") : QStringLiteral("-\u221E");
        // Uses the fewest digits that read back as the same double, so 0.1 stays "0.1".
        return plain.toString(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return value.toString();
    }
}

QString FormatInvariant(const QVariant& value)
{
    return FormatValue(value, QLocale::c());
}

QByteArray EncodeLatin1Lossy(const QString& text)
{
    qsizetype replaced = 0;
    return EncodeLatin1Lossy(text, replaced);
}

// Writes one byte per character and counts the substitutions, which a '?' already in the text does
// not raise. "é€" gives the bytes E9 3F and a count of 1.
QByteArray EncodeLatin1Lossy(const QString& text, qsizetype& replaced)
{
    replaced = 0;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character, so it yields one '?' and one count, not two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += '?';
            ++replaced;
            ++i;
        } else if (c.unicode() <= 0xFF) {
            out += char(c.unicode());
        } else {
            out += '?';
            ++replaced;
        }
    }
    return out;
}

QString ReplaceLineEndings(const QString& text, const QString& replacement)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\r':
            // CR LF is one line ending: "a\r\n\nb" gets two replacements, not three.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += replacement;
            break;
        case u'\n':
        case u'\f':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            out += replacement;
            break;
        default:
            out += QChar(c);
        }
    }
    return out;
}

} // namespace platform
