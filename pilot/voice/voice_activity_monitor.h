#pragma once
// Waits for the start of speech before a hands-free capture. A platform component the
// system contains no implementation of (see speech_recognizer.h).

#include "pilot/pilot_export.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QObject>

namespace pilot {

// Waits until somebody starts speaking. Owned by the hands-free controller.
class PILOT_EXPORT IVoiceActivityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes when speech has begun. The cue is what the chat says as listening begins
    // (never empty). A failure the user should read is a VoiceInputException; a cancellation
    // ends the wait.
    virtual QCoro::Task<void> WaitForSpeechAsync(QString cue, platform::CancellationToken token) = 0;
    // Ends a pending wait; does nothing when none is pending.
    virtual void Stop() = 0;
    virtual QCoro::Task<void> DisposeAsync() = 0;

Q_SIGNALS:
    // The input level while waiting.
    void levelChanged(double level);
};

} // namespace pilot
