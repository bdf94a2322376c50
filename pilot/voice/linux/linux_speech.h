#pragma once
// The speech components of a Linux desktop, as a host hands them to the application's
// service holder: Debian's pocketsphinx with its US English model for recognition, an energy
// detector for the start of speech, and Qt Multimedia's inputs. The model named in the voice
// settings is not used: no engine on the desktop reads the catalogue's files.

#include "pilot/voice/audio_input_catalog.h"
#include "pilot/voice/linux/speech_export.h"
#include "pilot/voice/speech_recognizer.h"
#include "pilot/voice/voice_activity_monitor.h"
#include "pilot/voice/voice_settings.h"

#include <memory>

namespace pilot {

// Whether the recognizer's model is installed, so that voice input can be offered.
PILOT_SPEECH_EXPORT bool IsDesktopSpeechAvailable();
// Records from the settings' input (by name, else by position in the catalogue's list), or
// the default input.
PILOT_SPEECH_EXPORT std::shared_ptr<ISpeechRecognizer> CreateDesktopSpeechRecognizer(const VoiceSettings& settings);
// Listens on the default input.
PILOT_SPEECH_EXPORT std::shared_ptr<IVoiceActivityMonitor> CreateDesktopVoiceActivityMonitor();
PILOT_SPEECH_EXPORT std::shared_ptr<IAudioInputCatalog> CreateDesktopAudioInputCatalog();

// The functions above as the program finds them when it loads this library itself rather
// than linking it (DesktopSpeechEntryName, a C name).
struct DesktopSpeech {
    bool (*isAvailable)();
    std::shared_ptr<ISpeechRecognizer> (*createRecognizer)(const VoiceSettings& settings);
    std::shared_ptr<IVoiceActivityMonitor> (*createVoiceActivityMonitor)();
    std::shared_ptr<IAudioInputCatalog> (*createAudioInputCatalog)();
};
inline constexpr const char* DesktopSpeechEntryName = "bridge_desktop_speech";

} // namespace pilot

extern "C" PILOT_SPEECH_EXPORT const pilot::DesktopSpeech* bridge_desktop_speech();
