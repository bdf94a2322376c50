// The Messages API client, the Anthropic backend and the connection check against the loopback
// stand-in (testing/aihost) over real TLS, with curl and openssl as second clients of the same
// host and the CONNECT proxy in between.

#include "loupe/ai/ai_connection_service.h"
#include "loupe/ai/ai_error_classifier.h"
#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/anthropic_analysis_backend.h"
#include "loupe/ai/message_exception.h"

#include "ai_test_support.h"
#include "testing/aihost/ai_host.h"
#include "testing/aihost/connect_proxy.h"
#include "testsupport/bounds.h"
#include "testsupport/tasks.h"
#include "testsupport/test_pki.h"

#include "platform/json.h"

#include <testsupport/refused_port.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace loupe;
using aihost::AiHost;
using aihost::Reply;

namespace {

// The two credentials differ, so a header carrying the wrong one shows up when headers are
// compared.
constexpr const char* ApiKey = "sk-test-0123456789";
constexpr const char* AuthToken = "tok-test-9876543210";

// Builds clients with a shorter time-out than the settings allow (at least 30 s).
class ShortTimeoutFactory : public IAnthropicClientFactory {
public:
    ShortTimeoutFactory(std::shared_ptr<AnthropicClientFactory> inner, std::chrono::milliseconds timeout)
        : m_inner(std::move(inner))
        , m_timeout(timeout)
    {
    }
    // Everything but the time-out comes from the inner factory, so a client built here differs
    // from the usual one in that value alone.
    std::shared_ptr<MessagesClient> Create(const AiSettings& settings) const override
    {
        MessagesClientOptions options = m_inner->BuildOptions(settings);
        options.Timeout = m_timeout;
        return std::make_shared<MessagesClient>(options);
    }

private:
    std::shared_ptr<AnthropicClientFactory> m_inner;
    std::chrono::milliseconds m_timeout;
};

// Each test has its own host, folder and secret store; the authority and the host's certificate
// are shared by the suite. Analyze and Check run the real client against the host, and the tests
// then read what the host recorded. The credential provider reads the same store the tests write
// to, so an entry set or removed halfway through a test counts from the next call on.
class MessagesApi : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pki = new testsupport::TestPki(QStringLiteral("aihost test authority"));
        // The certificate covers both the name and the loopback address, so a client may check it
        // against either.
        s_certificate
            = new testsupport::PemCertificate(s_pki->Issue({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}));
    }
    // Runs after the last test's fixture is gone, so no host is still using the certificate.
    static void TearDownTestSuite()
    {
        delete s_certificate;
        delete s_pki;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_host = std::make_unique<AiHost>(*s_certificate);
        // The host must be listening before a test calls Settings(), which takes its address from
        // it.
        ASSERT_TRUE(m_host->Listen());
        // Both credentials are stored, so a test switches between them with WithUseAuthToken
        // alone.
        m_secrets->Set(QString::fromLatin1(SecretNames::ApiKeyEntry), QString::fromLatin1(ApiKey));
        m_secrets->Set(QString::fromLatin1(SecretNames::AuthTokenEntry), QString::fromLatin1(AuthToken));
        // curl and openssl read the authority from this file, while the client gets it through
        // Trusting. The file is closed, and so written out, when SetUp returns.
        QFile ca(CaFile());
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(s_pki->AuthorityPem());
    }

    QString CaFile() const { return m_folder.filePath(QStringLiteral("ca.pem")); }

    // setCaCertificates replaces the whole list, so the given authority is the only one trusted
    // and the system's own don't count. With the PEM of a different authority, the host's chain
    // must therefore fail.
    static QSslConfiguration Trusting(const QByteArray& authorityPem)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslCertificate::fromData(authorityPem, QSsl::Pem));
        return configuration;
    }

    // The plainest way to ask: no retries, so that requests can be counted, no proxy and a reply
    // in one piece. Tests change single values on top. The address is read from the current host,
    // so after replacing m_host a test has to call this again.
    AiSettings Settings() const
    {
        return AiSettings()
            .WithProvider(AiProvider::AnthropicApi)
            .WithBaseAddress(m_host->BaseAddress())
            .WithMaxRetries(0)
            .WithProxyMode(ProxyMode::NoProxy)
            .WithStreaming(false);
    }

    // Without a configuration the client trusts the suite's authority; one that is given is used
    // in its place.
    std::shared_ptr<AnthropicClientFactory> Factory(std::optional<QSslConfiguration> tls = std::nullopt) const
    {
        return std::make_shared<AnthropicClientFactory>(m_credentials, tls ? tls : Trusting(s_pki->AuthorityPem()));
    }

    // Keeps the result and drops the record that comes with it; a test that needs the record calls
    // the service itself. A null factory means the usual one.
    ConnectionCheckResult Check(const AiSettings& settings, std::shared_ptr<IAnthropicClientFactory> factory = nullptr)
    {
        const AiConnectionService service(factory ? factory : Factory(), m_credentials);
        return testsupport::Run(service.CheckConnectionAsync(settings, {})).first;
    }

    // A failure leaves as the exception the backend threw; AnalysisFailure turns it into its
    // message.
    AnalysisAnswer Analyze(const AiSettings& settings, AnalysisProgress progress = {})
    {
        AnthropicAnalysisBackend backend(Factory());
        return testsupport::Run(backend.AnalyzeAsync(settings, aitest::ValidRequest(), std::move(progress), {}));
    }

    // The message of the failure an analysis ends with.
    platform::LocalizedMessage AnalysisFailure(const AiSettings& settings)
    {
        try {
            Analyze(settings);
        } catch (...) {
            // current_exception holds the failure only inside the handler, and catching everything
            // lets the classifier see exceptions of whatever type.
            return AiErrorClassifier::ToMessage(std::current_exception());
        }
        // An analysis that succeeds gives the empty message, so a test expecting a certain key
        // fails on the comparison.
        return platform::LocalizedMessage::Empty();
    }

    static platform::Json Body(const aihost::RecordedRequest& request) { return platform::ParseJson(request.body); }

    static inline testsupport::TestPki* s_pki = nullptr;
    static inline testsupport::PemCertificate* s_certificate = nullptr;
    QTemporaryDir m_folder;
    std::unique_ptr<AiHost> m_host;
    std::shared_ptr<aitest::MemorySecrets> m_secrets = std::make_shared<aitest::MemorySecrets>();
    // Must stay declared after m_secrets, because members are initialised in order of declaration
    // and this one takes the store.
    std::shared_ptr<AiCredentialProvider> m_credentials = std::make_shared<AiCredentialProvider>(m_secrets);
};

} // namespace

