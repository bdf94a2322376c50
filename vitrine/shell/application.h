#pragma once
// Start-up of the application: the Qt application object, the QML engine with the Bridge
// module, and the main window, under the lifetime the platform host runs it in.

#include "vitrine/shell/app_builder.h"

class QQmlEngine;

namespace vitrine {

inline constexpr const char* ApplicationName = "Bridge";

// How the application is hosted. Only the desktop lifetime writes the crash log; under the
// activity lifetime (Android) failures take the platform's default path.
enum class ApplicationLifetime {
    Desktop,
    Activity,
};

// Registers the Bridge QML module and its import path on the engine.
void RegisterQmlModule(QQmlEngine& engine);

// What start-up does once the QGuiApplication exists and before the first view: applies the
// builder's fonts and, under the desktop lifetime only, installs the crash log. Returns the
// ids of the fonts loaded.
QList<int> PrepareApplication(const AppBuilder& builder, ApplicationLifetime lifetime);

// Runs the application; returns the process exit code.
int RunApplication(int argc, char** argv, const AppBuilder& builder, ApplicationLifetime lifetime);
// RunApplication with a default builder under the desktop lifetime.
int RunDesktopApplication(int argc, char** argv);

} // namespace vitrine
