/*
 * Holds one process-wide data access guard and three speech and audio factories. The public
 * getters and setters go through Read and Store, which lock the same mutex, so threads may call
 * them at the same time. A getter hands back a copy: a later Set changes what the next caller
 * gets, not what an earlier one holds.
 */
#include "vitrine/shell/app_services.h"

#include "platform/errors.h"

#include <QMutex>

namespace vitrine {
namespace {

struct Services {
    QMutex mutex;
    std::shared_ptr<ledger::DataAccessGuard> guard
        = std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::None());
    // The three factories start empty and their setters take an empty one, so a caller may get a
    // function with no target.
    AppServices::SpeechRecognizerFactoryFunction speechRecognizerFactory;
    AppServices::VoiceActivityMonitorFactoryFunction voiceActivityMonitorFactory;
    AppServices::AudioInputCatalogFactoryFunction audioInputCatalogFactory;
};

// Made on first use, so the defaults hold whichever code asks first.
Services& State()
{
    // C++ makes a local static once even when several threads arrive together.
    static Services services;
    return services;
}

template <typename T>
T Read(T Services::*member)
{
    Services& s = State();
    QMutexLocker lock(&s.mutex);
    // The copy is made before the lock is released.
    return s.*member;
}

template <typename T>
void Store(T Services::*member, T value)
{
    Services& s = State();
    QMutexLocker lock(&s.mutex);
    s.*member = std::move(value);
}

} // namespace

std::shared_ptr<ledger::DataAccessGuard> AppServices::DataAccessGuard()
{
    return Read(&Services::guard);
}

void AppServices::SetDataAccessGuard(std::shared_ptr<ledger::DataAccessGuard> guard)
{
    // Checked before the store, so a null leaves the previous guard in place.
    platform::ThrowIfNull(guard, "guard");
    Store(&Services::guard, std::move(guard));
}

AppServices::SpeechRecognizerFactoryFunction AppServices::SpeechRecognizerFactory()
{
    return Read(&Services::speechRecognizerFactory);
}

void AppServices::SetSpeechRecognizerFactory(SpeechRecognizerFactoryFunction factory)
{
    Store(&Services::speechRecognizerFactory, std::move(factory));
}

AppServices::VoiceActivityMonitorFactoryFunction AppServices::VoiceActivityMonitorFactory()
{
    return Read(&Services::voiceActivityMonitorFactory);
}

void AppServices::SetVoiceActivityMonitorFactory(VoiceActivityMonitorFactoryFunction factory)
{
    Store(&Services::voiceActivityMonitorFactory, std::move(factory));
}

AppServices::AudioInputCatalogFactoryFunction AppServices::AudioInputCatalogFactory()
{
    return Read(&Services::audioInputCatalogFactory);
}

void AppServices::SetAudioInputCatalogFactory(AudioInputCatalogFactoryFunction factory)
{
    Store(&Services::audioInputCatalogFactory, std::move(factory));
}

} // namespace vitrine