// The client and curl each send the same prompt, and the two requests the host recorded are
// compared, once per kind of credential.
TEST_F(MessagesApi, CurlAndTheClientSendTheHostTheSameRequest)
{
    for (const bool useAuthToken : {false, true}) {
        SCOPED_TRACE(useAuthToken ? "auth token" : "API key");
        // The host keeps its requests across both passes, so counts are relative: the first pass
        // goes from 0 to 2, the second from 2 to 4.
        const int before = static_cast<int>(m_host->Requests().size());
        const AiSettings settings = Settings().WithUseAuthToken(useAuthToken);
        const AnalysisAnswer answer = Analyze(settings);
        EXPECT_FALSE(answer.Findings().isEmpty());
        ASSERT_EQ(m_host->Requests().size(), before + 1);
        // Kept as a copy, since curl's request will be the last one soon.
        const aihost::RecordedRequest ours = m_host->Requests().back();

        // The same prompt as the API's documentation has curl send it.
        platform::Json body = platform::Json::object();
        // Model and token limit are taken from the normalized settings, which is what the client's
        // body has to agree with.
        body["model"] = settings.Normalized().Model();
        body["max_tokens"] = settings.Normalized().MaxTokens();
        platform::Json message = platform::Json::object();
        message["role"] = "user";
        message["content"] = AnalysisPromptBuilder::Build(aitest::ValidRequest());
        body["messages"] = platform::Json::array({message});
        body["stream"] = false;
        const QString bodyFile = m_folder.filePath(QStringLiteral("body.json"));
        QFile file(bodyFile);
        // The second pass writes the same file again, so the first body must be cut away.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(body.dump()));
        // Closing writes out what is buffered; curl would otherwise read an incomplete body.
        file.close();
        const QString credential = useAuthToken ? QStringLiteral("authorization: Bearer ") + AuthToken
                                                : QStringLiteral("x-api-key: ") + ApiKey;
        // curl makes this a POST because it is given data, and --data-binary sends the file's
        // bytes unchanged.
        const aitest::ProcessOutcome curl = testsupport::Run(aitest::RunProcessAsync(QStringLiteral("curl"),
            {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--cacert"), CaFile(),
                QStringLiteral("-H"), credential, QStringLiteral("-H"), QStringLiteral("anthropic-version: 2023-06-01"),
                QStringLiteral("-H"), QStringLiteral("content-type: application/json"), QStringLiteral("--data-binary"),
                QLatin1Char('@') + bodyFile, m_host->BaseAddress() + QStringLiteral("/v1/messages")}));
        ASSERT_EQ(curl.exitCode, 0) << curl.error.toStdString();
        ASSERT_EQ(m_host->Requests().size(), before + 2);
        const aihost::RecordedRequest theirs = m_host->Requests().back();

        EXPECT_EQ(ours.method, "POST");
        EXPECT_EQ(ours.method, theirs.method);
        EXPECT_EQ(ours.path, "/v1/messages");
        EXPECT_EQ(ours.path, theirs.path);
        // Presence is compared as well as value, so a missing header can't pass for an empty one.
        // In each pass one of the two credential headers must be missing on both sides.
        for (const QByteArray name : {"content-type", "anthropic-version", "x-api-key", "authorization"}) {
            EXPECT_EQ(ours.HasHeader(name), theirs.HasHeader(name)) << name.constData();
            EXPECT_EQ(ours.Header(name), theirs.Header(name)) << name.constData();
        }
        EXPECT_EQ(ours.HasHeader("x-api-key"), !useAuthToken);
        EXPECT_EQ(ours.HasHeader("authorization"), useAuthToken);
        // The parsed bodies are compared, so spacing in the JSON text makes no difference.
        EXPECT_EQ(Body(ours), Body(theirs));
        EXPECT_FALSE(ours.HasHeader(AnthropicClientFactory::ExtraHeaderName));
    }

    // The extra header was absent above, where no value was set; with one set it is sent, without
    // the blanks around it.
    Analyze(Settings().WithExtraHeaderValue(QStringLiteral("  team-7 ")));
    EXPECT_EQ(m_host->Requests().back().Header(AnthropicClientFactory::ExtraHeaderName), "team-7");
}

