// The AI settings form over real files in a private folder: the settings store, and the
// secret store sealing with a key file there. The two connection checks are a recording
// double whose outcome each test chooses, or the real ones against the loopback Messages API
// stand-in and the fake command-line tool.

#include "vitrine/ai_settings/ai_settings_view_model.h"

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_vault.h"
#include "vitrine/toolkit/localization_service.h"

#include "testing/aihost/ai_host.h"
#include "testing/aitool/fake_tool.h"
#include "testsupport/test_pki.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using loupe::AiSettings;
using vitrine::AiConnectionCheck;
using vitrine::AiSettingsViewModel;

namespace {

// Made-up API key that the tests type into the form. It is one fixed, distinctive string so that a
// test can search the written files, the log and the status for its exact bytes.
const QString Key = QStringLiteral("sk-test-form-0001");

// Stands in for the two connection checks without starting a tool or a network call. The fixture
// keeps a pointer to the same object the form uses, so a test can change the outcome between two
// runs on one form and read the counters afterwards.
class RecordingChecks : public vitrine::IAiConnectionChecks {
public:
    QCoro::Task<AiConnectionCheck> CheckConnectionAsync(
        AiSettings settings, std::shared_ptr<loupe::ISecretStore> secrets, platform::CancellationToken) override
    {
        // Counted before anything else, so a count of 0 proves the form turned the input down
        // before it reached the check.
        ++apiChecks;
        // What the check reads is what was typed.
        seenKey = secrets->Get(QString::fromLatin1(loupe::SecretNames::ApiKeyEntry));
        const loupe::ConnectionCheckResult result(
            succeed, platform::LocalizedMessage::Create(QStringLiteral("Ai.Checked")));
        // The record carries a fingerprint of the settings and the stored credential the check was
        // given. The form can later compare it with its current input, which is how a changed
        // address makes a good result stop counting.
        co_return AiConnectionCheck{result,
            loupe::ConnectionCheckRecord(succeed, QDateTime::currentDateTime(),
                loupe::AiCredentialProvider(secrets).Fingerprint(settings), result.Message().Key(), settings.Model())};
    }
    // Unlike the API check this hands back only a result and no record. The record that the tool
    // test reads from the form's settings is therefore built outside this double.
    QCoro::Task<loupe::ConnectionCheckResult> CheckCommandLineAsync(AiSettings, platform::CancellationToken) override
    {
        ++toolChecks;
        co_return loupe::ConnectionCheckResult(
            succeed, platform::LocalizedMessage::Create(QStringLiteral("Tool.Checked")));
    }

    bool succeed = true;
    int apiChecks = 0;
    int toolChecks = 0;
    // Stays empty until an API check has run, and also when that check found no key in the secret
    // store.
    std::optional<QString> seenKey;
};

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder, its own
// keys and counters at zero.
class AiSettingsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with paths
        // into a folder that was not created.
        ASSERT_TRUE(m_dir.isValid());
        loupe::SecretVault::Options options;
        options.folder = m_dir.path();
        // Keeps the sealing key in the temporary folder, so a run does not depend on the key store
        // of the machine or the user.
        options.usePlatformKeyStore = false;
        m_keys = testsupport::Run(loupe::SecretVault::OpenAsync(options));
    }

    QString SettingsPath() const { return m_dir.filePath(QStringLiteral("ai-cfg.json")); }
    QString SecretsPath() const { return m_dir.filePath(QStringLiteral("secrets.json")); }
    // Each call makes a new store over the same file and the same keys. What a test reads through
    // it comes from what was saved, not from the object the form holds.
    std::shared_ptr<loupe::ProtectedSecretStore> Secrets() const
    {
        return std::make_shared<loupe::ProtectedSecretStore>(SecretsPath(), m_keys);
    }
    // Builds a separate form over the same two files, so a second call in a test acts like closing
    // the form and opening it again. Without an argument the form gets the fixture's recording
    // double.
    std::unique_ptr<AiSettingsViewModel> Form(std::shared_ptr<vitrine::IAiConnectionChecks> checks = nullptr)
    {
        return std::make_unique<AiSettingsViewModel>(
            std::make_shared<loupe::AiSettingsStore>(SettingsPath()), Secrets(), checks ? checks : m_checks);
    }
    // A file that cannot be opened reads as empty bytes.
    QByteArray Read(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Looks the expected wording up by its key in the current language, so the tests do not repeat
    // the translated sentences.
    static QString Text(const char* key) { return vitrine::ViewModelBase::Text(QString::fromLatin1(key)); }

    QTemporaryDir m_dir;
    // Shared by the stores that Secrets() makes, so what one of them sealed another can open.
    std::shared_ptr<const loupe::SecretKeyRing> m_keys;
    std::shared_ptr<RecordingChecks> m_checks = std::make_shared<RecordingChecks>();
};

