/*
 * Pins the rules of the settings value, of the fingerprint that ties a connection check to its
 * settings, and of the check record. The With calls build altered copies of the defaults, which
 * are then normalised, validated or printed. Compute turns settings and credential into a
 * canonical text and that into a keyed HMAC, whose key comes from the ring SecretVault holds for
 * the process, so a test that swaps the ring has to put it back. The expected HMACs come from the
 * openssl program, which has to be installed for those tests.
 */
#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/ai_settings.h"
#include "loupe/ai/known_models.h"
#include "loupe/ai/secret_vault.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

using loupe::AiProvider;
using loupe::AiSettings;
using loupe::AiSettingsFingerprint;
using loupe::ApiVariant;
using loupe::ConnectionCheckRecord;
using loupe::ProxyMode;

namespace {

// One numeric setting: with puts a value into default settings, read takes it out again, low and
// high are the bounds it is held to, and below and above are inputs outside them.
struct ClampCase {
    const char* name;
    std::function<AiSettings(qint32)> with;
    std::function<qint32(const AiSettings&)> read;
    qint32 low, high, below, above;
};

TEST(AiSettingsTest, NormalizedClampsEveryNumberToItsRange)
{
    const std::vector<ClampCase> cases{
        {"ApiTimeoutSeconds", [](qint32 v) { return AiSettings().WithApiTimeoutSeconds(v); },
            [](const AiSettings& s) { return s.ApiTimeoutSeconds(); }, 30, 1800, 0, 5000},
        {"ToolTimeoutSeconds", [](qint32 v) { return AiSettings().WithToolTimeoutSeconds(v); },
            [](const AiSettings& s) { return s.ToolTimeoutSeconds(); }, 30, 3600, 5, 4000},
        {"MaxRetries", [](qint32 v) { return AiSettings().WithMaxRetries(v); },
            [](const AiSettings& s) { return s.MaxRetries(); }, 0, 5, -1, 9},
        {"MaxTokens", [](qint32 v) { return AiSettings().WithMaxTokens(v); },
            [](const AiSettings& s) { return s.MaxTokens(); }, 1024, 64000, 100, 100000},
        {"ProxyPort", [](qint32 v) { return AiSettings().WithProxyPort(v); },
            [](const AiSettings& s) { return s.ProxyPort(); }, 1, 65535, 0, 70000},
        {"ReservedLimit", [](qint32 v) { return AiSettings().WithReservedLimit(v); },
            [](const AiSettings& s) { return s.ReservedLimit(); }, 50, 20000, 10, 30000},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        // For ApiTimeoutSeconds, 0 becomes 30, the next line turns 5000 into 1800, and the one
        // after leaves 31 as it is.
        EXPECT_EQ(c.read(c.with(c.below).Normalized()), c.low);
        EXPECT_EQ(c.read(c.with(c.above).Normalized()), c.high);
        EXPECT_EQ(c.read(c.with(c.low + 1).Normalized()), c.low + 1);
        // The smallest 32-bit number must land on the lower bound too, where a clamp that
        // subtracts could overflow.
        EXPECT_EQ(c.read(c.with(std::numeric_limits<qint32>::min()).Normalized()), c.low);
    }
    // The computed time-outs clamp without normalising first.
    EXPECT_EQ(AiSettings().WithApiTimeoutSeconds(5).ApiTimeout(), std::chrono::seconds(30));
    EXPECT_EQ(AiSettings().WithToolTimeoutSeconds(99999).ToolTimeout(), std::chrono::seconds(3600));
}

TEST(AiSettingsTest, NormalizedTrimsTextsAndFillsBlanksWithDefaults)
{
    // The blank texts have different ends: an address or a model falls back to its default, while
    // an optional text such as the proxy host becomes absent.
    const AiSettings messy = AiSettings()
                                 .WithBaseAddress(QStringLiteral("   "))
                                 .WithModel(QStringLiteral("  claude-x  "))
                                 .WithToolModel(QStringLiteral("\t"))
                                 .WithToolOption(QStringLiteral("  HIGH "))
                                 .WithToolPath(QStringLiteral("  /opt/tool  "))
                                 .WithProxyHost(QStringLiteral("  "))
                                 .WithProxyUser(QStringLiteral(" me "))
                                 .WithExtraHeaderValue(QString())
                                 .WithReservedFlag(false);
    const AiSettings n = messy.Normalized();
    EXPECT_EQ(n.BaseAddress(), QString::fromLatin1(AiSettings::DefaultBaseAddress));
    EXPECT_EQ(n.Model(), QStringLiteral("claude-x"));
    EXPECT_EQ(n.ToolModel(), QString::fromLatin1(AiSettings::DefaultToolModel));
    EXPECT_EQ(n.ToolOption(), QStringLiteral("high"));
    EXPECT_EQ(n.ToolPath(), QStringLiteral("/opt/tool"));
    // Absent rather than empty, which is what lets the settings file leave the member out.
    EXPECT_EQ(n.ProxyHost(), std::nullopt);
    EXPECT_EQ(n.ProxyUser(), QStringLiteral("me"));
    EXPECT_EQ(n.ExtraHeaderValue(), std::nullopt);
    // Normalized turns the flag back on, so a caller's false does not survive.
    EXPECT_TRUE(n.ReservedFlag());
    // A blank tool option leaves the switch out rather than taking the default.
    EXPECT_EQ(AiSettings().WithToolOption(QStringLiteral("  ")).Normalized().ToolOption(), QStringLiteral(""));
    // The record normalised is never changed.
    EXPECT_FALSE(messy.ReservedFlag());
    EXPECT_EQ(AiSettings().Normalized(), AiSettings());
}

TEST(AiSettingsTest, ValidationReportsTheFirstProblem)
{
    const AiSettings api = AiSettings().WithProvider(AiProvider::AnthropicApi);
    struct Case {
        const char* name;
        AiSettings settings;
        // A null text means that no problem is expected; the comparison turns it into an empty
        // key.
        QString key;
    };
    // The row with variant 3 and a malformed address has two problems and pins that the variant is
    // named first. The address is not looked at while the command-line tool is chosen. A provider
    // value of 7 takes the API's path, and http is refused even for the local machine, whereas
    // capitals in the scheme do not matter.
    const std::vector<Case> cases{
        {"tool ignores the API side", AiSettings().WithBaseAddress(QStringLiteral("not an address")), QString()},
        {"default API settings", api, QString()},
        {"variant before address", api.WithApiVariant(ApiVariant::Variant3).WithBaseAddress(QStringLiteral("::")),
            QStringLiteral("AiSettings.ApiVariantUnsupported")},
        {"relative address", api.WithBaseAddress(QStringLiteral("api.example.com")),
            QStringLiteral("AiSettings.BaseAddressInvalid")},
        {"no host", api.WithBaseAddress(QStringLiteral("https://")), QStringLiteral("AiSettings.BaseAddressInvalid")},
        {"http", api.WithBaseAddress(QStringLiteral("http://localhost:8080")),
            QStringLiteral("AiSettings.BaseAddressNotHttps")},
        {"HTTPS in capitals", api.WithBaseAddress(QStringLiteral("HTTPS://API.EXAMPLE.COM/v1")), QString()},
        {"explicit proxy without host", api.WithProxyMode(ProxyMode::Explicit).WithProxyHost(QStringLiteral("  ")),
            QStringLiteral("AiSettings.ProxyHostMissing")},
        {"no proxy needs no host", api.WithProxyMode(ProxyMode::NoProxy), QString()},
        {"provider 7 is the API", api.WithProvider(AiProvider(7)).WithBaseAddress(QStringLiteral("ftp://x")),
            QStringLiteral("AiSettings.BaseAddressNotHttps")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.settings.ValidateBaseAddress().Key(), c.key.isNull() ? QStringLiteral("") : c.key);
    }
}

// HMAC-SHA256 of the text under the key, as openssl computes it.
QString OpensslHmac(const QByteArray& key, const QByteArray& text)
{
    // The expected value comes from a separate program, so a mistake in the code's own HMAC cannot
    // confirm itself. The key goes in as hex digits because its bytes need not be printable.
    QProcess process;
    process.start(QStringLiteral("openssl"),
        {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-mac"), QStringLiteral("HMAC"),
            QStringLiteral("-macopt"), QStringLiteral("hexkey:") + QString::fromLatin1(key.toHex())});
    process.write(text);
    // Ends the input; without it openssl would go on waiting for more text.
    process.closeWriteChannel();
    // A program that does not start, or takes longer than 10 seconds, gives an empty result, so
    // the caller's comparison fails instead of hanging.
    if (!process.waitForFinished(10000))
        return {};
    // openssl puts a label before the digest, so only the last field after a blank is kept.
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), -1);
}

