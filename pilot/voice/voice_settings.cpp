/*
 * Holds the voice settings as a value and carries them to and from JSON. One shared default object
 * supplies whatever a stored file leaves out. The With methods return altered copies, so settings
 * held elsewhere stay as they were. Numbers are stored as given, without a range check on building
 * or reading, so NearLimitSeconds and ResolveInputDevice handle out-of-range values themselves.
 */
#include "pilot/voice/voice_settings.h"

#include "platform/errors.h"

#include <algorithm>

namespace pilot {
namespace {

// The file's property names, in the file's order.
constexpr const char* EnabledName = "Enabled";
// These names serve both writing and reading. After a rename, a file saved under the old name
// reads as if the property were absent.
constexpr const char* EngineName = "Engine";
constexpr const char* ModelNameName = "ModelName";
constexpr const char* LanguageName = "Language";
constexpr const char* InputDeviceIndexName = "InputDeviceIndex";
constexpr const char* AutoSendName = "AutoSend";
constexpr const char* MaxSecondsName = "MaxSeconds";
constexpr const char* SilenceMillisecondsName = "SilenceMilliseconds";
constexpr const char* VoiceTipDismissedName = "VoiceTipDismissed";
constexpr const char* InputDeviceNameName = "InputDeviceName";

constexpr int32_t DefaultMaxSeconds = 60;
constexpr int32_t DefaultSilenceMilliseconds = 2000;
// How long before the time limit a capture counts as near it, and the least second it can.
constexpr int32_t NearLimitLeadSeconds = 10;
constexpr int32_t NearLimitFloorSeconds = 1;

// Writes a null text as a JSON null, which ReadText turns back into a null text, so null and empty
// stay distinct through a save and a load.
platform::Json TextJson(const QString& text)
{
    return text.isNull() ? platform::Json(nullptr) : platform::ToJson(text);
}

// An absent property takes its default; a present null is a missing text.
QString ReadText(const platform::Json& object, const char* name, const QString& fallback)
{
    const auto it = object.find(name);
    if (it == object.end())
        return fallback;
    if (it->is_null())
        return QString();
    // Absent and null have returned above, so only a present value is read here.
    return *platform::ReadString(object, name);
}

} // namespace

VoiceSettings::VoiceSettings(bool enabled, SpeechEngineKind engine, QString modelName, QString language,
    int32_t inputDeviceIndex, bool autoSend, int32_t maxSeconds, int32_t silenceMilliseconds, bool voiceTipDismissed,
    QString inputDeviceName)
    : m_enabled(enabled)
    , m_engine(engine)
    , m_modelName(std::move(modelName))
    , m_language(std::move(language))
    , m_inputDeviceIndex(inputDeviceIndex)
    , m_autoSend(autoSend)
    , m_maxSeconds(maxSeconds)
    , m_silenceMilliseconds(silenceMilliseconds)
    , m_voiceTipDismissed(voiceTipDismissed)
    , m_inputDeviceName(std::move(inputDeviceName))
{
}

// The index of -1 and the empty device name together mean that no device is chosen:
// ResolveInputDevice then gives none.
VoiceSettings::VoiceSettings()
    : VoiceSettings(true, SpeechEngineKind::Local, SpeechModelCatalog::Default().Name(), DefaultLanguage(), -1, false,
        DefaultMaxSeconds, DefaultSilenceMilliseconds, false, QStringLiteral(""))
{
}

// Built on the first call and kept for the rest of the program, so the reference may be held.
const VoiceSettings& VoiceSettings::Default()
{
    static const VoiceSettings defaults;
    return defaults;
}

// Has to agree with SpokenTextNormalizer::WordListLanguage. With another default, transcripts
// would only lose noise and gain no digits, years or question marks.
QString VoiceSettings::DefaultLanguage()
{
    // The language the transcript normalizer knows.
    return QStringLiteral("es");
}

// A limit of 60 gives 50. A limit of 5 would give -5 and is raised to 1, so a very short capture
// does not count as near its limit from the first moment.
int32_t VoiceSettings::NearLimitSeconds() const
{
    // In 64 bits, so that the smallest limit cannot overflow.
    return int32_t(std::max<int64_t>(int64_t(m_maxSeconds) - NearLimitLeadSeconds, NearLimitFloorSeconds));
}

// Looked up by name on each call, so a copy made by WithModelName answers with its own model.
const SpeechModelInfo& VoiceSettings::Model() const
{
    return SpeechModelCatalog::Find(m_modelName);
}

std::optional<QString> VoiceSettings::ResolveInputDevice(const QStringList* devices) const
{
    // A stored name wins over the index and is returned without looking for it in the list, so the
    // caller may get a device that is not present.
    if (!m_inputDeviceName.isEmpty())
        return m_inputDeviceName;
    // The list may be null, and the index is used only inside its bounds: with two devices, 1
    // gives the second, while 2 and -1 fall through to none.
    if (devices && m_inputDeviceIndex >= 0 && m_inputDeviceIndex < devices->size())
        return devices->at(m_inputDeviceIndex);
    return std::nullopt;
}

// Each use defines one method that copies the whole object and replaces a single member, leaving
// the original untouched. Moving the value spares a copy of a text and is a plain copy for
// numbers.
#define PILOT_VOICE_SETTINGS_WITH(Name, Type, member)                                                                  \
    VoiceSettings VoiceSettings::With##Name(Type value) const                                                          \
    {                                                                                                                  \
        VoiceSettings copy = *this;                                                                                    \
        copy.member = std::move(value);                                                                                \
        return copy;                                                                                                   \
    }
// A new setting needs a line here, a place in the constructor and the default, and an entry in
// both ToJson and FromJson; one left out of the JSON pair would be lost on saving.
PILOT_VOICE_SETTINGS_WITH(Enabled, bool, m_enabled)
PILOT_VOICE_SETTINGS_WITH(Engine, SpeechEngineKind, m_engine)
PILOT_VOICE_SETTINGS_WITH(ModelName, QString, m_modelName)
PILOT_VOICE_SETTINGS_WITH(Language, QString, m_language)
PILOT_VOICE_SETTINGS_WITH(InputDeviceIndex, int32_t, m_inputDeviceIndex)
PILOT_VOICE_SETTINGS_WITH(AutoSend, bool, m_autoSend)
PILOT_VOICE_SETTINGS_WITH(MaxSeconds, int32_t, m_maxSeconds)
PILOT_VOICE_SETTINGS_WITH(SilenceMilliseconds, int32_t, m_silenceMilliseconds)
PILOT_VOICE_SETTINGS_WITH(VoiceTipDismissed, bool, m_voiceTipDismissed)
PILOT_VOICE_SETTINGS_WITH(InputDeviceName, QString, m_inputDeviceName)
#undef PILOT_VOICE_SETTINGS_WITH

platform::Json VoiceSettingsJsonContext::ToJson(const VoiceSettings& settings)
{
    platform::Json object = platform::Json::object();
    object[EnabledName] = settings.Enabled();
    // Stored as a number, so the values of the enumerators are part of the file format and must
    // not be reordered.
    object[EngineName] = int32_t(settings.Engine());
    object[ModelNameName] = TextJson(settings.ModelName());
    object[LanguageName] = TextJson(settings.Language());
    object[InputDeviceIndexName] = settings.InputDeviceIndex();
    object[AutoSendName] = settings.AutoSend();
    object[MaxSecondsName] = settings.MaxSeconds();
    object[SilenceMillisecondsName] = settings.SilenceMilliseconds();
    object[VoiceTipDismissedName] = settings.VoiceTipDismissed();
    object[InputDeviceNameName] = TextJson(settings.InputDeviceName());
    return object;
}

std::optional<VoiceSettings> VoiceSettingsJsonContext::FromJson(const platform::Json& value)
{
    // A JSON null means no settings at all, unlike an empty object, which gives a full set of
    // defaults.
    if (value.is_null())
        return std::nullopt;
    const platform::Json& object = platform::RequireObject(value, "voice settings");
    // A null boolean or number takes its default as an absent one does.
    const VoiceSettings& d = VoiceSettings::Default();
    // Arguments follow the constructor's order. Neighbours such as the two limits share a type, so
    // the compiler would accept them swapped. A file holding only MaxSeconds 30 gives 30 with
    // every other value from d.
    return VoiceSettings(platform::ReadBool(object, EnabledName).value_or(d.Enabled()),
        SpeechEngineKind(platform::ReadInt32(object, EngineName).value_or(int32_t(d.Engine()))),
        ReadText(object, ModelNameName, d.ModelName()), ReadText(object, LanguageName, d.Language()),
        platform::ReadInt32(object, InputDeviceIndexName).value_or(d.InputDeviceIndex()),
        platform::ReadBool(object, AutoSendName).value_or(d.AutoSend()),
        platform::ReadInt32(object, MaxSecondsName).value_or(d.MaxSeconds()),
        platform::ReadInt32(object, SilenceMillisecondsName).value_or(d.SilenceMilliseconds()),
        platform::ReadBool(object, VoiceTipDismissedName).value_or(d.VoiceTipDismissed()),
        ReadText(object, InputDeviceNameName, d.InputDeviceName()));
}

QByteArray VoiceSettingsJsonContext::Serialize(const VoiceSettings& settings)
{
    return platform::DumpJson(ToJson(settings));
}

// Nothing is caught here, so a failure raised while parsing or reading reaches the caller.
std::optional<VoiceSettings> VoiceSettingsJsonContext::Deserialize(const QByteArray& utf8)
{
    return FromJson(platform::ParseJson(utf8));
}

} // namespace pilot
