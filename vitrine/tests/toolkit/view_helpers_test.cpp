// The shared view helpers: converters, the window title, elapsed-time texts and the ticker,
// and the page-format options.

#include "vitrine/toolkit/converters.h"
#include "vitrine/toolkit/elapsed_time_ticker.h"
#include "vitrine/toolkit/page_format_option.h"
#include "vitrine/toolkit/window_title.h"

#include "platform/errors.h"
#include "testsupport/tasks.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;
using vitrine::ElapsedTimeTicker;

namespace {

// The fraction is clamped to 0 to 1 and spread over the sizes 3 to 26, so 0.5 gives 3 + 0.5 * 23 =
// 14.5. A variant that does not hold a double, such as the integer 1 or the text "0.5", is not
// converted but gives the smallest size, and so does NaN.
TEST(ConvertersTest, UnitToSizeClampsFractionsOfDoublesOnly)
{
    const std::pair<QVariant, double> cases[] = {
        {0.0, 3.0},
        {1.0, 26.0},
        {0.5, 14.5},
        {-4.0, 3.0},
        {7.0, 26.0},
        {QVariant(1), 3.0},
        {QVariant(), 3.0},
        {QStringLiteral("0.5"), 3.0},
        {std::numeric_limits<double>::quiet_NaN(), 3.0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_DOUBLE_EQ(vitrine::UnitToSizeConverter::Convert(value), expected) << value.toString().toStdString();
    // There is no way back from a size: the result is an invalid QVariant, whereas the converter
    // tested next throws.
    EXPECT_FALSE(vitrine::UnitToSizeConverter::ConvertBack(10.0).isValid());
}

// The type counts as well as the value: the integer 3 gives false, as do an empty variant and NaN.
TEST(ConvertersTest, PositiveNumberIsTrueOnlyForPositiveDoubles)
{
    const std::pair<QVariant, bool> cases[] = {
        {0.5, true},
        {0.0, false},
        {-1.0, false},
        {QVariant(3), false},
        {QVariant(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(vitrine::PositiveNumberConverter::Convert(value), expected) << value.toString().toStdString();
    EXPECT_THROW(vitrine::PositiveNumberConverter::ConvertBack(true), platform::NotSupportedError);
}

TEST(WindowTitleTest, ShowsTheEndpointOnlyWhenThereIsOne)
{
    EXPECT_EQ(vitrine::WindowTitle::Compose(QString()), QStringLiteral("Bridge"));
    EXPECT_EQ(vitrine::WindowTitle::Compose(QStringLiteral("")), QStringLiteral("Bridge"));
    // An endpoint of nothing but white space counts as none, so no dangling " - " appears.
    EXPECT_EQ(vitrine::WindowTitle::Compose(QStringLiteral(" \t ")), QStringLiteral("Bridge"));
    EXPECT_EQ(vitrine::WindowTitle::Compose(QStringLiteral("as400:23")), QStringLiteral("Bridge - as400:23"));
}

// Parts of a second are cut off, not rounded: 59900 ms is still "59s". From one minute on the
// seconds take two digits, and minutes are not turned into hours: 3725 s is 62 * 60 + 5, so "62m
// 05s".
TEST(ElapsedTimeTickerTest, FormatsSecondsThenMinutes)
{
    const std::pair<std::chrono::nanoseconds, QString> cases[] = {
        {0ms, QStringLiteral("0s")},
        {59900ms, QStringLiteral("59s")},
        {60s, QStringLiteral("1m 00s")},
        {125s, QStringLiteral("2m 05s")},
        {3725s, QStringLiteral("62m 05s")},
    };
    for (const auto& [elapsed, expected] : cases)
        EXPECT_EQ(ElapsedTimeTicker::FormatElapsed(elapsed), expected);
}

TEST(ElapsedTimeTickerTest, TicksWhileRunningAndClearsOnStop)
{
    EXPECT_THROW(ElapsedTimeTicker(nullptr), platform::ArgumentNullError);
    QStringList texts;
    ElapsedTimeTicker ticker([&](const QString& text) { texts << text; });

    ticker.Stop();
    EXPECT_EQ(texts, QStringList{QString()}) << "stopping an idle ticker still clears";

    texts.clear();
    ticker.Start();
    // Start delivers two texts before it returns: an empty one that clears the old display, then
    // "0s" without waiting for the first tick.
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("0s")}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return texts.contains(QStringLiteral("1s")); }, 5s));

    // A restart counts from zero again.
    texts.clear();
    ticker.Start();
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("0s")}));
    // The third text is the first one from a tick after the restart. That it is still "0s" shows
    // that the earlier second was forgotten and that ticks come more often than once a second.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return texts.size() >= 3; }, 5s));
    EXPECT_EQ(texts[2], QStringLiteral("0s"));

    ticker.Stop();
    const qsizetype stopped = texts.size();
    EXPECT_EQ(texts.last(), QString());
    // This wait is expected to run out, so the test spends the full 700 ms here.
    EXPECT_FALSE(testsupport::WaitUntil([&] { return texts.size() > stopped; }, 700ms)) << "no tick after stop";
}

TEST(PageFormatOptionTest, NamesFollowTheFormatWithA4ForUnknownValues)
{
    using vitrine::PageFormatOption;
    using vitrine::PdfPageFormat;
    EXPECT_EQ(PageFormatOption(PdfPageFormat::Letter).Name(), QStringLiteral("Letter"));
    EXPECT_EQ(PageFormatOption(PdfPageFormat::Tabloid).NameKey(), QStringLiteral("PageFormatTabloid"));
    // The number 7 has no name of its own, so the key, the name and the binding all have to agree
    // on A4.
    const PageFormatOption seven(static_cast<PdfPageFormat>(7));
    EXPECT_EQ(seven.NameKey(), QStringLiteral("PageFormatA4"));
    EXPECT_EQ(seven.Name(), QStringLiteral("A4"));
    // Compares pointers: the option hands out the service's shared text for the key rather than
    // one of its own.
    EXPECT_EQ(
        seven.NameBinding(), vitrine::LocalizationService::Instance()->GetBinding(QStringLiteral("PageFormatA4")));
    // Two separate objects are equal when their formats are.
    EXPECT_EQ(PageFormatOption(PdfPageFormat::Legal), PageFormatOption(PdfPageFormat::Legal));
    EXPECT_NE(PageFormatOption(PdfPageFormat::Legal), PageFormatOption(PdfPageFormat::A4));
}

} // namespace
