/*
 * Checks how AI settings travel to a JSON file and back, on real files in a temporary folder. Load
 * gives the defaults for a missing file, the corrected settings for a readable one, and for a
 * damaged one the defaults together with a notice, after moving the file aside under the added
 * suffix .bad. LoadNotice is asked after Load, since it reports on that load, and the loops make a
 * new store for each case so that no notice is carried over. The last test needs no store and pins
 * the text forms of spans and times.
 */
#include "loupe/ai/ai_settings_json_context.h"
#include "loupe/ai/ai_settings_store.h"

#include "testsupport/golden_file.h"
#include "testsupport/unusable_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using loupe::AiProvider;
using loupe::AiSettings;
using loupe::AiSettingsStore;
using loupe::ConnectionCheckRecord;

namespace {

class AiSettingsStoreTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }
    // Only the path is made here; the Bridge folder appears when Write or Save creates it, which
    // the missing-file test relies on.
    QString SettingsPath() const { return PathOf(QStringLiteral("Bridge/ai-cfg.json")); }

    // Replaces the settings file with the given bytes. A failed ASSERT_TRUE returns from this
    // helper alone, so the calling test goes on.
    void Write(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(SettingsPath()).absolutePath());
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
};

// Settings that still need normalising: the time-out of 5 seconds lies below the lower bound of
// 30. A saved and reloaded copy therefore equals Checked().Normalized() and not Checked() itself.
AiSettings Checked()
{
    // A fixed moment with its own offset of 3600 seconds, so the golden file does not depend on
    // the clock or time zone of the machine.
    const QDateTime at(QDate(2026, 1, 31), QTime(14, 5, 9, 123), Qt::OffsetFromUTC, 3600);
    return AiSettings()
        .WithProvider(AiProvider::AnthropicApi)
        .WithProxyUser(QStringLiteral("proxy-user"))
        .WithToolOption(QStringLiteral(""))
        .WithApiTimeoutSeconds(5)
        .WithLastCheck(ConnectionCheckRecord(true, at, QStringLiteral("k1:abc123"),
            QStringLiteral("Ai.ConnectionSucceeded"), QStringLiteral("claude-sonnet-4")));
}

TEST_F(AiSettingsStoreTest, SavesTheGoldenFileAndReadsItBack)
{
    AiSettingsStore store(SettingsPath());
    store.Save(Checked());
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("ai-settings.json"), file.readAll()));
    EXPECT_EQ(store.Load(), Checked().Normalized());
    EXPECT_TRUE(store.LoadNotice().IsEmpty());
}

TEST_F(AiSettingsStoreTest, MissingFileGivesTheDefaultsAndCreatesNothing)
{
    AiSettingsStore store(SettingsPath());
    EXPECT_EQ(store.Load(), AiSettings());
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    // Not even the folder may appear, because loading only reads.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(SettingsPath()).absolutePath()));
}

