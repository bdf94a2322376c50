// The AI settings panel and window offscreen over a real form whose files lie in a private
// folder (secrets sealed with a key file there): the provider swaps the cards, the reveal
// toggle unmasks the key and the proxy password together, typed fields reach the form, and
// the window's buttons select, save and close as they should.

#include "overlay_test_support.h"

#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_vault.h"
#include "testing/aitool/fake_tool.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/shell/desktop_windows.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <testsupport/tasks.h>

using namespace overlaytest;
using vitrine::AiSettingsViewModel;

namespace {

// Each test gets its own temporary folder, a key ring opened on it, and forms whose settings and
// secrets go to two separate files there. The tests act as a user through presses and typing, or
// set values on the form directly, and then compare the items on screen, the form's own state and
// the settings file on disk. SetUp has to open the key ring before NewForm is called, since the
// secret store is built on it. The first two tests hold the form themselves; in the window test
// the form belongs to the window once it is opened.
class AiSettingsViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // folder for its files.
        ASSERT_TRUE(m_dir.isValid());
        loupe::SecretVault::Options options;
        options.folder = m_dir.path();
        // With the platform's key store off, the run neither needs nor touches the one of the
        // logged-in user.
        options.usePlatformKeyStore = false;
        m_keys = testsupport::Run(loupe::SecretVault::OpenAsync(options));
    }

    // The caller owns the form unless it gives a parent. Each call makes new stores over the same
    // two paths and shares the one key ring.
    AiSettingsViewModel* NewForm(QObject* parent = nullptr) const
    {
        return new AiSettingsViewModel(std::make_shared<loupe::AiSettingsStore>(SettingsPath()),
            std::make_shared<loupe::ProtectedSecretStore>(m_dir.filePath(QStringLiteral("secrets.json")), m_keys),
            nullptr, parent);
    }
    QString SettingsPath() const { return m_dir.filePath(QStringLiteral("ai-cfg.json")); }
    // Gives an empty array when the file can't be opened, for example before the first save. A
    // check that something is absent also holds then, so the panel test pairs it with a check that
    // the proxy host is present.
    QByteArray SettingsFile() const
    {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before the key ring, so it is destroyed after it and the folder outlasts the
    // fixture's hold on the keys.
    QTemporaryDir m_dir;
    std::shared_ptr<const loupe::SecretKeyRing> m_keys;
};

// The value is read by property name, so the enum arrives as a plain number: 0 is normal text, 2
// is the password mode. An item without the property gives 0 and counts as unmasked.
bool Masked(const QQuickItem& box)
{
    return box.property("echoMode").toInt() == 2; // TextInput.Password
}

// A tool that fails its test says more than its exit code: its own words show under the
// status, a secret in them masked.
TEST_F(AiSettingsViewsTest, AFailedToolTestShowsTheToolsWordsUnderTheStatus)
{
    aitool::FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    // Standard output stays empty and the exit code is 2, so the words under the status can only
    // come from the error stream. The key in them is there to be masked.
    tool.Configure(QJsonObject{{"stdout", ""}, {"exit", 2},
        {"stderr", "Error: the proxy refused the request (HTTP 502, x-api-key: sk-test-9f8e7d6c5b)"}});
    QmlHarness harness;
    std::unique_ptr<AiSettingsViewModel> form(NewForm());
    // The path matters without choosing a provider first, because a new form starts on the
    // command-line tool.
    form->SetToolPath(tool.Path());
    QQuickItem* panel = LoadOverlay(harness, "AiSettingsPanel", {{"viewModel", QVariant::fromValue(form.get())}});
    ASSERT_NE(panel, nullptr);
    harness.Window().resize(900, 1900);
    panel->setHeight(1900);
    ASSERT_TRUE(WindowHarness::Exposed(harness.Window()));
    QQuickItem& detail = Require(harness, "aiStatusDetail");
    EXPECT_FALSE(detail.isVisible());

    Press(Require(harness, "aiTest"));
    // The test runs asynchronously. Waiting for "not busy" alone could succeed before the run has
    // begun, so the wait also asks for the detail text, which appears only with the result.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !form->IsBusy() && !form->StatusDetail().isEmpty(); }));
    // Drawing a frame brings the layout up to date before the items are read.
    harness.Window().grabWindow();
    // The expected text is built from the message key and the code 2, not written out, so the
    // check does not depend on the wording.
    EXPECT_EQ(TextOf(Require(harness, "aiStatus")),
        vitrine::ViewModelBase::FormatText(QStringLiteral("CommandLine.ExitedWithCode"), {2}));
    EXPECT_TRUE(detail.isVisible());
    // Only the key's value turns into eight asterisks; the header name and the rest of the
    // sentence stay readable.
    EXPECT_EQ(TextOf(detail), QStringLiteral("Error: the proxy refused the request (HTTP 502, x-api-key: ********)"));
    EXPECT_FALSE(SettingsFile().contains("sk-test-9f8e7d6c5b"));

    // Any other status goes without it.
    form->SaveCommand()->Execute();
    EXPECT_FALSE(detail.isVisible());
}

