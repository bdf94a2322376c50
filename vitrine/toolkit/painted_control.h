#pragma once
// A drawn control: one paint routine for the item on screen and for offscreen pictures, so a
// picture shows the same pixels as the window. A subclass writes Render; paint() calls it on
// the item, RenderImage on a QImage of any size.
//
//   class MyDiagram : public PaintedControl {
//       void Render(QPainter& painter, const QSizeF& size) const override;
//   };
//   QByteArray png = PaintedImage::EncodePng(PaintedImage::Render(QSize(400, 200), draw));

#include "vitrine/vitrine_export.h"

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QSizeF>

#include <functional>

class QPainter;

namespace vitrine {

class VITRINE_EXPORT PaintedImage {
public:
    // 96 dots per inch in the unit QImage stores.
    static constexpr int ScreenDotsPerMetre = 3780;

    // A picture of size pixels at 96 dpi, transparent until the routine paints it; empty for
    // an empty size.
    static QImage Render(const QSize& pixels, const std::function<void(QPainter&)>& paint);
    // PNG bytes of the picture; empty when it cannot be encoded.
    static QByteArray EncodePng(const QImage& image);
};

class VITRINE_EXPORT PaintedControl : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit PaintedControl(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) final;
    // The control as it stands, at its own size.
    QImage RenderToImage() const;

protected:
    virtual void Render(QPainter& painter, const QSizeF& size) const = 0;
};

} // namespace vitrine