TEST_F(MessagesApi, TheProxyTunnelsOnlyWithItsCredentials)
{
    aihost::ConnectProxy proxy("bridge", "s3cret");
    ASSERT_TRUE(proxy.Listen());
    const QString proxyAddress = QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port());
    // The outcome of curl is not looked at, as the first call is meant to be refused; what counts
    // is the status the proxy records for each tunnel.
    const auto curl = [&](const QStringList& extra) {
        return testsupport::Run(aitest::RunProcessAsync(QStringLiteral("curl"),
            QStringList{QStringLiteral("--silent"), QStringLiteral("--cacert"), CaFile(), QStringLiteral("--proxy"),
                proxyAddress, QStringLiteral("-H"), QStringLiteral("content-type: application/json"),
                QStringLiteral("--data-binary"), QStringLiteral("{\"model\":\"m\",\"max_tokens\":16,\"stream\":false}"),
                m_host->BaseAddress() + QStringLiteral("/v1/messages")}
                + extra));
    };
    // No proxy user is set yet, so the first check goes to the proxy without credentials.
    const AiSettings explicitProxy = Settings()
                                         .WithProxyMode(ProxyMode::Explicit)
                                         .WithProxyHost(QStringLiteral("127.0.0.1"))
                                         .WithProxyPort(proxy.Port());

    // The order of these four calls matters: the first status must be a refusal and the last a
    // success.
    curl({});
    const ConnectionCheckResult refused = Check(explicitProxy);
    curl({QStringLiteral("--proxy-user"), QStringLiteral("bridge:s3cret")});
    // The password is stored only now, after the check that had to be refused.
    m_secrets->Set(QString::fromLatin1(SecretNames::ProxyPasswordEntry), QStringLiteral("s3cret"));
    const ConnectionCheckResult tunnelled = Check(explicitProxy.WithProxyUser(QStringLiteral("bridge")));

    EXPECT_EQ(refused.Message().Key(), QStringLiteral("Ai.ProxyFailed"));
    EXPECT_TRUE(tunnelled.Succeeded()) << tunnelled.Message().Key().toStdString();
    // curl, then the client, each without and then with the credentials.
    QList<int> statuses;
    for (const aihost::ConnectProxy::Tunnel& tunnel : proxy.Tunnels())
        statuses.append(tunnel.status);
    EXPECT_EQ(statuses.first(), 407);
    EXPECT_EQ(statuses.count(200), 2);
    // A lower bound, because a client may first ask without credentials and send them only once it
    // is challenged, which adds a 407.
    EXPECT_GE(statuses.count(407), 2);
    EXPECT_EQ(statuses.last(), 200);
    // One request for each opened tunnel; the refused attempts never got through to the host.
    EXPECT_EQ(m_host->CountRequests("/v1/messages"), 2);

    // A proxy user without a stored password is sent with an empty one.
    aihost::ConnectProxy open("bridge", "");
    ASSERT_TRUE(open.Listen());
    // Storing nullopt removes the entry; otherwise the password from above would be sent to a
    // proxy expecting an empty one.
    m_secrets->Set(QString::fromLatin1(SecretNames::ProxyPasswordEntry), std::nullopt);
    EXPECT_TRUE(Check(explicitProxy.WithProxyPort(open.Port()).WithProxyUser(QStringLiteral("bridge"))).Succeeded());
    ASSERT_FALSE(open.Tunnels().isEmpty());
    EXPECT_EQ(open.Tunnels().last().status, 200);
    // Basic credentials are user, colon and password in base64, so with an empty password the
    // colon still closes the text: "bridge:" becomes YnJpZGdlOg==.
    EXPECT_EQ(open.Tunnels().last().credential, "Basic " + QByteArray("bridge:").toBase64());
}

