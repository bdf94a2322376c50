/*
 * Switches data access off for the whole process and adds the bundled font to the builder, then
 * runs the application with it.
 */
#include "harbor/main_activity.h"

#include "harbor/inter_font.h"
#include "ledger/data_access_guard.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/shell/application.h"

namespace harbor {

vitrine::AppBuilder MainActivity::CustomizeAppBuilder(vitrine::AppBuilder builder)
{
    // SQL data access and the separate desktop windows stay unavailable on Android.
    vitrine::AppServices::SetDataAccessGuard(
        std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::None()));
    return WithInterFont(std::move(builder));
}

int MainActivity::Run(int argc, char** argv)
{
    // The hook runs before the application starts, so start-up code already finds the guard with
    // every switch off.
    const vitrine::AppBuilder builder = CustomizeAppBuilder(vitrine::AppBuilder());
    return vitrine::RunApplication(argc, argv, builder, vitrine::ApplicationLifetime::Activity);
}

} // namespace harbor
