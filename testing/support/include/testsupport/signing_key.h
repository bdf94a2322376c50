#pragma once
// A P-256 key pair made for one test run, signing manifests the way a publisher does. The
// private key lives in memory only.

#include <QByteArray>
#include <QString>

#include <memory>

namespace testsigning {

QString Base64Url(const QByteArray& bytes);
// The curve of an EC public key in PEM form ("prime256v1"), or empty when it is none.
QString CurveOfPublicKey(const QString& pem);

class SigningKey {
public:
    // A fresh key pair on the named curve ("P-256", "P-384").
    explicit SigningKey(const char* curve = "P-256");
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // SubjectPublicKeyInfo, PEM.
    QString PublicKeyPem() const;
    // ECDSA with SHA-256 over the bytes: a DER sequence, or r || s at the curve's width.
    QByteArray SignDer(const QByteArray& payload) const;
    QByteArray SignP1363(const QByteArray& payload) const;

    enum class Encoding { Der, P1363 };
    // "payload.signature", both base64url without padding.
    QString Token(const QByteArray& payload, Encoding encoding = Encoding::Der) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

} // namespace testsigning
