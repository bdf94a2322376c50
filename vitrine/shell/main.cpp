#include "vitrine/shell/app_services.h"
#include "vitrine/shell/application.h"

#ifdef BRIDGE_HAS_ODBC
#include "ledger/odbc/odbc_connector.h"
#endif

int main(int argc, char** argv)
{
    // The desktop program ships the ODBC connector: data access as far as the build's
    // switches allow it.
    auto guard = std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::Current());
#ifdef BRIDGE_HAS_ODBC
    ledger::RegisterOdbcConnectors(*guard);
#endif
    vitrine::AppServices::SetDataAccessGuard(std::move(guard));
    return vitrine::RunDesktopApplication(argc, argv);
}
