// The update panel against a loopback HTTP server serving manifests signed with a key made
// for this run, and a real settings file in a temporary folder.

#include "vitrine/toolkit/localization_service.h"
#include "vitrine/update/update_check_view_model.h"

#include "keel/settings/settings_store.h"
#include "keel/settings/update_checker.h"
#include "platform/cancellation.h"

#include <testsupport/http_responder.h>
#include <testsupport/signing_key.h>
#include <testsupport/tasks.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using keel::AppSettings;
using keel::SettingsStore;
using keel::UpdateChecker;
using keel::UpdateCheckOptions;
using keel::UpdateStatus;
using keel::VersionNumber;
using testsupport::HttpResponder;
using vitrine::SettingsService;
using vitrine::UpdateCheckViewModel;
using vitrine::ViewModelBase;

namespace {

// Shortens the version literals below. The text has to parse, since the value is taken without
// looking whether there is one.
VersionNumber V(const char* text)
{
    return VersionNumber::Parse(QString::fromLatin1(text)).value();
}

// Writes the manifest fields the tests vary. Null leaves "minVer" or "releases" out. Unlike the
// other arguments, releases goes in without quotes around it, because it is a JSON object of its
// own. Nothing is escaped, so the texts must not break the JSON themselves.
QByteArray Manifest(const char* latest, const char* minimum = nullptr,
    const char* link = "https://bridge-client.example/news", const char* releases = nullptr)
{
    QByteArray json = QByteArray(R"({"version": ")") + latest + R"(", "about": ")" + link + '"';
    if (minimum)
        json += QByteArray(R"(, "minVer": ")") + minimum + '"';
    if (releases)
        json += QByteArray(R"(, "releases": )") + releases;
    return json + '}';
}

// The root view model's way of starting the check: not awaited.
QCoro::Task<void> StartUp(UpdateCheckViewModel* panel, platform::CancellationToken token, bool* done)
{
    // The flag is set only when the check returns normally. A cancellation that came out as an
    // exception would skip it, and the test waiting for it would fail. The panel and the flag are
    // held by pointer and must outlive the coroutine.
    co_await panel->CheckAtStartupAsync(token);
    *done = true;
}

// Gives each test its own folder, server and key. Panels are made on demand, so a test can seed
// the settings file first, or make a second panel on the same file to act as a restarted program.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.IsListening());
    }

    QString SettingsPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("app-settings.json")); }
    // Reads through a new store each time, so it tells what is in the file and not what a running
    // settings service holds.
    AppSettings Stored() const { return SettingsStore(SettingsPath()).Load(); }
    // Replaces the whole record in the file. The tests call it before MakePanel, so that the
    // panel's new settings service starts from the seeded values.
    void Seed(const AppSettings& settings) const { SettingsStore(SettingsPath()).Save(settings); }

    std::shared_ptr<UpdateChecker> Checker() const
    {
        return std::make_shared<UpdateChecker>(UpdateCheckOptions(
            m_server.Url(QStringLiteral("/stable/manifest.txt")), m_key.PublicKeyPem(), std::chrono::seconds(10)));
    }
    // A new settings service on the test's file, as a new run of the application has; the
    // last one made is m_settings.
    std::shared_ptr<SettingsService> NewSettings()
    {
        // Replaces the service of the panel made before. A test that wants to change the record
        // its panel shares must do so through m_settings before it makes another panel.
        m_settings = std::make_shared<SettingsService>(std::make_shared<SettingsStore>(SettingsPath()));
        return m_settings;
    }
    // The version stands for the running program. With the default 1.0.0 a manifest of 1.0.0 is up
    // to date and one of 1.2.0 is an update.
    std::unique_ptr<UpdateCheckViewModel> MakePanel(const char* version = "1.0.0")
    {
        return std::make_unique<UpdateCheckViewModel>(NewSettings(), Checker(), V(version));
    }

    // Signs with the key whose public half Checker hands out, and sets the answer for the requests
    // that follow.
    void Serve(const QByteArray& manifest) { m_server.SetResponse({200, m_key.Token(manifest).toLatin1()}); }

    static void CheckNow(UpdateCheckViewModel& panel) { testsupport::Run(panel.CheckNowAsync()); }
    static void CheckAtStartup(UpdateCheckViewModel& panel)
    {
        // A token without a source cannot be cancelled, so this check runs to its own end.
        testsupport::Run(panel.CheckAtStartupAsync(platform::CancellationToken()));
    }

    // Declared first and so destroyed last: the folder is removed after the settings service that
    // writes into it has been released.
    QTemporaryDir m_dir;
    std::shared_ptr<SettingsService> m_settings;
    testsigning::SigningKey m_key;
    HttpResponder m_server;
};