// One form serves all rows. That works because each row sets one text and reads back only the
// number built from it.
TEST_F(AiSettingsViewModelTest, NumberTextsBuildClampedOrDefaultNumbers)
{
    auto form = Form();
    struct Case {
        const char* name;
        std::function<void(AiSettingsViewModel&, const QString&)> set;
        std::function<qint32(const AiSettings&)> read;
        const char* text;
        qint32 expected;
    };
    const auto maxTokens = [](AiSettingsViewModel& f, const QString& t) { f.SetMaxTokensText(t); };
    const auto readMaxTokens = [](const AiSettings& s) { return s.MaxTokens(); };
    // A number outside the range moves to the nearest limit: 100 tokens become 1024 and 999999
    // become 64000. Text that is no whole 32-bit number gives the default instead, so "abc" and
    // 99999999999 both give 16000 and not the upper limit, and a time-out of "12.5" gives 300.
    // Blanks around the number and a plus sign are accepted.
    const std::vector<Case> cases{
        {"letters", maxTokens, readMaxTokens, "abc", 16000},
        {"below range", maxTokens, readMaxTokens, "100", 1024},
        {"above range", maxTokens, readMaxTokens, "999999", 64000},
        {"blanks and sign", maxTokens, readMaxTokens, " +2048 ", 2048},
        {"beyond 32 bits", maxTokens, readMaxTokens, "99999999999", 16000},
        {"api time-out", [](AiSettingsViewModel& f, const QString& t) { f.SetApiTimeoutText(t); },
            [](const AiSettings& s) { return s.ApiTimeoutSeconds(); }, "10", 30},
        {"retries", [](AiSettingsViewModel& f, const QString& t) { f.SetMaxRetriesText(t); },
            [](const AiSettings& s) { return s.MaxRetries(); }, "-1", 0},
        {"reserved limit", [](AiSettingsViewModel& f, const QString& t) { f.SetReservedLimitText(t); },
            [](const AiSettings& s) { return s.ReservedLimit(); }, "0", 50},
        {"proxy port empty", [](AiSettingsViewModel& f, const QString& t) { f.SetProxyPortText(t); },
            [](const AiSettings& s) { return s.ProxyPort(); }, "", 8080},
        {"tool time-out", [](AiSettingsViewModel& f, const QString& t) { f.SetToolTimeoutText(t); },
            [](const AiSettings& s) { return s.ToolTimeoutSeconds(); }, "12.5", 300},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, as the expectation below reads the same for each of
        // them.
        SCOPED_TRACE(c.name);
        c.set(*form, QString::fromLatin1(c.text));
        EXPECT_EQ(c.read(form->BuildSettings()), c.expected);
    }
}

