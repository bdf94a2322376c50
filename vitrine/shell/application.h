#pragma once
// Start-up of the application: the Qt application object, the QML engine with the Bridge
// module, and the App that makes the first view under the lifetime the platform host runs it in.

#include "vitrine/shell/app.h"
#include "vitrine/shell/app_builder.h"
#include "vitrine/toolkit/program_version.h"
#include "vitrine/vitrine_export.h"

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace vitrine {

// Registers the Bridge QML module's types, once per process; any thread may call it (a second
// caller waits for the first).
VITRINE_EXPORT void RegisterQmlTypes();
// Registers the Bridge QML module and its import path on the engine.
VITRINE_EXPORT void RegisterQmlModule(QQmlEngine& engine);

// What start-up does with the builder once the QGuiApplication exists and before the App:
// applies its fonts. Returns the ids of the fonts loaded.
VITRINE_EXPORT QList<int> PrepareApplication(const AppBuilder& builder);

// The activity's surface: one window filled by the item the content factory makes. Null when
// the factory gives no item.
VITRINE_EXPORT std::unique_ptr<QQuickWindow> CreateActivityWindow(const std::function<QQuickItem*()>& factory);

// Runs the application; returns the process exit code. Under the desktop lifetime it returns
// once the sessions of the closed main window are disposed. beforeFirstViewModel (may be
// empty) runs on the UI thread before the first view model exists; under the desktop
// lifetime that is after the window has shown. afterPageShown (may be empty) runs on the UI
// thread once the page has drawn its first frame (under the other lifetimes, once the view
// is made).
VITRINE_EXPORT int RunApplication(int argc, char** argv, const AppBuilder& builder, ApplicationLifetime lifetime,
    std::function<void()> beforeFirstViewModel = {}, std::function<void()> afterPageShown = {});
// RunApplication with a default builder under the desktop lifetime.
VITRINE_EXPORT int RunDesktopApplication(
    int argc, char** argv, std::function<void()> beforeFirstViewModel = {}, std::function<void()> afterPageShown = {});

} // namespace vitrine
