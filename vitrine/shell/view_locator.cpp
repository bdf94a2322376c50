/*
 * Turns a view model into a QML item: Build looks the object's class name up in a fixed map, and
 * Create loads the component found there and hands it the object as an initial property. A class
 * without an entry takes the same path with the not-found view and a name derived from the class.
 * A view that fails to load leaves Create as an exception, so Build returns null only for null
 * data.
 */
#include "vitrine/shell/view_locator.h"

#include "platform/errors.h"
#include "vitrine/toolkit/view_model_base.h"

#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace vitrine {
namespace {

// Only items that take one view model through `viewModel` belong here; the separate windows
// (About, protocol trace) are windows, not views, and open through DesktopWindows.
const QHash<QByteArray, QUrl>& Views()
{
    static const QHash<QByteArray, QUrl> views{
        {QByteArrayLiteral("vitrine::MainViewModel"),
            QUrl(QStringLiteral("qrc:/qt/qml/Bridge/views/shell/MainView.qml"))},
    };
    return views;
}

} // namespace

ViewLocator::ViewLocator(QQmlEngine& engine)
    : m_engine(&engine)
{
}

bool ViewLocator::Match(const QVariant& data)
{
    if (!data.canConvert<QObject*>())
        return false;
    return Match(data.value<QObject*>());
}

bool ViewLocator::Match(const QObject* data)
{
    return qobject_cast<const ViewModelBase*>(data) != nullptr;
}

QUrl ViewLocator::ViewAddress(const QByteArray& className)
{
    return Views().value(className);
}

QString ViewLocator::ViewName(const QByteArray& className)
{
    return QString::fromLatin1(className).replace(
        QStringLiteral("ViewModel"), QStringLiteral("View"), Qt::CaseSensitive);
}

QQuickItem* ViewLocator::Build(QObject* data) const
{
    if (data == nullptr)
        return nullptr;
    // This is the name of the object's own class, so a subclass with its own Q_OBJECT is not found
    // under its base and needs an entry of its own.
    const QByteArray className = data->metaObject()->className();
    const QUrl address = ViewAddress(className);
    if (address.isEmpty())
        return Create(QUrl(QString::fromLatin1(NotFoundAddress)), {{QStringLiteral("viewName"), ViewName(className)}});
    return Create(address, {{QStringLiteral("viewModel"), QVariant::fromValue(data)}});
}

QQuickItem* ViewLocator::Create(const QUrl& address, const QVariantMap& properties) const
{
    QQmlComponent component(m_engine, address);
    if (!component.isReady())
        throw platform::InvalidOperationError(
            QStringLiteral("The view %1 does not load: %2").arg(address.toString(), component.errorString()));
    QObject* created = component.createWithInitialProperties(properties);
    if (created == nullptr)
        throw platform::InvalidOperationError(
            QStringLiteral("The view %1 could not be made: %2").arg(address.toString(), component.errorString()));
    auto* item = qobject_cast<QQuickItem*>(created);
    if (item == nullptr) {
        // Nothing owns the object yet, so it is deleted before the throw or it would leak.
        delete created;
        throw platform::InvalidOperationError(QStringLiteral("The view %1 is not an item.").arg(address.toString()));
    }
    // Explicit C++ ownership keeps the QML garbage collector from deleting the item while it has
    // no parent.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

} // namespace vitrine