TEST_F(UpdateCheckTest, AManualCheckShowsEveryOutcome)
{
    // A second key the checker knows nothing of. Its manifest names 9.0.0, which would count as an
    // update to 1.0.0 if the signature were not looked at.
    const testsigning::SigningKey stranger;
    // Two kinds of failure are kept apart: an HTTP error gives NotAvailable, while an answer that
    // arrives but is not a token signed with the expected key gives InvalidManifest. Neither
    // leaves a latest version. "Required" comes from the minimum: the running 1.0.0 is below 1.5.
    const struct {
        const char* name;
        HttpResponder::Response response;
        UpdateStatus status;
        const char* latest;
        bool hasUpdate;
        bool required;
    } cases[] = {
        {"up to date", {200, m_key.Token(Manifest("1.0.0")).toLatin1()}, UpdateStatus::UpToDate, "1.0.0", false, false},
        {"available", {200, m_key.Token(Manifest("1.2.0")).toLatin1()}, UpdateStatus::UpdateAvailable, "1.2.0", true,
            false},
        {"required", {200, m_key.Token(Manifest("2.0.0", "1.5")).toLatin1()}, UpdateStatus::UpdateRequired, "2.0.0",
            true, true},
        {"not found", {404, "no such file"}, UpdateStatus::NotAvailable, "", false, false},
        {"server error", {500, "oops"}, UpdateStatus::NotAvailable, "", false, false},
        {"signed by someone else", {200, stranger.Token(Manifest("9.0.0")).toLatin1()}, UpdateStatus::InvalidManifest,
            "", false, false},
        {"not a token", {200, "<html>hello</html>"}, UpdateStatus::InvalidManifest, "", false, false},
    };
    // One panel goes through all the cases, so the failures after "required" also prove that the
    // version, the offer and the required mark of the earlier result are cleared.
    auto panel = MakePanel();
    EXPECT_FALSE(panel->IsOpen());
    QSignalSpy offers(panel.get(), &UpdateCheckViewModel::offerChanged);
    for (const auto& c : cases) {
        m_server.SetResponse(c.response);
        CheckNow(*panel);
        // Has to stop the test when it fails, since the lines below read the result.
        ASSERT_TRUE(panel->LastResult()) << c.name;
        EXPECT_EQ(panel->LastResult()->Status(), c.status) << c.name;
        EXPECT_EQ(panel->Status(), ViewModelBase::MessageText(panel->LastResult()->Message())) << c.name;
        EXPECT_FALSE(panel->Status().isEmpty()) << c.name;
        EXPECT_EQ(panel->LatestVersionText(), QString::fromLatin1(c.latest)) << c.name;
        EXPECT_EQ(panel->HasUpdate(), c.hasUpdate) << c.name;
        // The same value read by property name, the way the card's bindings reach it.
        EXPECT_EQ(panel->property("hasUpdate").toBool(), c.hasUpdate) << c.name;
        EXPECT_EQ(panel->IsRequired(), c.required) << c.name;
        EXPECT_EQ(panel->UpdateText(),
            c.hasUpdate ? ViewModelBase::FormatText(QStringLiteral("UpdateAvailable"), QString::fromLatin1(c.latest))
                        : QString())
            << c.name;
        EXPECT_TRUE(panel->IsOpen()) << c.name;
        EXPECT_FALSE(panel->IsChecking()) << c.name;
    }
    // One request for each case: a failed answer is not asked for again.
    EXPECT_EQ(m_server.RequestCount(), int(std::size(cases)));
    // A lower bound, because a check may announce the offer more than once. Checks that end
    // without an offer have to announce it too, or a card would keep showing the old one.
    EXPECT_GE(offers.count(), int(std::size(cases))) << "every check announces the offer";
}

