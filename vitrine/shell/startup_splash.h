#pragma once
// What the desktop window shows before its page exists: the splash of the main view (the
// application's mark and the product line on a white card over the darkened page), drawn
// without QML, so that the window's first frame costs no QML engine work. The page's own
// splash takes its place as soon as the page is made.
//
// The shade is a plain rectangle of the scene graph and only the card is a picture: the first
// frame fills, copies and blends the card's pixels, not the whole window's.

#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRect>
#include <QString>

namespace vitrine {

class VITRINE_EXPORT StartupSplash : public QQuickItem {
    Q_OBJECT

public:
    // The main view's splash measures.
    static constexpr qreal CardWidth = 360;
    static constexpr qreal CardHeight = 200;
    static constexpr qreal CardMargin = 16;
    static constexpr qreal CardRadius = 16;
    static constexpr qreal MarkSide = 72;
    static constexpr qreal Spacing = 18;
    static constexpr int CaptionPixelSize = 15;
    static constexpr QRgb Shade = 0xF2000000;
    static constexpr QRgb CaptionColor = 0xFF4A5568;

    explicit StartupSplash(QString caption, QQuickItem* parent = nullptr);

    const QString& Caption() const { return m_caption; }
    // The card, centred in the item as the main view's splash centres it.
    QRectF CardRect() const;
    // Where an item of size inner starts when centred in outer.
    static qreal Centred(qreal outer, qreal inner);
    // The shade as it shows over the page's colour.
    static QColor ShadeOver(const QColor& page);
    // The whole pixels the card covers, and the card painted into them (transparent around its
    // rounded corners) at the given device pixel ratio; null when the item is too narrow for it.
    QRect CardPixels() const;
    QImage CardPicture(qreal devicePixelRatio) const;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void FollowColourOf(QQuickWindow* shown);

    QString m_caption;
    // What the card's texture was painted for: painted again only when one of them changes.
    QRect m_paintedPixels;
    qreal m_paintedRatio = 0;
};

} // namespace vitrine
