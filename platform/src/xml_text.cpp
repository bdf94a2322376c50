#include "platform/xml_text.h"

namespace platform {
namespace {

void Apply(QString& out, XmlAllowed action, QStringView units)
{
    switch (action) {
    case XmlAllowed::Keep:
        out += units;
        break;
    case XmlAllowed::Blank:
        out += QString(units.size(), u' ');
        break;
    case XmlAllowed::Drop:
        break;
    }
}

} // namespace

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
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            Apply(out, rules.surrogatePair, text.sliced(i, 2));
            ++i;
            continue;
        }
        if (IsForbiddenInXml(u) || QChar::isSurrogate(u)) {
            if (rules.forbidden == XmlForbidden::Blank)
                out += u' ';
            continue;
        }
        switch (u) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            if (rules.escapeApostrophe)
                out += QLatin1String("&apos;");
            else
                out += QChar(u);
            break;
        case u'\r':
            Apply(out, rules.carriageReturn, text.sliced(i, 1));
            break;
        default:
            if (u >= 0x7F && u <= 0x9F)
                Apply(out, rules.deleteAndC1, text.sliced(i, 1));
            else
                out += QChar(u);
        }
    }
    return out;
}

} // namespace platform
