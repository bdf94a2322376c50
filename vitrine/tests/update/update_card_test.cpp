// The update check card over a real update check view model asking a loopback HTTP server for
// manifests signed with a key made for this run, with the settings file in the private
// folder: each outcome shows its versions, note and buttons; a running check shows its
// progress; skipping, the start-up setting and closing reach the settings and the card; the
// links are asked of the owner.

#include "overlay_test_support.h"

#include "keel/settings/settings_store.h"
#include "keel/settings/update_check_options.h"
#include "keel/settings/update_checker.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/update/update_check_view_model.h"

#include <QFile>
#include <QSignalSpy>

#include <testsupport/http_responder.h>
#include <testsupport/signing_key.h>
#include <testsupport/tasks.h>

#include <memory>

using namespace overlaytest;
using keel::SettingsStore;
using testsupport::HttpResponder;
using vitrine::UpdateCheckViewModel;

namespace {

// Builds the JSON text that Serve and the case table then sign. A null minimum leaves "minVer" out
// altogether instead of writing an empty one, so Manifest("1.2.0") holds just "version" and
// "about", while Manifest("2.0.0", "1.5") ends in "minVer": "1.5". The arguments are pasted in
// without escaping and must not contain quotes or backslashes.
QByteArray Manifest(const char* latest, const char* minimum = nullptr)
{
    QByteArray json = QByteArray(R"({"version": ")") + latest + R"(", "about": "https://bridge-client.example/news")";
    if (minimum)
        json += QByteArray(R"(, "minVer": ")") + minimum + '"';
    return json + '}';
}

// Ties one card to one view model, one server and one key: the checker gets the public half of
// m_key and the address of m_server, so only what is signed with this same m_key passes as a
// manifest. The program version is fixed at 1.0.0, and the versions in the tests are chosen
// against it.
class UpdateCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file outlives a test, so a skipped version or a switched start-up setting
        // left by an earlier one would change what the card offers here. It has to go before the
        // store below is made.
        QFile::remove(SettingsStore::DefaultFilePath());
        ASSERT_TRUE(m_server.IsListening());
        // A short limit, so that the check the held request keeps running ends soon.
        auto checker = std::make_shared<keel::UpdateChecker>(keel::UpdateCheckOptions(
            m_server.Url(QStringLiteral("/stable/manifest.txt")), m_key.PublicKeyPem(), std::chrono::seconds(3)));
        m_update = std::make_unique<UpdateCheckViewModel>(
            std::make_shared<vitrine::SettingsService>(std::make_shared<SettingsStore>()), checker,
            keel::VersionNumber({1, 0, 0}));
        // The card gets a plain pointer to the view model; m_update stays the owner.
        m_card = LoadOverlay(m_harness, "UpdateCard", {{"updateCheck", QVariant::fromValue(m_update.get())}});
        ASSERT_NE(m_card, nullptr);
    }
    // A warning collected by the harness, such as one from a broken binding in the card, fails the
    // test even when its own expectations hold.
    void TearDown() override { EXPECT_EQ(m_harness.TakeWarnings(), QStringList()); }

    QQuickItem& Item(const char* name) { return Require(m_harness, name); }
    void Serve(const QByteArray& manifest) { m_server.SetResponse({200, m_key.Token(manifest).toLatin1()}); }
    // Runs the check to its end before returning, so the expectations after it see the finished
    // state and not the progress.
    void CheckNow() { testsupport::Run(m_update->CheckNowAsync()); }

    testsigning::SigningKey m_key;
    HttpResponder m_server;
    // Declared before the harness and so destroyed after it: the scene goes first, while the view
    // model its bindings read still exists.
    std::unique_ptr<UpdateCheckViewModel> m_update;
    QmlHarness m_harness;
    QQuickItem* m_card = nullptr;
};

} // namespace

