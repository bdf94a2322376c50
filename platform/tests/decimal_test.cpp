// Decimal: text in and out with the scale kept, exact arithmetic, rounding half to even where a
// result does not fit, comparison by value, and the failures.

#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

using platform::Decimal;
using platform::MidpointRounding;

namespace {

// Goes through the throwing Parse, so a mistyped number in a test fails with an exception instead
// of yielding some default value.
Decimal D(const char* text)
{
    return Decimal::Parse(QString::fromLatin1(text));
}

// Comparing text, not values, makes the scale visible: 1.50 and 1.5 are equal as Decimals but
// differ here.
std::string Text(const Decimal& d)
{
    return d.ToString().toStdString();
}

} // namespace

TEST(Decimal, TextKeepsTheScaleItWasGiven)
{
    // Digits after the point set the scale, trailing zeros included, and an exponent shifts it:
    // 12E-3 has scale 3 and reads 0.012, while 1.5e2 ends at scale 0 as 150. Leading zeros, a plus
    // sign and the sign of zero are not kept.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.50", "1.50"},
        {"-0.084", "-0.084"},
        {" +7 ", "7"},
        {"0.00", "0.00"},
        {"-0", "0"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1.5e2", "150"},
        {"12E-3", "0.012"},
        {"007.10", "7.10"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        // More than 28 decimals round half to even at the 28th.
        {"0.00000000000000000000000000005", "0.0000000000000000000000000000"},
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"1.23456789012345678901234567891", "1.2345678901234567890123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Text(D(c.in)), c.out);
        // The text written as bytes is the same.
        char bytes[Decimal::MaxTextLength];
        // WriteInvariant returns the end of what it wrote, so the string is built from that range
        // and relies on no terminator.
        EXPECT_EQ(std::string(static_cast<const char*>(bytes), static_cast<const char*>(D(c.in).WriteInvariant(bytes))),
            c.out);
    }
    char bytes[Decimal::MaxTextLength];
    // These values strain the buffer and the digit loop. 2 to the 95th has 29 digits, so at scale
    // 28 with a minus sign it takes 31 characters, as does the negative 1 at scale 28 with its
    // padding zeros. The others are the longest negative integer and a one followed by nineteen
    // zeros, whose zeros must all be written.
    for (const Decimal& d : {Decimal::MinValue(), Decimal::FromParts((unsigned __int128)(1) << 95, 28, true),
             Decimal::FromParts(10000000000000000000ULL, 0, false), Decimal::FromParts(1, 28, true)}) {
        const char* end = d.WriteInvariant(bytes);
        EXPECT_LE(end - bytes, Decimal::MaxTextLength);
        EXPECT_EQ(std::string(static_cast<const char*>(bytes), end), Text(d));
    }
}

TEST(Decimal, ParseTellsNoNumberFromOutOfRange)
{
    // Blanks are accepted around a number, as in " +7 " above, but not inside it, and a comma is
    // not a decimal point.
    for (const char* bad : {"", " ", "abc", "1.2.3", "--1", "1e", "1,5", "0x10", "1 2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Decimal::TryParse(QString::fromLatin1(bad)));
        EXPECT_THROW(D(bad), platform::FormatError);
    }
    // The first entry is one above the largest value. TryParse answers both kinds of failure with
    // an empty optional, so only the type of Parse's exception tells them apart.
    for (const char* big : {"79228162514264337593543950336", "1e29", "-1e40"}) {
        SCOPED_TRACE(big);
        EXPECT_FALSE(Decimal::TryParse(QString::fromLatin1(big)));
        EXPECT_THROW(D(big), platform::OverflowError);
    }
}

TEST(Decimal, ArithmeticIsExactWhereTheResultFits)
{
    // The cost of 10,000 input and 3,600 output tokens at 3 and 15 per million.
    const Decimal cost = (Decimal(10000) * Decimal(3) + Decimal(3600) * Decimal(15)) / Decimal(1000000);
    // 30,000 plus 54,000 is 84,000, and divided by a million that is 0.084. IsIdenticalTo also
    // demands scale 3, which plain equality would not.
    EXPECT_TRUE(cost.IsIdenticalTo(D("0.084")));
    EXPECT_EQ(Text(D("0.1") + D("0.2")), "0.3");
    // A sum takes the larger scale of its operands, even when the result is whole or zero.
    EXPECT_EQ(Text(D("1.50") + D("2.5")), "4.00");
    EXPECT_EQ(Text(D("1.50") - D("1.50")), "0.00");
    EXPECT_EQ(Text(D("2") - D("3.25")), "-1.25");
    // A product adds the scales: one decimal and two give three, so 0.3 is written with trailing
    // zeros.
    EXPECT_EQ(Text(D("-1.5") * D("0.20")), "-0.300");
    EXPECT_EQ(Text(D("1") / D("8")), "0.125");
    EXPECT_EQ(Text(D("10") / D("4")), "2.5");
    // An exact quotient has as many decimals as it needs, but keeps those the dividend has beyond
    // the divisor: 2 minus 0 here.
    EXPECT_EQ(Text(D("1.00") / D("1")), "1.00");
    EXPECT_EQ(Text(D("-6") / D("-3")), "2");
}

TEST(Decimal, InexactResultsRoundHalfToEvenAtTheLargestScaleThatFits)
{
    EXPECT_EQ(Text(D("1") / D("3")), "0.3333333333333333333333333333");
    EXPECT_EQ(Text(D("2") / D("3")), "0.6666666666666666666666666667");
    EXPECT_EQ(Text(D("10") / D("3")), "3.3333333333333333333333333333");
    // The digits must stay within 79228162514264337593543950335 once the point is removed. With 24
    // decimals they come to about 3.3e28 and fit; a 25th would make 3.3e29.
    EXPECT_EQ(Text(D("100000") / D("3")), "33333.333333333333333333333333");
    // 28 + 28 decimals of a product are cut back to 28.
    EXPECT_EQ(Text(D("0.0000000000000000000000000015") * D("0.5")), "0.0000000000000000000000000008");
    // In units of the 28th decimal, 15 halved is 7.5 and goes up to the even 8, while 25 halved is
    // 12.5 and goes down to the even 12.
    EXPECT_EQ(Text(D("0.0000000000000000000000000025") * D("0.5")), "0.0000000000000000000000000012");
}

TEST(Decimal, ResultsBeyondTheRangeOverflow)
{
    EXPECT_THROW(Decimal::MaxValue() + Decimal(1), platform::OverflowError);
    EXPECT_THROW(Decimal::MinValue() - Decimal(1), platform::OverflowError);
    EXPECT_THROW(Decimal::MaxValue() * D("1.1"), platform::OverflowError);
    EXPECT_THROW(Decimal::MaxValue() / D("0.5"), platform::OverflowError);
    // Division by zero has its own error type, apart from a result that is merely too large.
    EXPECT_THROW(Decimal(1) / Decimal(0), platform::DivideByZeroError);
    // Rounding away a fraction keeps a large value in range.
    EXPECT_EQ(Text(D("7922816251426433759354395033.4") * D("10")), "79228162514264337593543950334");
}

TEST(Decimal, RoundingModes)
{
    // The modes differ only at an exact midpoint whose lower neighbour is even: 841.885 gives
    // 841.88 or 841.89, while 1.015 gives 1.02 either way. Asking for more decimals than the value
    // has adds no zeros.
    const struct {
        const char* value;
        int decimals;
        const char* toEven;
        const char* awayFromZero;
    } cases[] = {
        {"2.5", 0, "2", "3"},
        {"3.5", 0, "4", "4"},
        {"-2.5", 0, "-2", "-3"},
        {"2.51", 0, "3", "3"},
        {"1.005", 2, "1.00", "1.01"},
        {"1.015", 2, "1.02", "1.02"},
        {"841.885", 2, "841.88", "841.89"},
        {"1.2", 3, "1.2", "1.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Text(D(c.value).Round(c.decimals)), c.toEven);
        EXPECT_EQ(Text(D(c.value).Round(c.decimals, MidpointRounding::AwayFromZero)), c.awayFromZero);
    }
    // Truncation goes towards zero; rounding down would give -8.
    EXPECT_EQ(Text(D("-7.9").Truncate()), "-7");
    EXPECT_EQ(Text(D("1.500").Normalized()), "1.5");
    // Normalizing strips zeros after the point only, since those of 100 are part of the value.
    EXPECT_EQ(Text(D("100").Normalized()), "100");
}

TEST(Decimal, ComparesByValueAndHashesEqualValuesAlike)
{
    EXPECT_EQ(D("1.50"), D("1.5"));
    EXPECT_FALSE(D("1.50").IsIdenticalTo(D("1.5")));
    EXPECT_EQ(D("0.00"), D("-0"));
    EXPECT_LT(D("-2"), D("-1.5"));
    EXPECT_LT(D("-0.001"), D("0"));
    EXPECT_GT(D("10"), D("9.99999"));
    EXPECT_LT(D("2"), D("10"));
    // Values that compare equal must hash alike or a QHash lookup would miss them, so the scale
    // may not influence the hash.
    EXPECT_EQ(qHash(D("1.50")), qHash(D("1.5")));
}

TEST(Decimal, ConversionsToAndFromOtherNumbers)
{
    EXPECT_EQ(Text(Decimal(std::numeric_limits<std::int64_t>::max())), "9223372036854775807");
    EXPECT_EQ(Text(Decimal(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    // The lowest int64 has a magnitude one above the highest, so a conversion that checks the
    // magnitude against the maximum would wrongly refuse it.
    EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).TryToInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(D("42.000").TryToInt64(), 42);
    EXPECT_FALSE(D("42.5").TryToInt64());
    EXPECT_FALSE(D("9223372036854775808").TryToInt64());
    EXPECT_EQ(Text(Decimal::FromDouble(0.1)), "0.1");
    EXPECT_EQ(Text(Decimal::FromDouble(-1234.5)), "-1234.5");
    EXPECT_EQ(Text(Decimal::FromDouble(1.0 / 3.0)), "0.333333333333333");
    EXPECT_THROW(Decimal::FromDouble(std::numeric_limits<double>::quiet_NaN()), platform::ArgumentError);
    EXPECT_THROW(Decimal::FromDouble(1e30), platform::OverflowError);
    // The double's 15 significant digits, at the smallest scale that holds them, across the
    // range: the same as the text of "%.14e" parsed and normalized.
    std::mt19937_64 random(38);
    // The default seed is replaced by a fixed one, so every run sees the same 20,000 values and a
    // failure can be repeated.
    for (int i = 0; i < 20000; ++i) {
        // Exponents run from -40 to 29 and the factor reaches about 142,857, so the samples cover
        // values that round to zero as well as values beyond the range.
        const int exponent = int(random() % 70) - 40;
        const double d = (double(random() % 2000000) - 1000000.0) / 7.0 * std::pow(10.0, exponent);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.14e", d);
        const std::optional<Decimal> parsed = Decimal::TryParse(QString::fromLatin1(expected));
        // The text printed by snprintf is a well-formed number, so an empty result can only mean
        // overflow, and FromDouble has to agree.
        if (!parsed) {
            EXPECT_THROW(Decimal::FromDouble(d), platform::OverflowError) << expected;
            continue;
        }
        const Decimal converted = Decimal::FromDouble(d);
        ASSERT_TRUE(converted.IsIdenticalTo(parsed->Normalized())) << expected << " " << Text(converted);
    }
    EXPECT_EQ(Text(Decimal::FromDouble(-0.0)), "0");
    EXPECT_EQ(Text(Decimal::FromDouble(1e20)), "100000000000000000000");
    EXPECT_EQ(Text(Decimal::FromDouble(2.5e-28)), "0.0000000000000000000000000002") << "rounded at 28 decimals";
    EXPECT_DOUBLE_EQ(D("1.25").ToDouble(), 1.25);
}

TEST(Decimal, CultureTextUsesTheCulturesSeparators)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    EXPECT_EQ(D("0.084").ToString(english), QStringLiteral("0.084"));
    EXPECT_EQ(D("0.084").ToString(spanish), QStringLiteral("0,084"));
    // The second argument turns grouping on; without it the number carries no thousands
    // separators.
    EXPECT_EQ(D("-1234567.50").ToString(english, true), QStringLiteral("-1,234,567.50"));
    EXPECT_EQ(D("-1234567.50").ToString(spanish, true), QStringLiteral("-1.234.567,50"));
    EXPECT_EQ(D("123").ToString(english, true), QStringLiteral("123"));
}
