// The eight category colours: the index wraps and clamps, the tint is the colour at a fifth of
// its opacity, the grey steps down from 232, and QML reads the same colours from the singleton.

#include "qml_harness.h"
#include "vitrine/toolkit/category_palette.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using vitrine::CategoryPalette;

namespace {

// Always prints without the alpha, so a tint can be compared with its solid colour while the
// opacity is checked apart.
QString Hex(const QColor& color)
{
    return color.name(QColor::HexRgb).toUpper();
}

} // namespace

TEST(CategoryPalette, IndexesWrapAndClampAndEveryFormKeepsTheColour)
{
    struct Case {
        int index;
        const char* solid;
        int grey;
    };
    // Indexes count from 1. Lower ones clamp to the first colour and those above 8 wrap: 9 gives
    // (9 - 1) % 8 = 0, the first again, and 16 gives 7, the last. The grey falls by 18 per step,
    // so index 3 is 232 - 2 * 18 = 196 and index 8 is 232 - 7 * 18 = 106.
    const Case cases[] = {
        {-5, "#2A9D8F", 232},
        {0, "#2A9D8F", 232},
        {1, "#2A9D8F", 232},
        {3, "#C98A1B", 196},
        {8, "#5A6B7D", 106},
        {9, "#2A9D8F", 232},
        {16, "#5A6B7D", 106},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(CategoryPalette::ColorAt(c.index)), QString::fromLatin1(c.solid)) << c.index;
        const QColor tint = CategoryPalette::TintAt(c.index);
        EXPECT_EQ(Hex(tint), QString::fromLatin1(c.solid)) << c.index;
        EXPECT_NEAR(tint.alphaF(), CategoryPalette::TintOpacity, 0.005) << c.index;
        EXPECT_EQ(CategoryPalette::ColorAt(c.index).alpha(), 255) << c.index;
        const QColor grey = CategoryPalette::GreyAt(c.index);
        EXPECT_EQ(grey, QColor(c.grey, c.grey, c.grey)) << c.index;
    }
    EXPECT_EQ(CategoryPalette::Colors().size(), CategoryPalette::Count());
}

TEST(CategoryPalette, QmlReadsTheSameColours)
{
    testsupport::QmlHarness harness;
    QQuickItem* item = harness.Load(QStringLiteral(
        "import QtQuick\nimport Bridge\n"
        "Item { property color first: CategoryPalette.solid(-5); property color last: CategoryPalette.solid(8);"
        " property color tinted: CategoryPalette.tint(9); property color grey: CategoryPalette.grey(8) }"));
    ASSERT_NE(item, nullptr);
    // Checked before the values, because a call that fails inside a binding is reported as a
    // warning, which explains a wrong colour better than the comparisons below.
    EXPECT_TRUE(harness.TakeWarnings().isEmpty());
    EXPECT_EQ(Hex(item->property("first").value<QColor>()), QStringLiteral("#2A9D8F"));
    EXPECT_EQ(Hex(item->property("last").value<QColor>()), QStringLiteral("#5A6B7D"));
    EXPECT_NEAR(item->property("tinted").value<QColor>().alphaF(), CategoryPalette::TintOpacity, 0.005);
    EXPECT_EQ(item->property("grey").value<QColor>(), QColor(106, 106, 106));
}
