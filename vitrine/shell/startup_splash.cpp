#include "vitrine/shell/startup_splash.h"

#include "vitrine/toolkit/icon_dictionary.h"
#include "vitrine/toolkit/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

namespace vitrine {
namespace {

// The shade under the card over the whole item, and the card's picture over it.
class SplashNode : public QSGNode {
public:
    QSGRectangleNode* shade = nullptr;
    QSGImageNode* card = nullptr;
};

} // namespace

StartupSplash::StartupSplash(QString caption, QQuickItem* parent)
    : QQuickItem(parent)
    , m_caption(std::move(caption))
{
    setFlag(ItemHasContents);
    // Made inside its window: the scene change below came before this class was in place.
    FollowColourOf(window());
}

void StartupSplash::FollowColourOf(QQuickWindow* shown)
{
    // The shade is blended over the window's colour here, so it follows that colour.
    if (shown != nullptr)
        connect(shown, &QQuickWindow::colorChanged, this, &QQuickItem::update, Qt::UniqueConnection);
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

QColor StartupSplash::ShadeOver(const QColor& page)
{
    const QRgb under = page.rgb();
    const int keep = 255 - qAlpha(Shade);
    // As the painter blends: each channel times the share of the page the shade lets through.
    const auto channel = [keep](int value, int shade) {
        const int kept = value * keep;
        return shade + ((kept + (kept >> 8) + 0x80) >> 8);
    };
    return QColor(
        channel(qRed(under), qRed(Shade)), channel(qGreen(under), qGreen(Shade)), channel(qBlue(under), qBlue(Shade)));
}

QRect StartupSplash::CardPixels() const
{
    const QRectF card = CardRect();
    return card.width() > 0 ? card.toAlignedRect() : QRect();
}

QImage StartupSplash::CardPicture(qreal devicePixelRatio) const
{
    const QRect pixels = CardPixels();
    if (pixels.isEmpty())
        return {};
    QImage picture((QSizeF(pixels.size()) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // In the item's coordinates, so that a card at half a pixel keeps its place.
    painter.translate(-QPointF(pixels.topLeft()));
    const QRectF card = CardRect();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, CardRadius, CardRadius);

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
        mark->Paint(painter, QRectF(left + Centred(columnWidth, MarkSide), top, MarkSide, MarkSide));
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(CaptionColor));
    painter.drawText(
        QPointF(left + Centred(columnWidth, captionWidth), top + MarkSide + Spacing + metrics.ascent()), m_caption);
    return picture;
}

void StartupSplash::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void StartupSplash::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        FollowColourOf(value.window);
}

QSGNode* StartupSplash::updatePaintNode(QSGNode* old, UpdatePaintNodeData* /*data*/)
{
    QQuickWindow* shown = window();
    if (shown == nullptr) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<SplashNode*>(old);
    if (node == nullptr) {
        node = new SplashNode;
        node->shade = shown->createRectangleNode();
        node->appendChildNode(node->shade);
        m_paintedPixels = QRect();
    }
    // Opaque: the shade over the window's colour as one colour, so that nothing under it is drawn.
    node->shade->setColor(ShadeOver(shown->color()));
    node->shade->setRect(boundingRect());

    const QRect pixels = CardPixels();
    const qreal ratio = shown->effectiveDevicePixelRatio();
    if (pixels.isEmpty()) {
        delete node->card;
        node->card = nullptr;
    } else if (node->card == nullptr || pixels != m_paintedPixels || ratio != m_paintedRatio) {
        // A new node for a new picture: the old one takes its texture with it.
        delete node->card;
        QSGTexture* texture = shown->createTextureFromImage(CardPicture(ratio), QQuickWindow::TextureHasAlphaChannel);
        node->card = shown->createImageNode();
        node->card->setOwnsTexture(true);
        node->card->setTexture(texture);
        node->card->setRect(QRectF(pixels));
        node->card->setSourceRect(QRectF(QPointF(), texture->textureSize()));
        node->appendChildNode(node->card);
    }
    m_paintedPixels = pixels;
    m_paintedRatio = ratio;
    return node;
}

} // namespace vitrine
