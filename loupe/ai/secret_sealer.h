#pragma once
// Seals one secret with AES-256-GCM (OpenSSL) and opens it again. A sealed entry is
//   marker "\0BS1" | key id (1 byte) | nonce (12) | ciphertext | tag (16)
// with the fixed 22-byte value followed by the entry's UTF-8 name as additional data, so an
// entry copied under another name, or changed in any byte, does not open.

#include "loupe/ai/secret_key_ring.h"
#include "loupe/loupe_export.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace loupe {

class LOUPE_EXPORT SecretSealer {
public:
    static constexpr int NonceSize = 12;
    static constexpr int TagSize = 16;
    // Fixed for all installations and versions; not a key, only bound into every entry.
    static const QByteArray& Entropy();
    static const QByteArray& Marker();

    // The sealed bytes under the ring's sealing key. Throws InvalidOperationError when no key
    // seals.
    static QByteArray Seal(const SecretKeyRing& keys, const QString& name, const QByteArray& plain);
    // The plain bytes, or none when the bytes are not a sealed entry, their key is not in the
    // ring, or they do not open (changed, or sealed under another name or key).
    static std::optional<QByteArray> Open(const SecretKeyRing& keys, const QString& name, const QByteArray& sealed);
    // The bytes begin like a sealed entry (whatever their key).
    static bool LooksSealed(const QByteArray& bytes);
};

} // namespace loupe