TEST_F(AiSettingsViewModelTest, AChangedAddressUnverifiesAGoodTestAndChangingItBackVerifiesAgain)
{
    auto form = Form();
    // Index 1 selects the API provider; a form without saved settings starts on the command-line
    // tool.
    form->SetSelectedProviderIndex(1);
    form->SetApiKey(Key);
    EXPECT_EQ(form->VerificationStatusText(), Text("AiVerificationNotTested"));
    testsupport::Run(form->TestConnectionAsync());
    ASSERT_EQ(m_checks->apiChecks, 1);
    EXPECT_EQ(m_checks->seenKey, Key);
    EXPECT_FALSE(form->IsBusy());
    EXPECT_EQ(form->Status(), QStringLiteral("Ai.Checked")); // the result's message, untranslated here
    EXPECT_TRUE(form->IsConfigurationVerified());
    const QString verified = form->VerificationStatusText();
    EXPECT_TRUE(verified.contains(QStringLiteral("claude-sonnet-4")));

    int notified = 0;
    // Connected only after the check has finished, so the counter sees just the notifications
    // caused by the edits that follow.
    QObject::connect(form.get(), &AiSettingsViewModel::verificationChanged, [&notified] { ++notified; });
    // The old record is kept but its fingerprint no longer matches. The status text therefore
    // changes while it still names the model that was tested.
    form->SetBaseAddress(QStringLiteral("https://gateway.example"));
    EXPECT_GT(notified, 0);
    EXPECT_FALSE(form->IsConfigurationVerified());
    EXPECT_NE(form->VerificationStatusText(), verified);
    EXPECT_TRUE(form->VerificationStatusText().contains(QStringLiteral("claude-sonnet-4")));
    // The fingerprint matches the kept record again, so the form is verified without a second
    // check.
    form->SetBaseAddress(QString::fromLatin1(AiSettings::DefaultBaseAddress));
    EXPECT_TRUE(form->IsConfigurationVerified());

    // The credential counts too: the auth token takes the key's place.
    form->SetUseAuthToken(true);
    EXPECT_FALSE(form->IsConfigurationVerified());
    form->SetUseAuthToken(false);
    form->SetMaxTokensText(QStringLiteral("32000")); // outside the fingerprint
    EXPECT_TRUE(form->IsConfigurationVerified());

    // The test stored what was entered, with its record, and the key only in the secrets.
    auto reloaded = Form();
    // Save was never called here, so what the new form shows was stored by the connection test
    // itself.
    EXPECT_TRUE(reloaded->UsesApiProvider());
    EXPECT_EQ(reloaded->ApiKey(), Key);
    EXPECT_TRUE(reloaded->Settings().LastCheck().has_value());
    EXPECT_FALSE(Read(SettingsPath()).contains(Key.toUtf8()));
}

TEST_F(AiSettingsViewModelTest, AnApiTestWithoutAKeySaysSoAndStoresNothing)
{
    // The missing key is noticed before the check is called and before anything is written, so
    // neither file may exist afterwards.
    auto form = Form();
    form->SetSelectedProviderIndex(1);
    testsupport::Run(form->TestConnectionAsync());
    EXPECT_EQ(m_checks->apiChecks, 0);
    EXPECT_FALSE(form->IsBusy());
    EXPECT_EQ(form->Status(),
        vitrine::ViewModelBase::MessageText(platform::LocalizedMessage::Create(QStringLiteral("Ai.ApiKeyMissing"))));
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    EXPECT_FALSE(QFile::exists(SecretsPath()));

    // A bad address is found before the check too.
    form->SetApiKey(Key);
    form->SetBaseAddress(QStringLiteral("http://plain.example"));
    testsupport::Run(form->TestConnectionAsync());
    EXPECT_EQ(m_checks->apiChecks, 0);
    EXPECT_FALSE(QFile::exists(SecretsPath()));
    // Save applies the same address rule as the connection test: it returns false, gives the
    // reason in the status and leaves no settings file.
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(form->Status(),
        vitrine::ViewModelBase::MessageText(
            platform::LocalizedMessage::Create(QStringLiteral("AiSettings.BaseAddressNotHttps"))));
    EXPECT_FALSE(QFile::exists(SettingsPath()));
}

