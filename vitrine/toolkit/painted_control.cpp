/*
 * Runs one drawing routine against either the item's painter or an offscreen image, which can then
 * be encoded as PNG. An empty size yields a null image, and encoding that yields empty bytes.
 */
#include "vitrine/toolkit/painted_control.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace vitrine {

QImage PaintedImage::Render(const QSize& pixels, const std::function<void(QPainter&)>& paint)
{
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(ScreenDotsPerMetre);
    image.setDotsPerMeterY(ScreenDotsPerMetre);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

QByteArray PaintedImage::EncodePng(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A failed write may leave partial data in the buffer, so it is discarded.
    if (!writer.write(image))
        return {};
    return bytes;
}

PaintedControl::PaintedControl(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PaintedControl::paint(QPainter* painter)
{
    Render(*painter, size());
}

QImage PaintedControl::RenderToImage() const
{
    // Rounding up keeps a fractional edge: 100.2 by 50 becomes 101 by 50 pixels, while Render
    // still receives 100.2.
    const QSize pixels(int(std::ceil(width())), int(std::ceil(height())));
    return PaintedImage::Render(pixels, [this](QPainter& painter) { Render(painter, size()); });
}

} // namespace vitrine
