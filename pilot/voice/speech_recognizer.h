#pragma once
// The speech components of the platform that voice input rests on. The system contains no
// implementation of them: a host that has one supplies it through the factories of the
// application's service holder, and an empty factory means voice input is off.
//
// Their signals may be emitted on any thread; receivers that touch the interface connect with
// a context object on the interface thread, so Qt queues the call there.

#include "pilot/pilot_export.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QObject>

namespace pilot {

// Records one utterance at a time and turns it into text. Released with DisposeAsync by its
// owner only.
class PILOT_EXPORT ISpeechRecognizer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes once recording has begun. The prompt names words to expect (may be empty);
    // the language is a two-letter code. A failure the user should read is a
    // VoiceInputException.
    virtual QCoro::Task<void> StartAsync(QString prompt, QString language, platform::CancellationToken token) = 0;
    // Ends recording and gives the text of the whole utterance; a null or empty text means
    // nothing was understood.
    virtual QCoro::Task<QString> StopAndTranscribeAsync(platform::CancellationToken token) = 0;
    // Abandons the current recording; completes quietly when nothing is being recorded.
    virtual QCoro::Task<void> CancelAsync() = 0;
    virtual QCoro::Task<void> DisposeAsync() = 0;

Q_SIGNALS:
    // The whole interim transcript so far; it replaces the previous one.
    void partialTextChanged(const QString& text);
    // The input level, 0 for silence.
    void levelChanged(double level);
};

} // namespace pilot
