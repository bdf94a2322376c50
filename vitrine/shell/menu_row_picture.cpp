/*
 * Lays out and paints a menu row, and derives the item's implicit size from the same measurements.
 * Setters pass through Assign, which stores the value, measures again if the size depends on it,
 * asks for a repaint and then signals. Shaped texts are cached behind m_textsMeasured, and the
 * setters for the texts and the font must clear that flag before they call Assign. Painting places
 * the check mark and icon from the left and the arrow and shortcut from the right, so its steps
 * have to agree with TextLeft and RightPartWidth.
 */
#include "vitrine/shell/menu_row_picture.h"

#include "vitrine/toolkit/icons_log.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vitrine {
namespace {

// Where an item of size inner starts when centred in outer, as Qt Quick centres it.
qreal Centred(qreal outer, qreal inner)
{
    // Rounded to a whole pixel: a 15 high icon in a 24 high row gives 4.5 and starts at 5, and a
    // 14 high check mark also starts at 5.
    return std::round((outer - inner) / 2);
}

std::shared_ptr<const IconImage> LookUp(const QString& key)
{
    // An empty key means a row without an icon and is not worth a warning; only a key that finds
    // nothing is logged.
    if (key.isEmpty())
        return nullptr;
    auto image = IconDictionary::Application().Lookup(key);
    if (!image)
        qCWarning(lcIcons) << "No icon has the key" << key;
    return image;
}

} // namespace

MenuRowPicture::MenuRowPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // paint() reads isEnabled() for the icon's opacity, and no setter here covers that state.
    connect(this, &QQuickItem::enabledChanged, this, [this] { update(); });
    // An item made directly in C++ gets no componentComplete() from a QML engine, so this gives it
    // its first implicit size.
    Measure();
}

template <typename T>
void MenuRowPicture::Assign(T& field, const T& value, bool resizes, void (MenuRowPicture::*changed)())
{
    if (field == value)
        return;
    field = value;
    // Measured before the signal, so that a slot of the signal already sees the new implicit size.
    if (resizes)
        Measure();
    update();
    emit(this->*changed)();
}

void MenuRowPicture::SetText(const QString& text)
{
    // Compared with the old text, so it must come before Assign stores the new one. Afterwards the
    // two would be equal and the old shaped line would go on being painted.
    m_textsMeasured = m_textsMeasured && m_text == text;
    Assign(m_text, text, true, &MenuRowPicture::textChanged);
}

void MenuRowPicture::SetShortcutText(const QString& text)
{
    m_textsMeasured = m_textsMeasured && m_shortcutText == text;
    Assign(m_shortcutText, text, true, &MenuRowPicture::shortcutTextChanged);
}

void MenuRowPicture::SetIconKey(const QString& key)
{
    // The icon is looked up only for a new key, which again needs the old key still in place. The
    // row is not measured, since the icon's place is reserved with or without an icon.
    if (m_iconKey != key)
        m_icon = LookUp(key);
    Assign(m_iconKey, key, false, &MenuRowPicture::iconKeyChanged);
}

void MenuRowPicture::SetIconColor(const QColor& color)
{
    Assign(m_iconColor, color, false, &MenuRowPicture::iconColorChanged);
}

void MenuRowPicture::SetCheckMarked(bool marked)
{
    Assign(m_checkMarked, marked, false, &MenuRowPicture::checkMarkedChanged);
}

void MenuRowPicture::SetHasSubMenu(bool has)
{
    Assign(m_hasSubMenu, has, true, &MenuRowPicture::hasSubMenuChanged);
}

void MenuRowPicture::SetFont(const QFont& font)
{
    m_textsMeasured = m_textsMeasured && m_font == font;
    Assign(m_font, font, true, &MenuRowPicture::fontChanged);
}

void MenuRowPicture::SetSpacing(qreal spacing)
{
    // The shaped texts stay valid, because spacing only enters the sums made from their widths.
    Assign(m_spacing, spacing, true, &MenuRowPicture::spacingChanged);
}

void MenuRowPicture::SetTextColor(const QColor& color)
{
    Assign(m_textColor, color, false, &MenuRowPicture::textColorChanged);
}

void MenuRowPicture::SetShortcutColor(const QColor& color)
{
    Assign(m_shortcutColor, color, false, &MenuRowPicture::shortcutColorChanged);
}

void MenuRowPicture::SetSwatchBorderColor(const QColor& color)
{
    Assign(m_swatchBorderColor, color, false, &MenuRowPicture::swatchBorderColorChanged);
}

QFont MenuRowPicture::ShortcutFont() const
{
    // Only the family is taken over; the row font's size, weight and style do not reach the
    // shortcut.
    QFont font(m_font.family());
    font.setPixelSize(ShortcutPixelSize);
    return font;
}

// With a spacing of 8, a shortcut 40 wide and an arrow, this is 8 + 40 + 8 + 12 = 68; with neither
// it is 0.
qreal MenuRowPicture::RightPartWidth() const
{
    MeasureTexts();
    qreal right = 0;
    if (!m_shortcutText.isEmpty())
        right += m_spacing + m_shortcutLine.width;
    if (m_hasSubMenu)
        right += m_spacing + ArrowSide;
    return right;
}