TEST_F(AiSettingsViewModelTest, TheToolTestRecordsItsOwnCheckAndAFailedOneIsSaidSo)
{
    auto form = Form();
    // The form holds this same object, so setting the flag now decides the outcome of the next
    // check.
    m_checks->succeed = false;
    testsupport::Run(form->TestConnectionAsync());
    EXPECT_EQ(m_checks->toolChecks, 1);
    const std::optional<loupe::ConnectionCheckRecord> check = form->Settings().LastCheck();
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->Succeeded());
    // The record stores the message key rather than a finished sentence.
    EXPECT_EQ(check->MessageKey(), QStringLiteral("Tool.Checked"));
    EXPECT_EQ(check->Model(), QStringLiteral("sonnet"));
    // The tool needs no API credential, so the fingerprint is that of the default settings with no
    // credential at all.
    EXPECT_EQ(check->Fingerprint(), loupe::AiSettingsFingerprint::Compute(AiSettings(), std::nullopt));
    EXPECT_FALSE(form->IsConfigurationVerified());
    // The time of the check is not known beforehand, so the expected text is put together from the
    // record's own time, in local time and short format.
    EXPECT_EQ(form->VerificationStatusText(),
        vitrine::ViewModelBase::FormatText(QStringLiteral("AiVerificationFailed"),
            QLocale().toString(check->CheckedAt().toLocalTime(), QLocale::ShortFormat), QStringLiteral("sonnet")));
    m_checks->succeed = true;
    testsupport::Run(form->TestConnectionAsync());
    EXPECT_TRUE(form->IsConfigurationVerified());
    // The tool's model is part of the fingerprint, so choosing another one ends the verification
    // just gained.
    form->SetToolModel(QStringLiteral("opus"));
    EXPECT_FALSE(form->IsConfigurationVerified());
}

TEST_F(AiSettingsViewModelTest, TestingTheRealToolSavesAVerifiedRecord)
{
    aitool::FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    // The form's own checks: the real command-line backend factory.
    auto form
        = std::make_unique<AiSettingsViewModel>(std::make_shared<loupe::AiSettingsStore>(SettingsPath()), Secrets());
    form->SetToolPath(tool.Path());
    testsupport::Run(form->TestConnectionAsync());
    EXPECT_EQ(form->Status(),
        vitrine::ViewModelBase::FormatText(QStringLiteral("CommandLine.CheckSucceededWithVersion"),
            QStringLiteral("sonnet"), QStringLiteral("1.2.3 (fake)")));
    EXPECT_TRUE(form->IsConfigurationVerified());
    // A single connection test starts the tool twice. The count is taken here because the second
    // test below would add to it.
    EXPECT_EQ(tool.Runs().size(), 2);

    // What was saved is verified when read again.
    loupe::AiSettingsStore store(SettingsPath());
    // Read through a separate store, so the record is shown to be in the file and not only in the
    // form.
    const AiSettings saved = store.Load();
    ASSERT_TRUE(saved.LastCheck());
    EXPECT_TRUE(saved.LastCheck()->Succeeded());
    EXPECT_EQ(saved.ToolPath(), tool.Path());
    auto reopened = Form();
    EXPECT_TRUE(reopened->IsConfigurationVerified());

    // From here on the fake tool answers in plain text and reports a bad key on its error stream.
    // The form must turn that into a failure message, and the new failed record replaces the good
    // one.
    tool.Configure(QJsonObject{{"mode", "plain-text"}, {"stderr", "Invalid API key. Please run /login"}});
    testsupport::Run(form->TestConnectionAsync());
    EXPECT_EQ(form->Status(), Text("CommandLine.ReportedFailureOne"));
    EXPECT_FALSE(form->IsConfigurationVerified());
}

