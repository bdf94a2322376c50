#pragma once
// The device's audio inputs. A platform component the system contains no implementation of
// (see speech_recognizer.h).

#include "pilot/pilot_export.h"
#include <QCoroTask>
#include <QStringList>

namespace pilot {

// The device's audio inputs; released after one listing.
class PILOT_EXPORT IAudioInputCatalog {
public:
    virtual ~IAudioInputCatalog() = default;
    // Device names in the platform's order; the voice settings count positions in it.
    virtual QStringList GetInputDevices() = 0;
    virtual QCoro::Task<void> DisposeAsync() = 0;
};

} // namespace pilot