TEST_F(UpdateCheckTest, AnUnconfiguredOrUnreachableServerIsToldOnlyWhenAsked)
{
    // Both cases fail without a server of the test: an empty address is refused before anything is
    // sent, and on port 1 of the own machine a connection is expected to find no listener. They
    // share the status NotAvailable and differ only in the message key.
    const struct {
        const char* name;
        UpdateCheckOptions options;
        const char* key;
    } cases[] = {
        {"no address", UpdateCheckOptions(QUrl(), m_key.PublicKeyPem(), std::chrono::seconds(5)),
            "UpdateNotConfigured"},
        {"nobody listening",
            UpdateCheckOptions(
                QUrl(QStringLiteral("http://127.0.0.1:1/manifest.txt")), m_key.PublicKeyPem(), std::chrono::seconds(5)),
            "UpdateServerUnreachable"},
    };
    for (const auto& c : cases) {
        auto checker = std::make_shared<UpdateChecker>(c.options);
        UpdateCheckViewModel manual(NewSettings(), checker, V("1.0.0"));
        CheckNow(manual);
        ASSERT_TRUE(manual.LastResult()) << c.name;
        EXPECT_EQ(manual.LastResult()->Status(), UpdateStatus::NotAvailable) << c.name;
        EXPECT_EQ(manual.Status(), ViewModelBase::Text(QString::fromLatin1(c.key))) << c.name;

        // The same checker under a second panel, so the only difference from the manual check is
        // who asked.
        UpdateCheckViewModel atStartup(NewSettings(), checker, V("1.0.0"));
        EXPECT_EQ(atStartup.HasSource(), c.options.IsConfigured()) << c.name;
        CheckAtStartup(atStartup);
        // Without a source nothing is asked at start-up at all; a failing source stays quiet.
        EXPECT_EQ(atStartup.LastResult().has_value(), c.options.IsConfigured()) << c.name;
        EXPECT_EQ(atStartup.Status(), QStringLiteral("")) << c.name << ": a start-up failure stays quiet";
        EXPECT_FALSE(atStartup.IsOpen());
    }
}

// What the card says follows a language switch.
TEST_F(UpdateCheckTest, TheStatusFollowsALanguageSwitch)
{
    // Without an address the check ends with a fixed message and needs no server.
    auto checker
        = std::make_shared<UpdateChecker>(UpdateCheckOptions(QUrl(), m_key.PublicKeyPem(), std::chrono::seconds(5)));
    UpdateCheckViewModel panel(NewSettings(), checker, V("1.0.0"));
    CheckNow(panel);
    const QString english = panel.Status();
    EXPECT_EQ(english, ViewModelBase::Text(QStringLiteral("UpdateNotConfigured")));
    auto* languages = vitrine::LocalizationService::Instance();
    // No new check follows, so the text can only change if the panel makes it anew from the
    // message and does not keep the finished string.
    languages->SetLanguage(1);
    EXPECT_EQ(panel.Status(), ViewModelBase::Text(QStringLiteral("UpdateNotConfigured")));
    // Without this the test would also pass if both languages gave the same text.
    EXPECT_NE(panel.Status(), english);
    // The localization service is shared by the whole process, so the first language must be back
    // before other tests run. The checks above are EXPECT and not ASSERT, which means a failure
    // still reaches this line.
    languages->SetLanguage(0);
}

TEST_F(UpdateCheckTest, TheStartUpCheckSpeaksOnlyOfAnOfferedUpdate)
{
    Seed(AppSettings().WithCheckForUpdatesAtStartup(false));
    // An update is waiting, so the silence below comes from the switch and not from having nothing
    // to offer.
    Serve(Manifest("1.2.0"));
    {
        auto panel = MakePanel();
        EXPECT_FALSE(panel->CheckAtStartup());
        CheckAtStartup(*panel);
        EXPECT_EQ(m_server.RequestCount(), 0) << "switched off: no request";
        EXPECT_FALSE(panel->LastResult());
        EXPECT_EQ(panel->Status(), QStringLiteral(""));
    }
    // The default record has the start-up check switched on, which undoes the seed above.
    Seed(AppSettings());
    {
        Serve(Manifest("1.0.0"));
        auto panel = MakePanel();
        CheckAtStartup(*panel);
        ASSERT_TRUE(panel->LastResult());
        EXPECT_EQ(panel->LastResult()->Status(), UpdateStatus::UpToDate);
        // The result is kept, as the lines above show, but good news alone is not put into the
        // status.
        EXPECT_EQ(panel->Status(), QStringLiteral(""));
        EXPECT_FALSE(panel->IsOpen());
    }
    {
        Serve(Manifest("1.2.0"));
        auto panel = MakePanel();
        CheckAtStartup(*panel);
        EXPECT_TRUE(panel->HasUpdate());
        EXPECT_EQ(
            panel->Status(), ViewModelBase::FormatText(QStringLiteral("UpdateAvailable"), QStringLiteral("1.2.0")));
        EXPECT_FALSE(panel->IsOpen()) << "the start-up check does not open the panel";
    }
    // The switched-off block asked nothing and the other two asked once each.
    EXPECT_EQ(m_server.RequestCount(), 2);
}

