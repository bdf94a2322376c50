#pragma once
// The system's folders. "Application data" is the per-user configuration home and "local
// application data" the per-user data home, each with the application's own folder.

#include "platform/platform_export.h"
#include <QString>

namespace platform {

// The application's folder name inside the per-user folders.
inline constexpr const char* ApplicationFolderName = "Bridge";

// $XDG_CONFIG_HOME/Bridge (settings, profiles, logs the user may want to find).
PLATFORM_EXPORT QString ApplicationDataFolder();
// $XDG_DATA_HOME/Bridge (crash log, caches).
PLATFORM_EXPORT QString LocalApplicationDataFolder();
QString UserProfileFolder();
QString DocumentsFolder();

} // namespace platform