TEST_F(MessagesApi, TheHostsChainVerifiesAndTransportFailuresHaveTheirMessages)
{
    // With -verify_return_error openssl gives up on a chain it can't verify instead of carrying
    // on, so exit code 0 means something here. It connects by address but checks the certificate
    // for localhost.
    const aitest::ProcessOutcome openssl = testsupport::Run(aitest::RunProcessAsync(QStringLiteral("openssl"),
        {QStringLiteral("s_client"), QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(m_host->Port()),
            QStringLiteral("-servername"), QStringLiteral("localhost"), QStringLiteral("-verify_hostname"),
            QStringLiteral("localhost"), QStringLiteral("-CAfile"), CaFile(), QStringLiteral("-verify_return_error")}));
    EXPECT_EQ(openssl.exitCode, 0) << openssl.error.toStdString();
    EXPECT_TRUE(openssl.output.contains("Verify return code: 0 (ok)")) << openssl.output.toStdString();

    const testsupport::RefusedPort closed;
    const quint16 refusedPort = closed.Port();
    const testsupport::TestPki other(QStringLiteral("Another authority"));

    struct Case {
        const char* name;
        AiSettings settings;
        // nullopt means the suite's authority, as in Factory.
        std::optional<QSslConfiguration> tls;
        const char* key;
    };
    // The first case reaches the right host but trusts the wrong authority. The last uses the
    // .invalid domain, which is reserved and so has no address to find.
    const Case cases[] = {
        {"another authority", Settings(), Trusting(other.AuthorityPem()), "Ai.SecureConnectionFailed"},
        {"refused port", Settings().WithBaseAddress(QStringLiteral("https://127.0.0.1:%1").arg(refusedPort)),
            std::nullopt, "Ai.ConnectFailed"},
        {"unknown host", Settings().WithBaseAddress(QStringLiteral("https://api.bridge-test.invalid")), std::nullopt,
            "Ai.HostNotFound"},
    };
    for (const Case& c : cases) {
        const ConnectionCheckResult result = Check(c.settings, Factory(c.tls));
        EXPECT_FALSE(result.Succeeded()) << c.name;
        EXPECT_EQ(result.Message().Key(), QLatin1String(c.key)) << c.name;
    }
    // openssl made a handshake but sent no request, the client that trusts another authority
    // stopped in its handshake, and the other two cases never addressed this host.
    EXPECT_EQ(m_host->Requests().size(), 0);
}

