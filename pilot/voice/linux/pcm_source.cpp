/*
 * Delivers 16 kHz mono 16-bit sound as signals and measures its level. The file source checks the
 * header and then emits its blocks inside Start, on the caller's stack, so receivers must be
 * connected before Start and may end the loop by calling Stop from a slot. The device source opens
 * the input in Start and emits later, whenever readyRead reports data. Both report trouble through
 * the failed signal instead of throwing.
 */
#include "pilot/voice/linux/pcm_source.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace pilot {
namespace {

// The level scale: RMS against full scale times this.
constexpr double LevelGain = 4.0;
// The magnitude of the lowest 16-bit value, so a scaled sample lies from -1 up to just under 1.
constexpr double FullScale = 32768.0;

constexpr quint16 PcmFormatTag = 1;
constexpr quint16 MonoChannels = 1;
constexpr quint16 SampleBits = 16;
constexpr qint64 RiffHeaderBytes = 12;
constexpr qint64 ChunkHeaderBytes = 8;
constexpr qint64 FormatChunkBytes = 16;

quint32 ReadLittle32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 ReadLittle16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

} // namespace

double PcmLevel(const int16_t* samples, qsizetype count)
{
    if (count <= 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double s = double(qFromLittleEndian(samples[i])) / FullScale;
        sum += s * s;
    }
    // An RMS of 8192 is a quarter of full scale and already gives 1.0; louder blocks are held
    // there.
    return std::min(1.0, LevelGain * std::sqrt(sum / double(count)));
}

WavFilePcmSource::WavFilePcmSource(QString path, QObject* parent)
    : PcmSource(parent)
    , m_path(std::move(path))
{
}

void WavFilePcmSource::Start()
{
    // Cleared so that a stopped source can be started again; the file is then read from its
    // beginning.
    m_stopped = false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        Q_EMIT failed(QStringLiteral("%1 cannot be read: %2").arg(m_path, file.errorString()));
        return;
    }
    if (file.size() > MaximumBytes) {
        Q_EMIT failed(QStringLiteral("%1 is larger than %2 bytes.").arg(m_path).arg(MaximumBytes));
        return;
    }
    const QByteArray riff = file.read(RiffHeaderBytes);
    if (riff.size() != RiffHeaderBytes || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        Q_EMIT failed(QStringLiteral("%1 is not a WAV file.").arg(m_path));
        return;
    }
    // The chunks up to the samples: the format must be there, and be ours.
    bool formatSeen = false;
    qint64 dataBytes = -1;
    while (dataBytes < 0) {
        const QByteArray header = file.read(ChunkHeaderBytes);
        if (header.size() != ChunkHeaderBytes)
            break;
        // Held in 64 bits, so a large unsigned size neither turns negative nor overflows when the
        // pad byte is added.
        const qint64 size = ReadLittle32(header.constData() + 4);
        if (header.startsWith("data")) {
            // The header may promise more than the file holds; the smaller figure counts.
            dataBytes = std::min(size, file.size() - file.pos());
            break;
        }
        // RIFF chunks are padded to an even length: one of 5 bytes takes up 6. The check below
        // tolerates a missing pad byte.
        const QByteArray body = file.read(size + (size % 2));
        if (body.size() < size)
            break;
        if (header.startsWith("fmt ")) {
            // The size is tested first because the last field is read at offset 14 and ends at
            // byte 16.
            if (size < FormatChunkBytes || ReadLittle16(body.constData()) != PcmFormatTag
                || ReadLittle16(body.constData() + 2) != MonoChannels
                || ReadLittle32(body.constData() + 4) != quint32(SampleRate)
                || ReadLittle16(body.constData() + 14) != SampleBits) {
                Q_EMIT failed(QStringLiteral("%1 is not 16 kHz mono 16-bit PCM.").arg(m_path));
                return;
            }
            formatSeen = true;
        }
    }
    // The loop stops at the samples, so a format chunk placed after them counts as absent.
    if (!formatSeen || dataBytes < 0) {
        Q_EMIT failed(QStringLiteral("%1 has no 16 kHz mono 16-bit samples.").arg(m_path));
        return;
    }
    const qint64 blockBytes = qint64(FrameSamples) * 2;
    // An odd last byte is left out: 1001 bytes go out as blocks of 640 and 360. m_stopped is
    // tested before each block because a slot may have called Stop during the one before.
    for (qint64 left = dataBytes - (dataBytes % 2); left > 0 && !m_stopped;) {
        const QByteArray block = file.read(std::min(left, blockBytes));
        if (block.isEmpty())
            break;
        left -= block.size();
        Q_EMIT samplesReady(block);
    }
    if (!m_stopped)
        Q_EMIT ended();
}

void WavFilePcmSource::Stop()
{
    m_stopped = true;
}

AudioDevicePcmSource::AudioDevicePcmSource(QString deviceName, QObject* parent)
    : PcmSource(parent)
    , m_deviceName(std::move(deviceName))
{
}

AudioDevicePcmSource::~AudioDevicePcmSource()
{
    Stop();
}

void AudioDevicePcmSource::Start()
{
    QAudioDevice device;
    if (m_deviceName.isEmpty()) {
        device = QMediaDevices::defaultAudioInput();
    } else {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        // The first input with this description is taken. Without a match the device stays null
        // and is reported below, with no fallback to the default input.
        const auto found = std::find_if(inputs.cbegin(), inputs.cend(),
            [this](const QAudioDevice& input) { return input.description() == m_deviceName; });
        if (found != inputs.cend())
            device = *found;
    }
    if (device.isNull()) {
        Q_EMIT failed(m_deviceName.isEmpty() ? QStringLiteral("There is no audio input.")
                                             : QStringLiteral("There is no audio input named %1.").arg(m_deviceName));
        return;
    }
    QAudioFormat format;
    format.setSampleRate(SampleRate);
    format.setChannelCount(MonoChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        Q_EMIT failed(QStringLiteral("The audio input %1 cannot record 16 kHz mono.").arg(device.description()));
        return;
    }
    m_audio = std::make_unique<QAudioSource>(device, format);
    connect(m_audio.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_audio && m_audio->error() != QAudio::NoError)
            Q_EMIT failed(QStringLiteral("The audio input stopped (error %1).").arg(int(m_audio->error())));
    });
    m_input = m_audio->start();
    if (!m_input) {
        Q_EMIT failed(QStringLiteral("The audio input %1 could not be opened.").arg(device.description()));
        return;
    }
    connect(m_input, &QIODevice::readyRead, this, &AudioDevicePcmSource::ReadAvailable);
}

void AudioDevicePcmSource::Stop()
{
    if (!m_audio)
        return;
    // Disconnected before stopping, so that a state change or late data caused by the stop cannot
    // come back as a signal.
    m_audio->disconnect(this);
    if (m_input)
        m_input->disconnect(this);
    m_audio->stop();
    m_audio.reset();
    // The device returned by start belongs to the QAudioSource, so the pointer is dropped along
    // with it.
    m_input = nullptr;
}

void AudioDevicePcmSource::ReadAvailable()
{
    // With 1 byte held and 640 read, 641 are joined: 640 go out and the last is held again.
    QByteArray bytes = m_oddByte + m_input->readAll();
    // Whole samples only; an odd byte waits for its other half.
    m_oddByte = bytes.size() % 2 ? bytes.right(1) : QByteArray();
    bytes.chop(m_oddByte.size());
    if (!bytes.isEmpty())
        Q_EMIT samplesReady(bytes);
}

} // namespace pilot
