/*
 * Runs the credential provider against an in-memory secret store and the real process environment,
 * checking which message key Validate gives while the chosen credential is absent and what
 * GetCredential returns once it is there. The fixture clears the API-key variable before a test
 * and restores it afterwards, because the environment belongs to the whole process. The one test
 * moves from an empty store to a filled one and then to the variable, so its steps depend on their
 * order.
 */
#include "loupe/ai/ai_credential_provider.h"

#include "ai_test_support.h"

#include <QHash>

#include <gtest/gtest.h>

using loupe::AiCredentialProvider;
using loupe::AiProvider;
using loupe::AiSettings;
using loupe::ApiKeySource;

namespace {

using aitest::MemorySecrets;

// Sets the API-key variable for one test and puts back what was there.
class AiCredentialProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives an empty array both for an unset and for an empty variable, so this flag
        // is what lets TearDown restore the right state.
        m_hadVariable = qEnvironmentVariableIsSet(AiCredentialProvider::ApiKeyVariable);
        m_variable = qgetenv(AiCredentialProvider::ApiKeyVariable);
        qunsetenv(AiCredentialProvider::ApiKeyVariable);
    }
    void TearDown() override
    {
        if (m_hadVariable)
            qputenv(AiCredentialProvider::ApiKeyVariable, m_variable);
        else
            qunsetenv(AiCredentialProvider::ApiKeyVariable);
    }

    std::shared_ptr<MemorySecrets> m_secrets = std::make_shared<MemorySecrets>();
    bool m_hadVariable = false;
    QByteArray m_variable;
};

TEST_F(AiCredentialProviderTest, ValidationNamesTheMissingCredentialOfTheChosenSource)
{
    // The provider is built while the store is still empty and must see the entries set later.
    const AiCredentialProvider provider(m_secrets);
    const AiSettings api = AiSettings().WithProvider(AiProvider::AnthropicApi);
    const AiSettings variable = api.WithApiKeySource(ApiKeySource::EnvironmentVariable);
    const AiSettings token = api.WithUseAuthToken(true);

    EXPECT_EQ(provider.Validate(api).Key(), QStringLiteral("Ai.ApiKeyMissing"));
    // The store holds no key yet, so this also pins that a bad address is reported before a
    // missing key.
    EXPECT_EQ(provider.Validate(api.WithBaseAddress(QStringLiteral("http://x"))).Key(),
        QStringLiteral("AiSettings.BaseAddressNotHttps"));
    m_secrets->Set(QString::fromLatin1(loupe::SecretNames::ApiKeyEntry), QStringLiteral("  sk-test  "));
    EXPECT_TRUE(provider.Validate(api).IsEmpty());
    EXPECT_EQ(provider.GetCredential(api), QStringLiteral("sk-test"));
    // The auth token wins over a stored key, and must itself be there.
    EXPECT_EQ(provider.Validate(token).Key(), QStringLiteral("Ai.AuthTokenMissing"));
    m_secrets->Set(QString::fromLatin1(loupe::SecretNames::AuthTokenEntry), QStringLiteral("tok"));
    EXPECT_EQ(provider.GetCredential(token), QStringLiteral("tok"));

    // Blanks alone count as no key, even though the variable is set.
    qputenv(AiCredentialProvider::ApiKeyVariable, "   ");
    EXPECT_FALSE(AiCredentialProvider::IsApiKeyVariableSet());
    const platform::LocalizedMessage missing = provider.Validate(variable);
    EXPECT_EQ(missing.Key(), QStringLiteral("Ai.ApiKeyVariableMissing"));
    EXPECT_EQ(missing.Arguments(), QVariantList{QStringLiteral("ANTHROPIC_API_KEY")});
    qputenv(AiCredentialProvider::ApiKeyVariable, "sk-env");
    EXPECT_TRUE(AiCredentialProvider::IsApiKeyVariableSet());
    EXPECT_EQ(provider.GetCredential(variable), QStringLiteral("sk-env"));
    EXPECT_EQ(
        provider.Fingerprint(variable), loupe::AiSettingsFingerprint::Compute(variable, QStringLiteral("sk-env")));
}

} // namespace