// With two retries allowed, a failure that may pass (429, 500, 529) is asked 1 + 2 = 3 times,
// while one that would only repeat itself is asked once.
TEST_F(MessagesApi, ErrorStatusesGiveTheirMessagesAndOnlyPassingFailuresAreRetried)
{
    struct Case {
        Reply reply;
        const char* key;
        int requests; // with two retries allowed; -1: at least three
    };
    const Case cases[] = {
        {Reply::Status(401, "authentication_error", "invalid x-api-key"), "Ai.ServiceFailureKind1", 1},
        {Reply::Status(403, "permission_error", "not allowed"), "Ai.ServiceFailureKind2", 1},
        {Reply::Status(429, "rate_limit_error", "slow down"), "Ai.ServiceFailureKind3", 3},
        {Reply::Status(529, "overloaded_error", "Overloaded"), "Ai.ServiceFailureKind4", 3},
        {Reply::Status(400, "invalid_request_error", "bad"), "Ai.ServiceFailureKind5", 1},
        {Reply::Status(404, "not_found_error", "no model"), "Ai.ServiceFailureKind5", 1},
        {Reply::Status(413, "request_too_large", "too big"), "Ai.ServiceFailureKind5", 1},
        {Reply::Status(500, "api_error", "Internal trouble"), "Ai.ServiceError", 3},
        // Qt itself sends a request again once when a connection closes before any answer.
        {Reply::Drop(), "Ai.NetworkFailure", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new host for each case starts its count at zero; Settings() below picks up its
        // address.
        m_host = std::make_unique<AiHost>(*s_certificate);
        ASSERT_TRUE(m_host->Listen());
        m_host->SetDefault(c.reply);
        const platform::LocalizedMessage message = AnalysisFailure(Settings().WithMaxRetries(2));
        EXPECT_EQ(message.Key(), QLatin1String(c.key));
        if (c.requests < 0) {
            EXPECT_GE(m_host->CountRequests("/v1/messages"), 3);
        } else {
            EXPECT_EQ(m_host->CountRequests("/v1/messages"), c.requests);
        }
        // For this status the service's own text is handed on as the message's argument.
        if (c.reply.status == 500) {
            EXPECT_EQ(message.Arguments(), QVariantList{QStringLiteral("Internal trouble")});
        }
    }

    // A passing failure is followed by the answer.
    m_host = std::make_unique<AiHost>(*s_certificate);
    ASSERT_TRUE(m_host->Listen());
    m_host->SetDefault(Reply::Answer(AiHost::DefaultAnswerText()));
    // A queued reply is used up before the default one: the first request gets the 529 and the
    // single retry gets the answer, two requests in all.
    m_host->Enqueue(Reply::Status(529, "overloaded_error", "Overloaded"));
    EXPECT_FALSE(Analyze(Settings().WithMaxRetries(1)).Findings().isEmpty());
    EXPECT_EQ(m_host->CountRequests("/v1/messages"), 2);
}

TEST_F(MessagesApi, StreamedAndSingleRepliesOfOneAnswerGiveEqualAnswers)
{
    QList<qint32> progress;
    const AnalysisAnswer single = Analyze(Settings());
    const AnalysisAnswer streamed
        = Analyze(Settings().WithStreaming(true), [&progress](qint32 characters) { progress.append(characters); });

    // The answers are equal as a whole, so the checks on the single one below hold for the
    // streamed one too.
    EXPECT_EQ(streamed, single);
    EXPECT_EQ(single.InputTokens(), 1200);
    EXPECT_EQ(single.OutputTokens(), 340);
    EXPECT_EQ(single.Model(), AiSettings::DefaultModel());
    EXPECT_EQ(single.Findings().size(), 2);
    // The single reply was asked for first and the streamed one second, so they are the front and
    // the back of the host's list.
    EXPECT_EQ(Body(m_host->Requests().front())["stream"], false);
    EXPECT_EQ(Body(m_host->Requests().back())["stream"], true);
    // One value per delta, the tool block's delta repeating the one before it.
    ASSERT_EQ(progress.size(), 7);
    // The values are running totals, not the size of each delta: they never fall, and the last is
    // the length of the whole text.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The tool block's delta is the fourth and adds no text, so the total stands still there.
    EXPECT_EQ(progress[3], progress[2]);
    EXPECT_EQ(progress.back(), AiHost::DefaultAnswerText().size());
}

TEST_F(MessagesApi, AnAnswerCutOffAtItsLimitSuggestsTheNextOne)
{
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streamed" : "single");
        // Queued for one request only, so the second half of the pass can queue a different reply.
        m_host->Enqueue(Reply::Answer(AiHost::DefaultAnswerText(), QStringLiteral("max_tokens")));
        const platform::LocalizedMessage message = AnalysisFailure(Settings().WithStreaming(streaming));
        EXPECT_EQ(message.Key(), QStringLiteral("Ai.AnswerTruncated"));
        // The arguments are the limit that cut the answer off and the next one to try, 16000 and
        // then 32000.
        EXPECT_EQ(message.Arguments(), (QVariantList{16000, 32000}));

        Reply open = Reply::Answer(AiHost::DefaultAnswerText());
        // Only a stated max_tokens counts as cut off; an answer that gives no stop reason is
        // accepted.
        open.withoutStopReason = true;
        m_host->Enqueue(open);
        EXPECT_NO_THROW(Analyze(Settings().WithStreaming(streaming)));
    }
}

