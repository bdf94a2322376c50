#pragma once
// What the desktop window shows before its page exists: the splash of the main view (the
// application's mark and the product line on a white card over the darkened page), painted
// without QML, so that the window's first frame costs no QML engine work. The page's own
// splash takes its place as soon as the page is made.

#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace vitrine {

class VITRINE_EXPORT StartupSplash : public QQuickPaintedItem {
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

    void paint(QPainter* painter) override;

private:
    QString m_caption;
};

} // namespace vitrine
