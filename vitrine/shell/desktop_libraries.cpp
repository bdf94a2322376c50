#include "vitrine/shell/desktop_libraries.h"

#include "ledger/data_access_exception.h"
#include "ledger/data_provider_kind.h"
#include "ledger/odbc/odbc_connector.h"
#include "pilot/voice/linux/linux_speech.h"
#include "pilot/voice/voice_input_exception.h"
#include "platform/shared_module.h"
#include "vitrine/shell/app_services.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPromise>

#include <cstdio>

namespace vitrine {
namespace {

// What the speech components say when they cannot be loaded: as for a model that cannot be.
constexpr const char* SpeechMissingKey = "Voice.SpeechModelMissing";

} // namespace

DesktopLibrary::DesktopLibrary(std::string path, std::string entry, QString feature)
    : m_path(BesideOurLibraries(path))
    , m_entry(std::move(entry))
    , m_feature(std::move(feature))
{
}

DesktopLibrary::~DesktopLibrary()
{
    if (m_loader.joinable())
        m_loader.join();
}

std::string DesktopLibrary::BesideOurLibraries(const std::string& library)
{
    // The program's run path is not searched when a sanitizer's runtime is the caller of
    // dlopen, so a bare name is looked for where libvitrine was loaded from.
    if (library.find('/') != std::string::npos)
        return library;
    const QString beside = platform::BesideLibraryOf(
        reinterpret_cast<const void*>(&ServeOdbcConnectors), QString::fromStdString(library));
    return beside.isEmpty() ? library : beside.toStdString();
}

bool DesktopLibrary::Exists() const
{
    return QFileInfo(QString::fromStdString(m_path)).isFile();
}

void DesktopLibrary::StartLoading()
{
    std::call_once(m_started, [this] {
        QPromise<void*> promise;
        m_loaded = promise.future();
        promise.start();
        m_loader = std::thread([this, promise = std::move(promise)]() mutable {
            promise.addResult(Load());
            promise.finish();
        });
    });
}

void* DesktopLibrary::Load()
{
    const platform::ModuleSymbol entry = platform::OpenModuleSymbol(QByteArray::fromStdString(m_path), m_entry.c_str());
    if (entry.address == nullptr) {
        std::fprintf(stderr, "%s is off: %s\n", qPrintable(m_feature), qPrintable(entry.failure));
        const std::lock_guard<std::mutex> lock(m_failureLock);
        m_failure = entry.failure;
    }
    return entry.address;
}

void* DesktopLibrary::Entry()
{
    StartLoading();
    m_loaded.waitForFinished();
    return m_loaded.result();
}

QCoro::Task<void*> DesktopLibrary::EntryAsync()
{
    StartLoading();
    const QFuture<void*> loaded = m_loaded;
    co_return co_await loaded;
}

QString DesktopLibrary::Failure() const
{
    const std::lock_guard<std::mutex> lock(m_failureLock);
    return m_failure;
}

namespace {

// The connectors of the library, registered into a guard of their own on the first
// connection; the application's guard holds the stand-ins.
struct OdbcConnectors {
    std::shared_ptr<DesktopLibrary> library;
    ledger::DataAccessGuard registered;
    std::once_flag once;

    OdbcConnectors(std::shared_ptr<DesktopLibrary> from, ledger::DataFeatureSwitches switches)
        : library(std::move(from))
        , registered(switches)
    {
    }
};

class WaitingOdbcConnector final : public ledger::IDataSourceConnector {
public:
    WaitingOdbcConnector(std::shared_ptr<OdbcConnectors> connectors, ledger::DataProviderKind kind)
        : m_connectors(std::move(connectors))
        , m_kind(kind)
    {
    }

    QCoro::Task<std::shared_ptr<ledger::IDataSource>> ConnectAsync(
        ledger::DataAccessRequest request, platform::CancellationToken token) override
    {
        // Held by the task, which may outlive the guard's registration.
        const std::shared_ptr<OdbcConnectors> connectors = m_connectors;
        const ledger::DataProviderKind kind = m_kind;
        void* entry = co_await connectors->library->EntryAsync();
        if (entry == nullptr)
            throw ledger::DataAccessException(
                QStringLiteral("No database connector is registered for ") + ledger::DataProviderKindName(kind) + u'.',
                QString(), 0, QString());
        std::call_once(connectors->once,
            [&] { reinterpret_cast<ledger::RegisterOdbcConnectorsFunction>(entry)(connectors->registered); });
        co_return co_await connectors->registered.Authorize(request, std::move(token));
    }

private:
    std::shared_ptr<OdbcConnectors> m_connectors;
    ledger::DataProviderKind m_kind;
};

// The catalogue of a speech library that could not be loaded: no input to list.
class NoAudioInputs final : public pilot::IAudioInputCatalog {
public:
    QStringList GetInputDevices() override { return {}; }
    QCoro::Task<void> DisposeAsync() override { co_return; }
};

const pilot::DesktopSpeech& SpeechOf(DesktopLibrary& library)
{
    void* entry = library.Entry();
    if (entry == nullptr)
        throw pilot::VoiceInputException(
            platform::LocalizedMessage::Create(QString::fromLatin1(SpeechMissingKey)), library.Failure());
    return *reinterpret_cast<const pilot::DesktopSpeech* (*)()>(entry)();
}

} // namespace

void ServeOdbcConnectors(std::shared_ptr<DesktopLibrary> library, ledger::DataAccessGuard& guard)
{
    auto connectors = std::make_shared<OdbcConnectors>(std::move(library), guard.Switches());
    for (const ledger::DataProviderKind kind : {ledger::DataProviderKind::Odbc, ledger::DataProviderKind::OdbcDsn})
        guard.RegisterConnector(kind, std::make_shared<WaitingOdbcConnector>(connectors, kind));
}

void ServeDesktopSpeech(std::shared_ptr<DesktopLibrary> library, bool modelInstalled)
{
    // Without the model the library would say it is not available (and voice input is off
    // quietly, as on a desktop without it); without the file it could not be loaded.
    if (!modelInstalled)
        return;
    if (!library->Exists()) {
        std::fprintf(stderr, "Voice input is off: %s is not installed\n", library->Path().c_str());
        return;
    }
    AppServices::SetSpeechRecognizerFactory(
        [library](const pilot::VoiceSettings& settings) { return SpeechOf(*library).createRecognizer(settings); });
    AppServices::SetVoiceActivityMonitorFactory([library] { return SpeechOf(*library).createVoiceActivityMonitor(); });
    AppServices::SetAudioInputCatalogFactory([library]() -> std::shared_ptr<pilot::IAudioInputCatalog> {
        if (library->Entry() == nullptr)
            return std::make_shared<NoAudioInputs>();
        return SpeechOf(*library).createAudioInputCatalog();
    });
}

} // namespace vitrine
