/*
 * Holds where the update manifest is fetched from, the key that verifies it and the timeout.
 * FromSettings starts from the built-in defaults and replaces the address and the key
 * independently, each only when the settings hold a usable text.
 */
#include "keel/settings/update_check_options.h"

#include "platform/text.h"

namespace keel {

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
    static const UpdateCheckOptions options(QUrl(), QString::fromLatin1(BuiltInPublicKeyPem), DefaultTimeout);
    return options;
}

std::optional<QUrl> UpdateCheckOptions::ParseAddress(const QString& text)
{
    if (platform::IsNullOrWhiteSpace(text))
        return std::nullopt;
    const QUrl address(text.trimmed(), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.isRelative() || address.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return address;
}

UpdateCheckOptions UpdateCheckOptions::FromSettings(const AppSettings& settings)
{
    // Works on a copy, so the shared defaults stay unchanged. An address that ParseAddress refuses
    // leaves the default empty one in place and raises no error.
    UpdateCheckOptions options = Default();
    if (const std::optional<QUrl> address = ParseAddress(settings.UpdateManifestAddress()))
        options = options.WithManifestAddress(*address);
    if (!platform::IsNullOrWhiteSpace(settings.UpdatePublicKeyPem()))
        options = options.WithPublicKeyPem(settings.UpdatePublicKeyPem());
    return options;
}

bool UpdateCheckOptions::operator==(const UpdateCheckOptions& other) const
{
    // QString's == treats null and empty as equal, so the isNull comparison is what keeps the two
    // apart.
    return m_manifestAddress == other.m_manifestAddress && m_publicKeyPem.isNull() == other.m_publicKeyPem.isNull()
        && m_publicKeyPem == other.m_publicKeyPem && m_timeout == other.m_timeout;
}

} // namespace keel
