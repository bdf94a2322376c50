#pragma once
// Icon { key: "IconCopy"; width: 16; height: 16 }: paints one icon of the application's icon
// dictionary, scaled uniformly and centred. An unknown key paints nothing and logs a warning.

#include "vitrine/toolkit/icon_dictionary.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vitrine {

class IconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icon)
    Q_PROPERTY(QString key READ Key WRITE SetKey NOTIFY keyChanged)

public:
    static constexpr int DefaultSize = 16;

    explicit IconItem(QQuickItem* parent = nullptr);

    const QString& Key() const { return m_key; }
    void SetKey(const QString& key);

    void paint(QPainter* painter) override;

signals:
    void keyChanged();

private:
    QString m_key;
    std::shared_ptr<const IconImage> m_image;
};

} // namespace vitrine
