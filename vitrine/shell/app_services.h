#pragma once
// The few process-wide objects a platform host provides before the interface starts, for view
// models deep inside the interface: the data access request guard and the factories of the
// platform's speech components. Readers take the current value when they are built and keep
// it; a host sets values on the main thread before start-up.

#include "ledger/data_access_guard.h"
#include "pilot/voice/audio_input_catalog.h"
#include "pilot/voice/speech_recognizer.h"
#include "pilot/voice/voice_activity_monitor.h"
#include "pilot/voice/voice_settings.h"
#include "vitrine/vitrine_export.h"

#include <functional>
#include <memory>

namespace vitrine {

class VITRINE_EXPORT AppServices {
public:
    // Takes the current voice settings: the recognizer records from their input and language.
    using SpeechRecognizerFactoryFunction
        = std::function<std::shared_ptr<pilot::ISpeechRecognizer>(const pilot::VoiceSettings& settings)>;
    using VoiceActivityMonitorFactoryFunction = std::function<std::shared_ptr<pilot::IVoiceActivityMonitor>()>;
    using AudioInputCatalogFactoryFunction = std::function<std::shared_ptr<pilot::IAudioInputCatalog>()>;

    // Until a host sets one: a guard built with every switch off.
    static std::shared_ptr<ledger::DataAccessGuard> DataAccessGuard();
    // A null guard is an ArgumentNullError: every reader relies on there being one.
    static void SetDataAccessGuard(std::shared_ptr<ledger::DataAccessGuard> guard);

    // Empty unless a host that has the component sets it; empty means no voice input (no
    // input devices listed, for the catalogue).
    static SpeechRecognizerFactoryFunction SpeechRecognizerFactory();
    static void SetSpeechRecognizerFactory(SpeechRecognizerFactoryFunction factory);
    static VoiceActivityMonitorFactoryFunction VoiceActivityMonitorFactory();
    static void SetVoiceActivityMonitorFactory(VoiceActivityMonitorFactoryFunction factory);
    static AudioInputCatalogFactoryFunction AudioInputCatalogFactory();
    static void SetAudioInputCatalogFactory(AudioInputCatalogFactoryFunction factory);

    AppServices() = delete;
};

} // namespace vitrine
