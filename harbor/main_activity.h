#pragma once
// The Android host. Qt's own activity starts the process and calls the application's main();
// ours hands it to MainActivity::Run, which customises the application builder before the
// application object exists and then runs the application under the activity lifetime.

#include "harbor/harbor_export.h"
#include "vitrine/shell/app_builder.h"

namespace harbor {

class HARBOR_EXPORT MainActivity {
public:
    // Stores a new request guard with every capability switch off in the service holder,
    // replacing whatever guard it held, and returns the builder with the Inter font
    // enabled. Plain code, so it runs and is tested on every platform.
    static vitrine::AppBuilder CustomizeAppBuilder(vitrine::AppBuilder builder);

    // The entry point of the Android build; returns the process exit code.
    static int Run(int argc, char** argv);

    MainActivity() = delete;
};

} // namespace harbor
