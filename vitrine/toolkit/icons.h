#pragma once
// The icon dictionary for QML: Icons.keys lists every key, Icons.source(key) gives an image
// URL for controls that take one (icon.source of a button or menu item; set icon.color to
// "transparent" there, or the control tints the icon in one colour).

#include "vitrine/vitrine_export.h"
#include <QObject>
#include <QQuickImageProvider>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vitrine {

class VITRINE_EXPORT Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList keys READ Keys CONSTANT)

public:
    static constexpr const char* ProviderId = "bridgeicons";

    static Icons& Instance();
    // Also installs the image provider of Icons.source on the engine.
    static Icons* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    static void InstallImageProvider(QQmlEngine& engine);

    QStringList Keys() const;
    Q_INVOKABLE bool contains(const QString& key) const;
    Q_INVOKABLE QUrl source(const QString& key) const;

private:
    explicit Icons(QObject* parent);
};

// image://bridgeicons/KEY, rendered at the requested size (24 x 24 when none is asked).
class IconImageProvider : public QQuickImageProvider {
public:
    IconImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace vitrine