TEST_F(UpdateCheckTest, ASkippedVersionIsNotOfferedAgainButANewerOneIs)
{
    auto panel = MakePanel();
    Serve(Manifest("1.2.0"));
    CheckNow(*panel);
    ASSERT_TRUE(panel->HasUpdate());
    // Another panel saves its own setting meanwhile; skipping must not undo it.
    m_settings->Change([](const AppSettings& s) { return s.WithTransferLibrary(QStringLiteral("QGPL")); });

    // Made after the first check, so that it counts the announcement of the skip alone.
    QSignalSpy offers(panel.get(), &UpdateCheckViewModel::offerChanged);
    panel->SkipCommand()->Execute();
    EXPECT_FALSE(panel->HasUpdate());
    EXPECT_EQ(panel->UpdateText(), QStringLiteral(""));
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_EQ(offers.count(), 1);
    // Both values are read from the file: the skipped version has been added and the library saved
    // in between is still there. Had the panel written back a copy of the record from before that
    // change, the library would be lost.
    EXPECT_EQ(Stored().SkippedVersion(), QStringLiteral("1.2.0"));
    EXPECT_EQ(Stored().TransferLibrary(), QStringLiteral("QGPL"));

    CheckNow(*panel);
    // The result still says that 1.2.0 is available. The skip is applied by the panel on top of
    // the result, which is why HasUpdate differs from the status.
    EXPECT_EQ(panel->LastResult()->Status(), UpdateStatus::UpdateAvailable);
    EXPECT_FALSE(panel->HasUpdate()) << "the skipped version again";

    // A new settings service on the same file, so the skip can only come from what was saved.
    auto restarted = MakePanel();
    CheckNow(*restarted);
    EXPECT_FALSE(restarted->HasUpdate()) << "the skip is remembered in the settings";

    // A skip holds for the one version it named: the file says 1.2.0, so 1.3.0 is offered again.
    Serve(Manifest("1.3.0"));
    CheckNow(*panel);
    EXPECT_TRUE(panel->HasUpdate());
    EXPECT_EQ(
        panel->UpdateText(), ViewModelBase::FormatText(QStringLiteral("UpdateAvailable"), QStringLiteral("1.3.0")));
}

TEST_F(UpdateCheckTest, ARequiredUpdateCannotBeSkipped)
{
    // The required version is already the skipped one, the case in which the two rules collide.
    // Being required has to win.
    Seed(AppSettings().WithSkippedVersion(QStringLiteral("2.0.0")));
    Serve(Manifest("2.0.0", "1.5"));
    auto panel = MakePanel();
    CheckNow(*panel);
    EXPECT_TRUE(panel->IsRequired());
    EXPECT_TRUE(panel->HasUpdate()) << "even though it is the skipped version";
    // Calls the method itself and not the command, so the refusal must lie in the method and not
    // just in a disabled button.
    panel->SkipVersion();
    EXPECT_TRUE(panel->HasUpdate());
    // A skip that went through would have closed the panel. The file could not tell, since it
    // already holds 2.0.0.
    EXPECT_TRUE(panel->IsOpen());

    // Nothing offered: nothing to skip either.
    Serve(Manifest("1.0.0"));
    CheckNow(*panel);
    panel->SkipVersion();
    EXPECT_TRUE(panel->IsOpen());
    // An unwanted skip of the up-to-date result would have put 1.0.0 here.
    EXPECT_EQ(Stored().SkippedVersion(), QStringLiteral("2.0.0"));
}