// Two retries are allowed, yet one request is expected: once a stream has begun, its failure is
// final. Compare the 529 status above, which is retried because it comes in place of an answer.
TEST_F(MessagesApi, AFailingStreamIsNeverTriedAgain)
{
    Reply errorEvent = Reply::Answer(AiHost::DefaultAnswerText());
    errorEvent.errorEventAfter = 2;
    Reply dropped = Reply::Answer(AiHost::DefaultAnswerText());
    dropped.dropAfter = 2;
    const std::pair<Reply, const char*> cases[] = {{errorEvent, "Ai.ServiceError"}, {dropped, "Ai.NetworkFailure"}};
    for (const auto& [reply, key] : cases) {
        SCOPED_TRACE(key);
        // Both cases use the same host, so the count is taken relative to this one.
        const int before = m_host->CountRequests("/v1/messages");
        m_host->SetDefault(reply);
        const platform::LocalizedMessage message = AnalysisFailure(Settings().WithStreaming(true).WithMaxRetries(2));
        EXPECT_EQ(message.Key(), QLatin1String(key));
        EXPECT_EQ(m_host->CountRequests("/v1/messages"), before + 1);
        // Picks out the case with the error event, whose text must reach the message; the dropped
        // connection has no such text to check.
        if (reply.errorEventAfter >= 0) {
            EXPECT_EQ(message.Arguments(), QVariantList{QStringLiteral("Overloaded")});
        }
    }
}

TEST_F(MessagesApi, AStalledServiceTimesOutAndTheCallersCancelIsACancel)
{
    m_host->SetDefault(Reply::Stall());
    // The stalled host never answers, so these 300 ms are what ends the check.
    const auto shortTimeout = std::make_shared<ShortTimeoutFactory>(Factory(), std::chrono::milliseconds(300));
    EXPECT_EQ(Check(Settings(), shortTimeout).Message().Key(), QStringLiteral("Ai.TimedOut"));

    platform::CancellationSource cancel;
    cancel.CancelAfter(std::chrono::milliseconds(100));
    const AiConnectionService service(Factory(), m_credentials);
    // The usual factory is used here, with a time-out far longer than 100 ms, so the cancel must
    // come first. Other failures come back as a result, but a cancel has to arrive as an
    // exception.
    EXPECT_THROW(
        testsupport::Run(service.CheckConnectionAsync(Settings(), cancel.Token())), platform::OperationCanceled);
}

TEST_F(MessagesApi, TheCheckSendsSixteenTokensAndRecordsTheFingerprint)
{
    const AiSettings settings = Settings();
    const AiConnectionService service(Factory(), m_credentials);
    // The service is called directly because Check would drop the record.
    const auto [result, record] = testsupport::Run(service.CheckConnectionAsync(settings, {}));

    EXPECT_TRUE(result.Succeeded());
    // Comparing whole messages covers the arguments too: 1200 input tokens and 340 output tokens.
    EXPECT_EQ(result.Message(),
        platform::LocalizedMessage::Create(QStringLiteral("Ai.ConnectionSucceeded"), {qint64(1200), qint64(340)}));
    EXPECT_EQ(result.InputTokens(), 1200);
    EXPECT_EQ(result.OutputTokens(), 340);
    const platform::Json body = Body(m_host->Requests().back());
    // The check sets its own small limit in place of the one in the settings.
    EXPECT_EQ(body["max_tokens"], 16);
    EXPECT_EQ(body["messages"][0]["content"], AiConnectionService::CheckPrompt);
    EXPECT_TRUE(record.Succeeded());
    EXPECT_EQ(record.Fingerprint(), m_credentials->Fingerprint(settings.Normalized()));
    // The fingerprint of the settings as given is accepted as well, so a caller need not normalize
    // them first.
    EXPECT_TRUE(record.IsValidFor(m_credentials->Fingerprint(settings)));
    EXPECT_EQ(record.MessageKey(), QStringLiteral("Ai.ConnectionSucceeded"));
    EXPECT_EQ(record.Model(), AiSettings::DefaultModel());
    // The record carries the time of the check; a minute either way leaves room for a slow run.
    EXPECT_LT(std::abs(record.CheckedAt().secsTo(QDateTime::currentDateTime())), 60);

    // Without a credential nothing is sent, and the record says which credential was missing.
    m_secrets->Set(QString::fromLatin1(SecretNames::ApiKeyEntry), std::nullopt);
    const auto [missing, missingRecord] = testsupport::Run(service.CheckConnectionAsync(settings, {}));
    EXPECT_EQ(missing.Message().Key(), QStringLiteral("Ai.ApiKeyMissing"));
    EXPECT_EQ(missingRecord.MessageKey(), QStringLiteral("Ai.ApiKeyMissing"));
    EXPECT_FALSE(missingRecord.Succeeded());
    // The settings are unchanged, so the missing key alone makes the fingerprint differ. A record
    // made with one credential is thus not taken as valid for another.
    EXPECT_NE(missingRecord.Fingerprint(), record.Fingerprint());
    // The one request is from the first check.
    EXPECT_EQ(m_host->Requests().size(), 1);
}