TEST_F(AiSettingsViewsTest, ThePanelSwapsCardsRevealsSecretsTogetherAndSavesNoSecret)
{
    QmlHarness harness;
    std::unique_ptr<AiSettingsViewModel> form(NewForm());
    QQuickItem* panel = LoadOverlay(harness, "AiSettingsPanel", {{"viewModel", QVariant::fromValue(form.get())}});
    ASSERT_NE(panel, nullptr);
    // Tall enough that the whole form shows without scrolling, as in the picture.
    harness.Window().resize(900, 1900);
    panel->setHeight(1900);
    ASSERT_TRUE(WindowHarness::Exposed(harness.Window()));
    // Looks the item up anew by its object name at each use, so no pointer is kept while cards are
    // swapped.
    const auto item = [&harness](const char* name) -> QQuickItem& { return Require(harness, name); };

    EXPECT_TRUE(item("aiToolCard").isVisible());
    for (const char* api : {"aiApiCard", "aiServiceLink", "aiConnectionSettings"})
        EXPECT_FALSE(item(api).isVisible()) << api;
    EXPECT_EQ(TextOf(item("aiProviderBadge")), Text("AiProviderCommandLine"));

    // Index 0 is the command-line tool and 1 the API. The change is made on the form, so the
    // checks below show that the panel follows it, down to the combo box's own index.
    form->SetSelectedProviderIndex(1);
    EXPECT_FALSE(item("aiToolCard").isVisible());
    for (const char* api : {"aiApiCard", "aiServiceLink", "aiConnectionSettings"})
        EXPECT_TRUE(item(api).isVisible()) << api;
    EXPECT_EQ(TextOf(item("aiProviderBadge")), Text("AiProviderApi"));
    EXPECT_EQ(item("aiProvider").property("currentIndex").toInt(), 1);

    // Typed into the boxes as a user does.
    TypeInto(item("aiApiKey"), QStringLiteral("sk-test-typed"));
    EXPECT_EQ(form->ApiKey(), QStringLiteral("sk-test-typed"));
    form->SetSelectedProxyModeIndex(1);
    form->SetProxyHost(QStringLiteral("proxy.example"));
    form->SetProxyPassword(QStringLiteral("proxy-pass-7"));
    // The password box lies inside the collapsible connection section, so that has to be expanded
    // before the box can be visible and its masking checked.
    item("aiConnectionSettings").setProperty("expanded", true);
    EXPECT_TRUE(item("aiProxyPassword").isVisible());

    // Both boxes are checked in all three states, masked, revealed and masked again, because the
    // single button has to move them together and back.
    EXPECT_TRUE(Masked(item("aiApiKey")));
    EXPECT_TRUE(Masked(item("aiProxyPassword")));
    Press(item("aiRevealSecrets"));
    EXPECT_TRUE(form->ShowSecretText());
    EXPECT_FALSE(Masked(item("aiApiKey")));
    EXPECT_FALSE(Masked(item("aiProxyPassword")));
    Press(item("aiRevealSecrets"));
    EXPECT_TRUE(Masked(item("aiApiKey")));
    EXPECT_TRUE(Masked(item("aiProxyPassword")));

    Press(item("aiSave"));
    EXPECT_EQ(TextOf(item("aiStatus")), Text("AiSettingsSaved"));
    // The host shows that this form's values really reached the file. Only then do the two missing
    // secrets mean that they were left out, not that nothing was written.
    const QByteArray saved = SettingsFile();
    EXPECT_TRUE(saved.contains("\"proxyHost\": \"proxy.example\""));
    EXPECT_FALSE(saved.contains("sk-test-typed"));
    EXPECT_FALSE(saved.contains("proxy-pass-7"));

    WindowHarness::Screenshot(harness.Window(), QStringLiteral("views/ai-settings-panel.png"));
    // The signal is named as text because the panel is held as a plain QQuickItem, a type that
    // declares no closeRequested.
    QSignalSpy closed(panel, SIGNAL(closeRequested()));
    Press(item("aiClose"));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

TEST_F(AiSettingsViewsTest, TheWindowSelectsWithBothButtonsAndClosesOnlyOnAGoodSave)
{
    WindowHarness harness;
    // The guarded pointer turns null when the form is deleted, which is how the end of the test
    // sees that the window disposed of it.
    QPointer<AiSettingsViewModel> form = NewForm();
    int closedCalls = 0;
    QPointer<QQuickWindow> window = vitrine::DesktopWindows::OpenAiSettingsWindow(
        harness.Engine(), nullptr, form, [&closedCalls] { ++closedCalls; });
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    EXPECT_EQ(window->modality(), Qt::ApplicationModal);
    // Searches the opened window, not the harness's own. A missing item is recorded as a failure
    // and replaced by a blank one, so the test can go on without dereferencing null.
    const auto item = [&window](const char* name) -> QQuickItem& {
        QQuickItem* found = WindowHarness::Find(*window, QString::fromLatin1(name));
        static QQuickItem missing;
        if (found == nullptr)
            ADD_FAILURE() << "no item " << name;
        return found ? *found : missing;
    };

    EXPECT_FALSE(item("aiWindowApiKey").isVisible());
    Press(item("aiWindowProvider1"));
    EXPECT_TRUE(form->UsesApiProvider());
    EXPECT_TRUE(item("aiWindowApiKey").isVisible());
    EXPECT_TRUE(Masked(item("aiWindowApiKey")));
    TypeInto(item("aiWindowApiKey"), QStringLiteral("sk-test-window"));
    EXPECT_EQ(form->ApiKey(), QStringLiteral("sk-test-window"));
    WindowHarness::Screenshot(*window, QStringLiteral("views/ai-settings-window.png"));
    Press(item("aiWindowProvider0"));
    EXPECT_TRUE(form->UsesCommandLineProvider());
    // Goes back to the API provider, so the saves below run with a typed key and a base address in
    // use.
    Press(item("aiWindowProvider1"));

    // A bad address keeps the window open and says why.
    form->SetBaseAddress(QStringLiteral("http://plain.example"));
    Press(item("aiWindowSave"));
    EXPECT_TRUE(window->isVisible());
    // The expected text comes from the same message key the form reports, which ties the refusal
    // to the plain http address and not to some other error.
    EXPECT_EQ(TextOf(item("aiWindowStatus")),
        AiSettingsViewModel::MessageText(
            platform::LocalizedMessage::Create(QStringLiteral("AiSettings.BaseAddressNotHttps"))));
    // Nothing was saved earlier in this test, so the missing file shows that the refused save
    // stopped before writing.
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    EXPECT_EQ(closedCalls, 0);

    form->SetBaseAddress(QString::fromLatin1(loupe::AiSettings::DefaultBaseAddress));
    Press(item("aiWindowSave"));
    // Closing may hide the window or already have deleted it. The null check comes first so that a
    // deleted window is not asked for its visibility.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(closedCalls, 1);
    EXPECT_TRUE(QFile::exists(SettingsPath()));
    EXPECT_FALSE(SettingsFile().contains("sk-test-window"));
    // The window took the parentless form over: both go.
    WindowHarness::RunDeferredDeletes();
    // A second pass catches deletions that the destructors of the first one may have queued.
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

} // namespace
