/*
 * Makes keys and X.509 certificates in memory with OpenSSL and hands them out as PEM text. The
 * constructor creates an authority that signs itself and keeps its key and certificate in Keys;
 * Issue makes a fresh key each time and has the authority sign for it, while SelfSigned needs no
 * authority. All three go through MakeCertificate, which sets the fields in a fixed order and
 * signs last. Failures caught by Check surface as std::runtime_error, and the smart pointers free
 * what was made until then.
 */
#include "testsupport/test_pki.h"

#include <QHostAddress>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace testsupport {
namespace {

// Takes the free function as a template argument, so the pointer stores nothing extra. The
// function must return void, which is why BioPtr uses BIO_free_all and not BIO_free.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("OpenSSL: ") + what);
}

KeyPtr NewKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "EC key generation");
    return key;
}

// The value is in the syntax of OpenSSL's configuration files. The context tells OpenSSL which
// certificates are subject and issuer, which values such as "hash" need.
void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "extension");
    // Adds a copy at the end (-1), so the extension made here is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Changes the certificate's own name in place. A length of -1 makes OpenSSL measure the text up to
// its terminating zero.
void SetName(X509_NAME* name, const QString& commonName)
{
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(
        name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Bridge tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
}

// A certificate for `subject` with `key`, signed by `issuerKey` (the issuer's certificate, or
// the certificate itself when `issuer` is null).
CertPtr MakeCertificate(const QString& subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, int validFromDays,
    int validToDays, bool authority, const QStringList& names)
{
    CertPtr certificate(X509_new());
    Check(certificate != nullptr, "X509_new");
    // The field counts from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // With the top bit clear (0xFF becomes 0x7F), the serial number's DER form needs no extra zero
    // byte in front and stays within 16 bytes.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Offsets are in seconds from now: -1 day is -86400, which is yesterday. A negative
    // validToDays gives a certificate that has already expired.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), long(validFromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(validToDays) * 86400);
    X509_set_pubkey(certificate.get(), key);
    SetName(X509_get_subject_name(certificate.get()), subject);
    // A certificate that signs itself copies its own subject here, so SetName has to run first.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer ? issuer : certificate.get()));
    X509* signer = issuer ? issuer : certificate.get();
    if (authority) {
        AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // The identifier is a hash of the public key, so the key must already be set.
    AddExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    if (!names.isEmpty()) {
        QStringList entries;
        for (const QString& name : names)
            entries.append((QHostAddress(name).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + name);
        AddExtension(certificate.get(), signer, NID_subject_alt_name, entries.join(QLatin1Char(',')).toStdString());
    }
    // The signature covers all that was set above; a later change would make it invalid. X509_sign
    // returns the signature's size, or 0 on failure.
    Check(X509_sign(certificate.get(), issuerKey, EVP_sha256()) > 0, "X509_sign");
    return certificate;
}

QByteArray ToPem(X509* certificate)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM_write_bio_X509");
    char* data = nullptr;
    // The data pointer leads into the BIO's own buffer, so the bytes are copied out before the BIO
    // is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

QByteArray ToPem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "PEM_write_bio_PrivateKey");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

} // namespace

struct TestPki::Keys {
    KeyPtr authorityKey;
    CertPtr authority;
};

TestPki::TestPki(const QString& commonName)
    : m_keys(std::make_unique<Keys>())
{
    m_keys->authorityKey = NewKey();
    // No issuer is passed, and the authority's key serves as both subject key and signing key.
    m_keys->authority = MakeCertificate(
        commonName, m_keys->authorityKey.get(), nullptr, m_keys->authorityKey.get(), -1, 365, true, {});
    m_authority = {ToPem(m_keys->authority.get()), ToPem(m_keys->authorityKey.get())};
}

// Defined here, where Keys is complete, because unique_ptr has to see the whole type to delete it.
TestPki::~TestPki() = default;

PemCertificate TestPki::Issue(const QStringList& names, int validFromDays, int validToDays) const
{
    KeyPtr key = NewKey();
    // The first name is also the common name. An empty list gives the common name "server" and no
    // alternative names.
    CertPtr certificate = MakeCertificate(names.value(0, QStringLiteral("server")), key.get(), m_keys->authority.get(),
        m_keys->authorityKey.get(), validFromDays, validToDays, false, names);
    // Holds the server certificate alone; a client gets the authority's from AuthorityPem.
    return {ToPem(certificate.get()), ToPem(key.get())};
}

// Has the extensions of a server certificate, not those of an authority, and is valid from
// yesterday for 30 days ahead.
PemCertificate TestPki::SelfSigned(const QStringList& names)
{
    KeyPtr key = NewKey();
    CertPtr certificate = MakeCertificate(
        names.value(0, QStringLiteral("server")), key.get(), nullptr, key.get(), -1, 30, false, names);
    return {ToPem(certificate.get()), ToPem(key.get())};
}

} // namespace testsupport
