#include "vitrine/shell/startup_splash.h"

#include "vitrine/toolkit/icon_dictionary.h"
#include "vitrine/toolkit/theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vitrine {

StartupSplash::StartupSplash(QString caption, QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_caption(std::move(caption))
{
    setAntialiasing(true);
}

QRectF StartupSplash::CardRect() const
{
    const qreal cardWidth = std::min(CardWidth, width() - 2 * CardMargin);
    return {Centred(width(), cardWidth), Centred(height(), CardHeight), cardWidth, CardHeight};
}

qreal StartupSplash::Centred(qreal outer, qreal inner)
{
    // As Qt Quick centres an item: a whole size moves by whole pixels.
    const qreal half = inner == std::floor(inner) ? std::round(inner / 2) : inner / 2;
    return outer / 2 - half;
}

void StartupSplash::paint(QPainter* painter)
{
    painter->fillRect(boundingRect(), QColor::fromRgba(Shade));
    const QRectF card = CardRect();
    if (card.width() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(card, CardRadius, CardRadius);

    // A column of the mark over the caption, centred in the card.
    QFont font(Theme::PreferredFontFamily());
    font.setPixelSize(CaptionPixelSize);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal captionWidth = metrics.horizontalAdvance(m_caption);
    const qreal captionHeight = std::ceil(metrics.height());
    const qreal columnWidth = std::max(MarkSide, captionWidth);
    const qreal left = card.left() + Centred(card.width(), columnWidth);
    const qreal top = card.top() + Centred(card.height(), MarkSide + Spacing + captionHeight);
    if (const auto mark = IconDictionary::Application().Lookup(QStringLiteral("IconApplication")))
        mark->Paint(*painter, QRectF(left + Centred(columnWidth, MarkSide), top, MarkSide, MarkSide));
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(CaptionColor));
    painter->drawText(
        QPointF(left + Centred(columnWidth, captionWidth), top + MarkSide + Spacing + metrics.ascent()), m_caption);
}

} // namespace vitrine
