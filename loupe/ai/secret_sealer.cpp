#include "loupe/ai/secret_sealer.h"

#include "platform/crypto_library.h"
#include "platform/errors.h"

#include <memory>

namespace loupe {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext NewContext()
{
    const platform::CryptoFunctions& crypto = platform::Crypto();
    CipherContext context(crypto.EVP_CIPHER_CTX_new(), crypto.EVP_CIPHER_CTX_free);
    if (!context)
        throw platform::InvalidOperationError(QStringLiteral("The cipher could not be set up."));
    return context;
}

const unsigned char* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

QByteArray AdditionalData(const QString& name)
{
    return SecretSealer::Entropy() + name.toUtf8();
}

constexpr int HeaderSize = 4 + 1 + SecretSealer::NonceSize;

} // namespace

const QByteArray& SecretSealer::Entropy()
{
    static const QByteArray entropy("Bridge secret store v1", 22);
    return entropy;
}

const QByteArray& SecretSealer::Marker()
{
    static const QByteArray marker("\0BS1", 4);
    return marker;
}

bool SecretSealer::LooksSealed(const QByteArray& bytes)
{
    return bytes.size() >= HeaderSize + TagSize && bytes.startsWith(Marker());
}

QByteArray SecretSealer::Seal(const SecretKeyRing& keys, const QString& name, const QByteArray& plain)
{
    const std::optional<SecretKeyKind> kind = keys.SealingKind();
    if (!kind)
        throw platform::InvalidOperationError(QStringLiteral("No secret key is open to seal with."));
    const QByteArray& key = *keys.Key(static_cast<quint8>(*kind));

    QByteArray nonce(NonceSize, '\0');
    if (!platform::RandomBytes(nonce.data(), size_t(nonce.size())))
        throw platform::InvalidOperationError(QStringLiteral("No random nonce could be made."));
    const QByteArray aad = AdditionalData(name);

    CipherContext context = NewContext();
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(TagSize, '\0');
    int length = 0;
    const bool ok = platform::Crypto().EVP_EncryptInit_ex(
                        context.get(), platform::Crypto().EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
            == 1
        && platform::Crypto().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && platform::Crypto().EVP_EncryptInit_ex(context.get(), nullptr, nullptr, Bytes(key), Bytes(nonce)) == 1
        && platform::Crypto().EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(aad), int(aad.size())) == 1
        && platform::Crypto().EVP_EncryptUpdate(
               context.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length, Bytes(plain), int(plain.size()))
            == 1
        && platform::Crypto().EVP_EncryptFinal_ex(
               context.get(), reinterpret_cast<unsigned char*>(cipher.data()) + length, &length)
            == 1
        && platform::Crypto().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) == 1;
    if (!ok)
        throw platform::InvalidOperationError(QStringLiteral("The secret could not be sealed."));
    return Marker() + QByteArray(1, char(static_cast<quint8>(*kind))) + nonce + cipher + tag;
}

std::optional<QByteArray> SecretSealer::Open(const SecretKeyRing& keys, const QString& name, const QByteArray& sealed)
{
    if (!LooksSealed(sealed))
        return std::nullopt;
    const QByteArray* key = keys.Key(quint8(sealed.at(4)));
    if (key == nullptr)
        return std::nullopt;
    const QByteArray nonce = sealed.mid(5, NonceSize);
    const QByteArray cipher = sealed.mid(HeaderSize, sealed.size() - HeaderSize - TagSize);
    QByteArray tag = sealed.right(TagSize);
    const QByteArray aad = AdditionalData(name);

    CipherContext context = NewContext();
    QByteArray plain(cipher.size(), '\0');
    int length = 0;
    const bool ok = platform::Crypto().EVP_DecryptInit_ex(
                        context.get(), platform::Crypto().EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
            == 1
        && platform::Crypto().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && platform::Crypto().EVP_DecryptInit_ex(context.get(), nullptr, nullptr, Bytes(*key), Bytes(nonce)) == 1
        && platform::Crypto().EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(aad), int(aad.size())) == 1
        && platform::Crypto().EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
               Bytes(cipher), int(cipher.size()))
            == 1
        && platform::Crypto().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1;
    // The tag is checked here: anything changed fails.
    int finalLength = 0;
    if (!ok
        || platform::Crypto().EVP_DecryptFinal_ex(
               context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength)
            != 1)
        return std::nullopt;
    return plain;
}

} // namespace loupe