TEST_F(AiSettingsViewModelTest, TestingTheApiAgainstTheLoopbackServiceSavesAVerifiedRecord)
{
    // Issues a certificate for localhost from a throwaway authority, so the check runs over real
    // TLS without a public certificate.
    const testsupport::TestPki pki;
    aihost::AiHost host(pki.Issue({QStringLiteral("localhost")}));
    ASSERT_TRUE(host.Listen());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // This replaces the list of trusted authorities with the test's own one. Without it the
    // handshake with the loopback host would fail.
    tls.setCaCertificates(QSslCertificate::fromData(pki.AuthorityPem(), QSsl::Pem));

    auto form = Form(std::make_shared<vitrine::AiConnectionChecks>(tls));
    form->SetSelectedProviderIndex(1);
    form->SetSelectedProxyModeIndex(2);
    form->SetBaseAddress(host.BaseAddress());
    form->SetApiKey(Key);
    testsupport::Run(form->TestConnectionAsync());
    EXPECT_EQ(form->Status(),
        vitrine::ViewModelBase::FormatText(
            QStringLiteral("Ai.ConnectionSucceeded"), QStringLiteral("1200"), QStringLiteral("340")));
    // Exactly one request: the good answer is neither repeated nor preceded by a probe.
    ASSERT_EQ(host.Requests().size(), 1);
    EXPECT_EQ(host.Requests().front().Header("x-api-key"), Key.toUtf8());
    EXPECT_TRUE(form->IsConfigurationVerified());
    loupe::AiSettingsStore store(SettingsPath());
    const AiSettings saved = store.Load();
    ASSERT_TRUE(saved.LastCheck());
    // The fingerprint is worked out again from the saved settings and the stored key, so both
    // files must agree with what was tested.
    EXPECT_TRUE(saved.LastCheck()->IsValidFor(loupe::AiCredentialProvider(Secrets()).Fingerprint(saved)));
    EXPECT_TRUE(Form()->IsConfigurationVerified());

    // A refused key is said so, and the record it leaves does not verify.
    host.SetDefault(aihost::Reply::Status(401, "authentication_error", "invalid x-api-key"));
    testsupport::Run(form->TestConnectionAsync());
    EXPECT_EQ(form->Status(), Text("Ai.ServiceFailureKind1"));
    EXPECT_FALSE(form->IsConfigurationVerified());
    // A failed check is saved as well, so the earlier success does not come back when the form is
    // opened again.
    EXPECT_FALSE(store.Load().LastCheck()->Succeeded());
}

TEST_F(AiSettingsViewModelTest, SecretsLiveOnlyInTheSecretStoreAndAnEmptiedFieldRemovesOne)
{
    QStringList log;
    // Qt takes a plain function pointer as its message handler, so the lambda below cannot capture
    // the local list. It reaches the list through this static pointer.
    static QStringList* sink = nullptr;
    sink = &log;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });

    // Created after the handler is in place, so messages logged while the form is built, filled,
    // saved and tested are all collected.
    auto form = Form();
    form->SetSelectedProviderIndex(1);
    form->SetApiKey(Key);
    form->SetProxyPassword(QStringLiteral("proxy-secret-42"));
    form->SetSelectedProxyModeIndex(1);
    form->SetProxyHost(QStringLiteral("proxy.example"));
    form->SetProxyUser(QStringLiteral("me"));
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(form->Status(), Text("AiSettingsSaved"));
    testsupport::Run(form->TestConnectionAsync());

    // Puts the former handler back before the log is examined and before the list goes out of
    // scope.
    qInstallMessageHandler(previous);
    // Neither secret may be readable anywhere: not in the settings, not in the secrets file, where
    // it must be sealed, and not in the log, the printed settings or the status.
    for (const QString& secret : {Key, QStringLiteral("proxy-secret-42")}) {
        EXPECT_FALSE(Read(SettingsPath()).contains(secret.toUtf8()));
        EXPECT_FALSE(Read(SecretsPath()).contains(secret.toUtf8()));
        EXPECT_FALSE(log.join(u'\n').contains(secret));
        EXPECT_FALSE(form->Settings().ToString().contains(secret));
        EXPECT_FALSE(form->Status().contains(secret));
    }
    // Shows that the password was really stored, so its absence from the file's bytes above comes
    // from sealing and not from a skipped save.
    EXPECT_EQ(
        Secrets()->Get(QString::fromLatin1(loupe::SecretNames::ProxyPasswordEntry)), QStringLiteral("proxy-secret-42"));

    form->SetProxyPassword(QStringLiteral(""));
    ASSERT_TRUE(form->Save());
    // Only the entry of the emptied field goes; the API key saved beside it must survive.
    EXPECT_FALSE(Secrets()->Get(QString::fromLatin1(loupe::SecretNames::ProxyPasswordEntry)).has_value());
    EXPECT_EQ(Secrets()->Get(QString::fromLatin1(loupe::SecretNames::ApiKeyEntry)), Key);
}

