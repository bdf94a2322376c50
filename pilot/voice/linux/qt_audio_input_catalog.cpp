/*
 * Asks Qt Multimedia for the inputs anew on each call and keeps no state, so disposal completes at
 * once.
 */
#include "pilot/voice/linux/qt_audio_input_catalog.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace pilot {

QStringList QtAudioInputCatalog::GetInputDevices()
{
    QStringList names;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        names.append(device.description());
    return names;
}

QCoro::Task<void> QtAudioInputCatalog::DisposeAsync()
{
    co_return;
}

} // namespace pilot
