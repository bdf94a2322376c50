// The one XML escaper: whatever the rules, nothing XML 1.0 forbids comes out; the rules decide
// only what becomes of the characters XML allows.

#include "platform/xml_text.h"

#include <QList>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// XML 1.0's Char production over a UTF-16 text: pairs as one code point, halves refused.
bool IsXmlText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // The pair is stepped over whole, one unit here and one by the loop. A half without its
        // partner falls through to the ranges below, which leave out 0xD800 to 0xDFFF and so
        // refuse it.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        const bool allowed
            = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
        if (!allowed)
            return false;
    }
    return true;
}

// Every combination of the five settings: 2 × 3 × 3 × 3 × 2 = 108 rule sets. A setting added to
// XmlTextRules needs its own loop here, or the tests will not vary it.
QList<XmlTextRules> EveryRuleSet()
{
    QList<XmlTextRules> all;
    for (const XmlForbidden forbidden : {XmlForbidden::Blank, XmlForbidden::Drop})
        for (const XmlAllowed cr : {XmlAllowed::Keep, XmlAllowed::Blank, XmlAllowed::Drop})
            for (const XmlAllowed c1 : {XmlAllowed::Keep, XmlAllowed::Blank, XmlAllowed::Drop})
                for (const XmlAllowed pair : {XmlAllowed::Keep, XmlAllowed::Blank, XmlAllowed::Drop})
                    for (const bool apostrophe : {false, true})
                        all.append(XmlTextRules{forbidden, cr, c1, pair, apostrophe});
    return all;
}

} // namespace

TEST(XmlText, NoRuleSetLetsAForbiddenCharacterThrough)
{
    const QList<XmlTextRules> rules = EveryRuleSet();
    // Every UTF-16 unit alone, between letters, under each way of treating what XML allows.
    QList<XmlTextRules> uniform;
    // Six sets stand in for all 108, because each of them is run over 65,536 units. A single unit
    // falls under one setting at a time, so giving the three allowed kinds the same treatment
    // loses little.
    for (const XmlForbidden forbidden : {XmlForbidden::Blank, XmlForbidden::Drop})
        for (const XmlAllowed allowed : {XmlAllowed::Keep, XmlAllowed::Blank, XmlAllowed::Drop})
            uniform.append(XmlTextRules{forbidden, allowed, allowed, allowed, allowed == XmlAllowed::Keep});
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const QString text = QStringLiteral("a") + QChar(char16_t(unit)) + QStringLiteral("b");
        for (const XmlTextRules& r : uniform)
            ASSERT_TRUE(IsXmlText(EscapeXmlText(text, r))) << std::hex << unsigned(unit);
    }
    // Surrogates in every neighbourhood: paired, reversed, doubled, at either end.
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    // Few texts, so all the rule sets can be tried. In high, high, low only the last two form a
    // pair, and in high, low, low only the first two; an escaper pairing greedily or looking only
    // backwards would let a half out.
    for (const QString& text : {QString(high), QString(low), QString(low) + high, QString(high) + high + low,
             QString(high) + low + low, QStringLiteral("x") + high, QString(low) + QStringLiteral("x")}) {
        for (const XmlTextRules& r : rules)
            EXPECT_TRUE(IsXmlText(EscapeXmlText(text, r)));
    }
}