TEST_F(AiSettingsViewModelTest, AnUnknownModelIsTheCustomOneAndResetKeepsTheSecretFields)
{
    // Writes a model name the form does not offer before the form is opened, as a settings file
    // from elsewhere might hold it.
    loupe::AiSettingsStore(SettingsPath()).Save(AiSettings().WithModel(QStringLiteral("claude-future-9")));
    auto form = Form();
    EXPECT_TRUE(form->IsCustomModel());
    EXPECT_EQ(form->CustomModel(), QStringLiteral("claude-future-9"));
    // Saving an untouched form must keep the unknown name instead of replacing it with one from
    // the list.
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(loupe::AiSettingsStore(SettingsPath()).Load().Model(), QStringLiteral("claude-future-9"));

    form->SetApiKey(Key);
    form->SetSelectedProviderIndex(1);
    // Reset puts the settings back to their defaults, including the provider chosen just above,
    // but leaves the typed key alone. That key has not been saved yet, so losing it here would
    // lose it for good.
    form->Reset();
    EXPECT_EQ(form->Status(), Text("AiSettingsDefaultsRestored"));
    EXPECT_TRUE(form->UsesCommandLineProvider());
    EXPECT_EQ(form->ApiKey(), Key);
    EXPECT_EQ(form->BuildSettings(), AiSettings());
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(loupe::AiSettingsStore(SettingsPath()).Load(), AiSettings());
    // The key typed before the reset reaches the secret store with this save, beside settings that
    // equal the defaults.
    EXPECT_EQ(Secrets()->Get(QString::fromLatin1(loupe::SecretNames::ApiKeyEntry)), Key);
}

TEST_F(AiSettingsViewModelTest, WithoutAKeyToSealWithSavingSaysWhyAndWritesNothing)
{
    // The key ring is empty, so the store has nothing to seal the typed key with.
    auto form = std::make_unique<AiSettingsViewModel>(std::make_shared<loupe::AiSettingsStore>(SettingsPath()),
        std::make_shared<loupe::ProtectedSecretStore>(SecretsPath(), std::make_shared<loupe::SecretKeyRing>()),
        m_checks);
    form->SetApiKey(Key);
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(form->Status(),
        vitrine::ViewModelBase::FormatText(QStringLiteral("AiSettingsSaveFailed"),
            vitrine::ViewModelBase::MessageText(
                platform::LocalizedMessage::Create(QStringLiteral("Secrets.KeyNotOpen")))));
    // The settings must not be written on their own when the secret that belongs to them could not
    // be stored.
    EXPECT_FALSE(QFile::exists(SettingsPath()));
}

// A status told by the form follows a language switch, as every visible text does.
TEST_F(AiSettingsViewModelTest, AStatusFollowsALanguageSwitch)
{
    auto form = std::make_unique<AiSettingsViewModel>(
        std::make_shared<loupe::AiSettingsStore>(SettingsPath()), Secrets(), m_checks);
    // Any action that leaves a status will do; a reset needs no input and no check.
    form->Reset();
    const QString english = form->Status();
    ASSERT_FALSE(english.isEmpty());
    // The service is shared by the whole process, so the test has to put the language back to 0 or
    // later tests would read other texts.
    auto* languages = vitrine::LocalizationService::Instance();
    languages->SetLanguage(1);
    // Nothing is done to the form between the two reads. The status must therefore be translated
    // again from its message, not kept as the sentence first shown.
    const QString spanish = form->Status();
    languages->SetLanguage(0);
    EXPECT_NE(spanish, english);
    EXPECT_EQ(form->Status(), english);

    // Text set directly has no message key behind it, so there is nothing to translate.
    form->SetStatus(QStringLiteral("as written"));
    languages->SetLanguage(1);
    EXPECT_EQ(form->Status(), QStringLiteral("as written")) << "a plain text stays";
    languages->SetLanguage(0);
}

} // namespace
