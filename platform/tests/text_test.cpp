/*
 * Covers the text helpers: case-blind comparison and hashing, placeholder formatting,
 * culture-aware and invariant value text, lossy Latin-1 encoding and line-ending replacement. The
 * comparison and the hash have to agree, so that strings differing only in case can serve as one
 * key. Formatting works on arguments that are already strings, while the value helpers turn
 * variants into such text.
 */
#include "platform/errors.h"
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Text, OrdinalIgnoreCaseOrdersByUpperCaseUnits)
{
    // Upper-casing puts '_' (0x5F) after the letters; lower-casing would put it before.
    EXPECT_GT(CompareOrdinalIgnoreCase(QStringLiteral("A_"), QStringLiteral("ab")), 0);
    EXPECT_EQ(CompareOrdinalIgnoreCase(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    // When one text is a prefix of the other, the shorter sorts first.
    EXPECT_LT(CompareOrdinalIgnoreCase(QStringLiteral("ab"), QStringLiteral("ABC")), 0);
    EXPECT_TRUE(EqualsOrdinalIgnoreCase(QStringLiteral("dsp01"), QStringLiteral("DSP01")));
    EXPECT_EQ(HashOrdinalIgnoreCase(QStringLiteral("dsp01")), HashOrdinalIgnoreCase(QStringLiteral("DsP01")));
    EXPECT_EQ(ToUpperInvariant(QStringLiteral("straße")), QStringLiteral("STRAßE")); // one unit stays one unit
}

struct CompositeCase {
    const char* format;
    QStringList arguments;
    const char* expected;
};

TEST(Text, CompositeFormat)
{
    // A number after the comma is a minimum width: 4 pads "ab" on the left, -4 on the right. The
    // N0 after the colon leaves a string argument as it is, and doubled braces give single ones.
    const CompositeCase cases[] = {
        {"{0}:{1}", {QStringLiteral("host"), QStringLiteral("23")}, "host:23"},
        {"{1} before {0}", {QStringLiteral("a"), QStringLiteral("b")}, "b before a"},
        {"{{literal}} {0}", {QStringLiteral("x")}, "{literal} x"},
        {"[{0,4}] [{0,-4}]", {QStringLiteral("ab")}, "[  ab] [ab  ]"},
        {"{0:N0} items", {QStringLiteral("3")}, "3 items"},
        {"no placeholders", {}, "no placeholders"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatComposite(QString::fromUtf8(c.format), c.arguments), QString::fromUtf8(c.expected)) << c.format;
}

TEST(Text, CompositeFormatErrors)
{
    // With one argument only index 0 exists, so {1} is out of range; a lone closing brace is
    // refused as well.
    for (const char* bad : {"{0", "{1}", "{x}", "a } b"})
        EXPECT_THROW(FormatComposite(QString::fromUtf8(bad), {QStringLiteral("only")}), FormatError) << bad;
}

TEST(Text, ValuesFollowTheCultureWithoutGroupSeparators)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatValue(QVariant(12345), german), QStringLiteral("12345"));
    EXPECT_EQ(FormatValue(QVariant(1.5), german), QStringLiteral("1,5"));
    EXPECT_EQ(FormatInvariant(QVariant(1.5)), QStringLiteral("1.5"));
    EXPECT_EQ(FormatInvariant(QVariant(true)), QStringLiteral("True"));
    EXPECT_EQ(FormatInvariant(QVariant()), QString());
}

TEST(Text, Latin1LossyGivesOneQuestionMarkPerCodePoint)
{
    // é has a Latin-1 byte, 0xE9. The euro sign and the emoji do not, and the emoji gives one
    // question mark although it is two UTF-16 units.
    const QString text = QStringLiteral("é€") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("x");
    EXPECT_EQ(EncodeLatin1Lossy(text), QByteArray("\xE9??x"));
    // Starting at -1 shows that the count is written; the later 0 shows that it is set afresh on
    // each call, not added to.
    qsizetype replaced = -1;
    EXPECT_EQ(EncodeLatin1Lossy(text, replaced), QByteArray("\xE9??x"));
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(EncodeLatin1Lossy(QStringLiteral("plain"), replaced), QByteArray("plain"));
    EXPECT_EQ(replaced, 0);
}

TEST(Text, LineEndingsAreNormalised)
{
    const QString mixed = QStringLiteral("a\r\nb\rc\nd\u0085e\u2028f\u2029g\fh");
    EXPECT_EQ(ReplaceLineEndings(mixed, QStringLiteral("|")), QStringLiteral("a|b|c|d|e|f|g|h"));
    // The default replacement is a line feed, and each CR LF pair counts as one ending, so two
    // pairs give two.
    EXPECT_EQ(ReplaceLineEndings(QStringLiteral("\r\n\r\n")), QStringLiteral("\n\n"));
}
