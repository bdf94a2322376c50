/*
 * Turns a 1-based category index into a solid colour, a translucent tint or a grey. ColorAt and
 * GreyAt both reduce the index through Position, and TintAt starts from ColorAt, so the three
 * forms wrap at the same place. NextColorIndex works the other way, choosing an index for a new
 * item.
 */
#include "vitrine/toolkit/category_palette.h"

#include <QJSEngine>

namespace vitrine {

CategoryPalette::CategoryPalette(QObject* parent)
    : QObject(parent)
{
}

CategoryPalette& CategoryPalette::Instance()
{
    static CategoryPalette palette;
    return palette;
}

CategoryPalette* CategoryPalette::create(QQmlEngine*, QJSEngine*)
{
    CategoryPalette* palette = &Instance();
    QJSEngine::setObjectOwnership(palette, QJSEngine::CppOwnership);
    return palette;
}

const QList<QColor>& CategoryPalette::Colors()
{
    static const QList<QColor> colors{
        QColor(0x2A, 0x9D, 0x8F), // teal
        QColor(0x3B, 0x6F, 0xC4), // blue
        QColor(0xC9, 0x8A, 0x1B), // amber
        QColor(0x7B, 0x5C, 0xC4), // violet
        QColor(0xC4, 0x50, 0x6B), // rose
        QColor(0x4F, 0x8A, 0x3A), // green
        QColor(0xB8, 0x61, 0x2E), // rust
        QColor(0x5A, 0x6B, 0x7D), // slate
    };
    return colors;
}

int CategoryPalette::Position(int index)
{
    // The test also keeps negative operands away from %, whose result would then be negative and
    // fall outside the list.
    return index < 1 ? 0 : (index - 1) % ColorCount;
}

QColor CategoryPalette::ColorAt(int index)
{
    return Colors()[Position(index)];
}

QColor CategoryPalette::TintAt(int index)
{
    QColor tint = ColorAt(index);
    tint.setAlphaF(float(TintOpacity));
    return tint;
}

QColor CategoryPalette::GreyAt(int index)
{
    const int level = LightestGrey - GreyStep * Position(index);
    return QColor(level, level, level);
}

int CategoryPalette::NextColorIndex(const QList<int>& usedIndexes)
{
    for (int color = 1; color <= ColorCount; ++color) {
        if (!usedIndexes.contains(color))
            return color;
    }
    // Duplicates count towards the size: nine entries covering all eight colours give 9 % 8 + 1 =
    // 2.
    return int(usedIndexes.size() % ColorCount) + 1;
}

} // namespace vitrine
