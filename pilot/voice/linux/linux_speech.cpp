/*
 * Builds the desktop's speech components and offers the four functions as one table, so that a
 * program loading the library at run time has a single C symbol to look up.
 */
#include "pilot/voice/linux/linux_speech.h"

#include "pilot/voice/linux/energy_voice_activity_monitor.h"
#include "pilot/voice/linux/pocketsphinx_recognizer.h"
#include "pilot/voice/linux/qt_audio_input_catalog.h"

namespace pilot {

bool IsDesktopSpeechAvailable()
{
    return PocketSphinxModel::DebianEnglish().IsInstalled();
}

std::shared_ptr<ISpeechRecognizer> CreateDesktopSpeechRecognizer(const VoiceSettings& settings)
{
    const QStringList devices = QtAudioInputCatalog().GetInputDevices();
    // The name is resolved once, here, and the lambda keeps a copy, so later recordings ask for
    // the same input. An empty name selects the default input.
    const QString device = settings.ResolveInputDevice(&devices).value_or(QString());
    return std::make_shared<PocketSphinxRecognizer>(
        PocketSphinxModel::DebianEnglish(), [device] { return std::make_unique<AudioDevicePcmSource>(device); });
}

std::shared_ptr<IVoiceActivityMonitor> CreateDesktopVoiceActivityMonitor()
{
    return std::make_shared<EnergyVoiceActivityMonitor>(
        [] { return std::make_unique<AudioDevicePcmSource>(QString()); });
}

std::shared_ptr<IAudioInputCatalog> CreateDesktopAudioInputCatalog()
{
    return std::make_shared<QtAudioInputCatalog>();
}

} // namespace pilot

const pilot::DesktopSpeech* bridge_desktop_speech()
{
    // Static, so the returned pointer stays valid after the call and each caller gets the same
    // table.
    static const pilot::DesktopSpeech speech{&pilot::IsDesktopSpeechAvailable, &pilot::CreateDesktopSpeechRecognizer,
        &pilot::CreateDesktopVoiceActivityMonitor, &pilot::CreateDesktopAudioInputCatalog};
    return &speech;
}
