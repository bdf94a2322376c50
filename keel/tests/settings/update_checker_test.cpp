/*
 * Runs the update checker against a local HTTP server and checks the status, message and manifest
 * that come out. The fixture's key signs a manifest, the server hands out the token, and the
 * checker fetches it, verifies it with the matching public key and compares the versions. Problems
 * with the server, the token or the options come back as ordinary results; only cancellation is
 * thrown. The server's request count shows whether anything was sent at all, which the result
 * alone does not tell.
 */
#include "keel/settings/update_checker.h"

#include "printers.h"

#include "platform/errors.h"

#include <testsupport/http_responder.h>
#include <testsupport/refused_port.h>
#include <testsupport/signing_key.h>
#include <testsupport/tasks.h>

#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

using keel::UpdateChecker;
using keel::UpdateCheckOptions;
using keel::UpdateCheckResult;
using keel::UpdateStatus;
using keel::VersionNumber;
using platform::LocalizedMessage;
using testsupport::HttpResponder;

namespace {

VersionNumber V(const char* text)
{
    return VersionNumber::Parse(QString::fromLatin1(text)).value();
}

// The minimum is put in quotes, but releases must already be a JSON object because it is inserted
// as it stands. Nothing is escaped, so the arguments must not contain characters that JSON
// reserves. A null pointer leaves its member out altogether.
QByteArray ManifestJson(const char* latest, const char* minimum = nullptr, const char* releases = nullptr)
{
    QByteArray json = QByteArray(R"({"version": ")") + latest + R"(", "about": "https://bridge.example/news")";
    if (minimum)
        json += QByteArray(R"(, "minVer": ")") + minimum + '"';
    if (releases)
        json += QByteArray(R"(, "releases": )") + releases;
    return json + '}';
}

class UpdateCheckerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.IsListening()); }

    UpdateCheckOptions Options() const
    {
        return UpdateCheckOptions(
            m_server.Url(QStringLiteral("/bridge/manifest.txt")), m_key.PublicKeyPem(), std::chrono::seconds(10));
    }

    // Signs the JSON with the key whose public half Options hands to the checker. The added line
    // break makes each check depend on the token being trimmed.
    void Serve(const QByteArray& manifestJson, int status = 200)
    {
        m_server.SetResponse({status, m_key.Token(manifestJson).toLatin1() + "\n"});
    }

    // Waits for the task to end and lets its exception through, which is what the cancellation
    // tests rely on. The default token never cancels.
    static UpdateCheckResult Check(
        UpdateChecker& checker, const VersionNumber& current, platform::CancellationToken token = {})
    {
        return testsupport::Run(checker.CheckAsync(current, token));
    }

    testsigning::SigningKey m_key;
    HttpResponder m_server;
};