MenuRowPicture::Line MenuRowPicture::MeasureLine(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    // Height and ascent come from the font alone, so a row with an empty text keeps its height.
    Line line{0, std::ceil(metrics.height()), metrics.ascent(), nullptr};
    if (text.isEmpty())
        return line;
    line.shaped = std::make_shared<QTextLayout>(text, font);
    line.shaped->setCacheEnabled(true);
    line.shaped->beginLayout();
    // The line gets no width of its own, so endLayout() puts the whole text on it unwrapped. Its
    // advance is therefore read only after that call.
    const QTextLine shapedLine = line.shaped->createLine();
    line.shaped->endLayout();
    line.width = std::ceil(shapedLine.horizontalAdvance());
    return line;
}

void MenuRowPicture::PaintLine(QPainter& painter, const Line& line, qreal left, qreal baseline)
{
    if (!line.shaped)
        return;
    const QTextLine shapedLine = line.shaped->lineAt(0);
    // A layout is drawn from its top, not its baseline: a baseline at 16 and an ascent of 11 put
    // the top at 5.
    line.shaped->draw(&painter, QPointF(left, baseline - shapedLine.ascent()));
}

void MenuRowPicture::MeasureTexts() const
{
    if (m_textsMeasured)
        return;
    m_textLine = MeasureLine(m_font, m_text);
    m_shortcutLine = m_shortcutText.isEmpty() ? Line{} : MeasureLine(ShortcutFont(), m_shortcutText);
    m_textsMeasured = true;
}

void MenuRowPicture::Measure()
{
    if (!isComponentComplete())
        return;
    MeasureTexts();
    // With a spacing of 8 the text starts at 14 + 8 + 15 + 8 = 45, so a text 60 wide with nothing
    // at its right asks for 105.
    setImplicitWidth(TextLeft() + m_textLine.width + RightPartWidth());
    setImplicitHeight(std::max({CheckSide, IconSide, m_textLine.height}));
}

void MenuRowPicture::componentComplete()
{
    // The base class goes first: until it has run, isComponentComplete() is false and Measure()
    // would return without doing anything.
    QQuickPaintedItem::componentComplete();
    Measure();
}

QString MenuRowPicture::ShownText() const
{
    MeasureTexts();
    // At a width of 200, with 45 at the left and 68 at the right, 87 remain for the text. A row
    // too narrow even for the fixed parts gives 0, not a negative width.
    const qreal room = std::max<qreal>(0, width() - TextLeft() - RightPartWidth());
    // Whole where it fits, which needs no second shaping.
    if (m_textLine.width <= room)
        return m_text;
    return QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, room);
}

void MenuRowPicture::paint(QPainter* painter)
{
    MeasureTexts();
    const qreal h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_checkMarked) {
        if (const auto check = IconDictionary::Application().Lookup(QStringLiteral("IconCheck")))
            check->Paint(*painter, QRectF(0, Centred(h, CheckSide), CheckSide, CheckSide));
    }
    const QRectF iconBox(CheckSide + m_spacing, Centred(h, IconSide), IconSide, IconSide);
    // Any alpha above 0 lets the swatch win over an icon that is also set; the default transparent
    // colour leaves the place to the icon.
    if (m_iconColor.alpha() > 0) {
        painter->setPen(QPen(m_swatchBorderColor, 1));
        painter->setBrush(m_iconColor);
        // The border's line on whole pixels, inside the swatch's square.
        const QRectF swatch = iconBox.adjusted(SwatchInset, SwatchInset, -SwatchInset, -SwatchInset);
        // Half a pixel in, the 1 wide pen fills whole pixels: a swatch edge at 23 is drawn at 23.5
        // and covers 23 to 24.
        painter->drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), SwatchRadius, SwatchRadius);
    } else if (m_icon) {
        painter->setOpacity(isEnabled() ? 1.0 : DisabledIconOpacity);
        m_icon->Paint(*painter, iconBox);
        // Set back so that the arrow and the texts after it are not faded too.
        painter->setOpacity(1.0);
    }

    // Moves left as parts are placed: at a width of 200 the arrow starts at 188, and a shortcut 40
    // wide ends at 180 and starts at 140.
    qreal right = width();
    if (m_hasSubMenu) {
        right -= ArrowSide;
        if (const auto arrow = IconDictionary::Application().Lookup(QStringLiteral("IconChevronRight")))
            arrow->Paint(*painter, QRectF(right, Centred(h, ArrowSide), ArrowSide, ArrowSide));
        right -= m_spacing;
    }
    if (!m_shortcutText.isEmpty()) {
        right -= m_shortcutLine.width;
        painter->setPen(m_shortcutColor);
        PaintLine(*painter, m_shortcutLine, right, Centred(h, m_shortcutLine.height) + m_shortcutLine.ascent);
    }
    painter->setPen(m_textColor);
    const QPointF textAt(TextLeft(), Centred(h, m_textLine.height) + m_textLine.ascent);
    const QString shown = ShownText();
    // A whole text reuses the cached shaping; only a cut one is shaped again, by drawText, at the
    // same baseline.
    if (shown == m_text) {
        PaintLine(*painter, m_textLine, textAt.x(), textAt.y());
    } else {
        painter->setFont(m_font);
        painter->drawText(textAt, shown);
    }
}

} // namespace vitrine