TEST_F(MessagesApi, TokenCountsAreAbsentOnAnyFailureButTheCallersCancel)
{
    AnthropicAnalysisBackend backend(Factory());
    EXPECT_EQ(testsupport::Run(backend.CountInputTokensAsync(Settings(), aitest::ValidRequest(), {})), 1234);
    EXPECT_EQ(m_host->Requests().back().path, "/v1/messages/count_tokens");
    // Counting produces no answer, so its request carries no token limit.
    EXPECT_FALSE(Body(m_host->Requests().back()).contains("max_tokens"));

    m_host->SetCountReply(Reply::Status(401, "authentication_error", "invalid x-api-key"));
    // A refusal by the service gives no count instead of an exception, and so does the missing key
    // below.
    EXPECT_EQ(testsupport::Run(backend.CountInputTokensAsync(Settings(), aitest::ValidRequest(), {})), std::nullopt);
    m_secrets->Set(QString::fromLatin1(SecretNames::ApiKeyEntry), std::nullopt);
    EXPECT_EQ(testsupport::Run(backend.CountInputTokensAsync(Settings(), aitest::ValidRequest(), {})), std::nullopt);

    // The key has to be back before the stall is tried; without it the call would return nullopt
    // at once and the cancel would never matter.
    m_secrets->Set(QString::fromLatin1(SecretNames::ApiKeyEntry), QString::fromLatin1(ApiKey));
    m_host->SetCountReply(Reply::Stall());
    platform::CancellationSource cancel;
    cancel.CancelAfter(std::chrono::milliseconds(100));
    EXPECT_THROW(testsupport::Run(backend.CountInputTokensAsync(Settings(), aitest::ValidRequest(), cancel.Token())),
        platform::OperationCanceled);
}

TEST_F(MessagesApi, AnInvalidRequestOrMissingCredentialFailsBeforeAnythingIsSent)
{
    AnthropicAnalysisBackend backend(Factory());
    // Gives the key of the failure, or an empty string if the analysis succeeds. Just
    // MessageException is caught, so a failure of another type ends the test instead of passing
    // for an expected key.
    const auto failure = [&](const AiSettings& settings, const SourceAnalysisRequest& request) {
        try {
            testsupport::Run(backend.AnalyzeAsync(settings, request, {}, {}));
        } catch (const MessageException& e) {
            return e.Message().Key();
        }
        return QString();
    };
    EXPECT_EQ(failure(Settings(), aitest::ValidRequest({})), QStringLiteral("Analysis.NoSourceLines"));
    // The address is refused for not being HTTPS before a connection to it is tried; a failed
    // connection would give another key.
    EXPECT_EQ(failure(Settings().WithUseAuthToken(true).WithBaseAddress(QStringLiteral("http://localhost:1")),
                  aitest::ValidRequest()),
        QStringLiteral("AiSettings.BaseAddressNotHttps"));
    m_secrets->Set(QString::fromLatin1(SecretNames::AuthTokenEntry), std::nullopt);
    EXPECT_EQ(
        failure(Settings().WithUseAuthToken(true), aitest::ValidRequest()), QStringLiteral("Ai.AuthTokenMissing"));
    EXPECT_EQ(m_host->Requests().size(), 0);
}

