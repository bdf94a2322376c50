#pragma once
// Finds the view of a view model: an explicit map from the view model's class name to the QML
// component of its view. A view takes its view model through its `viewModel` property. A view
// model without a view gets a text naming the view that was looked for (the class name with
// ViewModel replaced by View), so a missing entry shows instead of failing.
//
//   ViewLocator locator(engine);
//   if (ViewLocator::Match(data)) item = locator.Build(data);   // the caller owns the item

#include "vitrine/vitrine_export.h"
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

class QObject;
class QQmlEngine;
class QQuickItem;

namespace vitrine {

class VITRINE_EXPORT ViewLocator {
public:
    // {0}: the name of the view looked for.
    static constexpr const char* NotFoundKey = "ViewNotFound";
    static constexpr const char* NotFoundAddress = "qrc:/qt/qml/Bridge/views/shell/ViewNotFound.qml";

    explicit ViewLocator(QQmlEngine& engine);

    // True for view models (ViewModelBase objects); plain values, strings and other objects
    // are left to their default presentation.
    static bool Match(const QVariant& data);
    static bool Match(const QObject* data);

    // The view's component for a view-model class name ("vitrine::MainViewModel"); empty
    // when the class has no view.
    static QUrl ViewAddress(const QByteArray& className);
    // The name looked for: every "ViewModel" of the class name becomes "View".
    static QString ViewName(const QByteArray& className);

    // Null for null. Else a new item: the view with the data as its view model, or the
    // not-found text. A view component that does not load, or whose root is not an item, is
    // an InvalidOperationError.
    QQuickItem* Build(QObject* data) const;

private:
    QQuickItem* Create(const QUrl& address, const QVariantMap& properties) const;

    QQmlEngine* m_engine;
};

} // namespace vitrine
