/*
 * Escapes text for XML under caller-chosen rules, for characters XML forbids as well as for some
 * it allows. Escape walks the UTF-16 units and passes the result to a sink, which stores it as
 * UTF-16 or encodes it as UTF-8, so both outputs follow the same decisions. Apply carries out a
 * keep, blank or drop choice from the rules.
 */
#include "platform/xml_text.h"

#include <array>

namespace platform {
namespace {

// Where the escaped text goes: UTF-16 into a QString, or UTF-8 into bytes. The rules are
// applied once, in Escape below, for both.
struct Utf16Sink {
    QString& out;
    void Unit(char16_t u) { out += QChar(u); }
    void Pair(char16_t high, char16_t low)
    {
        out += QChar(high);
        out += QChar(low);
    }
    void Entity(QLatin1StringView entity) { out += entity; }
    void Blanks(qsizetype count) { out += QString(count, u' '); }
};

// Encodes while appending. Unit must not be given a surrogate, which would come out as invalid
// UTF-8; Escape takes pairs to Pair and handles lone ones itself.
struct Utf8Sink {
    std::string& out;
    void Unit(char16_t u)
    {
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            const char bytes[] = {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
            out.append(bytes, 2);
        } else {
            // Three bytes of 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            const char bytes[] = {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
            out.append(bytes, 3);
        }
    }
    void Pair(char16_t high, char16_t low)
    {
        // The halves are joined first, since UTF-8 encodes the code point in four bytes: D83D DE00
        // is U+1F600, giving F0 9F 98 80.
        const char32_t c = QChar::surrogateToUcs4(high, low);
        const char bytes[] = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
            char(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
    void Entity(QLatin1StringView entity) { out.append(entity.data(), size_t(entity.size())); }
    void Blanks(qsizetype count) { out.append(size_t(count), ' '); }
};

// The ASCII characters that pass whatever the rules: printable ones without a meaning in XML,
// tab and line feed.
constexpr std::array<bool, 128> PlainAscii = [] {
    std::array<bool, 128> plain{};
    // Stops before 0x7F so that delete reaches the deleteAndC1 rule. Carriage return is left out
    // too, as it has its own rule.
    for (int c = 0x20; c < 0x7F; ++c)
        plain[size_t(c)] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    plain['\t'] = true;
    plain['\n'] = true;
    return plain;
}();

template <typename Sink>
void Apply(Sink& sink, XmlAllowed action, QStringView units)
{
    switch (action) {
    case XmlAllowed::Keep:
        if (units.size() == 2)
            sink.Pair(units[0].unicode(), units[1].unicode());
        else
            sink.Unit(units[0].unicode());
        break;
    case XmlAllowed::Blank:
        // One blank per UTF-16 unit, so a surrogate pair leaves two and the length in units is
        // kept.
        sink.Blanks(units.size());
        break;
    case XmlAllowed::Drop:
        break;
    }
}

template <typename Sink>
void Escape(Sink& sink, QStringView text, const XmlTextRules& rules)
{
    const qsizetype size = text.size();
    const QChar* units = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = units[i].unicode();
        // The bound on u must come first, as the table has 128 entries.
        if (u < 0x80 && PlainAscii[u]) {
            sink.Unit(u);
            continue;
        }
        // Must precede the surrogate test below, which would otherwise treat both halves as
        // forbidden. The extra increment skips the low half.
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(units[i + 1].unicode())) {
            Apply(sink, rules.surrogatePair, text.sliced(i, 2));
            ++i;
            continue;
        }
        // A surrogate still here has no partner. Like a forbidden unit it becomes one blank or
        // disappears, depending on the rules.
        if (IsForbiddenInXml(u) || QChar::isSurrogate(u)) {
            if (rules.forbidden == XmlForbidden::Blank)
                sink.Blanks(1);
            continue;
        }
        switch (u) {
        case u'&':
            sink.Entity(QLatin1StringView("&amp;"));
            break;
        case u'<':
            sink.Entity(QLatin1StringView("&lt;"));
            break;
        case u'>':
            sink.Entity(QLatin1StringView("&gt;"));
            break;
        case u'"':
            sink.Entity(QLatin1StringView("&quot;"));
            break;
        case u'\'':
            if (rules.escapeApostrophe)
                sink.Entity(QLatin1StringView("&apos;"));
            else
                sink.Unit(u);
            break;
        case u'\r':
            Apply(sink, rules.carriageReturn, text.sliced(i, 1));
            break;
        default:
            if (u >= 0x7F && u <= 0x9F)
                Apply(sink, rules.deleteAndC1, text.sliced(i, 1));
            else
                sink.Unit(u);
        }
    }
}

} // namespace

// Judges a single unit, so surrogates are not reported: whether they are allowed depends on their
// neighbour, which Escape looks at.
bool IsForbiddenInXml(char16_t unit) noexcept
{
    // XML 1.0, section 2.2: Char ::= #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF]
    return (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0xFFFE || unit == 0xFFFF;
}

QString EscapeXmlText(QStringView text, const XmlTextRules& rules)
{
    if (text.isEmpty())
        return QStringLiteral("");
    QString out;
    out.reserve(text.size());
    Utf16Sink sink{out};
    Escape(sink, text, rules);
    return out;
}

// Adds to what out already holds; empty text leaves it unchanged.
void AppendXmlTextUtf8(std::string& out, QStringView text, const XmlTextRules& rules)
{
    Utf8Sink sink{out};
    Escape(sink, text, rules);
}

} // namespace platform
