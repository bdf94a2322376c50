#pragma once
// The keys that seal and open secrets in this process, as the vault found them: at most one
// per kind, the one that seals new entries, and, when none seals, why. Immutable once the
// vault has made it; shared by every secret store. The key bytes never leave this class but
// through Key(), and nothing here prints them.

#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>

namespace loupe {

// Where a key lives; the id is stored with every sealed entry.
enum class SecretKeyKind : quint8 {
    PlatformKeyStore = 1, // Secret Service, KWallet, the Android Keystore
    KeyFile = 2,          // the 0600 file beside the secrets file
};

class LOUPE_EXPORT SecretKeyRing {
public:
    static constexpr int KeySize = 32;
    // {0}: nothing.
    static constexpr const char* KeyNotOpenKey = "Secrets.KeyNotOpen";

    // No key: nothing opens, nothing seals (KeyNotOpen).
    SecretKeyRing();

    // A 32-byte key of the kind; sealing makes it the one new entries use.
    void Add(SecretKeyKind kind, QByteArray key, bool sealing);
    // Why nothing seals; replaces the default KeyNotOpen problem.
    void SetProblem(platform::LocalizedMessage problem) { m_problem = std::move(problem); }

    const QByteArray* Key(quint8 id) const;
    std::optional<SecretKeyKind> SealingKind() const { return m_sealing; }
    // Empty while a key seals; else why the stores refuse to store.
    platform::LocalizedMessage Problem() const;

private:
    std::map<quint8, QByteArray> m_keys;
    std::optional<SecretKeyKind> m_sealing;
    platform::LocalizedMessage m_problem;
};

} // namespace loupe