TEST(XmlText, TheRulesDecideOnlyWhatXmlAllows)
{
    struct Case {
        const char* name;
        XmlTextRules rules;
        QString input;
        QString expected;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    const QString lone = QString(QChar(char16_t(0xDC00)));
    // The two extremes: this set removes whatever it may and escapes the apostrophe, the next
    // blanks whatever it may and leaves the apostrophe alone. An empty {} in the table means the
    // default rules.
    const XmlTextRules dropAll{XmlForbidden::Drop, XmlAllowed::Drop, XmlAllowed::Drop, XmlAllowed::Drop, true};
    const XmlTextRules blankAll{XmlForbidden::Blank, XmlAllowed::Blank, XmlAllowed::Blank, XmlAllowed::Blank, false};
    // Blanking works per UTF-16 unit, so CR, U+0085 and the emoji's two halves give four spaces.
    // Under the default rules the forbidden characters are blanked too, and four of them plus the
    // lone half give five.
    const Case cases[] = {
        {"entities", {}, QStringLiteral("a&b<c>\"d'"), QStringLiteral("a&amp;b&lt;c&gt;&quot;d&apos;")},
        {"apostrophe as it stands", blankAll, QStringLiteral("'&"), QStringLiteral("'&amp;")},
        {"tab and line feed always stay", dropAll, QStringLiteral("\t\n"), QStringLiteral("\t\n")},
        {"keep by default", {}, QStringLiteral("\r\u0085") + emoji, QStringLiteral("\r\u0085") + emoji},
        {"drop", dropAll, QStringLiteral("a\r\u007F\u0085\u009F") + emoji + QStringLiteral("b"), QStringLiteral("ab")},
        {"blank, a pair as two", blankAll, QStringLiteral("\r\u0085") + emoji, QStringLiteral("    ")},
        {"forbidden blank", {}, QStringLiteral("\u0001\u000B\uFFFE\uFFFF") + lone, QStringLiteral("     ")},
        {"forbidden dropped", dropAll, QStringLiteral("x\u0001\uFFFF") + lone + QStringLiteral("y"),
            QStringLiteral("xy")},
        {"U+FFFD and the private use area stay", dropAll, QStringLiteral("\uFFFD\uE000"),
            QStringLiteral("\uFFFD\uE000")},
        {"empty", {}, QString(), QStringLiteral("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeXmlText(c.input, c.rules), c.expected) << c.name;
    // Needs its own check, since a null QString compares equal to an empty one and the table's
    // last case would pass with either.
    EXPECT_FALSE(EscapeXmlText(QString(), {}).isNull());
    EXPECT_EQ(QLatin1String(XmlDeclaration).size(), 55);
}

TEST(XmlText, TheUtf8FormIsTheSameTextEncoded)
{
    // The bytes are the escaped text's UTF-8 (which holds no lone surrogate): every unit alone
    // between letters under each way of treating what XML allows, then texts of every kind of
    // character under every rule set.
    std::string bytes;
    // AppendXmlTextUtf8 adds to what the string already holds, so it is cleared before each text;
    // sharing one string saves an allocation per call. EscapeXmlText serves as the reference, so
    // the two forms must change together.
    const auto check = [&bytes](const QString& text, const XmlTextRules& r) {
        bytes.clear();
        AppendXmlTextUtf8(bytes, text, r);
        return QByteArray::fromStdString(bytes) == EscapeXmlText(text, r).toUtf8();
    };
    for (const XmlForbidden forbidden : {XmlForbidden::Blank, XmlForbidden::Drop}) {
        for (const XmlAllowed allowed : {XmlAllowed::Keep, XmlAllowed::Blank, XmlAllowed::Drop}) {
            const XmlTextRules r{forbidden, allowed, allowed, allowed, allowed == XmlAllowed::Keep};
            // An assertion, not an expectation: the first mismatch ends the test instead of being
            // reported for thousands of units.
            for (char32_t unit = 0; unit <= 0xFFFF; ++unit)
                ASSERT_TRUE(check(QStringLiteral("a") + QChar(char16_t(unit)) + QStringLiteral("b"), r))
                    << std::hex << unsigned(unit);
        }
    }
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    // The long text mixes two-, three- and four-byte UTF-8 characters with all five escaped ones,
    // CR, controls and a forbidden character, so switching between copying, escaping and replacing
    // is tested within one string.
    const QString texts[] = {QString(high) + low, QString(low) + high, QString(high) + high + low,
        QStringLiteral("x") + high, QStringLiteral("\u00E9\u20AC\U0001F600 <&'\">\r\n\t\u0085\u007F\u0001"), QString()};
    for (const XmlTextRules& r : EveryRuleSet()) {
        for (const QString& text : texts)
            EXPECT_TRUE(check(text, r)) << text.toStdString();
    }
}
