#include "platform/crypto_library.h"

#include "platform/errors.h"
#include "platform/shared_module.h"

#include <dlfcn.h>

#include <mutex>

#ifndef BRIDGE_CRYPTO_LIBRARY
#define BRIDGE_CRYPTO_LIBRARY "libcrypto.so.3"
#endif

namespace platform {
namespace {

struct Loaded {
    CryptoFunctions functions;
    QString failure;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function, QString& failure)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr && failure.isEmpty())
        failure
            = QStringLiteral("%1 has no %2").arg(QString::fromLatin1(BRIDGE_CRYPTO_LIBRARY), QString::fromLatin1(name));
    return function != nullptr;
}

Loaded Load()
{
    Loaded loaded;
    // Never unloaded: the functions stay valid for the life of the process.
    const OpenedModule opened = OpenModule(QByteArrayLiteral(BRIDGE_CRYPTO_LIBRARY));
    if (opened.handle == nullptr) {
        loaded.failure = opened.failure;
        return loaded;
    }
    void* library = opened.handle;
    CryptoFunctions& f = loaded.functions;
    QString& failure = loaded.failure;
#define BRIDGE_RESOLVE(name) Resolve(library, #name, f.name, failure)
    BRIDGE_RESOLVE(RAND_bytes);
    BRIDGE_RESOLVE(ERR_clear_error);
    BRIDGE_RESOLVE(CRYPTO_free);
    BRIDGE_RESOLVE(EVP_aes_256_gcm);
    BRIDGE_RESOLVE(EVP_sha256);
    BRIDGE_RESOLVE(EVP_CIPHER_CTX_new);
    BRIDGE_RESOLVE(EVP_CIPHER_CTX_free);
    BRIDGE_RESOLVE(EVP_CIPHER_CTX_ctrl);
    BRIDGE_RESOLVE(EVP_EncryptInit_ex);
    BRIDGE_RESOLVE(EVP_EncryptUpdate);
    BRIDGE_RESOLVE(EVP_EncryptFinal_ex);
    BRIDGE_RESOLVE(EVP_DecryptInit_ex);
    BRIDGE_RESOLVE(EVP_DecryptUpdate);
    BRIDGE_RESOLVE(EVP_DecryptFinal_ex);
    BRIDGE_RESOLVE(BIO_new_mem_buf);
    BRIDGE_RESOLVE(BIO_free);
    BRIDGE_RESOLVE(PEM_read_bio_PUBKEY);
    BRIDGE_RESOLVE(EVP_PKEY_free);
    BRIDGE_RESOLVE(EVP_PKEY_get_base_id);
    BRIDGE_RESOLVE(EVP_PKEY_get_bits);
    BRIDGE_RESOLVE(EVP_MD_CTX_new);
    BRIDGE_RESOLVE(EVP_MD_CTX_free);
    BRIDGE_RESOLVE(EVP_DigestVerifyInit);
    BRIDGE_RESOLVE(EVP_DigestVerify);
    BRIDGE_RESOLVE(BN_bin2bn);
    BRIDGE_RESOLVE(BN_free);
    BRIDGE_RESOLVE(ECDSA_SIG_new);
    BRIDGE_RESOLVE(ECDSA_SIG_free);
    BRIDGE_RESOLVE(ECDSA_SIG_set0);
    BRIDGE_RESOLVE(i2d_ECDSA_SIG);
#undef BRIDGE_RESOLVE
    return loaded;
}

} // namespace

const CryptoFunctions& Crypto()
{
    static const Loaded loaded = Load();
    if (!loaded.failure.isEmpty())
        throw NotSupportedError(QStringLiteral("The cryptography library could not be loaded: %1").arg(loaded.failure));
    return loaded.functions;
}

} // namespace platform
