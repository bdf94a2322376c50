/*
 * Shows the icon of a key as a Qt Quick item, taking the shared image from the application's
 * dictionary when the key changes.
 */
#include "vitrine/toolkit/icon_item.h"

#include "vitrine/toolkit/icons_log.h"

#include <QPainter>

namespace vitrine {

IconItem::IconItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setImplicitSize(DefaultSize, DefaultSize);
    setAntialiasing(true);
}

void IconItem::SetKey(const QString& key)
{
    if (m_key == key)
        return;
    m_key = key;
    m_image = key.isEmpty() ? nullptr : IconDictionary::Application().Lookup(key);
    if (!key.isEmpty() && !m_image)
        qCWarning(lcIcons) << "No icon has the key" << key;
    // Needed for an empty or unknown key too, so that the previous icon disappears.
    update();
    emit keyChanged();
}

void IconItem::paint(QPainter* painter)
{
    if (m_image)
        m_image->Paint(*painter, boundingRect());
}

} // namespace vitrine