TEST(AiSettingsFingerprintTest, ChangesWithWhatTheCheckProvesAndNothingElse)
{
    const AiSettingsFingerprint::ScopedKey key32(QByteArray(32, '\x5a'));
    const AiSettings tool;
    const AiSettings api = AiSettings().WithProvider(AiProvider::AnthropicApi);
    const QString key = QStringLiteral("sk-test-1");
    const auto fp = [](const AiSettings& s, std::optional<QString> c = std::nullopt) {
        return AiSettingsFingerprint::Compute(s, c);
    };
    struct Case {
        const char* name;
        QString before, after;
        bool changes;
    };
    // Path and model count for the tool; address, model, credential, token switch and extra header
    // count for the API. Token limit, time-outs, retries, proxy and streaming can be altered
    // without making an earlier check void, and so can the API's model while the tool is chosen.
    // Equal meanings give equal fingerprints: an absent credential matches an empty one, and
    // blanks around the model are ignored.
    const std::vector<Case> cases{
        {"tool path", fp(tool), fp(tool.WithToolPath(QStringLiteral("/bin/x"))), true},
        {"tool model", fp(tool), fp(tool.WithToolModel(QStringLiteral("opus"))), true},
        {"tool option", fp(tool), fp(tool.WithToolOption(QStringLiteral("max"))), false},
        {"tool time-out", fp(tool), fp(tool.WithToolTimeoutSeconds(900)), false},
        {"the API's model leaves the tool alone", fp(tool), fp(tool.WithModel(QStringLiteral("m"))), false},
        {"credential leaves the tool alone", fp(tool), fp(tool, key), false},
        {"max tokens", fp(api, key), fp(api.WithMaxTokens(32000), key), false},
        {"proxy", fp(api, key), fp(api.WithProxyMode(ProxyMode::Explicit).WithProxyHost(QStringLiteral("p")), key),
            false},
        {"api time-out and retries", fp(api, key), fp(api.WithApiTimeoutSeconds(60).WithMaxRetries(0), key), false},
        {"streaming", fp(api, key), fp(api.WithStreaming(false), key), false},
        {"model", fp(api, key), fp(api.WithModel(QStringLiteral("claude-opus-4")), key), true},
        {"credential", fp(api, key), fp(api, QStringLiteral("sk-test-2")), true},
        {"auth-token switch", fp(api, key), fp(api.WithUseAuthToken(true), key), true},
        {"base address", fp(api, key), fp(api.WithBaseAddress(QStringLiteral("https://other.example")), key), true},
        {"extra header", fp(api, key), fp(api.WithExtraHeaderValue(QStringLiteral("v")), key), true},
        {"absent equals empty credential", fp(api), fp(api, QStringLiteral("")), false},
        {"untrimmed equals trimmed model", fp(api, key), fp(api.WithModel(QStringLiteral(" claude-sonnet-4 ")), key),
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.before != c.after, c.changes);
    }

    // Each is the keyed HMAC of its canonical text, which holds only the credential's hash;
    // never the plain digest that would let a guessed key be tried offline.
    for (const auto& [settings, credential] : std::vector<std::pair<AiSettings, std::optional<QString>>>{
             {tool, std::nullopt}, {api, key}, {api, std::nullopt}}) {
        const QString canonical = AiSettingsFingerprint::CanonicalText(settings, credential);
        const QString fingerprint = AiSettingsFingerprint::Compute(settings, credential);
        // Key() is read again here so that openssl works with the key Compute used. The k1: prefix
        // sets the result apart from the plain digest that the settings store reads as none.
        EXPECT_EQ(fingerprint, QStringLiteral("k1:") + OpensslHmac(AiSettingsFingerprint::Key(), canonical.toUtf8()));
        EXPECT_FALSE(fingerprint.contains(AiSettingsFingerprint::HashText(canonical)));
        EXPECT_FALSE(canonical.contains(key));
    }
    // The fields are joined by line breaks and an absent one keeps its empty line, so a value
    // cannot slide into another's place.
    EXPECT_EQ(AiSettingsFingerprint::CanonicalText(tool, std::nullopt), QStringLiteral("CommandLineTool\n\nsonnet"));
    EXPECT_EQ(AiSettingsFingerprint::CanonicalText(api.WithApiVariant(ApiVariant(9)), std::nullopt),
        QStringLiteral("AnthropicApi\n9\nhttps://api.anthropic.com\n\nclaude-sonnet-4\nSecretStore\nx-key\n-"));
    // The digest is 64 lower-case hex digits without a prefix, the same form as the older
    // fingerprint in the settings store test.
    EXPECT_EQ(AiSettingsFingerprint::HashText(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// The key comes from the secret store's key, never from the settings: without it the same
// settings give another fingerprint. Without a sealing key each process has one of its own.
TEST(AiSettingsFingerprintTest, TheKeyIsDerivedFromTheSecretStoresKey)
{
    const QByteArray sealing(32, '\x11');
    auto ring = std::make_shared<loupe::SecretKeyRing>();
    ring->Add(loupe::SecretKeyKind::KeyFile, sealing, true);
    // SetCurrent returns the ring it replaces. It is kept for the last line, because the current
    // ring is shared by the whole process.
    const auto previous = loupe::SecretVault::SetCurrent(ring);
    const QByteArray derived = AiSettingsFingerprint::Key();
    // The fingerprint key is an HMAC of a fixed label under the sealing key, not the sealing key
    // itself. Changing the label would change the derived key, and fingerprints stored earlier
    // would no longer match.
    EXPECT_EQ(QString::fromLatin1(derived.toHex()), OpensslHmac(sealing, "Bridge settings fingerprint 1"));
    const AiSettings api = AiSettings().WithProvider(AiProvider::AnthropicApi);
    const QString keyed = AiSettingsFingerprint::Compute(api, QStringLiteral("sk-1"));

    loupe::SecretVault::SetCurrent(std::make_shared<loupe::SecretKeyRing>());
    const QByteArray own = AiSettingsFingerprint::Key();
    EXPECT_EQ(own.size(), 32);
    EXPECT_NE(own, derived);
    // Asked twice, the substitute key has to stay the same, or a check could not be matched even
    // within one run.
    EXPECT_EQ(AiSettingsFingerprint::Key(), own);
    EXPECT_NE(AiSettingsFingerprint::Compute(api, QStringLiteral("sk-1")), keyed);
    // The checks above are non-fatal, so this line is reached even when one fails; a fatal one
    // would return early and leave the empty ring to the tests that follow.
    loupe::SecretVault::SetCurrent(previous);
}

TEST(ConnectionCheckRecordTest, IsValidOnlyForASucceededCheckOfTheSameFingerprint)
{
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(
        ConnectionCheckRecord(true, now, QStringLiteral("f"), QString(), QString()).IsValidFor(QStringLiteral("f")));
    // The comparison heeds case: F is not f.
    EXPECT_FALSE(
        ConnectionCheckRecord(true, now, QStringLiteral("f"), QString(), QString()).IsValidFor(QStringLiteral("F")));
    EXPECT_FALSE(
        ConnectionCheckRecord(false, now, QStringLiteral("f"), QString(), QString()).IsValidFor(QStringLiteral("f")));
    // Two empty fingerprints are equal, yet they prove nothing. This is why a record whose older
    // fingerprint was dropped counts as not made.
    EXPECT_FALSE(
        ConnectionCheckRecord(true, now, QStringLiteral(""), QString(), QString()).IsValidFor(QStringLiteral("")));
    EXPECT_FALSE(ConnectionCheckRecord(true, now, QString(), QString(), QString()).IsValidFor(QString()));
    EXPECT_TRUE(ConnectionCheckRecord().IsCheckedAtZero());
}

TEST(AiSettingsTest, TextFormListsEveryPropertyButNeverTheHeaderValue)
{
    const AiSettings settings
        = AiSettings().WithExtraHeaderValue(QStringLiteral("secret-header-value")).WithProxyUser(QStringLiteral("bob"));
    const QString text = settings.ToString();
    EXPECT_FALSE(text.contains(QStringLiteral("secret-header-value")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("AiSettings { Provider = 0, ")));
    for (const char* property :
        {"ExtraHeaderValue = (redacted)", "ProxyUser = bob", "LastCheck = ", "ApiTimeout = 00:10:00",
            "ToolTimeout = 00:05:00", "UsesCommandLineTool = true", "EffectiveModel = sonnet }"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(property))) << property;
    // Pins the number of properties in the text at 28, so a new one must raise the count; a value
    // containing the same three characters would upset it.
    EXPECT_EQ(text.count(QStringLiteral(" = ")), 28);
}

TEST(AiSettingsTest, DefaultsMatchTheKnownModelsAndToolOptions)
{
    const AiSettings s;
    EXPECT_EQ(s.Model(), loupe::KnownModels::Default().Id());
    // The default is the second listed option, so a change in the order of the list shows up here.
    EXPECT_EQ(s.ToolOption(), AiSettings::ToolOptionValues().at(1));
    EXPECT_EQ(s.EffectiveModel(), QStringLiteral("sonnet"));
    EXPECT_EQ(s.WithProvider(AiProvider::AnthropicApi).EffectiveModel(), QStringLiteral("claude-sonnet-4"));
    EXPECT_EQ(loupe::KnownModels::All().size(), 3);
}

} // namespace
