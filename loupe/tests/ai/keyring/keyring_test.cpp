// The platform key store's part of the secret store, against a real Secret Service. Run by
// scripts/test-keyring, which starts a session bus with a fresh gnome-keyring; elsewhere
// (no BRIDGE_KEYRING_TEST, or no Secret Service answering) it skips, so it never touches the
// keyring of a developer's desktop session.

#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_vault.h"

#include "testsupport/tasks.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(KeyringTest, TheKeyLivesInTheSecretServiceAndServesAnotherProcess)
{
    if (qEnvironmentVariableIsEmpty("BRIDGE_KEYRING_TEST"))
        GTEST_SKIP() << "run scripts/test-keyring to test against a Secret Service";
    QTemporaryDir dir;
    loupe::SecretVault::Options options;
    options.folder = dir.path();
    options.service = QStringLiteral("Bridge-keyring-test");
    const auto keys = testsupport::Run(loupe::SecretVault::OpenAsync(options));
    if (keys->SealingKind() != loupe::SecretKeyKind::PlatformKeyStore)
        GTEST_SKIP() << "no Secret Service answered";

    loupe::ProtectedSecretStore(dir.filePath(QStringLiteral("secrets.json")), keys)
        .Set(QStringLiteral("anthropic.key"), QStringLiteral("sk-test-keyring"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("secrets.key"))));

    QProcess search;
    search.start(QStringLiteral("secret-tool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("user"),
            QStringLiteral("secret-store-key")});
    ASSERT_TRUE(search.waitForFinished(30000));
    const QString found = QString::fromUtf8(search.readAllStandardOutput() + search.readAllStandardError());
    EXPECT_TRUE(found.contains(QStringLiteral("attribute.server = Bridge-keyring-test")));

    // A second process gets the same key from the key store and opens the entry.
    QProcess tool;
    tool.start(QStringLiteral(SECRET_STORE_TOOL),
        {QStringLiteral("--key-store=Bridge-keyring-test"), dir.path(), QStringLiteral("get"),
            QStringLiteral("anthropic.key")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.readAllStandardOutput(), QByteArray("sk-test-keyring"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("secrets.key"))));
}

} // namespace
