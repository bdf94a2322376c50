/*
 * Connects the Telnet client to a loopback host over TLS, using certificates that are good or
 * wrong in one respect, and checks whether a session comes up or which error is thrown. The suite
 * makes one test authority and writes its certificate to ca.pem in a temporary folder, and the
 * client options name that file. Each table row pairs a kind of certificate with the accept-any
 * setting, and one parameterized test runs the rows. A separate test keeps the host's certificate
 * good and points the client at an unusable authority file instead.
 */
#include "keel/terminal/connection_failure.h"
#include "keel/terminal/telnet_connector.h"
#include "keel/terminal/telnet_errors.h"
#include "platform/errors.h"
#include "telnet_test_support.h"
#include "testsupport/test_pki.h"

#include <testsupport/tasks.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace keel;
using namespace telnettest;
using testsupport::PemCertificate;
using testsupport::TestPki;

namespace {

enum class Certificate { FromTestAuthority, SelfSigned, Expired, OtherHostName };

struct TlsCase {
    const char* name;
    Certificate certificate;
    bool acceptAny;
    bool accepted;
};

// GoogleTest finds this through the argument's namespace. Without it a failing row would be shown
// as the raw bytes of the struct.
void PrintTo(const TlsCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each bad certificate has two rows that differ only in acceptAny, so the setting alone accounts
// for the opposite results.
const TlsCase TlsCases[] = {
    {"AuthorityIssuedForLocalhost", Certificate::FromTestAuthority, false, true},
    {"SelfSigned", Certificate::SelfSigned, false, false},
    {"Expired", Certificate::Expired, false, false},
    {"ForAnotherHostName", Certificate::OtherHostName, false, false},
    {"SelfSignedWithAcceptAny", Certificate::SelfSigned, true, true},
    {"ExpiredWithAcceptAny", Certificate::Expired, true, true},
    {"ForAnotherHostNameWithAcceptAny", Certificate::OtherHostName, true, true},
};

class TelnetTls : public ::testing::TestWithParam<TlsCase> {
protected:
    // Runs twice: GoogleTest treats the parameterized tests and the plain TEST_F as two suites,
    // and each gets its own authority and folder.
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        s_folder = new QTemporaryDir();
        QFile file(s_folder->filePath(QStringLiteral("ca.pem")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text is on disk when this function returns, because the QFile destructor closes the
        // file.
        file.write(s_pki->AuthorityPem());
    }
    static void TearDownTestSuite()
    {
        delete s_pki;
        delete s_folder;
    }

    static PemCertificate Make(Certificate kind)
    {
        // The tests connect to localhost, so certificates made with this list match by name and
        // can be refused only for another reason.
        const QStringList localhost{QStringLiteral("localhost"), QStringLiteral("127.0.0.1")};
        // clang-format off
        switch (kind) {
        case Certificate::FromTestAuthority: return s_pki->Issue(localhost);
        case Certificate::SelfSigned:        return TestPki::SelfSigned(localhost);
        case Certificate::Expired:           return s_pki->Issue(localhost, -30, -1);
        case Certificate::OtherHostName:     return s_pki->Issue({QStringLiteral("ibmi.example.net")});
        }
        // clang-format on
        return {};
    }

    static ConnectionOptions TlsOptions(const LoopbackHost& host)
    {
        return host.Options(QStringLiteral("localhost"))
            .WithUseTls(true)
            .WithCaCertificatesFile(s_folder->filePath(QStringLiteral("ca.pem")));
    }

    static TestPki* s_pki;
    static QTemporaryDir* s_folder;
};

TestPki* TelnetTls::s_pki = nullptr;
QTemporaryDir* TelnetTls::s_folder = nullptr;

} // namespace

// The host's certificate is checked for its chain, its dates and the host name unless the
// profile accepts any certificate; a refused one is an authentication error.
TEST_P(TelnetTls, CertificateCheck)
{
    const TlsCase& c = GetParam();
    LoopbackHost host(QStringLiteral("basic"));
    const PemCertificate certificate = Make(c.certificate);
    // The host has been listening since its constructor, so TLS must be switched on before the
    // client connects.
    ASSERT_TRUE(host.Server().UseTls(certificate.certificate, certificate.key));
    const auto options = TlsOptions(host).WithAcceptAnyServerCertificate(c.acceptAny);
    if (c.accepted) {
        auto connection = testsupport::Run(TelnetConnector::ConnectAsync(options));
        EXPECT_EQ(testsupport::Run(connection->ReadRecordAsync()), host5250::samples::WelcomeScreen());
        // The record contains 0xFF, which Telnet sends doubled, so the exchange covers escaping
        // under TLS as well as both directions.
        testsupport::Run(connection->WriteRecordAsync(QByteArray::fromHex("0102FF")));
        EXPECT_EQ(testsupport::Run(connection->ReadRecordAsync()), host5250::samples::WelcomeScreen());
        testsupport::Run(connection->DisposeAsync());
    } else {
        EXPECT_THROW(testsupport::Run(TelnetConnector::ConnectAsync(options)), platform::TlsAuthenticationError);
        EXPECT_EQ(host.Server().RunningCount(), 0);
    }
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Certificates, TelnetTls, ::testing::ValuesIn(TlsCases),
    [](const auto& row) { return std::string(row.param.name); });

// Our own file, missing or without a certificate: its own failure, not the host's certificate.
TEST_F(TelnetTls, AnAuthorityFileWithoutCertificatesIsACertificateFileFailure)
{
    LoopbackHost host(QStringLiteral("basic"));
    const PemCertificate certificate = Make(Certificate::FromTestAuthority);
    ASSERT_TRUE(host.Server().UseTls(certificate.certificate, certificate.key));
    QFile empty(s_folder->filePath(QStringLiteral("empty.pem")));
    // Opening for writing creates the file with no content; missing.pem is never created.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (const QString& name : {QStringLiteral("missing.pem"), QStringLiteral("empty.pem")}) {
        SCOPED_TRACE(name.toStdString());
        const auto options = TlsOptions(host).WithCaCertificatesFile(s_folder->filePath(name));
        // Kept as a pointer because the same exception is used twice: rethrown to check its type,
        // then turned into a ConnectionFailure.
        std::exception_ptr error;
        try {
            testsupport::Run(TelnetConnector::ConnectAsync(options));
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), CertificateFileError);
        const ConnectionFailure failure = ConnectionFailure::FromException(error, options);
        EXPECT_EQ(failure.Title().Key(), QString::fromLatin1(ConnectionFailure::CertificateFileTitleKey));
        // value(0) yields an invalid QVariant if the message has no arguments, so the comparison
        // fails instead of reading past the list.
        EXPECT_EQ(failure.Detail().Arguments().value(0).toString(), options.CaCertificatesFile());
    }
}