TEST_F(UpdateCheckTest, TheStartUpSwitchIsSavedAndAFailedSaveIsTold)
{
    auto panel = MakePanel();
    // No file exists yet, so this is the default of the settings.
    EXPECT_TRUE(panel->CheckAtStartup());
    QSignalSpy changed(panel.get(), &UpdateCheckViewModel::checkAtStartupChanged);
    // Goes through the Qt property, as a bound check box would, and so covers its setter as well.
    panel->setProperty("checkAtStartup", false);
    EXPECT_FALSE(panel->CheckAtStartup());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(Stored().CheckForUpdatesAtStartup());
    // A save that succeeds says nothing; only a failed one uses the status.
    EXPECT_EQ(panel->Status(), QStringLiteral(""));
    // Another owner of the shared record switches it back: the panel shows it.
    m_settings->Change([](const AppSettings& s) { return s.WithCheckForUpdatesAtStartup(true); });
    EXPECT_TRUE(panel->CheckAtStartup());
    EXPECT_EQ(changed.count(), 2);

    // A settings path below a plain file cannot be written.
    const QString blocker = QDir(m_dir.path()).filePath(QStringLiteral("blocker"));
    {
        // Leaves an empty plain file behind when the scope closes it. The path
        // blocker/app-settings.json then needs a folder where this file stands, so saving fails.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Has a settings service of its own on that path; m_settings and the first panel are not
    // touched.
    UpdateCheckViewModel stuck(std::make_shared<SettingsService>(
                                   std::make_shared<SettingsStore>(blocker + QStringLiteral("/app-settings.json"))),
        Checker(), V("1.0.0"));
    stuck.SetCheckAtStartup(false);
    EXPECT_FALSE(stuck.CheckAtStartup()) << "the choice holds for this run";
    // The message is formatted with an empty argument and trimmed, which leaves its fixed
    // beginning. Only that is compared, because the reason that follows depends on the system.
    // This works as long as the argument stands at the end of the message.
    EXPECT_TRUE(stuck.Status().startsWith(
        ViewModelBase::FormatText(QString::fromLatin1(UpdateCheckViewModel::SettingsSaveFailedKey), QStringLiteral(""))
            .trimmed()))
        << stuck.Status().toStdString();
}

TEST_F(UpdateCheckTest, LinksAreOfferedOnlyAsHttpsAddresses)
{
    // May be empty on a platform without a key of its own, which is why the download check below
    // has two branches.
    const QString platformKey = UpdateChecker::CurrentPlatformKey();
    const QString fallback = QString::fromLatin1(UpdateCheckViewModel::FallbackDownloadAddress);
    EXPECT_EQ(fallback.size(), 40);

    auto panel = MakePanel();
    EXPECT_EQ(panel->GetPlatformDownloadLink(), fallback) << "no result yet";
    EXPECT_EQ(panel->GetResultLink(), QStringLiteral(""));
    EXPECT_FALSE(panel->HasResultLink());

    // Releases are looked up by platform key, so the entry is built with the key of the machine
    // the test runs on: {"<key>": {"url": "..."}}.
    const QByteArray releases
        = R"({")" + platformKey.toLatin1() + R"(": {"url": "https://bridge-client.example/bridge.tar.gz"}})";
    Serve(Manifest("1.2.0", nullptr, "https://bridge-client.example/news", releases.constData()));
    CheckNow(*panel);
    EXPECT_EQ(panel->GetResultLink(), QStringLiteral("https://bridge-client.example/news"));
    EXPECT_TRUE(panel->HasResultLink());
    if (platformKey.isEmpty())
        EXPECT_EQ(panel->GetPlatformDownloadLink(), fallback);
    else
        EXPECT_EQ(panel->GetPlatformDownloadLink(), QStringLiteral("https://bridge-client.example/bridge.tar.gz"));

    // No entry in either column is an https address: local files, a script, a settings page, plain
    // http and a bare file name. The link and the download of a row are judged separately, so each
    // getter has to turn its own down.
    const struct {
        const char* link;
        const char* download;
    } unsafe[] = {
        {"file:///etc/passwd", "file:///usr/bin/xterm"},
        {"javascript:alert(1)", "http://bridge-client.example/bridge.tar.gz"},
        {"ms-settings:privacy", "bridge.tar.gz"},
    };
    // The panel starts with the two https links accepted above, so a refused address must also
    // push out the old one.
    for (const auto& c : unsafe) {
        const QByteArray r = R"({")" + platformKey.toLatin1() + R"(": {"url": ")" + c.download + R"("}})";
        Serve(Manifest("1.2.0", nullptr, c.link, r.constData()));
        CheckNow(*panel);
        // The manifest itself is accepted, so the empty link comes from the check on the address
        // and not from a failed result.
        ASSERT_TRUE(panel->LastResult()->Manifest()) << c.link;
        EXPECT_EQ(panel->GetResultLink(), QStringLiteral("")) << c.link;
        EXPECT_FALSE(panel->HasResultLink()) << c.link;
        // A refused download falls back to the general address, whereas a refused result link
        // becomes empty and takes its button away.
        EXPECT_EQ(panel->GetPlatformDownloadLink(), fallback) << c.download;
    }
}

TEST_F(UpdateCheckTest, ACancelledStartUpCheckEndsQuietlyAndChecksNeverOverlap)
{
    // Holds the check open, so that the test decides when it ends.
    m_server.NeverAnswer();
    auto panel = MakePanel();
    platform::CancellationSource cancel;
    bool done = false;
    auto startup = StartUp(panel.get(), cancel.Token(), &done);
    // Waits until the request has arrived; a cancel before that would not show that a request
    // under way is ended.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_server.RequestCount() == 1; }));
    EXPECT_TRUE(panel->IsChecking());
    // The start-up check does not go through the command, so the command's own state cannot tell
    // that a check is running. IsChecking covers both ways in.
    EXPECT_FALSE(panel->CheckCommand()->IsRunning());

    // A second check while one runs returns at once and asks nothing.
    CheckNow(*panel);
    EXPECT_TRUE(panel->IsChecking());
    // Still the one request of the start-up check.
    EXPECT_EQ(m_server.RequestCount(), 1);

    cancel.Cancel();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return done; }));
    EXPECT_FALSE(panel->IsChecking());
    // A cancelled check leaves no result at all, unlike a start-up check whose server fails, which
    // keeps its result and only stays silent.
    EXPECT_FALSE(panel->LastResult());
    EXPECT_EQ(panel->Status(), QStringLiteral(""));
}

