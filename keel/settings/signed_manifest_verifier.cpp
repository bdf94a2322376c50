/*
 * Checks a two-part token against an EC public key and yields its manifest only when the signature
 * matches. Verify splits the token, decodes both halves, has VerifySignature check the decoded
 * payload, and only then parses those same bytes as JSON. The signature is tried as DER first and,
 * when that fails, as a raw r || s pair converted to DER. OpenSSL is reached through
 * platform::Crypto(), so VerifySignature probes for it before any helper runs.
 */
#include "keel/settings/signed_manifest_verifier.h"

#include "platform/crypto_library.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <QStringList>

#include <memory>

namespace keel {
namespace {

// One overload per OpenSSL type lets OpenSslPtr pick the matching free function at compile time.
// unique_ptr calls it for non-null pointers only.
struct OpenSslFree {
    void operator()(BIO* p) const { platform::Crypto().BIO_free(p); }
    void operator()(EVP_PKEY* p) const { platform::Crypto().EVP_PKEY_free(p); }
    void operator()(EVP_MD_CTX* p) const { platform::Crypto().EVP_MD_CTX_free(p); }
    void operator()(ECDSA_SIG* p) const { platform::Crypto().ECDSA_SIG_free(p); }
    void operator()(BIGNUM* p) const { platform::Crypto().BN_free(p); }
};
template <typename T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

// Null both for text that holds no PEM public key and for a key of another kind, such as RSA, so
// the helpers below work on EC keys only.
OpenSslPtr<EVP_PKEY> ReadEcPublicKey(const QString& pem)
{
    const QByteArray text = pem.toUtf8();
    // The memory BIO reads the bytes in place without copying them, so text must outlive bio;
    // declared first, it is destroyed last.
    OpenSslPtr<BIO> bio(platform::Crypto().BIO_new_mem_buf(text.constData(), int(text.size())));
    if (!bio)
        return nullptr;
    OpenSslPtr<EVP_PKEY> key(platform::Crypto().PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || platform::Crypto().EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC)
        return nullptr;
    return key;
}

bool VerifyDer(EVP_PKEY* key, const QByteArray& payload, const unsigned char* der, size_t derSize)
{
    OpenSslPtr<EVP_MD_CTX> context(platform::Crypto().EVP_MD_CTX_new());
    if (!context
        || platform::Crypto().EVP_DigestVerifyInit(
               context.get(), nullptr, platform::Crypto().EVP_sha256(), nullptr, key)
            != 1)
        return false;
    // Only 1 means a match. A mismatch gives 0 and an error may give a negative value, so a test
    // for non-zero would accept the latter.
    return platform::Crypto().EVP_DigestVerify(context.get(), der, derSize,
               reinterpret_cast<const unsigned char*>(payload.constData()), size_t(payload.size()))
        == 1;
}

// r || s, each as wide as the curve's order, re-encoded as the DER sequence OpenSSL verifies.
QByteArray P1363ToDer(EVP_PKEY* key, const QByteArray& signature)
{
    // Bits are rounded up to whole bytes: a P-256 key gives (256 + 7) / 8 = 32, so the signature
    // must be exactly 64 bytes. Any other length returns an empty array, which VerifySignature
    // takes as a failure.
    const int width = (platform::Crypto().EVP_PKEY_get_bits(key) + 7) / 8;
    if (width <= 0 || signature.size() != 2 * width)
        return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(signature.constData());
    OpenSslPtr<BIGNUM> r(platform::Crypto().BN_bin2bn(bytes, width, nullptr));
    OpenSslPtr<BIGNUM> s(platform::Crypto().BN_bin2bn(bytes + width, width, nullptr));
    OpenSslPtr<ECDSA_SIG> sig(platform::Crypto().ECDSA_SIG_new());
    // ECDSA_SIG_set0 takes over r and s only when it succeeds. Until then both stay with their own
    // pointers, which free them on the early return.
    if (!r || !s || !sig || platform::Crypto().ECDSA_SIG_set0(sig.get(), r.get(), s.get()) != 1)
        return {};
    r.release(); // owned by sig now
    s.release();
    // A null pointer makes i2d_ECDSA_SIG allocate the buffer itself; it is copied into the
    // QByteArray and then has to be freed here.
    unsigned char* der = nullptr;
    const int size = platform::Crypto().i2d_ECDSA_SIG(sig.get(), &der);
    if (size <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char*>(der), size);
    platform::Crypto().CRYPTO_free(der, OPENSSL_FILE, OPENSSL_LINE);
    return out;
}

} // namespace

std::optional<QByteArray> SignedManifestVerifier::TryDecodeBase64Url(const QString& text)
{
    // A character outside Latin-1 becomes '?', which the strict decoder refuses like any other
    // character outside the alphabet.
    QByteArray data = text.toLatin1();
    data.replace('-', '+').replace('_', '/');
    // Puts back the omitted padding: "TWE" has length 3, becomes "TWE=" and decodes to "Ma". A
    // remainder of 1 is refused, because a single character carries 6 bits, less than one byte.
    switch (data.size() % 4) {
    case 0:
        break;
    case 2:
        data.append("==");
        break;
    case 3:
        data.append('=');
        break;
    default:
        return std::nullopt;
    }
    auto decoded
        = QByteArray::fromBase64Encoding(data, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool SignedManifestVerifier::VerifySignature(
    const QByteArray& payload, const QByteArray& signature, const QString& publicKeyPem)
{
    // Without the cryptography library nothing can be verified, so nothing is trusted.
    try {
        platform::Crypto();
    } catch (const platform::NotSupportedError&) {
        return false;
    }
    bool verified = false;
    if (OpenSslPtr<EVP_PKEY> key = ReadEcPublicKey(publicKeyPem)) {
        const auto* der = reinterpret_cast<const unsigned char*>(signature.constData());
        verified = VerifyDer(key.get(), payload, der, size_t(signature.size()));
        if (!verified) {
            const QByteArray converted = P1363ToDer(key.get(), signature);
            verified = !converted.isEmpty()
                && VerifyDer(key.get(), payload, reinterpret_cast<const unsigned char*>(converted.constData()),
                    size_t(converted.size()));
        }
    }
    // Failed attempts leave their reasons on this thread's error queue; nobody reads them.
    platform::Crypto().ERR_clear_error();
    return verified;
}

std::optional<UpdateManifest> SignedManifestVerifier::Verify(const QString& token, const QString& publicKeyPem)
{
    if (platform::IsNullOrWhiteSpace(token) || platform::IsNullOrWhiteSpace(publicKeyPem))
        return std::nullopt;
    const QStringList parts = token.trimmed().split(QLatin1Char('.'));
    // The dot is not in the base64url alphabet, so it can only be the separator; "a.b.c" gives
    // three parts and is refused.
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<QByteArray> payload = TryDecodeBase64Url(parts[0]);
    const std::optional<QByteArray> signature = TryDecodeBase64Url(parts[1]);
    if (!payload || !signature || !VerifySignature(*payload, *signature, publicKeyPem))
        return std::nullopt;
    std::optional<UpdateManifest> manifest;
    try {
        // Parsing waits until the signature has verified, so unverified bytes never reach the JSON
        // reader.
        manifest = UpdateJsonContext::Deserialize(*payload);
    } catch (const platform::FormatError&) {
        return std::nullopt;
    }
    // A verified payload can still be no manifest, or one whose latest version does not parse;
    // both count as none.
    if (!manifest || !manifest->LatestVersionValue())
        return std::nullopt;
    return manifest;
}

} // namespace keel
