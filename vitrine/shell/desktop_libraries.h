#pragma once
// The libraries the desktop program loads itself rather than links: the ODBC connector (with
// the driver manager and SQLite) and the speech components (pocketsphinx, Qt Multimedia and
// the twenty-odd libraries they bring). Mapping and resolving them took half of the time
// between the splash and a page that answers, so the program loads them on a thread of their
// own once its page has shown. What needs one is served at once by a stand-in that waits for
// the library on its first call: the guard's ODBC connectors, and the service holder's speech
// factories, which are set before any panel reads them. A library that is missing leaves its
// feature off and says so (on standard error, "<feature> is off: <reason>"), as the feature
// would without it.
//
//   auto odbc = std::make_shared<DesktopLibrary>(path, "bridge_register_odbc_connectors", "ODBC data access");
//   ServeOdbcConnectors(odbc, *guard);      // before the first view model
//   ...
//   odbc->StartLoading();                   // once the page has shown

#include "ledger/data_access_guard.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vitrine {

class VITRINE_EXPORT DesktopLibrary {
public:
    // The library at the path (absolute, or as dlopen searches), its C entry's name, and the
    // feature it serves, for the message when it is missing.
    DesktopLibrary(std::string path, std::string entry, QString feature);
    // Waits for a load under way: a library half loaded cannot be left behind.
    ~DesktopLibrary();
    DesktopLibrary(const DesktopLibrary&) = delete;
    DesktopLibrary& operator=(const DesktopLibrary&) = delete;

    // The file of the library where it is looked for beside the program's own libraries, when
    // the path is a bare file name; the path itself otherwise.
    static std::string BesideOurLibraries(const std::string& library);

    // Where the library is looked for, and whether its file is there, without loading it.
    const std::string& Path() const { return m_path; }
    bool Exists() const;
    // Starts loading it on a thread of its own; later calls do nothing. A library stays
    // loaded for the life of the process.
    void StartLoading();
    // The entry, once loaded (the load starts here when nothing has started it), or null when
    // the library or its entry is missing. Waits for the load; any thread.
    void* Entry();
    // The same for a coroutine, which waits without blocking its thread's event loop.
    QCoro::Task<void*> EntryAsync();
    // Why the entry is null; empty while loading or once loaded.
    QString Failure() const;

private:
    void* Load();

    const std::string m_path;
    const std::string m_entry;
    const QString m_feature;
    std::once_flag m_started;
    QFuture<void*> m_loaded;
    std::thread m_loader;
    mutable std::mutex m_failureLock;
    QString m_failure;
};

// Registers, for both ODBC provider kinds, a connector that waits for the library and then
// hands the request to the connectors its entry registers (an entry of the type
// `void(ledger::DataAccessGuard&)`). When the library is missing, a connection is refused as
// it is when no connector serves the kind.
VITRINE_EXPORT void ServeOdbcConnectors(std::shared_ptr<DesktopLibrary> library, ledger::DataAccessGuard& guard);

// Sets the service holder's speech factories over the library (an entry that gives the
// desktop's speech functions) when its file is there and the recognizer's model is installed,
// both known without loading it; otherwise leaves them empty, voice input off (and says so
// when the library is missing).
// Each factory waits for the library on its first call; a library that cannot be loaded then
// makes the recognizer and the monitor fail with the speech components' message and the
// catalogue list no input.
VITRINE_EXPORT void ServeDesktopSpeech(std::shared_ptr<DesktopLibrary> library, bool modelInstalled);

} // namespace vitrine