TEST_F(UpdateCheckerTest, ASignedManifestGivesTheStatusOfTheVersions)
{
    // The latest version is compared first: 2.5 against 2.0 is up to date even though the minimum
    // is 3.0. Only an older version is then held against the minimum, and equality satisfies it,
    // so 1.0 with minimum 1.0 is merely offered the update. A minimum that does not parse, such as
    // soon, counts as none. Version 1.2 is older than 1.2.0 because a missing component sorts
    // first.
    const struct {
        const char* current;
        const char* latest;
        const char* minimum;
        UpdateStatus status;
        const char* key;
        // The message names the current version when it is up to date and otherwise the latest
        // one, spelled as in the manifest: 02.0 keeps its zero.
        const char* argument;
    } cases[] = {
        {"1.2.0", "1.2.0", nullptr, UpdateStatus::UpToDate, "UpdateUpToDate", "1.2.0"},
        {"1.10", "1.9", nullptr, UpdateStatus::UpToDate, "UpdateUpToDate", "1.10"},
        {"1.2", "1.2.0", nullptr, UpdateStatus::UpdateAvailable, "UpdateAvailable", "1.2.0"},
        {"1.0", "2.0", "1.5", UpdateStatus::UpdateRequired, "UpdateRequired", "2.0"},
        {"1.0", "2.0", "1.0", UpdateStatus::UpdateAvailable, "UpdateAvailable", "2.0"},
        {"1.0", "2.0", "soon", UpdateStatus::UpdateAvailable, "UpdateAvailable", "2.0"},
        {"1.0", "02.0", nullptr, UpdateStatus::UpdateAvailable, "UpdateAvailable", "02.0"},
        {"2.5", "2.0", "3.0", UpdateStatus::UpToDate, "UpdateUpToDate", "2.5"},
    };
    UpdateChecker checker(Options());
    for (const auto& c : cases) {
        const QByteArray json = ManifestJson(c.latest, c.minimum);
        Serve(json);
        const UpdateCheckResult result = Check(checker, V(c.current));
        const QString what = QStringLiteral("%1 against %2").arg(QLatin1String(c.current), QLatin1String(c.latest));
        EXPECT_EQ(result.Status(), c.status) << what.toStdString();
        EXPECT_EQ(
            result.Message(), LocalizedMessage::Create(QString::fromLatin1(c.key), {QString::fromLatin1(c.argument)}))
            << what.toStdString();
        EXPECT_EQ(result.CurrentVersion(), V(c.current));
        ASSERT_TRUE(result.Manifest()) << what.toStdString();
        EXPECT_EQ(*result.Manifest(), *keel::UpdateJsonContext::Deserialize(json));
        EXPECT_EQ(result.LatestVersionText(), QString::fromLatin1(c.latest));
        EXPECT_EQ(result.Manifest()->Link(), QStringLiteral("https://bridge.example/news"));
        EXPECT_EQ(result.IsUpdateAvailable(), c.status != UpdateStatus::UpToDate);
    }
    EXPECT_EQ(m_server.LastRequest().method, QByteArray("GET"));
    EXPECT_EQ(m_server.LastRequest().path, QByteArray("/bridge/manifest.txt"));
    // One checker served all rows, so an equal count means one request for each check, with no
    // reuse of an earlier answer and no retry.
    EXPECT_EQ(m_server.RequestCount(), int(std::size(cases)));
}

