#pragma once
// Turns a signed token into an update manifest only when its signature verifies against the
// publisher's public key. The token is "PAYLOAD.SIGNATURE", each part base64url (RFC 4648,
// padding omitted); the payload is the manifest's UTF-8 JSON and the signature an ECDSA
// signature with SHA-256 over exactly those bytes, DER (RFC 3279) or IEEE P1363 (r || s).

#include "keel/settings/settings_export.h"
#include "keel/settings/update_manifest.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace keel {

class KEEL_SETTINGS_EXPORT SignedManifestVerifier {
public:
    // The manifest of a token that verifies and whose latest version parses; none for anything
    // else (a broken encoding, a bad signature, an unusable key, a payload that is not a
    // manifest). Never throws for bad input.
    static std::optional<UpdateManifest> Verify(const QString& token, const QString& publicKeyPem);
    // Whether the signature, in either encoding, verifies over the payload with SHA-256 under
    // the EC public key in PEM form (SubjectPublicKeyInfo). False when the key cannot be used.
    static bool VerifySignature(const QByteArray& payload, const QByteArray& signature, const QString& publicKeyPem);
    // Base64url without padding; none when the text is not.
    static std::optional<QByteArray> TryDecodeBase64Url(const QString& text);
};

} // namespace keel