TEST_F(UpdateCardTest, EachOutcomeShowsItsVersionsNoteAndButtons)
{
    EXPECT_FALSE(m_card->isVisible()) << "closed until opened";
    m_update->OpenCommand()->Execute();
    ASSERT_TRUE(m_card->isVisible());
    EXPECT_EQ(m_card->property("title").toString(), Text("UpdateTitle"));
    EXPECT_EQ(TextOf(Item("updateInstalledVersion")), QStringLiteral("1.0.0"));
    for (const char* hidden : {"updateLatestVersion", "updateAvailableNote", "updateSkip", "updateOpenLink",
             "updateDownload", "updateProgress", "updateStatus"})
        EXPECT_FALSE(Item(hidden).isVisible()) << hidden << " before any check";
    EXPECT_TRUE(Item("updateClose").isVisible());

    // The outcomes follow from the running version 1.0.0. Manifest 1.2.0 is newer and may be
    // skipped; 2.0.0 with a minimum of 1.5 leaves 1.0.0 below the minimum, so it is offered
    // without a skip button. The link depends on having a manifest and not on an offer: "up to
    // date" shows it, the 404 answer does not.
    const struct {
        const char* name;
        HttpResponder::Response response;
        const char* latest; // shown only with an offer
        bool skip;
        bool link;
    } cases[] = {
        {"up to date", {200, m_key.Token(Manifest("1.0.0")).toLatin1()}, nullptr, false, true},
        {"available", {200, m_key.Token(Manifest("1.2.0")).toLatin1()}, "1.2.0", true, true},
        {"required", {200, m_key.Token(Manifest("2.0.0", "1.5")).toLatin1()}, "2.0.0", false, true},
        {"no manifest", {404, "no such file"}, nullptr, false, false},
    };
    // All cases run on the same card, so each one also proves that the parts shown for the case
    // before it are gone. "No manifest" comes after "required" and has to hide its version, note
    // and links again.
    for (const auto& c : cases) {
        m_server.SetResponse(c.response);
        CheckNow();
        const bool offered = c.latest != nullptr;
        // Compared with the view model's own text, so the check holds whatever the wording or
        // language.
        EXPECT_EQ(TextOf(Item("updateStatus")), m_update->Status()) << c.name;
        EXPECT_TRUE(Item("updateStatus").isVisible()) << c.name;
        EXPECT_FALSE(Item("updateProgress").isVisible()) << c.name;
        EXPECT_EQ(Item("updateLatestVersion").isVisible(), offered) << c.name;
        if (offered) {
            EXPECT_EQ(TextOf(Item("updateLatestVersion")), QString::fromLatin1(c.latest)) << c.name;
        }
        EXPECT_EQ(Item("updateAvailableNote").isVisible(), offered) << c.name;
        EXPECT_EQ(Item("updateDownload").isVisible(), offered) << c.name;
        EXPECT_EQ(Item("updateSkip").isVisible(), c.skip) << c.name;
        EXPECT_EQ(Item("updateOpenLink").isVisible(), c.link) << c.name;
        EXPECT_TRUE(Item("updateClose").isVisible()) << c.name;
        // The case name becomes part of the file name with its spaces replaced: "up to date" is
        // saved as views/update-card-up-to-date.png.
        WindowHarness::Screenshot(m_harness.Window(),
            QStringLiteral("views/update-card-%1.png").arg(QString::fromLatin1(c.name).replace(u' ', u'-')));
    }

    // The links go to the owner, which opens them.
    QSignalSpy links(m_card, SIGNAL(linkRequested(QString)));
    // The last case of the table left the card without an offer and without links, so both buttons
    // need a new manifest before they can be pressed.
    Serve(Manifest("1.2.0"));
    CheckNow();
    Press(Item("updateOpenLink"));
    Press(Item("updateDownload"));
    ASSERT_EQ(links.count(), 2);
    EXPECT_EQ(links[0].first().toString(), QStringLiteral("https://bridge-client.example/news"));
    // This manifest lists no releases, so the expected download address is taken from the view
    // model and not written out here.
    EXPECT_EQ(links[1].first().toString(), m_update->GetPlatformDownloadLink());

    Press(Item("updateClose"));
    EXPECT_FALSE(m_update->IsOpen());
    EXPECT_FALSE(m_card->isVisible());
}

TEST_F(UpdateCardTest, ARunningCheckShowsItsProgressAndCannotBeSkipped)
{
    // A finished check with an offer comes first, because the skip button must be on show before
    // the test can tell that a running check disables it.
    Serve(Manifest("1.2.0"));
    CheckNow();
    ASSERT_TRUE(Item("updateSkip").isVisible());
    EXPECT_TRUE(Item("updateSkip").isEnabled());

    m_server.NeverAnswer();
    // Execute only starts the check and returns, which leaves the test free to look at the card
    // while the request is held.
    ASSERT_TRUE(m_update->CheckCommand()->Execute());
    // The first check made request one, so a count of two means that the held request has reached
    // the server.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_server.RequestCount() == 2; }));
    EXPECT_TRUE(m_update->IsChecking());
    EXPECT_TRUE(Item("updateProgress").isVisible());
    EXPECT_EQ(TextOf(Item("updateStatus")), Text(UpdateCheckViewModel::CheckingKey));
    EXPECT_FALSE(Item("updateSkip").isEnabled());
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/update-card-checking.png"));

    // Nothing answers the request; the three-second limit given to the checker in SetUp ends it,
    // and the wait has to last longer than that.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_update->IsChecking(); }));
    EXPECT_FALSE(Item("updateProgress").isVisible());
    EXPECT_EQ(TextOf(Item("updateStatus")), m_update->Status());
}

TEST_F(UpdateCardTest, SkippingAndTheStartUpSettingAreSaved)
{
    QQuickItem& atStartup = Item("updateCheckAtStartup");
    m_update->OpenCommand()->Execute();
    // Read and not assumed, so the test works with either default. The first press flips the
    // setting and the second brings it back.
    const bool initially = m_update->CheckAtStartup();
    EXPECT_EQ(atStartup.property("checked").toBool(), initially);
    Press(atStartup);
    // A new store reads the file itself, which shows that the press was saved and not merely held
    // in memory.
    EXPECT_EQ(SettingsStore().Load().CheckForUpdatesAtStartup(), !initially);
    EXPECT_EQ(atStartup.property("checked").toBool(), !initially);
    Press(atStartup);
    EXPECT_EQ(SettingsStore().Load().CheckForUpdatesAtStartup(), initially);
    // The opposite direction: the setting changes behind the box after it has been pressed, and
    // the box must still follow it.
    m_update->SetCheckAtStartup(!initially);
    EXPECT_EQ(atStartup.property("checked").toBool(), !initially) << "the box follows the setting";

    Serve(Manifest("1.2.0"));
    CheckNow();
    Press(Item("updateSkip"));
    EXPECT_EQ(SettingsStore().Load().SkippedVersion(), QStringLiteral("1.2.0"));
    EXPECT_FALSE(m_card->isVisible());
    // Opened again without a new check: the result for 1.2.0 is still the last one, yet the offer
    // must stay away.
    m_update->OpenCommand()->Execute();
    EXPECT_FALSE(Item("updateDownload").isVisible()) << "the skipped version is no longer offered";
    EXPECT_FALSE(Item("updateLatestVersion").isVisible());
}
