#include "vitrine/shell/app_services.h"
#include "vitrine/shell/application.h"

#ifdef BRIDGE_HAS_ODBC
#include "ledger/odbc/odbc_connector.h"
#endif
#ifdef BRIDGE_HAS_SPEECH
#include "pilot/voice/linux/linux_speech.h"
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
#ifdef BRIDGE_HAS_SPEECH
    // With Debian's English model installed the desktop has a recognizer; without it the
    // factories stay empty and voice input is off.
    if (pilot::IsDesktopSpeechAvailable()) {
        vitrine::AppServices::SetSpeechRecognizerFactory(&pilot::CreateDesktopSpeechRecognizer);
        vitrine::AppServices::SetVoiceActivityMonitorFactory(&pilot::CreateDesktopVoiceActivityMonitor);
        vitrine::AppServices::SetAudioInputCatalogFactory(&pilot::CreateDesktopAudioInputCatalog);
    }
#endif
    return vitrine::RunDesktopApplication(argc, argv);
}
