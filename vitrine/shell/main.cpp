#include "vitrine/shell/app_services.h"
#include "vitrine/shell/application.h"
#include "vitrine/shell/desktop_libraries.h"

#ifdef BRIDGE_HAS_ODBC
#include "ledger/odbc/odbc_connector.h"
#endif
#ifdef BRIDGE_HAS_SPEECH
#include "pilot/voice/linux/linux_speech.h"
#include "pilot/voice/linux/pocketsphinx_recognizer.h"
#endif

#include <fontconfig/fontconfig.h>

#include <memory>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    // Reading the font configuration takes fontconfig milliseconds that the window's first
    // text would wait for; read on a thread of its own while the rest starts, it is ready by
    // then (fontconfig makes its configuration once, whichever thread asks first).
    std::thread fontConfiguration([] { FcInit(); });
    // The desktop program ships the ODBC connector: data access as far as the build's
    // switches allow it.
    auto guard = std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::Current());
    vitrine::AppServices::SetDataAccessGuard(guard);
    // The ODBC connector and the speech components load once the page has shown; until then
    // what needs them waits for them (vitrine/shell/desktop_libraries.h).
    std::vector<std::shared_ptr<vitrine::DesktopLibrary>> libraries;
#ifdef BRIDGE_HAS_ODBC
    libraries.push_back(std::make_shared<vitrine::DesktopLibrary>(
        BRIDGE_ODBC_LIBRARY, ledger::RegisterOdbcConnectorsEntryName, QStringLiteral("ODBC data access")));
    vitrine::ServeOdbcConnectors(libraries.back(), *guard);
#endif
#ifdef BRIDGE_HAS_SPEECH
    libraries.push_back(std::make_shared<vitrine::DesktopLibrary>(
        BRIDGE_SPEECH_LIBRARY, pilot::DesktopSpeechEntryName, QStringLiteral("Voice input")));
    // With Debian's English model installed the desktop has a recognizer.
    vitrine::ServeDesktopSpeech(libraries.back(), pilot::PocketSphinxModel::DebianEnglish().IsInstalled());
#endif
    const int code = vitrine::RunDesktopApplication(argc, argv, {}, [&libraries] {
        for (const auto& library : libraries)
            library->StartLoading();
    });
    fontConfiguration.join();
    return code;
}
