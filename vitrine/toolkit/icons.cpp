/*
 * Gives QML the application's icons by key, in two steps. source() turns a known key into an image
 * URL, and when a control loads that URL the engine passes the key to IconImageProvider, which
 * renders the picture. create() puts the provider on the engine before handing out the singleton,
 * since the URLs resolve only on an engine that has it.
 */
#include "vitrine/toolkit/icons.h"

#include "vitrine/toolkit/icon_dictionary.h"
#include "vitrine/toolkit/icons_log.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace vitrine {

Q_LOGGING_CATEGORY(lcIcons, "vitrine.icons")

Icons::Icons(QObject* parent)
    : QObject(parent)
{
}

Icons& Icons::Instance()
{
    // The application is the parent and deletes the object; the QPointer then turns null, and a
    // later call makes a new one.
    static QPointer<Icons> instance;
    if (instance.isNull())
        instance = new Icons(QCoreApplication::instance());
    return *instance;
}

Icons* Icons::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine != nullptr)
        InstallImageProvider(*engine);
    Icons* icons = &Instance();
    // Without this an engine could delete the instance that other engines and C++ still use.
    QJSEngine::setObjectOwnership(icons, QJSEngine::CppOwnership);
    return icons;
}

void Icons::InstallImageProvider(QQmlEngine& engine)
{
    const QString id = QString::fromLatin1(ProviderId);
    if (engine.imageProvider(id) == nullptr)
        engine.addImageProvider(id, new IconImageProvider);
}

QStringList Icons::Keys() const
{
    return IconDictionary::Application().Keys();
}

bool Icons::contains(const QString& key) const
{
    return IconDictionary::Application().Contains(key);
}

QUrl Icons::source(const QString& key) const
{
    if (!contains(key)) {
        qCWarning(lcIcons) << "No icon has the key" << key;
        return {};
    }
    return QUrl(QStringLiteral("image://") + QString::fromLatin1(ProviderId) + QLatin1Char('/') + key);
}

IconImageProvider::IconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage IconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const auto image = IconDictionary::Application().Lookup(id);
    if (!image) {
        qCWarning(lcIcons) << "No icon has the key" << id;
        return {};
    }
    QSize wanted = requestedSize;
    // A side of zero or less counts as not asked for and takes the other side's length: 0 x 32
    // becomes 32 x 32.
    if (wanted.width() <= 0 && wanted.height() <= 0)
        wanted = QSize(IconImage::DesignSize, IconImage::DesignSize);
    else if (wanted.width() <= 0)
        wanted.setWidth(wanted.height());
    else if (wanted.height() <= 0)
        wanted.setHeight(wanted.width());
    if (size != nullptr)
        *size = wanted;
    return image->Render(wanted);
}

} // namespace vitrine