TEST(MessagesClientRetry, WaitsAsRetryAfterSaysOrBacksOff)
{
    using std::chrono::milliseconds;
    // A fixed time makes the wait for a date exact: 12:00:30 less 12:00:00 is 30 s.
    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0, 0), Qt::UTC);
    struct Case {
        int retry;
        QByteArray retryAfter;
        double jitter;
        milliseconds wait;
    };
    // Without a usable header the wait is 500 ms doubled per retry, up to 8 s: retry 3 gives 500 *
    // 8 = 4000, and retry 7 would give 64000 but stops at 8000. Full jitter takes off a quarter,
    // 1000 to 750. A header that is used is followed exactly, without jitter, so "2" stays 2000 at
    // jitter 0.5. The last three values, too long, negative and unreadable, fall back to the 500
    // ms.
    const Case cases[] = {
        {0, "", 0.0, milliseconds(500)},
        {1, "", 0.0, milliseconds(1000)},
        {3, "", 0.0, milliseconds(4000)},
        {7, "", 0.0, milliseconds(8000)},
        {1, "", 1.0, milliseconds(750)},
        {0, "0", 0.5, milliseconds(0)},
        {0, "2", 0.5, milliseconds(2000)},
        {0, " 1.5 ", 0.0, milliseconds(1500)},
        {0, "Sat, 01 Mar 2025 12:00:30 GMT", 0.0, milliseconds(30000)},
        {0, "61", 0.0, milliseconds(500)},
        {0, "-1", 0.0, milliseconds(500)},
        {0, "soon", 0.0, milliseconds(500)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessagesClient::RetryDelay(c.retry, c.retryAfter, now, c.jitter), c.wait)
            << c.retry << " '" << c.retryAfter.constData() << "'";
}

// The service as an attacker runs it: an answer one byte at a time, pings without end, a
// gigabyte of text deltas, of one stream line or of a body. The time-out bounds the whole
// request, however the bytes come, and each bound ends the rest with its own message, in flat
// memory; nothing is asked again.
TEST_F(MessagesApi, AHostileServiceEndsAtTheTimeOutOrABoundInFlatMemory)
{
    using std::chrono::milliseconds;
    using Flood = Reply::Flood;
    const milliseconds limit(1000);
    // The gaps of 600 ms and 50 ms are shorter than the 1000 ms limit, so a time-out that started
    // afresh with each byte would never run out. These cases pass only if it covers the request
    // from start to end.
    const struct {
        const char* name;
        Reply reply;
        bool streaming;
        const char* key;
    } cases[] = {
        {"a streamed answer a byte each 600 ms", Reply::Trickle(milliseconds(600)), true, "Ai.TimedOut"},
        {"a whole answer a byte each 600 ms", Reply::Trickle(milliseconds(600)), false, "Ai.TimedOut"},
        {"pings without end", Reply::Flooding(Flood::Pings, -1, milliseconds(50)), true, "Ai.TimedOut"},
        {"a gigabyte of text deltas", Reply::Flooding(Flood::Deltas), true, "Ai.AnswerTooLong"},
        {"a gigabyte of one stream line", Reply::Flooding(Flood::Line), true, "Ai.ReplyTooLarge"},
        {"a gigabyte of body", Reply::Flooding(Flood::Body), false, "Ai.ReplyTooLarge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_host->SetDefault(c.reply);
        const int before = m_host->CountRequests("/v1/messages");
        const bool timed = QLatin1String(c.key) == QLatin1String("Ai.TimedOut");
        // The bounds must end the floods, not the time-out.
        const auto factory = std::make_shared<ShortTimeoutFactory>(Factory(), timed ? limit : milliseconds(120000));
        AnthropicAnalysisBackend backend(factory);
        // Measuring starts just before the analysis, so what earlier cases used isn't counted.
        testsupport::PeakHeapGrowth heap;
        QElapsedTimer clock;
        clock.start();
        platform::LocalizedMessage message;
        // AnalysisFailure can't be used here, as it always takes the usual factory and with it the
        // long time-out.
        try {
            testsupport::Run(backend.AnalyzeAsync(
                Settings().WithStreaming(c.streaming).WithMaxRetries(2), aitest::ValidRequest(), {}, {}));
        } catch (...) {
            message = AiErrorClassifier::ToMessage(std::current_exception());
        }
        EXPECT_EQ(message.Key(), QLatin1String(c.key)) << qPrintable(message.ToString());
        if (timed) {
            // The lower bound, 900 ms, shows that the time-out ended the request and not some
            // earlier failure; the tenth allows for coarse timers.
            EXPECT_GE(clock.elapsed(), limit.count() * 9 / 10);
            EXPECT_LE(milliseconds(clock.elapsed()), limit + testsupport::TimeSlack);
        }
        // Far below the gigabyte on offer, so a client that collected the reply before checking
        // its size would fail here.
        EXPECT_LT(heap.Bytes(), 150LL * 1024 * 1024);
        // Two retries were allowed, so a single request shows that neither a time-out nor a broken
        // bound is tried again.
        EXPECT_EQ(m_host->CountRequests("/v1/messages"), before + 1);
    }
}
