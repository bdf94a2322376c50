#include "platform/crypto_library.h"
#include "platform/errors.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace platform;

namespace {

bool CryptoLibraryLoaded()
{
    void* handle = dlopen(BRIDGE_TEST_CRYPTO_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

TEST(CryptoLibrary, RandomBytesComeWithoutLoadingTheLibrary)
{
    ASSERT_FALSE(CryptoLibraryLoaded());
    // Larger than one read of the kernel's generator gives at once, so the bytes come in parts.
    QByteArray first(64 << 20, '\0');
    QByteArray second(64, '\0');
    ASSERT_TRUE(RandomBytes(first.data(), size_t(first.size())));
    ASSERT_TRUE(RandomBytes(second.data(), size_t(second.size())));
    EXPECT_NE(first.left(64), second);
    // The end of the large buffer was filled as well as its start.
    EXPECT_NE(first.right(64), QByteArray(64, '\0'));
    EXPECT_TRUE(RandomBytes(nullptr, 0));
    EXPECT_FALSE(CryptoLibraryLoaded());
}

TEST(CryptoLibrary, AMissingLibraryOrFunctionIsSaidByName)
{
    const LoadedCrypto missing = LoadCryptoLibrary("libbridge-no-such-crypto.so.3");
    EXPECT_TRUE(missing.failure.contains(QStringLiteral("libbridge-no-such-crypto.so.3")))
        << missing.failure.toStdString();
    EXPECT_EQ(missing.functions.RAND_bytes, nullptr);

    // A library that is there but is not the cryptography library: the first function it lacks.
    const LoadedCrypto wrong = LoadCryptoLibrary("libz.so.1");
    EXPECT_EQ(wrong.failure, QStringLiteral("libz.so.1 has no RAND_bytes"));
    EXPECT_EQ(wrong.functions.EVP_sha256, nullptr);
}

TEST(CryptoLibrary, TheLibraryLoadsOnFirstUse)
{
    ASSERT_FALSE(CryptoLibraryLoaded());
    const CryptoFunctions& crypto = Crypto();
    EXPECT_TRUE(CryptoLibraryLoaded());
    unsigned char bytes[16] = {};
    EXPECT_EQ(crypto.RAND_bytes(bytes, int(sizeof bytes)), 1);
    EXPECT_NE(crypto.EVP_aes_256_gcm(), nullptr);
}
