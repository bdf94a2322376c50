#pragma once
// Where the update check looks, which key the manifest must be signed with, and how long one
// request may take.

#include "keel/settings/app_settings.h"
#include "keel/settings/settings_export.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace keel {

class KEEL_SETTINGS_EXPORT UpdateCheckOptions {
public:
    // An empty address means none.
    UpdateCheckOptions(QUrl manifestAddress, QString publicKeyPem, std::chrono::milliseconds timeout);

    // The absolute address of the signed token; empty when none.
    const QUrl& ManifestAddress() const { return m_manifestAddress; }
    // The ECDSA public key, PEM (SubjectPublicKeyInfo), that signatures must verify against.
    const QString& PublicKeyPem() const { return m_publicKeyPem; }
    // The limit of one whole request (sending, waiting and reading the body). Applied to the
    // network manager that the checker creates; a manager given to the checker keeps its own.
    std::chrono::milliseconds Timeout() const { return m_timeout; }
    // An address and a key text that is not empty.
    bool IsConfigured() const { return !m_manifestAddress.isEmpty() && !m_publicKeyPem.isEmpty(); }

    // clang-format off
    UpdateCheckOptions WithManifestAddress(QUrl v) const { auto c = *this; c.m_manifestAddress = std::move(v); return c; }
    UpdateCheckOptions WithPublicKeyPem(QString v) const { auto c = *this; c.m_publicKeyPem = std::move(v); return c; }
    UpdateCheckOptions WithTimeout(std::chrono::milliseconds v) const { auto c = *this; c.m_timeout = v; return c; }
    // clang-format on

    // No address (the build knows no publisher's server), the built-in key, and 8 seconds.
    static const UpdateCheckOptions& Default();
    // Default() with the settings' manifest address when it is an absolute http(s) address
    // and their public key when they hold one (not blank): both are settings, so that a
    // publisher's server and new key need no new build.
    static UpdateCheckOptions FromSettings(const AppSettings& settings);
    // An absolute http or https address with a host, else none.
    static std::optional<QUrl> ParseAddress(const QString& text);

    static const char* const BuiltInPublicKeyPem;
    static constexpr std::chrono::seconds DefaultTimeout{8};

    bool operator==(const UpdateCheckOptions& other) const;

private:
    QUrl m_manifestAddress;
    QString m_publicKeyPem;
    std::chrono::milliseconds m_timeout;
};

} // namespace keel
