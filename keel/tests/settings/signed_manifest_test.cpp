/*
 * Checks the path from a received update token to a usable manifest, and the version numbers that
 * the manifest carries. A token is the Base64url text of the JSON, a full stop and the Base64url
 * text of the signature; verification decodes both, checks the signature against a PEM public key
 * and then reads the JSON. A failure at any tested step gives an empty result and no reason. Keys
 * are made by the tests, since the built-in key is present only in its public form.
 */
#include "keel/settings/signed_manifest_verifier.h"
#include "keel/settings/update_check_options.h"
#include "keel/settings/version_number.h"

#include <testsupport/signing_key.h>

#include <gtest/gtest.h>

using keel::SignedManifestVerifier;
using keel::VersionNumber;
using testsigning::Base64Url;
using testsigning::SigningKey;

namespace {

// The line breaks and indentation inside the raw string are part of the signed bytes, so the text
// must be passed on exactly as it stands. The member future is there to show that unknown members
// do no harm.
const QByteArray Manifest
    = R"({"version": "2.4.1", "changelog": "Fixes", "minVer": "2.0", "about": "https://bridge.example/releases",
  "releases": {"linux-x64": {"url": "https://bridge.example/bridge-2.4.1.tar.gz", "sha256": "ab12", "size": 1048576},
               "android": {"url": "https://bridge.example/bridge-2.4.1.apk"}}, "future": {"ignored": true}})";

VersionNumber V(const char* text)
{
    return VersionNumber::Parse(QString::fromLatin1(text)).value();
}

