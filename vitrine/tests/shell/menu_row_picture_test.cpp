// The menu row's picture: the width it asks for follows what it shows, a narrow row cuts its
// text, and each part is painted in its place.

#include "vitrine/shell/menu_row_picture.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using vitrine::MenuRowPicture;

namespace {

QFont RowFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

// The row painted at its own width, or at the width given.
QImage Picture(MenuRowPicture& row, qreal width = 0)
{
    row.setSize(QSizeF(width > 0 ? width : row.implicitWidth(), 30));
    QImage image(row.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    row.paint(&painter);
    return image;
}

// The pixels of the rectangle with any ink, and the strongest alpha among them.
struct Ink {
    int pixels = 0;
    int strongest = 0;
};

Ink InkIn(const QImage& image, const QRect& area)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (alpha > 0) {
                ++ink.pixels;
                ink.strongest = std::max(ink.strongest, alpha);
            }
        }
    }
    return ink;
}

TEST(MenuRowPictureTest, ItsWidthFollowsWhatItShowsAndANarrowRowCutsItsText)
{
    MenuRowPicture row;
    row.SetFont(RowFont());
    row.SetText(QStringLiteral("Copy"));
    const QFontMetricsF metrics(RowFont());
    const qreal textOnly = row.TextLeft() + std::ceil(metrics.horizontalAdvance(QStringLiteral("Copy")));
    EXPECT_EQ(row.implicitWidth(), textOnly);
    EXPECT_GE(row.implicitHeight(), MenuRowPicture::IconSide);

    QFont shortcutFont;
    shortcutFont.setPixelSize(MenuRowPicture::ShortcutPixelSize);
    const qreal shortcut = std::ceil(QFontMetricsF(shortcutFont).horizontalAdvance(QStringLiteral("Ctrl+C")));
    row.SetShortcutText(QStringLiteral("Ctrl+C"));
    EXPECT_EQ(row.implicitWidth(), textOnly + row.Spacing() + shortcut);
    row.SetHasSubMenu(true);
    EXPECT_EQ(row.implicitWidth(), textOnly + row.Spacing() + shortcut + row.Spacing() + MenuRowPicture::ArrowSide);
    row.SetHasSubMenu(false);
    row.SetShortcutText(QString());

    // Another language's longer text widens the row; at its width it shows whole, narrower cut.
    row.SetText(QStringLiteral("Copiar la selección"));
    EXPECT_GT(row.implicitWidth(), textOnly);
    row.setWidth(row.implicitWidth());
    EXPECT_EQ(row.ShownText(), QStringLiteral("Copiar la selección"));
    row.setWidth(row.implicitWidth() - 30);
    EXPECT_TRUE(row.ShownText().endsWith(QChar(0x2026))) << row.ShownText().toStdString();
    EXPECT_LT(row.ShownText().size(), row.Text().size());
}

TEST(MenuRowPictureTest, PaintsTheCheckMarkTheIconOrSwatchTheTextAndTheShortcutInTheirPlaces)
{
    MenuRowPicture row;
    row.SetFont(RowFont());
    row.SetText(QStringLiteral("Ruler"));
    row.SetTextColor(Qt::white);
    const QRect check(0, 0, int(MenuRowPicture::CheckSide), 30);
    const QRect icon(int(MenuRowPicture::CheckSide + row.Spacing()), 0, int(MenuRowPicture::IconSide), 30);
    const auto textArea = [&row] { return QRect(int(row.TextLeft()), 0, int(row.width() - row.TextLeft()), 30); };

    QImage plain = Picture(row);
    EXPECT_EQ(InkIn(plain, check).pixels, 0) << "no check mark while not marked";
    EXPECT_EQ(InkIn(plain, icon).pixels, 0) << "no icon without a key";
    EXPECT_GT(InkIn(plain, textArea()).pixels, 0);

    row.SetCheckMarked(true);
    EXPECT_GT(InkIn(Picture(row), check).pixels, 0);

    // A colour shows as a swatch, in place of the icon.
    row.SetIconKey(QStringLiteral("IconCopy"));
    const Ink enabledIcon = InkIn(Picture(row), icon);
    EXPECT_GT(enabledIcon.pixels, 0);
    row.setEnabled(false);
    EXPECT_LT(InkIn(Picture(row), icon).strongest, enabledIcon.strongest) << "a disabled row's icon is faint";
    row.setEnabled(true);
    row.SetIconColor(QColor(0xFF, 0x00, 0x00));
    const QImage swatch = Picture(row);
    EXPECT_EQ(swatch.pixelColor(icon.center().x(), 15), QColor(0xFF, 0x00, 0x00));

    // The shortcut at the right end, after the text.
    row.SetShortcutText(QStringLiteral("Ctrl+R"));
    const QImage withShortcut = Picture(row);
    const QRect rightEnd(int(row.width()) - 20, 0, 20, 30);
    EXPECT_GT(InkIn(withShortcut, rightEnd).pixels, 0);
    const qreal wide = row.width();
    row.SetShortcutText(QString());
    EXPECT_EQ(InkIn(Picture(row, wide), rightEnd).pixels, 0);
}

} // namespace
