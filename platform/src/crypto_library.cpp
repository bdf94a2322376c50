/*
 * Finds the cryptography library at run time and hands out a table of its functions, plus random
 * bytes that do not normally need that library. Crypto loads the table on first use and keeps the
 * outcome, good or bad, for the life of the process. RandomBytes asks the kernel first and turns
 * to the table only when that fails.
 */
#include "platform/crypto_library.h"

#include "platform/errors.h"
#include "platform/shared_module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>

#include <sys/syscall.h>
#include <unistd.h>

#ifndef BRIDGE_CRYPTO_LIBRARY
#define BRIDGE_CRYPTO_LIBRARY "libcrypto.so.3"
#endif

namespace platform {
namespace {

template <typename Function>
bool Resolve(void* library, const QByteArray& path, const char* name, Function& function, QString& failure)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    // Only the first missing name is recorded.
    if (function == nullptr && failure.isEmpty())
        failure = QStringLiteral("%1 has no %2").arg(QString::fromLocal8Bit(path), QString::fromLatin1(name));
    return function != nullptr;
}

// The kernel's generator; false where it has none (an old kernel) or refuses.
bool KernelRandomBytes(unsigned char* bytes, size_t size)
{
    while (size > 0) {
        // The call may deliver fewer bytes than asked, so the loop advances by what it got and
        // retries after a signal.
        const long got = ::syscall(SYS_getrandom, bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

} // namespace

LoadedCrypto LoadCryptoLibrary(const QByteArray& path)
{
    LoadedCrypto loaded;
    // Never unloaded: the functions stay valid for the life of the process.
    const OpenedModule opened = OpenModule(path);
    if (opened.handle == nullptr) {
        loaded.failure = opened.failure;
        return loaded;
    }
    void* library = opened.handle;
    CryptoFunctions& f = loaded.functions;
    QString& failure = loaded.failure;
// The table member and the exported symbol share one name, so a new function needs its member and
// one line here.
#define BRIDGE_RESOLVE(name) Resolve(library, path, #name, f.name, failure)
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
    // One missing symbol clears the whole table, so no caller gets a partly filled one.
    if (!failure.isEmpty())
        loaded.functions = {};
    return loaded;
}

const CryptoFunctions& Crypto()
{
    // Initialised once, even when several threads call. A failure is kept too: later calls throw
    // again without another load attempt.
    static const LoadedCrypto loaded = LoadCryptoLibrary(QByteArrayLiteral(BRIDGE_CRYPTO_LIBRARY));
    if (!loaded.failure.isEmpty())
        throw NotSupportedError(QStringLiteral("The cryptography library could not be loaded: %1").arg(loaded.failure));
    return loaded.functions;
}

bool RandomBytes(void* buffer, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    // After a failure part-way the fallback starts over from the first byte, since the pointer and
    // size were passed by value.
    if (KernelRandomBytes(bytes, size))
        return true;
    // RAND_bytes takes an int count.
    while (size > 0) {
        const int chunk = int(std::min<size_t>(size, 1 << 20));
        // Crypto() throws when the library cannot be loaded, so a caller can meet an exception as
        // well as false.
        if (Crypto().RAND_bytes(bytes, chunk) != 1)
            return false;
        bytes += chunk;
        size -= size_t(chunk);
    }
    return true;
}

} // namespace platform