TEST(VersionNumber, ParsesTwoToFourPlainComponents)
{
    for (const char* good : {"1.2", "1.2.3", "1.2.3.4", "0.0", "2147483647.0", "01.2"})
        EXPECT_TRUE(VersionNumber::Parse(QString::fromLatin1(good))) << good;
    // The largest accepted component is 2147483647, the top of a signed 32-bit integer, and one
    // more is refused. The last text uses Arabic-Indic digits, which is why this loop decodes
    // UTF-8: only the digits 0 to 9 may count.
    for (const char* bad : {"", "1", "1.2.3.4.5", "2.4-beta", " 1.2", "1.2 ", "1..2", "1.", ".1", "+1.2", "1.-2",
             "2147483648.0", "1.2a", "١.٢"})
        EXPECT_FALSE(VersionNumber::Parse(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(V("01.2.30").ToString(), QStringLiteral("1.2.30"));
}

TEST(VersionNumber, AMissingComponentOrdersBeforeAPresentOne)
{
    // A missing component is less than a present 0, so 1.2 and 1.2.0 are different versions.
    // Components compare as numbers from the left, which puts 1.9 before 1.10 although the text
    // would sort the other way.
    EXPECT_LT(V("1.2"), V("1.2.0"));
    EXPECT_LT(V("1.2.0"), V("1.2.0.0"));
    EXPECT_LT(V("1.9"), V("1.10"));
    EXPECT_LT(V("1.2.9"), V("1.3"));
    EXPECT_EQ(V("1.2.0"), V("1.2.0"));
    EXPECT_NE(V("1.2"), V("1.2.0"));
    EXPECT_GT(V("2.0"), V("1.999.999.999"));
}

TEST(SignedManifest, ATokenSignedInEitherEncodingVerifies)
{
    const SigningKey key;
    for (const auto encoding : {SigningKey::Encoding::Der, SigningKey::Encoding::P1363}) {
        const QString token = key.Token(Manifest, encoding);
        // Space around the token is tolerated, as a downloaded text often ends in a line break.
        // The verifier is not told which signature encoding was used.
        for (const QString& received : {token, QStringLiteral("  ") + token + QStringLiteral("\r\n")}) {
            const auto manifest = SignedManifestVerifier::Verify(received, key.PublicKeyPem());
            ASSERT_TRUE(manifest) << received.toStdString();
            EXPECT_EQ(manifest->LatestVersion(), QStringLiteral("2.4.1"));
            EXPECT_EQ(manifest->Details(), QStringLiteral("Fixes"));
            EXPECT_EQ(manifest->MinimumVersionValue(), V("2.0"));
            EXPECT_EQ(manifest->Link(), QStringLiteral("https://bridge.example/releases"));
            const auto linux = manifest->GetPlatformRelease(QStringLiteral("linux-x64"));
            ASSERT_TRUE(linux);
            EXPECT_EQ(*linux,
                keel::PlatformRelease(
                    QStringLiteral("https://bridge.example/bridge-2.4.1.tar.gz"), QStringLiteral("ab12"), 1048576));
            // The android entry has neither sha256 nor size, and it is still a usable release.
            // Platform names are matched with their case, as the next check shows.
            EXPECT_TRUE(manifest->GetPlatformRelease(QStringLiteral("android"))->ExtraText().isNull());
            EXPECT_FALSE(manifest->GetPlatformRelease(QStringLiteral("Linux-X64")));
            EXPECT_FALSE(manifest->GetPlatformRelease(QStringLiteral("")));
        }
    }
    // A P-384 key works the same way: the curve is the key's own.
    const SigningKey wide("P-384");
    EXPECT_TRUE(SignedManifestVerifier::Verify(wide.Token(Manifest, SigningKey::Encoding::P1363), wide.PublicKeyPem()));
}

TEST(SignedManifest, AnythingButAVerifiedUsableManifestGivesNone)
{
    const SigningKey key;
    const SigningKey stranger;
    const QString payload = Base64Url(Manifest);
    const QString signature = Base64Url(key.SignDer(Manifest));
    QByteArray changed = Manifest;
    // Byte 20 is the space after the first comma; flipping its lowest bit makes it an exclamation
    // mark and leaves the length as it was.
    changed[20] = char(changed[20] ^ 1);
    // Taking off the remainder gives a multiple of 4, and 3 less than that leaves remainder 1: a
    // length of 10 becomes 10 - 2 - 3 = 5. A single left-over character holds 6 bits, too few for
    // a byte.
    const QString truncatedPayload = payload.left(payload.size() - (payload.size() % 4) - 3); // length % 4 == 1

    const struct {
        const char* what;
        QString token;
        QString key;
    } cases[] = {
        {"signed by another key", stranger.Token(Manifest), key.PublicKeyPem()},
        {"one payload byte changed", Base64Url(changed) + QLatin1Char('.') + signature, key.PublicKeyPem()},
        {"three parts", payload + QLatin1Char('.') + signature + QStringLiteral(".x"), key.PublicKeyPem()},
        {"no full stop", payload + signature, key.PublicKeyPem()},
        {"an empty signature", payload + QLatin1Char('.'), key.PublicKeyPem()},
        {"payload length 1 modulo 4", truncatedPayload + QLatin1Char('.') + signature, key.PublicKeyPem()},
        {"a character outside the alphabet",
            payload + QLatin1Char('.') + signature.left(4) + QStringLiteral("*") + signature.mid(5),
            key.PublicKeyPem()},
        {"a key without a PEM block", key.Token(Manifest), key.PublicKeyPem().section(QLatin1Char('\n'), 1, 2)},
        {"a blank key", key.Token(Manifest), QStringLiteral("  ")},
        {"a blank token", QStringLiteral(" \n"), key.PublicKeyPem()},
        {"a signed payload that is not JSON", key.Token("version=2.4"), key.PublicKeyPem()},
        {"a signed JSON null", key.Token("null"), key.PublicKeyPem()},
        {"a signed JSON array", key.Token("[]"), key.PublicKeyPem()},
        {"a latest version that does not parse", key.Token(R"({"version": "2.4-beta"})"), key.PublicKeyPem()},
        {"no latest version", key.Token(R"({"minVer": "1.0"})"), key.PublicKeyPem()},
        {"a latest version that is a number", key.Token(R"({"version": 2.4})"), key.PublicKeyPem()},
        {"a release map that is a list", key.Token(R"({"version": "2.4", "releases": []})"), key.PublicKeyPem()},
        {"a fractional size", key.Token(R"({"version": "2.4", "releases": {"a": {"size": 1.5}}})"), key.PublicKeyPem()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(SignedManifestVerifier::Verify(c.token, c.key)) << c.what;

    // The minimum, the link and the map may all be missing.
    const auto bare = SignedManifestVerifier::Verify(key.Token(R"({"version": "2.4"})"), key.PublicKeyPem());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->MinimumVersionValue());
    EXPECT_FALSE(bare->Platforms());
    // Asking a manifest without a release map is allowed and finds nothing.
    EXPECT_FALSE(bare->GetPlatformRelease(QStringLiteral("linux-x64")));
}

TEST(SignedManifest, Base64UrlRestoresPaddingAndRefusesImpossibleLengths)
{
    // Empty text decodes successfully to no bytes, so an empty signature has to be refused by a
    // later step than the decoding.
    EXPECT_EQ(SignedManifestVerifier::TryDecodeBase64Url(QStringLiteral("")), QByteArray());
    // The characters stand for 62, 63 and 60, in bits 111110 111111 111100. The first 16 bits are
    // FB FF and the last two are filler.
    EXPECT_EQ(SignedManifestVerifier::TryDecodeBase64Url(QStringLiteral("-_8")), QByteArray("\xFB\xFF"));
    EXPECT_EQ(SignedManifestVerifier::TryDecodeBase64Url(QStringLiteral("YQ")), QByteArray("a"));
    EXPECT_EQ(SignedManifestVerifier::TryDecodeBase64Url(QStringLiteral("YWJj")), QByteArray("abc"));
    EXPECT_FALSE(SignedManifestVerifier::TryDecodeBase64Url(QStringLiteral("YWJjZ")));
    EXPECT_FALSE(SignedManifestVerifier::TryDecodeBase64Url(QStringLiteral("YW Jj")));
    EXPECT_FALSE(SignedManifestVerifier::TryDecodeBase64Url(QStringLiteral("YWJ\u00e9")));
}

TEST(SignedManifest, TheBuiltInKeyIsAP256PublicKeyInPemForm)
{
    const QString pem = QString::fromLatin1(keel::UpdateCheckOptions::BuiltInPublicKeyPem);
    EXPECT_EQ(pem.size(), 177);
    EXPECT_TRUE(pem.startsWith(QStringLiteral("-----BEGIN PUBLIC KEY-----\n")));
    EXPECT_EQ(testsigning::CurveOfPublicKey(pem), QStringLiteral("prime256v1"));
    const SigningKey key;
    EXPECT_FALSE(SignedManifestVerifier::VerifySignature(Manifest, key.SignDer(Manifest), pem));
    // The same kind of signature passes under its own key, so the refusal above is due to the key
    // and not to a malformed signature.
    EXPECT_TRUE(SignedManifestVerifier::VerifySignature(Manifest, key.SignDer(Manifest), key.PublicKeyPem()));
}

} // namespace
