// The agent chat's push-to-talk on real speech: espeak-ng speaks a question, sox makes it the
// recognizer's 16 kHz mono, and the file goes through the PCM source seam into pocketsphinx
// with Debian's English model; the recognized question fills the question box and is asked
// against the Messages API stand-in. In Spanish the recognizer has no model and says so.

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/anthropic_client_factory.h"
#include "loupe/ai/secret_store.h"
#include "pilot/runtime/model_client_factory.h"
#include "pilot/voice/linux/pocketsphinx_recognizer.h"
#include "testing/aihost/ai_host.h"
#include "vitrine/agents/agent_chat_view_model.h"
#include "vitrine/settings/memory_secret_store.h"
#include "vitrine/toolkit/localization_service.h"

#include <QSslCertificate>
#include <QTemporaryDir>

#include <testsupport/speech_tools.h>
#include <testsupport/tasks.h>
#include <testsupport/test_pki.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vitrine {
namespace {

// Has one fixed sentence spoken into a sound file, feeds that to the real recognizer in place of a
// microphone, and checks what reaches a local HTTPS server that plays the model. Question() makes
// the sound once for the whole program, and SetUp fails a test if that did not work. Make() builds
// a new chat for each test over the fixture's session, server and certificates; the start and stop
// of the recording are then run to their end one after the other. The language is shared by the
// whole process, so it is reset around each test.
const QString Spoken = QStringLiteral("how many orders are there this year");
// The words of the question a transcript may hold; the short ones prove nothing.
const QStringList SpokenWords{
    QStringLiteral("many"), QStringLiteral("orders"), QStringLiteral("there"), QStringLiteral("year")};

// The spoken question as the recognizer's format, made once; empty with the reason when a
// tool is missing.
struct Sound {
    // Owns both sound files: they disappear with this object, so it has to live as long as a
    // recognizer may open the path.
    QTemporaryDir dir;
    QString path;
    QString problem;
};

const Sound& Question()
{
    // A function-local static, so the speech tools run on the first call only and the directory
    // stays until the program ends.
    static const std::unique_ptr<Sound> sound = [] {
        auto s = std::make_unique<Sound>();
        const QString raw = s->dir.filePath(QStringLiteral("spoken.wav"));
        s->path = s->dir.filePath(QStringLiteral("question.wav"));
        // A failure is kept like a success: the reason stays in problem and later tests report the
        // same one without trying again.
        testsupport::SpeakForRecognizer(Spoken, raw, s->path, s->problem);
        return s;
    }();
    return *sound;
}

class Session : public TerminalSessionViewModel {
public:
    using TerminalSessionViewModel::SetHost;
};

// Ignores the statement and returns a single row. The "There are 42." that the test expects comes
// from the queued model reply, not from this value.
class OneRowExecutor : public pilot::IAgentQueryExecutor {
public:
    QCoro::Task<pilot::QueryResultTable> ExecuteAsync(QString, qint32, platform::CancellationToken) override
    {
        co_return pilot::QueryResultTable({pilot::QueryColumn(QStringLiteral("N"), QStringLiteral("INTEGER"), true)},
            {ledger::DataRow(1, QVariant(42))}, false, 1ms);
    }
};

class OpenSource : public IAgentDataSource {
public:
    QCoro::Task<std::shared_ptr<pilot::IAgentQueryExecutor>> ConnectAsync(platform::CancellationToken) override
    {
        co_return std::make_shared<OneRowExecutor>();
    }
};

// The provider set at the end matters here: it sends the questions over HTTP, where the local
// server can answer and count them.
pilot::AgentDefinition Agent()
{
    const pilot::AgentTable table(QStringLiteral("SALES"), QStringLiteral("ORDERS"), pilot::AgentTableKind::Ordinary,
        QString(), QString(), 3, QList<pilot::AgentColumn>{pilot::AgentColumn(QStringLiteral("ID"))});
    return pilot::AgentDefinition(QStringLiteral("a1"), QStringLiteral("Sales"), QString(), QStringLiteral("SQL"), 2,
        QString(), pilot::ZeroDateTime(), pilot::ZeroDateTime(), QStringLiteral("*"), pilot::AgentStatus::Ready, 7,
        QString(), QList<pilot::AgentTable>{table})
        .WithRunSettings(pilot::AgentRunSettings(pilot::AgentModelProvider::AnthropicApi));
}

class ChatSpeech : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing speech tool fails the test instead of skipping it, with the reason in the
        // message.
        ASSERT_TRUE(Question().problem.isEmpty()) << Question().problem.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_ai.Listen());
        LocalizationService::Instance()->SetLanguage(0);
    }
    void TearDown() override { LocalizationService::Instance()->SetLanguage(0); }

    std::unique_ptr<AgentChatViewModel> Make()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the list of authorities instead of adding to it, so these connections accept
        // only certificates that lead back to the test's own authority, which issued the server's.
        tls.setCaCertificates(QSslCertificate::fromData(m_pki.AuthorityPem(), QSsl::Pem));
        auto secrets = std::make_shared<MemorySecretStore>();
        secrets->Set(QString::fromLatin1(loupe::SecretNames::ApiKeyEntry), QStringLiteral("sk-test"));
        auto credentials = std::make_shared<loupe::AiCredentialProvider>(secrets);
        const pilot::AgentDefinition definition = Agent();
        auto files = std::make_shared<pilot::AgentFileStore>(m_dir.filePath(QStringLiteral("Agents")));
        files->Save(definition);
        AgentChatServices services;
        services.dataSource = std::make_shared<OpenSource>();
        services.modelClients = std::make_shared<pilot::ModelClientFactory>(
            std::make_shared<loupe::AnthropicClientFactory>(credentials, tls));
        // Without retries a failed call is not repeated, so the request counts in the tests stay
        // exact. Without a proxy the local address is reached directly, and without streaming the
        // answer comes as one reply.
        services.aiSettings = loupe::AiSettings()
                                  .WithProvider(loupe::AiProvider::AnthropicApi)
                                  .WithBaseAddress(m_ai.BaseAddress())
                                  .WithMaxRetries(0)
                                  .WithProxyMode(loupe::ProxyMode::NoProxy)
                                  .WithStreaming(false);
        services.fileStore = files;
        services.historyStore = std::make_shared<pilot::AgentHistoryStore>(m_dir.filePath(QStringLiteral("History")));
        // The recognizer hears the spoken file through the PCM seam, as it would a microphone.
        services.voice.recognizerFactory
            = [](const pilot::VoiceSettings&) -> std::shared_ptr<pilot::ISpeechRecognizer> {
            // The file source is created when the recognizer asks for one. The lambda can do
            // without captures because Question() keeps the path alive for the whole program.
            return std::make_shared<pilot::PocketSphinxRecognizer>(pilot::PocketSphinxModel::DebianEnglish(),
                [] { return std::make_unique<pilot::WavFilePcmSource>(Question().path); });
        };
        // Stopping therefore also asks the question, which is why the test never sends it itself.
        services.voice.settings = pilot::VoiceSettings::Default().WithAutoSend(true);
        // The chat gets a plain pointer to the fixture's session, so it must be gone before the
        // fixture; the tests hold it in a local variable.
        auto chat = std::make_unique<AgentChatViewModel>(definition, &m_session, services);
        chat->Initialize();
        return chat;
    }

    QTemporaryDir m_dir;
    Session m_session;
    testsupport::TestPki m_pki{QStringLiteral("chat speech test authority")};
    // Has to be declared after m_pki, whose authority issues this certificate: members are
    // initialized in the order of declaration. The certificate names both forms of the local
    // address.
    aihost::AiHost m_ai{m_pki.Issue({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")})};
};

} // namespace

TEST_F(ChatSpeech, ASpokenQuestionIsRecognizedAndAskedAgainstTheModel)
{
    // Queued before the recording, since the question goes out as part of the stop and the server
    // needs its reply ready by then.
    m_ai.Enqueue(aihost::Reply::Answer(
        QStringLiteral("{\"action\":\"FINAL_ANSWER\",\"answer\":\"There are 42.\",\"short_answer\":\"There are 42.\","
                       "\"final_sql\":\"SELECT COUNT(*) AS N FROM SALES.ORDERS\"}")));
    auto chat = Make();
    AgentChatVoice& voice = *chat->Voice();
    ASSERT_TRUE(voice.CanUseVoice());
    // Waits for the start to finish, for 90 seconds at most; the messages printed on the next line
    // tell why if no recording came of it.
    testsupport::Run(voice.StartRecordingCommand()->ExecuteAsync({}), 90s);
    ASSERT_TRUE(voice.IsRecording()) << chat->StatusMessage().toStdString() << chat->ErrorMessage().toStdString();
    // The file is all heard once the source has ended: the user stops then.
    testsupport::Run(voice.StopRecordingCommand()->ExecuteAsync({}), 60s);
    EXPECT_FALSE(voice.IsRecording());

    // Fatal, because the first() and last() calls below need both entries: the question and then
    // its reply.
    ASSERT_EQ(chat->MessageList().size(), 2) << chat->StatusMessage().toStdString();
    const QString asked = chat->MessageList().first()->Text().toLower();
    EXPECT_TRUE(chat->MessageList().first()->IsSpoken());
    // Recognition is not exact, so one of the listed words is enough: "how many borders" would
    // pass on "many" alone.
    EXPECT_TRUE(std::any_of(SpokenWords.begin(), SpokenWords.end(), [&](const QString& w) {
        return asked.contains(w);
    })) << asked.toStdString();
    ASSERT_TRUE(chat->MessageList().last()->IsCompleted()) << chat->MessageList().last()->Text().toStdString();
    EXPECT_EQ(chat->MessageList().last()->Text(), QStringLiteral("There are 42."));
    // The model was asked the recognized question.
    ASSERT_EQ(m_ai.CountRequests("/v1/messages"), 1);
    // The whole request body is searched, in lower case like the transcript, so the check does not
    // depend on where in the JSON the question stands.
    const QString sent = QString::fromUtf8(m_ai.Requests().last().body).toLower();
    EXPECT_TRUE(sent.contains(asked.trimmed())) << asked.toStdString();
}

TEST_F(ChatSpeech, InSpanishTheRecognizerHasNoModelAndSaysSo)
{
    // Set before the chat is made and the recording started. The recognizer still gets the English
    // model, so the refusal comes from the language alone.
    LocalizationService::Instance()->SetLanguage(1);
    auto chat = Make();
    testsupport::Run(chat->Voice()->StartRecordingAsync(), 90s);
    EXPECT_FALSE(chat->Voice()->IsRecording());
    // The language code is a parameter of the message, so the user is told which language has no
    // model.
    EXPECT_EQ(chat->StatusMessage(),
        ViewModelBase::FormatText(QStringLiteral("Voice.NoModelForLanguage"), QStringLiteral("es")));
    EXPECT_TRUE(chat->MessageList().isEmpty());
    // Neither a message nor a request: a recording that could not start asks nothing, even with
    // automatic sending on.
    EXPECT_EQ(m_ai.CountRequests("/v1/messages"), 0);
}

} // namespace vitrine
