#pragma once
// The device's audio inputs as Qt Multimedia lists them, by their descriptions. A machine
// without any (or without a sound server) lists none, which is no failure.

#include "pilot/voice/audio_input_catalog.h"
#include "pilot/voice/linux/speech_export.h"

namespace pilot {

class PILOT_SPEECH_EXPORT QtAudioInputCatalog : public IAudioInputCatalog {
public:
    QStringList GetInputDevices() override;
    QCoro::Task<void> DisposeAsync() override;
};

} // namespace pilot
