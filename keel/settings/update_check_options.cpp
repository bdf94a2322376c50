#include "keel/settings/update_check_options.h"

#include "platform/text.h"

namespace keel {

// The publisher's address. The name is a placeholder under a reserved top-level domain, so a
// build that ships it reports the server as unreachable rather than asking someone else's.
const char* const UpdateCheckOptions::BuiltInManifestAddress
    = "https://updates.bridge-client.example/stable/update-manifest.txt";

// The publisher's P-256 public key; the private key stays with whoever signs manifests.
const char* const UpdateCheckOptions::BuiltInPublicKeyPem
    = "-----BEGIN PUBLIC KEY-----\n"
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEl2UkmkgzFLlbJDgmgl9Mi51oPdNf\n"
      "kWa5LA0B7aexMFa7LZurshIdCY1LQPt1B9efqSTxWYtQnUWqlLdx+TmR8g==\n"
      "-----END PUBLIC KEY-----";

UpdateCheckOptions::UpdateCheckOptions(QUrl manifestAddress, QString publicKeyPem, std::chrono::milliseconds timeout)
    : m_manifestAddress(std::move(manifestAddress))
    , m_publicKeyPem(std::move(publicKeyPem))
    , m_timeout(timeout)
{
}

const UpdateCheckOptions& UpdateCheckOptions::Default()
{
    static const UpdateCheckOptions options = [] {
        QUrl address(QString::fromLatin1(BuiltInManifestAddress), QUrl::StrictMode);
        if (!address.isValid() || address.isRelative())
            address = QUrl();
        return UpdateCheckOptions(address, QString::fromLatin1(BuiltInPublicKeyPem), DefaultTimeout);
    }();
    return options;
}

UpdateCheckOptions UpdateCheckOptions::FromSettings(const AppSettings& settings)
{
    if (platform::IsNullOrWhiteSpace(settings.UpdatePublicKeyPem()))
        return Default();
    return Default().WithPublicKeyPem(settings.UpdatePublicKeyPem());
}

bool UpdateCheckOptions::operator==(const UpdateCheckOptions& other) const
{
    return m_manifestAddress == other.m_manifestAddress && m_publicKeyPem.isNull() == other.m_publicKeyPem.isNull()
        && m_publicKeyPem == other.m_publicKeyPem && m_timeout == other.m_timeout;
}

} // namespace keel