TEST_F(UpdateCheckTest, ClosingThePanelDuringACheckEndsTheCheck)
{
    m_server.NeverAnswer();
    auto panel = MakePanel();
    // Becomes null when the command is deleted, so it can be asked after the panel is gone.
    QPointer<vitrine::AsyncCommand> command = panel->CheckCommand();
    EXPECT_TRUE(command->Execute());
    // The panel must go while its request is open, so the test first waits for the request to
    // arrive.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_server.RequestCount() == 1; }));
    EXPECT_TRUE(panel->IsChecking());
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_EQ(panel->Status(), ViewModelBase::Text(QString::fromLatin1(UpdateCheckViewModel::CheckingKey)));
    panel.reset();
    // The command belongs to the panel and goes with it, even in the middle of a run.
    EXPECT_FALSE(command);
    // Let the aborted reply and the ended coroutines settle.
    testsupport::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
}

TEST_F(UpdateCheckTest, TheProgramVersionDropsBuildMetadata)
{
    const struct {
        const char* informational;
        const char* numeric;
        const char* version;
        const char* text;
    } cases[] = {
        {"1.4.2+build.17.abc", "", "1.4.2", "1.4.2"},
        {"1.4.2", "9.9.9", "1.4.2", "1.4.2"},
        {"1.4", "", "1.4", "1.4.0"},
        {"2.0.1.9", "", "2.0.1.9", "2.0.1"},
        {"", "3.1.4", "3.1.4", "3.1.4"},
        {"", "", UpdateCheckViewModel::FallbackVersionText, UpdateCheckViewModel::FallbackVersionText},
        {"release candidate", "", "0.0.0", "0.0.0"},
        {"+1.2.3", "", "0.0.0", "0.0.0"},
        {"1.2-beta+x", "", "0.0.0", "0.0.0"},
    };
    for (const auto& c : cases) {
        const VersionNumber version = UpdateCheckViewModel::ParseProgramVersion(
            QString::fromLatin1(c.informational), QString::fromLatin1(c.numeric));
        // Compares the version with all its parts; the shown text is checked apart from it,
        // because it drops the fourth.
        EXPECT_EQ(version, V(c.version)) << c.informational;
        UpdateCheckViewModel panel(NewSettings(), Checker(), version);
        EXPECT_EQ(panel.CurrentVersionText(), QString::fromLatin1(c.text)) << c.informational;
        EXPECT_EQ(panel.property("currentVersionText").toString(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(QString::fromLatin1(UpdateCheckViewModel::FallbackVersionText).size(), 5);

    // The build stamps a version that parses.
    const VersionNumber built = UpdateCheckViewModel::ReadProgramVersion();
    EXPECT_GE(built.Components().size(), 3u);
    // 0.0.0 is what a text that does not parse turns into.
    EXPECT_NE(built, V("0.0.0"));
    // A panel made without a version takes that of the program.
    EXPECT_EQ(UpdateCheckViewModel(NewSettings(), Checker()).CurrentVersion(), built);
}

} // namespace
