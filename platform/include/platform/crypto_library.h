#pragma once
// OpenSSL's libcrypto, loaded the first time one of its functions is wanted rather than with
// the program: of the libraries a program would resolve before its first window, it is one of
// the largest, and only the secret vault, the secrets' sealing and the update check's signature
// want it, later and on their own threads. Any thread; loaded once for the process.
//
//   const platform::CryptoFunctions& crypto = platform::Crypto();
//   if (crypto.EVP_EncryptInit_ex(context, crypto.EVP_aes_256_gcm(), ...) != 1) ...
//
// A library that cannot be loaded is a NotSupportedError naming it and why.

#include "platform/platform_export.h"

#include <QByteArray>
#include <QString>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

namespace platform {

// The functions the system calls, under their own names.
struct CryptoFunctions {
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
    decltype(&::ERR_clear_error) ERR_clear_error = nullptr;
    decltype(&::CRYPTO_free) CRYPTO_free = nullptr;
    decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm = nullptr;
    decltype(&::EVP_sha256) EVP_sha256 = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl = nullptr;
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex = nullptr;
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex = nullptr;
    decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex = nullptr;
    decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate = nullptr;
    decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex = nullptr;
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf = nullptr;
    decltype(&::BIO_free) BIO_free = nullptr;
    decltype(&::PEM_read_bio_PUBKEY) PEM_read_bio_PUBKEY = nullptr;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free = nullptr;
    decltype(&::EVP_PKEY_get_base_id) EVP_PKEY_get_base_id = nullptr;
    decltype(&::EVP_PKEY_get_bits) EVP_PKEY_get_bits = nullptr;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new = nullptr;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free = nullptr;
    decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit = nullptr;
    decltype(&::EVP_DigestVerify) EVP_DigestVerify = nullptr;
    decltype(&::BN_bin2bn) BN_bin2bn = nullptr;
    decltype(&::BN_free) BN_free = nullptr;
    decltype(&::ECDSA_SIG_new) ECDSA_SIG_new = nullptr;
    decltype(&::ECDSA_SIG_free) ECDSA_SIG_free = nullptr;
    decltype(&::ECDSA_SIG_set0) ECDSA_SIG_set0 = nullptr;
    decltype(&::i2d_ECDSA_SIG) i2d_ECDSA_SIG = nullptr;
};

// The functions, the library loaded on the first call; throws NotSupportedError (then and on
// every later call) when it or one of them is missing.
PLATFORM_EXPORT const CryptoFunctions& Crypto();

// The functions of the cryptography library at the path, or why there are none (the library
// or one of its functions missing): what Crypto() loads once, for any file.
struct LoadedCrypto {
    CryptoFunctions functions;
    QString failure;
};
PLATFORM_EXPORT LoadedCrypto LoadCryptoLibrary(const QByteArray& path);

// Fills the buffer with random bytes fit for keys and nonces: from the kernel's generator,
// which needs no library (a first key at start loads none), or from the cryptography
// library's where the kernel has none. False when neither gives them; throws as Crypto() does
// when the library is wanted and missing.
PLATFORM_EXPORT bool RandomBytes(void* buffer, size_t size);

} // namespace platform
