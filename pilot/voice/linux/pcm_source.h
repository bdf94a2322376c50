#pragma once
// Where the speech back-ends take their sound from: 16 kHz mono 16-bit samples in blocks,
// from a microphone or, for tests and tools, from a WAV file. A source lives on the thread
// that made it and raises its signals there.

#include "pilot/voice/linux/speech_export.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAudioSource;
class QIODevice;

namespace pilot {

class PILOT_SPEECH_EXPORT PcmSource : public QObject {
    Q_OBJECT
public:
    static constexpr int SampleRate = 16000;
    // 20 ms: the block a file source delivers and the frame the detector judges.
    static constexpr int FrameSamples = 320;

    using QObject::QObject;
    // Begins delivering; a source may deliver blocks, end or fail before Start returns.
    virtual void Start() = 0;
    // Delivers nothing more. Does nothing when not started.
    virtual void Stop() = 0;

Q_SIGNALS:
    // Whole 16-bit little-endian samples.
    void samplesReady(const QByteArray& samples);
    // No more samples will come.
    void ended();
    // The source cannot deliver; the text says why, for logs and details.
    void failed(const QString& detail);
};

using PcmSourceFactory = std::function<std::unique_ptr<PcmSource>()>;

// The input level of a block: its RMS against full scale, times four, at most 1. A level
// of 0.04, what a capture counts as sound, is then -40 dBFS: above a quiet room, below speech.
PILOT_SPEECH_EXPORT double PcmLevel(const int16_t* samples, qsizetype count);

// A WAV file of 16 kHz mono 16-bit PCM, delivered whole in 20 ms blocks from Start, then
// ended. Any other file fails with the reason.
class PILOT_SPEECH_EXPORT WavFilePcmSource : public PcmSource {
    Q_OBJECT
public:
    // Longer files are not taken: this is about half an hour of sound.
    static constexpr qint64 MaximumBytes = qint64(64) * 1024 * 1024;

    explicit WavFilePcmSource(QString path, QObject* parent = nullptr);
    void Start() override;
    void Stop() override;

private:
    QString m_path;
    bool m_stopped = false;
};

// A microphone through Qt Multimedia: the input of that name (its description), or the
// system's default input when the name is empty.
class PILOT_SPEECH_EXPORT AudioDevicePcmSource : public PcmSource {
    Q_OBJECT
public:
    explicit AudioDevicePcmSource(QString deviceName, QObject* parent = nullptr);
    ~AudioDevicePcmSource() override;
    void Start() override;
    void Stop() override;

private:
    void ReadAvailable();

    QString m_deviceName;
    std::unique_ptr<QAudioSource> m_audio;
    QIODevice* m_input = nullptr;
    QByteArray m_oddByte;
};

} // namespace pilot
