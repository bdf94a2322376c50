#pragma once
// Start-up of the desktop application: the Qt application object, the QML engine with the
// Bridge module, and the main window.

class QQmlEngine;

namespace vitrine {

inline constexpr const char* ApplicationName = "Bridge";

// Registers the Bridge QML module and its import path on the engine.
void RegisterQmlModule(QQmlEngine& engine);

// Runs the desktop application; returns the process exit code.
int RunDesktopApplication(int argc, char** argv);

} // namespace vitrine
