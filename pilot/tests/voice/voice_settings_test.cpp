// The voice settings as a value and as the file's JSON, and the model catalogue they name.

#include "pilot/voice/voice_settings.h"
#include "platform/errors.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using pilot::SpeechEngineKind;
using pilot::SpeechModelCatalog;
using pilot::VoiceSettings;
using pilot::VoiceSettingsJsonContext;

namespace {

TEST(VoiceSettingsTest, DefaultsAreVoiceOnWithTheDefaultModelAndTheTwoLimits)
{
    const VoiceSettings& d = VoiceSettings::Default();
    EXPECT_TRUE(d.Enabled());
    EXPECT_EQ(d.Engine(), SpeechEngineKind::Local);
    EXPECT_EQ(d.ModelName(), SpeechModelCatalog::Default().Name());
    // Only the length is pinned here, so another two-letter default language would pass as well.
    EXPECT_EQ(d.Language().size(), 2);
    EXPECT_EQ(d.InputDeviceIndex(), -1);
    EXPECT_FALSE(d.AutoSend());
    EXPECT_EQ(d.MaxSeconds(), 60);
    EXPECT_EQ(d.SilenceMilliseconds(), 2000);
    EXPECT_FALSE(d.VoiceTipDismissed());
    EXPECT_EQ(d.InputDeviceName(), QStringLiteral(""));
    // QString compares a null and an empty text as equal, so the line above cannot tell them
    // apart; this one requires the default to be empty but not null.
    EXPECT_FALSE(d.InputDeviceName().isNull());
    EXPECT_EQ(d.Model(), SpeechModelCatalog::Default());
    // Comparing addresses shows that each call hands out the same object, so a reference kept by a
    // caller stays the current default.
    EXPECT_EQ(&VoiceSettings::Default(), &d);
}

TEST(VoiceSettingsTest, NearLimitIsTenSecondsBeforeTheLimitButNeverBelowOne)
{
    // The expected value is the limit less ten, raised to one where that falls lower: 60 gives 50,
    // 11 gives exactly 1, and 5 would give -5 and so becomes 1. The smallest int32_t is listed
    // because subtracting ten from it in 32 bits overflows, which is undefined for signed numbers,
    // so the calculation has to cope with that before it subtracts.
    const struct {
        int32_t maxSeconds;
        int32_t nearLimit;
    } cases[]
        = {{60, 50}, {300, 290}, {12, 2}, {11, 1}, {5, 1}, {0, 1}, {-20, 1}, {std::numeric_limits<int32_t>::min(), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(VoiceSettings::Default().WithMaxSeconds(c.maxSeconds).NearLimitSeconds(), c.nearLimit)
            << c.maxSeconds;
}

TEST(VoiceSettingsTest, TheDeviceNameWinsOverTheIndexWhichMustFallInsideTheList)
{
    const QStringList two{QStringLiteral("Built-in"), QStringLiteral("Headset")};
    // A null list stands for devices that could not be listed. A given name is returned even when
    // the list lacks it, as "USB" does here. With an empty name the index decides: 1 picks the
    // second of two entries, while 2 is one past the end and -1 lies before the start, so both
    // give no device.
    const struct {
        const char* name;
        int32_t index;
        const QStringList* devices;
        std::optional<QString> expected;
    } cases[] = {
        {"", 1, &two, QStringLiteral("Headset")},
        {"", 0, &two, QStringLiteral("Built-in")},
        {"", 2, &two, std::nullopt},
        {"", -1, &two, std::nullopt},
        {"", 0, nullptr, std::nullopt},
        {"USB", 0, &two, QStringLiteral("USB")},
        {"USB", -1, nullptr, QStringLiteral("USB")},
    };
    for (const auto& c : cases) {
        const VoiceSettings s
            = VoiceSettings::Default().WithInputDeviceName(QString::fromLatin1(c.name)).WithInputDeviceIndex(c.index);
        EXPECT_EQ(s.ResolveInputDevice(c.devices), c.expected) << c.name << " " << c.index;
    }
}

TEST(VoiceSettingsTest, TheCatalogueFindsItsTwoModelsIgnoringCaseAndFallsBackToTheDefault)
{
    const auto& all = SpeechModelCatalog::All();
    // An ASSERT, because the lines below index the first two entries and must not run on a shorter
    // list.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(&all, &SpeechModelCatalog::All());
    EXPECT_EQ(all[0], SpeechModelCatalog::Default());
    EXPECT_EQ(all[1], SpeechModelCatalog::Second());
    EXPECT_EQ(SpeechModelCatalog::Default().Name().size(), 4);
    EXPECT_EQ(SpeechModelCatalog::Default().SizeMegabytes(), 142);
    EXPECT_EQ(SpeechModelCatalog::Second().Name().size(), 5);
    EXPECT_EQ(SpeechModelCatalog::Second().SizeMegabytes(), 466);
    for (const auto& model : all) {
        EXPECT_TRUE(model.DownloadUrl().startsWith(QLatin1String("https://"))) << model.DownloadUrl().toStdString();
        // The file name is built from the model's name, so a model called "small" is expected as
        // "ggml-small.bin"; renaming a model therefore changes the file it is looked for under.
        EXPECT_EQ(model.FileName(), QStringLiteral("ggml-") + model.Name() + QStringLiteral(".bin"));
    }

    EXPECT_EQ(SpeechModelCatalog::Find(SpeechModelCatalog::Second().Name().toUpper()), SpeechModelCatalog::Second());
    // An unknown name and a null one both end at the default model, so a lookup with a stale name
    // still yields a model instead of failing.
    EXPECT_EQ(SpeechModelCatalog::Find(QStringLiteral("large")), SpeechModelCatalog::Default());
    EXPECT_EQ(SpeechModelCatalog::Find(QString()), SpeechModelCatalog::Default());
    EXPECT_EQ(VoiceSettings::Default().WithModelName(SpeechModelCatalog::Second().Name()).Model(),
        SpeechModelCatalog::Second());
}

TEST(VoiceSettingsTest, EachCopyChangesItsOnePropertyAndEqualityNoticesIt)
{
    const VoiceSettings base;
    // Each entry must set a value that differs from the default, or the comparison with the base
    // fails. "small" qualifies because the default model's name has four letters. A new property
    // needs its own entry here, otherwise nothing in this test notices when equality leaves it
    // out.
    const std::function<VoiceSettings(const VoiceSettings&)> changes[] = {
        [](const VoiceSettings& s) { return s.WithEnabled(false); },
        [](const VoiceSettings& s) { return s.WithEngine(SpeechEngineKind(3)); },
        [](const VoiceSettings& s) { return s.WithModelName(QStringLiteral("small")); },
        [](const VoiceSettings& s) { return s.WithLanguage(QStringLiteral("en")); },
        [](const VoiceSettings& s) { return s.WithInputDeviceIndex(2); },
        [](const VoiceSettings& s) { return s.WithAutoSend(true); },
        [](const VoiceSettings& s) { return s.WithMaxSeconds(90); },
        [](const VoiceSettings& s) { return s.WithSilenceMilliseconds(1500); },
        [](const VoiceSettings& s) { return s.WithVoiceTipDismissed(true); },
        [](const VoiceSettings& s) { return s.WithInputDeviceName(QStringLiteral("Headset")); },
    };
    EXPECT_EQ(base, VoiceSettings::Default());
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        const VoiceSettings changed = changes[i](base);
        EXPECT_NE(changed, base) << "property " << i + 1;
        EXPECT_EQ(changed, changes[i](VoiceSettings::Default())) << "property " << i + 1;
        // Comparing every change with the nine others catches a copy method that writes the wrong
        // field: if WithVoiceTipDismissed(true) set AutoSend instead, its result would equal that
        // of WithAutoSend(true).
        for (std::size_t j = 0; j < std::size(changes); ++j) {
            if (j != i) {
                EXPECT_NE(changes[j](base), changed) << i + 1 << " against " << j + 1;
            }
        }
    }
}

TEST(VoiceSettingsJsonTest, PythonReadsTheTenPropertiesInOrderWithNullForAMissingText)
{
    const VoiceSettings settings(false, SpeechEngineKind::Local, QString(), QStringLiteral("en"), 1, true, 45, 1500,
        true, QStringLiteral("Headset \u00E9"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(VoiceSettingsJsonContext::Serialize(settings));
    file.close();

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // A machine without python3 on its path fails this test; it is not skipped.
    ASSERT_FALSE(python.isEmpty());
    QProcess process;
    // The pairs hook keeps the object as a list in file order, so a changed order or a repeated
    // name shows up, which a dictionary would hide. Python's dumps escapes non-ASCII letters, so
    // the accented letter comes back as a plain ASCII escape whatever encoding the output uses.
    process.start(python,
        {QStringLiteral("-c"),
            QStringLiteral("import json,sys\n"
                           "pairs = json.load(open(sys.argv[1], encoding='utf-8'), object_pairs_hook=list)\n"
                           "print(json.dumps(pairs))"),
            path});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput().trimmed().toStdString(),
        R"([["Enabled", false], ["Engine", 0], ["ModelName", null], ["Language", "en"], ["InputDeviceIndex", 1], )"
        R"(["AutoSend", true], ["MaxSeconds", 45], ["SilenceMilliseconds", 1500], ["VoiceTipDismissed", true], )"
        R"(["InputDeviceName", "Headset \u00e9"]])");

    // Indented, and read back as it was written, the missing text included.
    EXPECT_TRUE(VoiceSettingsJsonContext::Serialize(settings).contains("\n  \"Engine\": 0,"));
    const std::optional<VoiceSettings> back
        = VoiceSettingsJsonContext::Deserialize(VoiceSettingsJsonContext::Serialize(settings));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, settings);
    // Checked on its own because QString equality does not separate a null name from an empty one.
    EXPECT_TRUE(back->ModelName().isNull());
}

TEST(VoiceSettingsJsonTest, AbsentPropertiesTakeTheirDefaultsAndUnknownOnesAreSkipped)
{
    // An index written as 3.0 counts as the whole number 3, whereas the next test rejects 1.5 for
    // a property of the same kind.
    const struct {
        const char* json;
        VoiceSettings expected;
    } cases[] = {
        {R"({"Enabled": false})", VoiceSettings::Default().WithEnabled(false)},
        {R"({})", VoiceSettings::Default()},
        {R"({"MaxSeconds": 90, "Theme": "dark", "Nested": {"a": [1, 2]}})",
            VoiceSettings::Default().WithMaxSeconds(90)},
        {R"({"InputDeviceName": "Headset", "InputDeviceIndex": 3.0})",
            VoiceSettings::Default().WithInputDeviceName(QStringLiteral("Headset")).WithInputDeviceIndex(3)},
        // Names are matched exactly: another spelling is an unknown property.
        {R"({"enabled": false, "MAXSECONDS": 5})", VoiceSettings::Default()},
    };
    for (const auto& c : cases) {
        const std::optional<VoiceSettings> read = VoiceSettingsJsonContext::Deserialize(QByteArray(c.json));
        ASSERT_TRUE(read) << c.json;
        EXPECT_EQ(*read, c.expected) << c.json;
    }
    // A JSON null is valid input that holds no settings: it gives an empty optional and does not
    // throw, unlike the array in the next test.
    EXPECT_FALSE(VoiceSettingsJsonContext::Deserialize("null"));
}

TEST(VoiceSettingsJsonTest, AWrongKindOrAnOutOfRangeNumberIsAFormatError)
{
    // 4294967296 is two to the power of 32, which would silently become 0 if it were cut to 32
    // bits. The array and the string are valid JSON of the wrong top-level kind, while the
    // unclosed object and the empty input do not parse at all; callers get the same error type for
    // all of them.
    const char* cases[] = {
        R"({"Enabled": "yes"})",
        R"({"MaxSeconds": "60"})",
        R"({"MaxSeconds": 4294967296})",
        R"({"SilenceMilliseconds": 1.5})",
        R"({"ModelName": 7})",
        R"([])",
        R"("settings")",
        R"({"Enabled": false)",
        "",
    };
    for (const char* json : cases)
        EXPECT_THROW(VoiceSettingsJsonContext::Deserialize(QByteArray(json)), platform::FormatError) << json;
}

} // namespace
