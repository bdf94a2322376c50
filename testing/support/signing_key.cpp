/*
 * Makes an EC key pair with OpenSSL and signs payloads with it (ECDSA over SHA-256), for tests
 * that need signed tokens. Token signs in the encoding asked for: DER as OpenSSL gives it, or the
 * fixed-width form that SignP1363 derives from the same DER. The payload and its signature then go
 * out as two base64url parts with a dot between.
 */
#include <testsupport/signing_key.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace testsigning {

struct SigningKey::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

QString Base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Gives an empty string when the text does not parse as a public key or the key is not an EC one.
QString CurveOfPublicKey(const QString& pem)
{
    const QByteArray text = pem.toLatin1();
    BIO* bio = BIO_new_mem_buf(text.constData(), int(text.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    char name[80] = {};
    size_t length = 0;
    QString curve;
    if (key && EVP_PKEY_get_base_id(key) == EVP_PKEY_EC
        && EVP_PKEY_get_utf8_string_param(key, "group", name, sizeof name, &length) == 1)
        curve = QString::fromLatin1(name, qsizetype(length));
    EVP_PKEY_free(key);
    return curve;
}

SigningKey::SigningKey(const char* curve)
    : m_key(std::make_unique<Key>())
{
    m_key->pkey = EVP_EC_gen(curve);
    if (!m_key->pkey)
        throw std::runtime_error("could not make an EC key pair");
}

SigningKey::~SigningKey() = default;

QString SigningKey::PublicKeyPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, m_key->pkey);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QString pem = QString::fromLatin1(data, size);
    BIO_free(bio);
    return pem;
}

QByteArray SigningKey::SignDer(const QByteArray& payload) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t size = 0;
    QByteArray signature;
    // The first EVP_DigestSign has no output buffer and only reports the largest size a signature
    // can have.
    if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, m_key->pkey) == 1
        && EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(payload.constData()),
               size_t(payload.size()))
            == 1) {
        signature.resize(qsizetype(size));
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
            reinterpret_cast<const unsigned char*>(payload.constData()), size_t(payload.size()));
        // A DER signature varies in length, so the buffer is cut to what was written: for P-256
        // the room is 72 bytes and the result is often 70 or 71.
        signature.resize(qsizetype(size));
    }
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray SigningKey::SignP1363(const QByteArray& payload) const
{
    const QByteArray der = SignDer(payload);
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &cursor, long(der.size()));
    // Rounds the key's bits up to whole bytes: 256 bits give 32, and 521 give 66, so the
    // signatures take 64 and 132 bytes.
    const int width = (EVP_PKEY_get_bits(m_key->pkey) + 7) / 8;
    QByteArray out(2 * width, '\0');
    // Pads each number with leading zeros to the full width, so that s starts at the same offset
    // even when r is short.
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char*>(out.data()), width);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char*>(out.data()) + width, width);
    ECDSA_SIG_free(sig);
    return out;
}

QString SigningKey::Token(const QByteArray& payload, Encoding encoding) const
{
    // The signature covers the raw payload bytes, not their base64url text.
    const QByteArray signature = encoding == Encoding::Der ? SignDer(payload) : SignP1363(payload);
    return Base64Url(payload) + QLatin1Char('.') + Base64Url(signature);
}

} // namespace testsigning
