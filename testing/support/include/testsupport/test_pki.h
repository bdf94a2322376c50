#pragma once
// Certificates made at run time for TLS tests: a certificate authority and server
// certificates it signs, plus self-signed ones. Keys are EC P-256 and never leave memory
// unless a test writes them to its own temporary folder.

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace testsupport {

struct PemCertificate {
    QByteArray certificate; // PEM
    QByteArray key;         // PEM, PKCS#8, unencrypted
};

class TestPki {
public:
    // A new authority with the given common name. Throws std::runtime_error when OpenSSL fails.
    explicit TestPki(const QString& commonName = QStringLiteral("Bridge Test CA"));
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    const QByteArray& AuthorityPem() const { return m_authority.certificate; }

    // A server certificate for the names ("localhost", "127.0.0.1": addresses become IP
    // entries), valid from `validFromDays` to `validToDays` days from now.
    PemCertificate Issue(const QStringList& names, int validFromDays = -1, int validToDays = 30) const;

    // A certificate for the names that signs itself.
    static PemCertificate SelfSigned(const QStringList& names);

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
    PemCertificate m_authority;
};

} // namespace testsupport