TEST_F(AiSettingsStoreTest, ReadsWhatAFileHolds)
{
    struct Case {
        const char* name;
        QByteArray json;
        AiSettings expected;
    };
    // Values out of range are corrected rather than rejected: 999999 tokens become 64000. Provider
    // 7 is kept although it names no member. The seven fraction digits .1234567 are cut to the 123
    // milliseconds a QDateTime can hold, and a null fingerprint reads as an empty text. Skipped
    // members may hold a value of another type without the file counting as damaged.
    const std::vector<Case> cases{
        {"null", "null", AiSettings()},
        {"empty object", "{}", AiSettings()},
        {"byte-order mark", "\xEF\xBB\xBF{\"maxTokens\": 2048}", AiSettings().WithMaxTokens(2048)},
        {"too many tokens", "{\"maxTokens\": 999999}", AiSettings().WithMaxTokens(64000)},
        {"blank address", "{\"baseAddress\": \"  \"}", AiSettings()},
        {"provider without member", "{\"provider\": 7}", AiSettings().WithProvider(AiProvider(7))},
        {"missing flags keep their defaults", "{\"provider\": 1}", AiSettings().WithProvider(AiProvider::AnthropicApi)},
        {"unknown and computed members are skipped",
            "{\"other\": [1], \"apiTimeout\": 5, \"toolTimeout\": {}, \"usesCommandLineTool\": \"x\", "
            "\"effectiveModel\": null, \"streaming\": false}",
            AiSettings().WithStreaming(false)},
        {"a null text is absent", "{\"proxyHost\": null, \"model\": null}", AiSettings()},
        {"check record with seven fraction digits",
            "{\"lastCheck\": {\"succeeded\": true, \"checkedAt\": \"2026-01-31T14:05:09.1234567+01:00\", "
            "\"fingerprint\": null, \"messageKey\": \"k\", \"model\": \"m\"}}",
            AiSettings().WithLastCheck(ConnectionCheckRecord(true,
                QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9, 123), Qt::OffsetFromUTC, 3600), QString(),
                QStringLiteral("k"), QStringLiteral("m")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.json);
        AiSettingsStore store(SettingsPath());
        EXPECT_EQ(store.Load(), c.expected);
        EXPECT_TRUE(store.LoadNotice().IsEmpty()) << store.LoadNotice().ToString().toStdString();
        EXPECT_TRUE(QFileInfo::exists(SettingsPath()));
    }
}

TEST_F(AiSettingsStoreTest, DamagedFileGivesTheDefaultsAndIsKeptAsBad)
{
    // Here a type is wrong or the JSON is not strict, and no clamping takes place. 4294967296 is 2
    // to the power of 32, one more than 32 bits can hold. A null flag is damage, whereas a null
    // text merely counts as absent.
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"empty file", ""},
        {"comment", "// x\n{}"},
        {"trailing comma", "{\"maxTokens\": 2000,}"},
        {"enumeration as its name", "{\"provider\": \"AnthropicApi\"}"},
        {"quoted number", "{\"maxTokens\": \"2000\"}"},
        {"null flag", "{\"streaming\": null}"},
        {"number beyond 32 bits", "{\"proxyPort\": 4294967296}"},
        {"array", "[]"},
        {"check time no date", "{\"lastCheck\": {\"succeeded\": true, \"checkedAt\": \"yesterday\"}}"},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        Write(json);
        AiSettingsStore store(SettingsPath());
        EXPECT_EQ(store.Load(), AiSettings());
        EXPECT_EQ(store.LoadNotice().Key(), QString::fromLatin1(AiSettingsStore::FileDamagedKey));
        EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
        QFile bad(SettingsPath() + QStringLiteral(".bad"));
        ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
        // The rounds share one .bad name, so this also requires an older .bad file to be replaced,
        // and the damaged bytes to be kept unchanged.
        EXPECT_EQ(bad.readAll(), json);
    }
}

TEST_F(AiSettingsStoreTest, AFileThatIsNoUsableFileIsSetAsideLikeADamagedOne)
{
    for (const auto& c : testsupport::UnusableFileCases) {
        if (!testsupport::Applies(c.kind))
            continue;
        SCOPED_TRACE(c.name);
        // A folder for each case keeps the .bad entry of one from meeting the next.
        const QString path = PathOf(QString::fromLatin1(c.name) + QStringLiteral("/ai-cfg.json"));
        ASSERT_TRUE(testsupport::MakeUnusableFile(path, c.kind));
        AiSettingsStore store(path);
        EXPECT_EQ(store.Load(), AiSettings());
        EXPECT_EQ(store.LoadNotice(),
            platform::LocalizedMessage::Create(
                QString::fromLatin1(AiSettingsStore::FileDamagedKey), {path + QStringLiteral(".bad")}));
        // The entry is still of the same unusable kind under its new name, and the old path is
        // free for the Save that follows.
        EXPECT_TRUE(testsupport::IsUnusableFile(path + QStringLiteral(".bad"), c.kind));
        store.Save(Checked());
        EXPECT_EQ(AiSettingsStore(path).Load(), Checked().Normalized());
    }
}

