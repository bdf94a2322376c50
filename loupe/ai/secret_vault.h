#pragma once
// Finds or makes the per-user key that seals secrets, once per process, before any secret
// store exists: start-up awaits OpenForProcessAsync, then every ProtectedSecretStore made
// without keys of its own uses Current().
//
//  1. The platform key store through QtKeychain (Secret Service or KWallet on the desktop,
//     the Android Keystore), its plain-text fallback off: a 32-byte random key under one
//     item, read, or made and written when the store has none.
//  2. Where no key store answers (a headless machine, CI; not asked where no session bus can
//     be reached): a 32-byte key file beside the secrets file, mode 0600, created
//     exclusively, with one warning in the log. It guards only against someone who copies
//     the secrets file without it.
// A key of the wrong size is never replaced: the ring then seals nothing and says why. A key
// is never built in or derived from anything fixed.

#include "loupe/ai/secret_key_ring.h"
#include "loupe/loupe_export.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace loupe {

class LOUPE_EXPORT SecretVault {
public:
    static constexpr const char* KeyFileName = "secrets.key";
    static constexpr const char* KeyStoreService = "Bridge";
    static constexpr const char* KeyStoreItem = "secret-store-key";

    // {0}: the key file.
    static constexpr const char* KeyFileDamagedKey = "Secrets.KeyFileDamaged";
    // {0}: the key file, {1}: why.
    static constexpr const char* KeyFileUnwritableKey = "Secrets.KeyFileUnwritable";
    static constexpr const char* KeyStoreDamagedKey = "Secrets.KeyStoreDamaged";
    static constexpr const char* KeyStoreRefusedKey = "Secrets.KeyStoreRefused";

    struct Options {
        // Where the key file lies: the secrets file's folder.
        QString folder;
        // Off: straight to the key file (tests, tools).
        bool usePlatformKeyStore = true;
        QString service = QString::fromLatin1(KeyStoreService);
        QString item = QString::fromLatin1(KeyStoreItem);
    };

    // The keys of the given place. Never fails: what cannot be had is the ring's Problem().
    static QCoro::Task<std::shared_ptr<const SecretKeyRing>> OpenAsync(Options options);
    // Opens the keys of the default secrets file once and makes them Current(); later calls
    // return at once.
    static QCoro::Task<void> OpenForProcessAsync();
    // The process's keys: an empty ring (KeyNotOpen) until opened or set.
    static std::shared_ptr<const SecretKeyRing> Current();
    // Puts keys in place of the process's (start-up, tests); returns the previous ones.
    static std::shared_ptr<const SecretKeyRing> SetCurrent(std::shared_ptr<const SecretKeyRing> keys);
};

} // namespace loupe
