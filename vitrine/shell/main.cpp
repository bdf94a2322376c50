#include "vitrine/shell/app_services.h"
#include "vitrine/shell/application.h"

#ifdef BRIDGE_HAS_ODBC
#include "ledger/odbc/odbc_connector.h"
#endif
#ifdef BRIDGE_HAS_SPEECH
#include "pilot/voice/linux/linux_speech.h"
#endif

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

// The ODBC driver manager with SQLite, and the speech stack (pocketsphinx, Qt Multimedia and
// the libraries they bring), are loaded once the window shows rather than with the program:
// loading them took a fifth of the time to the first frame. They sit beside the program's own
// libraries, found by where libvitrine was loaded from (the program's run path is not searched
// when a sanitizer's runtime is the caller of dlopen). A library loaded here stays for the
// process's life; one that is missing leaves its feature off and says so.
std::string BesideOurLibraries(const char* library)
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&vitrine::RunDesktopApplication), &info) == 0 || info.dli_fname == nullptr)
        return library;
    const std::string path(info.dli_fname);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(library) : path.substr(0, slash + 1) + library;
}

[[maybe_unused]] void* LoadEntry(const char* library, const char* entry, const char* feature)
{
    void* handle = dlopen(BesideOurLibraries(library).c_str(), RTLD_NOW | RTLD_LOCAL);
    void* found = handle != nullptr ? dlsym(handle, entry) : nullptr;
    if (found == nullptr) {
        const char* reason = dlerror();
        std::fprintf(stderr, "%s is off: %s\n", feature, reason != nullptr ? reason : library);
    }
    return found;
}

void PrepareServices(const std::shared_ptr<ledger::DataAccessGuard>& guard)
{
#ifdef BRIDGE_HAS_ODBC
    if (void* entry = LoadEntry(BRIDGE_ODBC_LIBRARY, ledger::RegisterOdbcConnectorsEntryName, "ODBC data access"))
        reinterpret_cast<ledger::RegisterOdbcConnectorsFunction>(entry)(*guard);
#else
    Q_UNUSED(guard);
#endif
#ifdef BRIDGE_HAS_SPEECH
    if (void* entry = LoadEntry(BRIDGE_SPEECH_LIBRARY, pilot::DesktopSpeechEntryName, "Voice input")) {
        const pilot::DesktopSpeech& speech = *reinterpret_cast<const pilot::DesktopSpeech* (*)()>(entry)();
        // With Debian's English model installed the desktop has a recognizer; without it the
        // factories stay empty and voice input is off.
        if (speech.isAvailable()) {
            vitrine::AppServices::SetSpeechRecognizerFactory(speech.createRecognizer);
            vitrine::AppServices::SetVoiceActivityMonitorFactory(speech.createVoiceActivityMonitor);
            vitrine::AppServices::SetAudioInputCatalogFactory(speech.createAudioInputCatalog);
        }
    }
#endif
}

} // namespace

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
    const int code = vitrine::RunDesktopApplication(argc, argv, [guard] { PrepareServices(guard); });
    fontConfiguration.join();
    return code;
}
