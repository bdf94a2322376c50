#pragma once
// The persisted configuration of voice input, an immutable value: on or off, which model and
// language the recognizer uses, which microphone, the two limits of one capture and two flags
// of the user interface. Its JSON form is the voice settings file.

#include "pilot/pilot_export.h"
#include "pilot/voice/speech_model_catalog.h"
#include "platform/json.h"

#include <QStringList>

#include <optional>

namespace pilot {

// Kinds of speech engine; the program only ever stores 0.
enum class SpeechEngineKind : int32_t {
    Local = 0,
};

class PILOT_EXPORT VoiceSettings {
public:
    // The ten stored properties, in the order of the file.
    VoiceSettings(bool enabled, SpeechEngineKind engine, QString modelName, QString language, int32_t inputDeviceIndex,
        bool autoSend, int32_t maxSeconds, int32_t silenceMilliseconds, bool voiceTipDismissed,
        QString inputDeviceName);
    // The defaults.
    VoiceSettings();
    static const VoiceSettings& Default();
    // The language the defaults hand the recognizer.
    static QString DefaultLanguage();

    bool Enabled() const { return m_enabled; }
    SpeechEngineKind Engine() const { return m_engine; }
    const QString& ModelName() const { return m_modelName; }
    // A two-letter code, handed to the recognizer.
    const QString& Language() const { return m_language; }
    // Position in the audio catalogue's list; -1 for none.
    int32_t InputDeviceIndex() const { return m_inputDeviceIndex; }
    bool AutoSend() const { return m_autoSend; }
    int32_t MaxSeconds() const { return m_maxSeconds; }
    int32_t SilenceMilliseconds() const { return m_silenceMilliseconds; }
    bool VoiceTipDismissed() const { return m_voiceTipDismissed; }
    // Takes precedence over the index when not empty.
    const QString& InputDeviceName() const { return m_inputDeviceName; }

    // From this elapsed second on a capture is near its time limit: max(MaxSeconds - 10, 1).
    int32_t NearLimitSeconds() const;
    const SpeechModelInfo& Model() const;

    // The stored name when not empty; else the name at the stored index of the list, when
    // there is a list and the index falls inside it; else none.
    std::optional<QString> ResolveInputDevice(const QStringList* devices) const;

    VoiceSettings WithEnabled(bool value) const;
    VoiceSettings WithEngine(SpeechEngineKind value) const;
    VoiceSettings WithModelName(QString value) const;
    VoiceSettings WithLanguage(QString value) const;
    VoiceSettings WithInputDeviceIndex(int32_t value) const;
    VoiceSettings WithAutoSend(bool value) const;
    VoiceSettings WithMaxSeconds(int32_t value) const;
    VoiceSettings WithSilenceMilliseconds(int32_t value) const;
    VoiceSettings WithVoiceTipDismissed(bool value) const;
    VoiceSettings WithInputDeviceName(QString value) const;

    bool operator==(const VoiceSettings& other) const = default;

private:
    bool m_enabled;
    SpeechEngineKind m_engine;
    QString m_modelName;
    QString m_language;
    int32_t m_inputDeviceIndex;
    bool m_autoSend;
    int32_t m_maxSeconds;
    int32_t m_silenceMilliseconds;
    bool m_voiceTipDismissed;
    QString m_inputDeviceName;
};

// The JSON form of the voice settings file: one object with the ten properties in order under
// their own names, every one always written, a null text as null. Reading takes the default
// of each absent property and skips unknown ones; a wrong kind or an out-of-range number is a
// FormatError, and the literal null reads as none.
class PILOT_EXPORT VoiceSettingsJsonContext {
public:
    static platform::Json ToJson(const VoiceSettings& settings);
    static std::optional<VoiceSettings> FromJson(const platform::Json& value);
    // Indented UTF-8 text, and its reading (malformed text is a FormatError).
    static QByteArray Serialize(const VoiceSettings& settings);
    static std::optional<VoiceSettings> Deserialize(const QByteArray& utf8);

    VoiceSettingsJsonContext() = delete;
};

} // namespace pilot