// An older file's plain fingerprint would let a guessed key be tried offline: it reads as
// none (the check then counts as not made for these settings) and is never written back.
TEST_F(AiSettingsStoreTest, AnOlderPlainFingerprintReadsAsNone)
{
    const QByteArray plain = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    Write("{\"provider\": 1, \"lastCheck\": {\"succeeded\": true, \"fingerprint\": \"" + plain
        + "\", \"messageKey\": \"Ai.ConnectionSucceeded\"}}");
    AiSettingsStore store(SettingsPath());
    const AiSettings loaded = store.Load();
    EXPECT_TRUE(store.LoadNotice().IsEmpty());
    ASSERT_TRUE(loaded.LastCheck().has_value());
    EXPECT_TRUE(loaded.LastCheck()->Succeeded());
    // The record and its success flag survive; the empty fingerprint is enough to keep IsValidFor
    // from accepting it.
    EXPECT_TRUE(loaded.LastCheck()->Fingerprint().isEmpty());
    store.Save(loaded);
    QFile saved(SettingsPath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains(plain));
}

TEST_F(AiSettingsStoreTest, SaveCreatesTheFolderAndLeavesOutAbsentTexts)
{
    const QString path = PathOf(QStringLiteral("a/b/c/ai.json"));
    // An empty tool option is a value of its own and is written as such, while absent texts leave
    // no member behind.
    AiSettingsStore(path).Save(AiSettings().WithToolOption(QStringLiteral("")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\"toolOption\": \"\""));
    for (const char* absent : {"proxyHost", "proxyUser", "toolPath", "extraHeaderValue", "lastCheck"})
        EXPECT_FALSE(text.contains(absent)) << absent;
}

TEST(AiSettingsTimeTextTest, SpansAndTimesAreWrittenAsTheFileSays)
{
    using loupe::detail::FormatTimeSpan;
    using platform::FormatDateTimeOffset;
    using platform::ParseDateTimeOffset;
    EXPECT_EQ(FormatTimeSpan(std::chrono::seconds(600)), QStringLiteral("00:10:00"));
    EXPECT_EQ(FormatTimeSpan(std::chrono::seconds(3600)), QStringLiteral("01:00:00"));
    // 90061 is 86400 + 3600 + 60 + 1, so the day is written before a dot and one hour, one minute
    // and one second follow.
    EXPECT_EQ(FormatTimeSpan(std::chrono::seconds(90061)), QStringLiteral("1.01:01:01"));
    EXPECT_EQ(FormatDateTimeOffset(ConnectionCheckRecord::ZeroTime()), QStringLiteral("0001-01-01T00:00:00+00:00"));
    // The offset is -19800 seconds, written as -05:30, so both of its parts have to be negative.
    // The 500 milliseconds shrink to .5 without trailing zeros.
    const QDateTime west(QDate(2026, 7, 1), QTime(8, 0, 0, 500), Qt::OffsetFromUTC, -5 * 3600 - 1800);
    EXPECT_EQ(FormatDateTimeOffset(west), QStringLiteral("2026-07-01T08:00:00.5-05:30"));
    EXPECT_EQ(ParseDateTimeOffset(FormatDateTimeOffset(west)), west);
    // 08:00:00.5 at -05:30 is 13:30:00.5 in UTC, and QDateTime compares moments, so the two are
    // equal.
    EXPECT_EQ(ParseDateTimeOffset(QStringLiteral("2026-07-01T13:30:00.5Z")), west);
    // These fail on a day that does not exist, a missing offset, a blank in place of the T, and
    // eight fraction digits where seven are still read.
    for (const char* bad :
        {"2026-02-30T00:00:00Z", "2026-01-01T00:00:00", "2026-01-01 00:00:00Z", "2026-01-01T00:00:00.12345678Z"})
        EXPECT_EQ(ParseDateTimeOffset(QString::fromLatin1(bad)), std::nullopt) << bad;
}

} // namespace