TEST_F(UpdateCheckerTest, AManifestForOtherPlatformsStillReportsTheUpdate)
{
    // Platform names are matched with their case, so LINUX-X64 does not serve a build whose key is
    // in lower case. The update is reported all the same.
    Serve(ManifestJson("9.0", nullptr, R"({"android": {"url": "https://bridge.example/a.apk"},
                                          "LINUX-X64": {"url": "https://bridge.example/b.tar.gz"}})"));
    UpdateChecker checker(Options());
    const UpdateCheckResult result = Check(checker, V("1.0"));
    EXPECT_EQ(result.Status(), UpdateStatus::UpdateAvailable);
    ASSERT_TRUE(result.Manifest());
    EXPECT_FALSE(result.Manifest()->GetPlatformRelease(UpdateChecker::CurrentPlatformKey()));
    EXPECT_EQ(result.Manifest()->GetPlatformRelease(QStringLiteral("android"))->DownloadAddress(),
        QStringLiteral("https://bridge.example/a.apk"));

    const QString ours = UpdateChecker::CurrentPlatformKey();
    // A platform without a key of its own has no entry to look up, so the second half does not
    // apply to it.
    if (ours.isEmpty())
        return;
    // The pointer from constData stays valid until the end of the full statement, and ManifestJson
    // has copied the text by then.
    Serve(ManifestJson("9.0", nullptr,
        (QByteArray(R"({")") + ours.toLatin1() + R"(": {"url": "https://bridge.example/ours"}})").constData()));
    EXPECT_EQ(Check(checker, V("1.0")).Manifest()->GetPlatformRelease(ours)->DownloadAddress(),
        QStringLiteral("https://bridge.example/ours"));
}

TEST_F(UpdateCheckerTest, ProblemsOfTheServerOrTheTokenBecomeStatuses)
{
    const auto message = [](const char* key) { return LocalizedMessage::Create(QString::fromLatin1(key)); };
    const testsigning::SigningKey stranger;
    // The 500 row carries a properly signed manifest, which shows that the HTTP status is judged
    // before the body. The last row is a valid token followed by 2 MiB of spaces; since
    // surrounding space is otherwise trimmed, it is the size of the answer that gets it refused.
    const struct {
        const char* what;
        HttpResponder::Response response;
        UpdateStatus status;
        LocalizedMessage message;
    } cases[] = {
        {"404", {404, "not here"}, UpdateStatus::NotAvailable, message("UpdateManifestNotFound")},
        {"500", {500, m_key.Token(ManifestJson("9.0")).toLatin1()}, UpdateStatus::NotAvailable,
            message("UpdateServerUnreachable")},
        {"a redirect without a target", {302, ""}, UpdateStatus::NotAvailable, message("UpdateServerUnreachable")},
        {"a bad signature", {200, stranger.Token(ManifestJson("9.0")).toLatin1()}, UpdateStatus::InvalidManifest,
            message("UpdateManifestInvalid")},
        {"an unsigned manifest", {200, ManifestJson("9.0")}, UpdateStatus::InvalidManifest,
            message("UpdateManifestInvalid")},
        {"a signed manifest without a usable version", {200, m_key.Token(ManifestJson("9.x")).toLatin1()},
            UpdateStatus::InvalidManifest, message("UpdateManifestInvalid")},
        {"an empty body", {200, ""}, UpdateStatus::InvalidManifest, message("UpdateManifestInvalid")},
        {"a valid token padded far beyond any token's size",
            {200, m_key.Token(ManifestJson("9.0")).toLatin1() + QByteArray(2 * 1024 * 1024, ' ')},
            UpdateStatus::InvalidManifest, message("UpdateManifestInvalid")},
    };
    UpdateChecker checker(Options());
    for (const auto& c : cases) {
        m_server.SetResponse(c.response);
        const UpdateCheckResult result = Check(checker, V("1.0"));
        // Comparing the whole result also proves that no manifest is attached, even where the body
        // was a readable one.
        EXPECT_EQ(result, UpdateCheckResult(c.status, V("1.0"), std::nullopt, c.message)) << c.what;
        EXPECT_FALSE(result.IsUpdateAvailable()) << c.what;
        EXPECT_EQ(result.LatestVersionText(), QStringLiteral("")) << c.what;
    }
}

TEST_F(UpdateCheckerTest, UnusableAddressesAreUnreachableAndAMissingKeyIsNotConfigured)
{
    const testsupport::RefusedPort closed;
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/manifest.txt").arg(closed.Port()));

    const UpdateCheckResult unreachable(UpdateStatus::NotAvailable, V("1.0"), std::nullopt,
        LocalizedMessage::Create(QStringLiteral("UpdateServerUnreachable")));
    // A refused connection, a local file, a relative address and a scheme other than HTTP all give
    // the same result, so callers need no separate case for a badly formed address.
    for (const QUrl& address : {refused, QUrl(QStringLiteral("file:///etc/hostname")),
             QUrl(QStringLiteral("manifest.txt")), QUrl(QStringLiteral("ftp://127.0.0.1/manifest.txt"))}) {
        UpdateChecker checker(Options().WithManifestAddress(address));
        EXPECT_EQ(Check(checker, V("1.0")), unreachable) << address.toString().toStdString();
    }

    const UpdateCheckResult notConfigured(UpdateStatus::NotAvailable, V("1.0"), std::nullopt,
        LocalizedMessage::Create(QStringLiteral("UpdateNotConfigured")));
    // A null key, an empty key and an empty address each suffice to leave the check unconfigured.
    for (const UpdateCheckOptions& options : {Options().WithPublicKeyPem(QString()),
             Options().WithPublicKeyPem(QStringLiteral("")), Options().WithManifestAddress(QUrl())}) {
        EXPECT_FALSE(options.IsConfigured());
        UpdateChecker checker(options);
        EXPECT_EQ(Check(checker, V("1.0")), notConfigured);
    }
    // Two of the option sets above still point at this server, so a count of 0 shows that the key
    // is looked at before anything is sent.
    EXPECT_EQ(m_server.RequestCount(), 0);
}

TEST_F(UpdateCheckerTest, AServerThatNeverAnswersRunsIntoTheLimit)
{
    m_server.NeverAnswer();
    // The limit replaces the fixture's ten seconds to keep the test short. The request count below
    // shows that the server was reached and that the wait, not the connection, failed.
    UpdateChecker checker(Options().WithTimeout(std::chrono::milliseconds(300)));
    const UpdateCheckResult result = Check(checker, V("1.0"));
    EXPECT_EQ(result.Status(), UpdateStatus::NotAvailable);
    EXPECT_EQ(result.Message(), LocalizedMessage::Create(QStringLiteral("UpdateServerUnreachable")));
    EXPECT_EQ(m_server.RequestCount(), 1);
}

TEST_F(UpdateCheckerTest, CancellingDuringTheRequestEndsTheCheckWithoutAResult)
{
    m_server.NeverAnswer();
    platform::CancellationSource cancel;
    // Cancelling from the arrival signal guarantees that the request is under way. The connection
    // must be made before Check, which returns only when the task has ended.
    QObject::connect(&m_server, &HttpResponder::requestReceived, &m_server, [&cancel] { cancel.Cancel(); });
    UpdateChecker checker(Options());
    // Cancellation is thrown, unlike a timeout, so a caller can tell its own decision from an
    // unreachable server.
    EXPECT_THROW(Check(checker, V("1.0"), cancel.Token()), platform::OperationCanceled);
    EXPECT_EQ(m_server.RequestCount(), 1);

    // A token that has fired already sends nothing.
    EXPECT_THROW(Check(checker, V("1.0"), cancel.Token()), platform::OperationCanceled);
    EXPECT_EQ(m_server.RequestCount(), 1);
}

TEST_F(UpdateCheckerTest, AGivenNetworkManagerIsUsedAndKeepsItsOwnLimits)
{
    // Declared before the checker that is given its address, so it is destroyed after it.
    QNetworkAccessManager network;
    network.setTransferTimeout(300);
    m_server.NeverAnswer();
    // The options' limit is far off; the manager's own inactivity limit ends the request.
    UpdateChecker checker(Options().WithTimeout(std::chrono::minutes(5)), &network);
    EXPECT_EQ(Check(checker, V("1.0")).Status(), UpdateStatus::NotAvailable);

    // Giving a response ends the silence of the server. The same checker and manager must work
    // again after a request that timed out.
    Serve(ManifestJson("1.0"));
    EXPECT_EQ(Check(checker, V("1.0")).Status(), UpdateStatus::UpToDate);
}

// The build knows no publisher's server: without the address setting nothing is asked.
TEST(UpdateCheckOptions, DefaultsAreNoAddressTheBuiltInKeyAndEightSeconds)
{
    const UpdateCheckOptions& options = UpdateCheckOptions::Default();
    EXPECT_FALSE(options.IsConfigured());
    EXPECT_TRUE(options.ManifestAddress().isEmpty());
    EXPECT_EQ(options.PublicKeyPem(), QString::fromLatin1(UpdateCheckOptions::BuiltInPublicKeyPem));
    EXPECT_EQ(options.Timeout(), std::chrono::seconds(8));

    // The key is a setting: a key in the settings replaces the built-in one, a blank one does not.
    EXPECT_EQ(UpdateCheckOptions::FromSettings(keel::AppSettings()), options);
    // A key of nothing but white space counts as blank, so the built-in key stays in use.
    EXPECT_EQ(
        UpdateCheckOptions::FromSettings(keel::AppSettings().WithUpdatePublicKeyPem(QStringLiteral(" \n"))), options);
    const auto custom
        = UpdateCheckOptions::FromSettings(keel::AppSettings().WithUpdatePublicKeyPem(QStringLiteral("PEM")));
    EXPECT_EQ(custom.PublicKeyPem(), QStringLiteral("PEM"));
    // The text PEM is no real key, yet it is taken over as it is: the settings are not checked for
    // a readable key here. The check stays unconfigured because the address is missing.
    EXPECT_FALSE(custom.IsConfigured());

    // So is the address: an absolute http(s) one configures the check, anything else does not.
    const auto served = UpdateCheckOptions::FromSettings(
        keel::AppSettings().WithUpdateManifestAddress(QStringLiteral(" https://updates.example.org/m.txt ")));
    EXPECT_TRUE(served.IsConfigured());
    EXPECT_EQ(served.ManifestAddress(), QUrl(QStringLiteral("https://updates.example.org/m.txt")));
    // The refused texts are empty, without a scheme, with a scheme other than HTTP, and with a
    // scheme but no host.
    for (const char* refused : {"", "updates.example.org/m.txt", "ftp://updates.example.org/m.txt", "https://"}) {
        EXPECT_FALSE(UpdateCheckOptions::FromSettings(
            keel::AppSettings().WithUpdateManifestAddress(QString::fromLatin1(refused)))
                         .IsConfigured())
            << refused;
    }
}

} // namespace
