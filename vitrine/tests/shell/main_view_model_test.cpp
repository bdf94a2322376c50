// The root view model on the real settings and profile files of the private XDG folder: a
// fresh start, saved preferences applied, each preference change written once, the tab rules,
// damaged files at start, the shared settings record, and the key bar signed on to the
// loopback host through the root's own connect.

#include "vitrine/shell/main_view_model.h"

#include "file_write_counter.h"

#include "keel/backup/library_backup_service.h"
#include "keel/settings/profile_store.h"
#include "keel/settings/settings_store.h"
#include "keel/settings/update_checker.h"
#include "keel/tests/terminal/telnet_test_support.h"
#include "ledger/data_feature_switches.h"
#include "ledger/odbc/odbc_connector.h"
#include "loupe/model/sql_host_channel.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "testing/host5250/record_builder.h"
#include "vitrine/agents/agent_panel_view_model.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/terminal/key_binding_catalog.h"
#include "vitrine/toolkit/app_themes.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/window_title.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"
#include "vitrine/workspace/host_access_provider.h"

#include "qml_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaProperty>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <functional>
#include <memory>

// Lets a failed comparison show the text in quotes. It stands in the global namespace, outside the
// unnamed one, because the test framework finds it through the namespace of QString.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using keel::AppSettings;
using keel::ProfileStore;
using keel::SettingsStore;
using keel::TerminalKey;
using telnettest::LoopbackHost;
using vitrine::KeyBarButton;
using vitrine::KeyBarButtonKind;
using vitrine::MainViewModel;
using vitrine::SessionTab;
using vitrine::SettingsService;
using vitrine::TerminalPalette;
using vitrine::TerminalSessionViewModel;
using vitrine::ViewModelBase;
using namespace std::chrono_literals;

namespace {

// Looks the key up as the view models do, in the language set at the time of the call, so an
// expectation has to be built after a language switch and not before.
QString Text(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

// The title a tab with this number has in the current language; in Spanish TabTitle(2) is "Sesión
// 2".
QString TabTitle(int number)
{
    return ViewModelBase::FormatText(QString::fromLatin1(MainViewModel::SessionTitleKey), qint32(number));
}

// A failed ASSERT in here ends this helper and not the calling test. The file is closed when the
// helper returns, so a root made afterwards reads the whole content.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Terminal() is null on a tab that has not connected, so the row is replaced by a marker that
// matches no screen text and makes a failure message clear.
QString Row(const TerminalSessionViewModel& terminal, int row)
{
    return terminal.Terminal() ? terminal.Terminal()->Screen().RowText(row).trimmed() : QStringLiteral("<no terminal>");
}

// The first button of the bar with that kind (and key, for attention keys).
KeyBarButton FindButton(const QList<KeyBarButton>& bar, KeyBarButtonKind kind, TerminalKey key = TerminalKey(0))
{
    for (const KeyBarButton& button : bar) {
        // Both parts have to match. For kinds other than attention keys the caller leaves out the
        // key, and 0 is compared with the key of the button.
        if (button.Kind() == kind && button.Key() == key)
            return button;
    }
    // A miss marks the test as failed but does not stop it; the caller goes on with a default
    // button.
    ADD_FAILURE() << "no such button";
    return {};
}

// Each test gets an empty data folder and makes its roots through MakeRoot, after writing the
// files they are to find. The fixture owns the roots and ends them before it resets the language
// and the theme, which belong to the process and not to a root.
class MainViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts as a fresh installation, whatever ran before in this process.
        QDir(platform::ApplicationDataFolder()).removeRecursively();
        // The folder is made again at once, so a test can put files there before its root exists.
        ASSERT_TRUE(QDir().mkpath(platform::ApplicationDataFolder()));
    }

    void TearDown() override
    {
        // Disposal is awaited before the root is deleted, because it is asynchronous and still
        // needs the object.
        for (std::unique_ptr<MainViewModel>& root : m_roots) {
            testsupport::Run(root->DisposeAsync());
            root.reset();
        }
        // Objects handed to a deferred delete are destroyed here, so they cannot react to the
        // language and theme changes below or live on into the next test.
        testsupport::WindowHarness::RunDeferredDeletes();
        vitrine::LocalizationService::Instance()->SetLanguage(0);
        vitrine::AppThemes::Apply(0);
    }

    // A root on the default files whose update check asks no server (its checker has no
    // address); the fixture disposes it.
    MainViewModel& MakeRoot(std::optional<std::chrono::milliseconds> splash = 0ms)
    {
        // The root and its update check get the same service, so both change one settings record.
        // APanelSavingItsLastLibraryKeepsThemeAndZoomChangedSince depends on that.
        auto settings = std::make_shared<SettingsService>();
        auto checker = std::make_shared<keel::UpdateChecker>(keel::UpdateCheckOptions(QUrl(), QString(), 1s));
        auto* update = new vitrine::UpdateCheckViewModel(settings, checker, keel::VersionNumber({1, 0, 0}));
        m_roots.push_back(std::make_unique<MainViewModel>(settings, nullptr, splash, update));
        // The reference stays valid when a test makes further roots: the vector may move its
        // pointers as it grows, but not the objects they point to.
        return *m_roots.back();
    }

    // A new store reads the file again on each call, so this is what is on disk and not what a
    // root has in memory.
    static AppSettings Stored() { return SettingsStore().Load(); }

    // Fills in the root's own form and runs its connect command to the end. It checks nothing
    // itself, so callers look at IsConnected. An empty terminal type leaves the form's own choice
    // in place.
    static void Connect(MainViewModel& root, const LoopbackHost& host, const QString& terminalType = {})
    {
        vitrine::ProfileFormViewModel* form = root.ProfileForm();
        form->SetHost(QStringLiteral("127.0.0.1"));
        form->SetPortText(QString::number(host.Options().Port()));
        if (!terminalType.isEmpty())
            form->SetTerminalType(terminalType);
        testsupport::Run(root.ConnectCommand()->ExecuteAsync());
    }

    // Passes the button as a variant through the command, so the conversion from the variant is
    // covered as well.
    static void Press(MainViewModel& root, const KeyBarButton& button)
    {
        testsupport::Run(root.ExecuteKeyBarButtonCommand()->ExecuteAsync(QVariant::fromValue(button)));
    }

    // Counts the flags on the tabs themselves. SelectedSession alone would not show a second tab
    // whose flag was left on.
    static int SelectedCount(const MainViewModel& root)
    {
        int selected = 0;
        for (const SessionTab* tab : root.Sessions()->ToList())
            selected += tab->IsSelected() ? 1 : 0;
        return selected;
    }

    // Roots are held to the end of the test and disposed in TearDown, after the test's local
    // objects are gone.
    std::vector<std::unique_ptr<MainViewModel>> m_roots;
};

TEST_F(MainViewModelTest, AFreshInstallationHasOneTabTheConnectionPanelAndTheSplashForItsTime)
{
    EXPECT_EQ(MainViewModel::DefaultSplashDuration, 3s);
    // Started before the root is made, so the time measured includes the whole splash and cannot
    // come out shorter than its 300 ms.
    QElapsedTimer clock;
    clock.start();
    MainViewModel& root = MakeRoot(300ms);

    ASSERT_EQ(root.Sessions()->Count(), 1);
    SessionTab* tab = root.SelectedSession();
    ASSERT_EQ(tab, root.Sessions()->At(0));
    EXPECT_TRUE(tab->IsSelected());
    EXPECT_EQ(tab->Title(), TabTitle(1));
    EXPECT_EQ(tab->DisplayName(), tab->Title());
    EXPECT_FALSE(tab->IsConnected());
    EXPECT_EQ(root.CurrentTerminal(), tab->Terminal());
    // A single tab does not count as closable, though the close command still works on it and puts
    // a new tab in its place, as TabsOpenCloseAndKeepOneSelected shows.
    EXPECT_FALSE(root.CanCloseSession());
    EXPECT_TRUE(root.IsConnectionPanelOpen());
    EXPECT_EQ(root.WindowTitleText(), vitrine::WindowTitle::Compose(QString()));
    EXPECT_FALSE(root.HasStartupNotice());

    // The default record's preferences, on the root and on the tab's terminal.
    const AppSettings defaults;
    EXPECT_EQ(root.PaletteName(), TerminalPalette::GreenPhosphor().Name());
    // The same value on the root and on the terminal shows that the preference was handed on to
    // the tab and not just read.
    EXPECT_EQ(tab->Terminal()->PaletteName(), root.PaletteName());
    EXPECT_TRUE(root.IsGuideModeOff());
    EXPECT_TRUE(root.IsTheme0());
    EXPECT_EQ(root.ThemeVariant(), vitrine::Theme::Variant::Dark);
    EXPECT_TRUE(root.IsLanguage0());
    EXPECT_EQ(root.IsUpperKeyBarVisible(), defaults.UpperKeyBarVisible());
    EXPECT_EQ(root.IsLowerKeyBarVisible(), defaults.LowerKeyBarsVisible());
    EXPECT_EQ(root.MinimumFontSize(), defaults.MinimumFontSize());
    EXPECT_EQ(root.Zoom(), 1.0);
    EXPECT_EQ(tab->Terminal()->IsAlarmEnabled(), defaults.AlarmEnabled());

    // The splash for its time, then the connection panel alone.
    EXPECT_TRUE(root.IsSplashVisible());
    QSignalSpy splash(&root, &MainViewModel::isSplashVisibleChanged);
    QSignalSpy anyPanel(&root, &MainViewModel::isAnyPanelOpenChanged);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !root.IsSplashVisible(); }));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(splash.count(), 1);
    EXPECT_TRUE(root.IsAnyPanelOpen());
    // The connection panel was open behind the splash all along, so the end of the splash leaves
    // the combined value true and sends no signal.
    EXPECT_EQ(anyPanel.count(), 0);

    // Starting reads the files and writes none.
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::DefaultFilePath()));
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::DefaultFilePath()));
}

TEST_F(MainViewModelTest, TheSplashCanCloseEarlyAndANonPositiveDurationShowsNone)
{
    // No duration given means that the root uses its own default, the three seconds checked in the
    // test above. It is closed by hand here, so the test does not wait for it.
    MainViewModel& standard = MakeRoot(std::nullopt);
    EXPECT_TRUE(standard.IsSplashVisible()) << "the default duration";
    standard.CloseSplashCommand()->Execute();
    EXPECT_FALSE(standard.IsSplashVisible());
    // Closing a splash that is already gone is allowed and changes nothing.
    standard.CloseSplash();
    EXPECT_FALSE(standard.IsSplashVisible());

    EXPECT_FALSE(MakeRoot(0ms).IsSplashVisible());
    // The return value tells whether a splash was shown, so a negative duration gives false.
    EXPECT_FALSE(standard.ShowSplash(-1ms));
    EXPECT_FALSE(standard.IsSplashVisible());
}

TEST_F(MainViewModelTest, SavedPreferencesAreAppliedAtStart)
{
    // Saved before the root is made, because the preferences are read while it is built. The
    // checks below then look at the root, at its terminal and at the language service, which each
    // have to receive their share.
    SettingsStore().Save(AppSettings()
                             .WithPaletteName(TerminalPalette::AmberPhosphor().Name())
                             .WithGuideMode(keel::TerminalGuideMode::CrosshairRuler)
                             .WithTheme(keel::ThemeChoice::Light)
                             .WithLanguage(keel::InterfaceLanguage::Spanish)
                             .WithUpperKeyBarVisible(false)
                             .WithLowerKeyBarsVisible(true)
                             .WithMinimumFontSize(13)
                             .WithZoom(2.5)
                             .WithAlarmEnabled(false));
    MainViewModel& root = MakeRoot();
    const TerminalSessionViewModel* terminal = root.CurrentTerminal();
    EXPECT_EQ(root.PaletteName(), TerminalPalette::AmberPhosphor().Name());
    EXPECT_EQ(terminal->PaletteName(), TerminalPalette::AmberPhosphor().Name());
    EXPECT_TRUE(root.IsGuideModeRuler());
    // The terminal keeps the guide mode as a number: the crosshair ruler is 1, the same number
    // that SetGuideModeCommand takes.
    EXPECT_EQ(terminal->GuideMode(), 1);
    // Theme numbers follow the commands: 0 is Dark, 1 DarkNeutral and 2 Light. Languages count the
    // same way, 0 for English and 1 for Spanish.
    EXPECT_TRUE(root.IsTheme2());
    EXPECT_TRUE(root.IsLanguage1());
    EXPECT_EQ(vitrine::LocalizationService::Instance()->Language(), 1);
    EXPECT_FALSE(root.IsUpperKeyBarVisible());
    EXPECT_TRUE(root.IsLowerKeyBarVisible());
    EXPECT_EQ(root.MinimumFontSize(), 13.0);
    EXPECT_TRUE(root.HasMinimumFontSize());
    EXPECT_EQ(root.Zoom(), 2.5);
    EXPECT_FALSE(terminal->IsAlarmEnabled());
    EXPECT_EQ(root.Sessions()->At(0)->Title(), TabTitle(1)) << "titled in the saved language";

    // The saved theme is what the views read; theme 0 gives back its own colours.
    const vitrine::Theme& theme = vitrine::Theme::Instance();
    EXPECT_EQ(theme.CurrentVariant(), vitrine::Theme::Variant::Light);
    EXPECT_EQ(root.ThemeVariant(), vitrine::Theme::Variant::Light);
    // The same key is read again below under theme 0 and has to give 0x59DDD2 there, so the two
    // checks together prove that the colours change with the theme.
    EXPECT_EQ(theme.color(QStringLiteral("ToneTealHover")), QColor(0x35807A));
    QSignalSpy themeChanges(&root, &MainViewModel::themeChanged);
    root.SelectThemeCommand()->Execute(0);
    // One switch sends one signal, although the flags and the variant change together.
    EXPECT_EQ(themeChanges.count(), 1);
    EXPECT_TRUE(root.IsTheme0());
    EXPECT_EQ(theme.CurrentVariant(), vitrine::Theme::Variant::Dark);
    const std::pair<const char*, QRgb> theme0[] = {{"ToneTealHover", 0x59DDD2}, {"ToneTealPressed", 0x2DB6AA},
        {"ToneTealSurface", 0x144548}, {"ToneTealMuted", 0x1C6766}};
    // QColor made from such a number ignores the alpha part and is opaque, so the values can be
    // written as plain red, green and blue.
    for (const auto& [key, colour] : theme0)
        EXPECT_EQ(theme.color(QString::fromLatin1(key)), QColor(colour)) << key;
    EXPECT_EQ(Stored().Theme(), keel::ThemeChoice::Dark);
}

TEST_F(MainViewModelTest, AnUnknownPaletteGivesGreenAndAProfilesOwnLanguageWinsAtStart)
{
    SettingsStore().Save(
        AppSettings().WithPaletteName(QStringLiteral("Plasma")).WithLanguage(keel::InterfaceLanguage::English));
    // The profile is in Spanish and the saved settings are in English, so the result shows which
    // of the two decides at start.
    ProfileStore().SaveAll({keel::ConnectionProfile()
                                .WithName(QStringLiteral("madrid"))
                                .WithHost(QStringLiteral("madrid.example"))
                                .WithLanguage(keel::InterfaceLanguage::Spanish)});
    MainViewModel& root = MakeRoot();
    EXPECT_EQ(root.PaletteName(), TerminalPalette::GreenPhosphor().Name());
    // The single saved profile is selected without any action by the user; this is what brings its
    // language in.
    ASSERT_TRUE(root.ProfileForm()->SelectedProfile());
    EXPECT_TRUE(root.IsLanguage1());
    EXPECT_EQ(vitrine::LocalizationService::Instance()->Language(), 1);
    EXPECT_EQ(Stored().Language(), keel::InterfaceLanguage::English)
        << "the profile's language is not saved as the default";
}

// Each preference change is written through at once, as one whole save of the real file.
TEST_F(MainViewModelTest, EachPreferenceChangeIsSavedOnce)
{
    MainViewModel& root = MakeRoot();
    // With a second tab open, the checks after the loop can tell a change sent to each tab from
    // one sent to the selected tab alone.
    root.NewSessionCommand()->Execute();
    const QList<SessionTab*> tabs = root.Sessions()->ToList();
    ASSERT_EQ(tabs.size(), 2);
    // The file exists first: a first save creates it by linking a nameless temporary file,
    // which the counter does not see as a write.
    SettingsStore().Save(root.Settings());
    shelltest::FileWriteCounter writes(SettingsStore::DefaultFilePath());

    const AppSettings defaults;
    // One row per preference: act runs the command as the menu would, and saved looks for the new
    // value in the record read back from disk.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<bool(const AppSettings&)> saved;
    };
    // The order matters for the zoom rows: the first goes from 1.0 to 1.25 and the second comes
    // back to 1.0. The values left by the other rows are what the checks after the loop expect.
    const Step steps[] = {
        {"palette", [&] { root.SelectPaletteCommand()->Execute(TerminalPalette::Paper().Name()); },
            [](const AppSettings& s) { return s.PaletteName() == TerminalPalette::Paper().Name(); }},
        {"guide mode", [&] { root.SetGuideModeCommand()->Execute(1); },
            [](const AppSettings& s) { return s.GuideMode() == keel::TerminalGuideMode::CrosshairRuler; }},
        {"theme", [&] { root.SelectThemeCommand()->Execute(1); },
            [](const AppSettings& s) { return s.Theme() == keel::ThemeChoice::DarkNeutral; }},
        {"language", [&] { root.SelectLanguageCommand()->Execute(1); },
            [](const AppSettings& s) { return s.Language() == keel::InterfaceLanguage::Spanish; }},
        {"upper key bar", [&] { root.ToggleUpperKeyBarCommand()->Execute(); },
            [&](const AppSettings& s) { return s.UpperKeyBarVisible() != defaults.UpperKeyBarVisible(); }},
        {"lower key bars", [&] { root.ToggleLowerKeyBarsCommand()->Execute(); },
            [](const AppSettings& s) { return s.LowerKeyBarsVisible(); }},
        {"alarm", [&] { root.ToggleAlarmCommand()->Execute(); },
            [](const AppSettings& s) { return !s.AlarmEnabled(); }},
        {"terminal font", [&] { root.ToggleMinimumFontSizeCommand()->Execute(); },
            [](const AppSettings& s) { return s.MinimumFontSize() == 13.0; }},
        {"zoom in", [&] { root.ZoomInCommand()->Execute(); }, [](const AppSettings& s) { return s.Zoom() == 1.25; }},
        {"zoom out", [&] { root.ZoomOutCommand()->Execute(); }, [](const AppSettings& s) { return s.Zoom() == 1.0; }},
    };
    for (const Step& step : steps) {
        step.act();
        // Counts the writes since the last call, so a change that saved twice, or one still
        // waiting to be saved, fails under the name of its step.
        EXPECT_EQ(writes.Take(), 1) << step.name;
        EXPECT_TRUE(step.saved(Stored())) << step.name;
    }
    // Every tab's terminal follows what concerns it.
    for (const SessionTab* tab : tabs) {
        EXPECT_EQ(tab->Terminal()->PaletteName(), TerminalPalette::Paper().Name());
        EXPECT_EQ(tab->Terminal()->GuideMode(), 1);
        EXPECT_FALSE(tab->Terminal()->IsAlarmEnabled());
    }
    EXPECT_EQ(vitrine::LocalizationService::Instance()->Language(), 1);

    // Nothing changes, nothing is written: the current language again, zoom past its ends.
    root.SelectLanguageCommand()->Execute(1);
    // The zoom is 1.0 again after the table, which is its lower end, so this step has nowhere to
    // go and saves nothing.
    root.ZoomOutCommand()->Execute();
    EXPECT_EQ(root.Zoom(), 1.0);
    EXPECT_EQ(writes.Take(), 0);
    for (int i = 0; i < 6; ++i)
        root.ZoomInCommand()->Execute();
    // Six steps of 0.25 lead from 1.0 to 2.5, each with a write of its own.
    EXPECT_EQ(root.Zoom(), 2.5);
    EXPECT_EQ(writes.Take(), 6);
    root.SetZoom(9.0);
    // 9.0 is brought down to the upper end, 6.0. That is one write; the zoom-in that follows
    // cannot go higher and adds none.
    EXPECT_EQ(root.Zoom(), 6.0);
    root.ZoomInCommand()->Execute();
    EXPECT_EQ(root.Zoom(), 6.0);
    EXPECT_EQ(writes.Take(), 1);
    root.ResetZoomCommand()->Execute();
    EXPECT_EQ(Stored().Zoom(), 1.0);
    root.ToggleMinimumFontSizeCommand()->Execute();
    // The table switched the font size from 0 to 13, so the same toggle now brings it back to 0.
    // Together with the zoom reset that makes two writes.
    EXPECT_EQ(Stored().MinimumFontSize(), 0.0);
    EXPECT_EQ(writes.Take(), 2);

    // A palette the menu does not offer is refused and changes nothing.
    EXPECT_THROW(root.SelectPalette(nullptr), platform::ArgumentNullError);
    EXPECT_FALSE(root.SelectPaletteCommand()->Execute(QStringLiteral("Plasma")));
    EXPECT_EQ(root.PaletteName(), TerminalPalette::Paper().Name());
    EXPECT_EQ(writes.Take(), 0);
}

TEST_F(MainViewModelTest, TabsOpenCloseAndKeepOneSelected)
{
    MainViewModel& root = MakeRoot();
    QSignalSpy canClose(&root, &MainViewModel::canCloseSessionChanged);
    QSignalSpy strip(&root, &MainViewModel::isSessionTabStripVisibleChanged);

    // Closing the only tab leaves a new one, selected, with the connection panel open.
    QPointer<SessionTab> only = root.SelectedSession();
    // Closed first, so that finding the panel open further down can only come from the new tab.
    root.CloseConnectionPanelCommand()->Execute();
    testsupport::Run(root.CloseSessionCommand()->ExecuteAsync(QVariant::fromValue<QObject*>(only.data())));
    ASSERT_EQ(root.Sessions()->Count(), 1);
    EXPECT_NE(root.SelectedSession(), only.data());
    EXPECT_TRUE(root.SelectedSession()->IsSelected());
    EXPECT_TRUE(root.IsConnectionPanelOpen());
    EXPECT_EQ(root.SelectedSession()->Title(), TabTitle(1));
    // The closed tab is only marked for deletion, so its guarded pointer turns null when the
    // deferred deletes have run and not before.
    testsupport::WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(only.isNull()) << "a closed tab is deleted once disposed";
    // There was one tab before and there is one after, so the replacement must not be seen from
    // outside as a moment in which a tab could be closed.
    EXPECT_EQ(canClose.count(), 0);

    // New tabs are appended, selected and numbered after the open ones.
    root.CloseConnectionPanelCommand()->Execute();
    root.NewSessionCommand()->Execute();
    EXPECT_TRUE(root.IsConnectionPanelOpen());
    root.NewSessionCommand()->Execute();
    const QList<SessionTab*> three = root.Sessions()->ToList();
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[1]->Title(), TabTitle(2));
    EXPECT_EQ(three[2]->Title(), TabTitle(3));
    EXPECT_EQ(root.SelectedSession(), three[2]);
    EXPECT_TRUE(root.CanCloseSession());
    EXPECT_TRUE(root.IsSessionTabStripVisible());
    // The value changes when the second tab opens. The third leaves it true, so no further signal
    // is sent.
    EXPECT_EQ(canClose.count(), 1);
    EXPECT_EQ(strip.count(), 1);
    EXPECT_EQ(SelectedCount(root), 1);

    // Closing the selected middle tab selects the one that moved into its place.
    root.SelectSessionCommand()->Execute(QVariant::fromValue<QObject*>(three[1]));
    // Run without an argument, the close command takes the selected tab.
    testsupport::Run(root.CloseSessionCommand()->ExecuteAsync());
    EXPECT_EQ(root.Sessions()->ToList(), (QList<SessionTab*>{three[0], three[2]}));
    // The closed tab had index 1 and three[2] has moved to index 1, so the selection stays in the
    // same place of the strip.
    EXPECT_EQ(root.SelectedSession(), three[2]);
    EXPECT_EQ(SelectedCount(root), 1);

    // Closing a tab that is not selected keeps the selection; closing the selected last tab
    // selects the new last one.
    root.NewSessionCommand()->Execute();
    // The tabs titled 1 and 3 are open, so the new one gets 2 + 1 = 3 and for a while that title
    // appears twice.
    SessionTab* fourth = root.Sessions()->At(2);
    EXPECT_EQ(fourth->Title(), TabTitle(3)) << "numbers count the open tabs";
    testsupport::Run(root.CloseSessionAsync(three[0]));
    EXPECT_EQ(root.SelectedSession(), fourth);
    testsupport::Run(root.CloseSessionAsync(fourth));
    // The closed tab was the last one and nothing moved into its place, so the selection falls
    // back to the tab before it.
    EXPECT_EQ(root.SelectedSession(), three[2]);
    EXPECT_EQ(SelectedCount(root), 1);
    EXPECT_FALSE(root.CanCloseSession());
    EXPECT_FALSE(root.IsSessionTabStripVisible());
    // One change up at the second tab and one down on the return to a single tab; the openings and
    // closings in between send nothing.
    EXPECT_EQ(canClose.count(), 2);
    EXPECT_EQ(strip.count(), 2);

    // With tabs 1 and 2 open and tab 1 closed, the next tab is number 2 again.
    root.NewSessionCommand()->Execute();
    testsupport::Run(root.CloseSessionAsync(root.Sessions()->At(0)));
    root.NewSessionCommand()->Execute();
    EXPECT_EQ(root.Sessions()->At(0)->Title(), TabTitle(2));
    EXPECT_EQ(root.Sessions()->At(1)->Title(), TabTitle(2));

    // No tab, or another root's tab, changes nothing.
    MainViewModel& other = MakeRoot();
    SessionTab* foreign = other.SelectedSession();
    // Taken before the four calls below, so that order, number and selection can be compared with
    // the state they must leave alone.
    const QList<SessionTab*> before = root.Sessions()->ToList();
    SessionTab* selected = root.SelectedSession();
    testsupport::Run(root.CloseSessionAsync(nullptr));
    testsupport::Run(root.CloseSessionCommand()->ExecuteAsync(QVariant::fromValue<QObject*>(foreign)));
    root.SelectSessionCommand()->Execute(QVariant::fromValue<QObject*>(foreign));
    // An empty variant stands for no tab and keeps the selection, where the close command without
    // an argument would take the selected tab.
    root.SelectSessionCommand()->Execute(QVariant());
    EXPECT_EQ(root.Sessions()->ToList(), before);
    EXPECT_EQ(root.SelectedSession(), selected);
    EXPECT_EQ(other.Sessions()->Count(), 1);
}

// Connecting over a connected tab and closing one end a session the user may still work in:
// both ask first, naming the host, and do nothing until agreed; a tab that is not connected
// closes at once.
TEST_F(MainViewModelTest, EndingAConnectedSessionAsksFirstNamingTheHost)
{
    // A local object, so it is gone before TearDown disposes the root; a session still connected
    // then loses its host first.
    LoopbackHost host(QStringLiteral("signon"));
    MainViewModel& root = MakeRoot();
    // The root has one question object and uses it for connecting as well as for closing tabs, so
    // this reference serves the whole test.
    vitrine::SessionEndConfirmation& question = *root.Confirmation();
    Connect(root, host);
    TerminalSessionViewModel* first = root.CurrentTerminal();
    ASSERT_TRUE(first->IsConnected());
    EXPECT_FALSE(question.IsOpen()) << "connecting a tab that is not connected asks nothing";
    EXPECT_FALSE(root.IsAnyPanelOpen());

    // Connect again: asked, and the session stays until the answer.
    testsupport::Run(root.ConnectCommand()->ExecuteAsync());
    ASSERT_TRUE(question.IsOpen());
    EXPECT_TRUE(root.IsAnyPanelOpen()) << "the question holds the keyboard like a panel";
    EXPECT_EQ(question.TextShown(),
        ViewModelBase::FormatText(
            QString::fromLatin1(vitrine::SessionEndConfirmation::ConnectKey), QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(question.TextShown().contains(QStringLiteral("“127.0.0.1”")));
    vitrine::LocalizationService::Instance()->SetLanguage(1);
    // The quotation marks change as well, which shows that the text is put together from its key
    // and the host name for the current language and not kept as a finished string.
    EXPECT_TRUE(question.TextShown().contains(QStringLiteral("«127.0.0.1»"))) << "the question follows the language";
    vitrine::LocalizationService::Instance()->SetLanguage(0);
    question.CancelCommand()->Execute();
    EXPECT_FALSE(question.IsOpen());
    EXPECT_TRUE(first->IsConnected());
    // Made after the cancelled attempt, so it counts just the second one: nothing while the
    // question is open, then the two changes after the answer.
    QSignalSpy sessions(first, &TerminalSessionViewModel::terminalChanged);
    testsupport::Run(root.ConnectCommand()->ExecuteAsync());
    EXPECT_EQ(sessions.count(), 0);
    testsupport::Run(question.AcceptCommand()->ExecuteAsync());
    EXPECT_FALSE(question.IsOpen());
    EXPECT_TRUE(first->IsConnected());
    EXPECT_EQ(sessions.count(), 2) << "the old session let go, a new one after the answer";

    // Closing the connected tab: asked; kept on cancel, closed on accept.
    root.NewSessionCommand()->Execute();
    ASSERT_EQ(root.Sessions()->Count(), 2);
    // The new tab is the selected one, so the connected tab in the background has to be passed to
    // the close command as its argument.
    SessionTab* connected = root.Sessions()->At(0);
    testsupport::Run(root.CloseSessionCommand()->ExecuteAsync(QVariant::fromValue<QObject*>(connected)));
    ASSERT_TRUE(question.IsOpen());
    EXPECT_EQ(question.TextShown(),
        ViewModelBase::FormatText(
            QString::fromLatin1(vitrine::SessionEndConfirmation::CloseTabKey), QStringLiteral("127.0.0.1")));
    // Called directly this time, where the first half of the test went through the commands; both
    // ways have to act the same.
    question.Cancel();
    EXPECT_EQ(root.Sessions()->Count(), 2);
    testsupport::Run(root.CloseSessionCommand()->ExecuteAsync(QVariant::fromValue<QObject*>(connected)));
    testsupport::Run(question.AcceptAsync());
    EXPECT_EQ(root.Sessions()->Count(), 1);

    // The tab left is not connected: it closes without a word, and the window may close.
    EXPECT_TRUE(root.confirmWindowClose());
    testsupport::Run(root.CloseSessionCommand()->ExecuteAsync());
    EXPECT_FALSE(question.IsOpen());
    // The count is the same as before because closing the only tab opens a new one; what matters
    // here is that no question came up.
    EXPECT_EQ(root.Sessions()->Count(), 1);
}

// Texts made before a language switch follow it: the tab titles and the connected status.
TEST_F(MainViewModelTest, TabTitlesAndTheStatusFollowALanguageSwitch)
{
    LoopbackHost host(QStringLiteral("signon"));
    MainViewModel& root = MakeRoot();
    Connect(root, host);
    // The first tab stays connected and keeps its status text, while the second shows a plain
    // title and the status of a tab without a connection.
    root.NewSessionCommand()->Execute();
    const TerminalSessionViewModel* connected = root.Sessions()->At(0)->Terminal();
    ASSERT_TRUE(connected->IsConnected());
    ASSERT_TRUE(connected->Status().startsWith(QStringLiteral("Connected in "))) << connected->Status().toStdString();

    root.SelectLanguageCommand()->Execute(1);
    // Written out in full, not built with TabTitle: the helper uses the same lookup as the tab and
    // could not show that the Spanish text is really there.
    EXPECT_EQ(root.Sessions()->At(1)->Title(), QStringLiteral("Sesión 2"));
    EXPECT_EQ(root.Sessions()->At(1)->DisplayName(), QStringLiteral("Sesión 2"));
    EXPECT_TRUE(connected->Status().startsWith(QStringLiteral("Conectado en "))) << connected->Status().toStdString();
    EXPECT_EQ(root.CurrentTerminal()->Status(), QStringLiteral("Sin conexión"));
}

TEST_F(MainViewModelTest, DamagedFilesAtStartShowTheNoticeAndTheDefaults)
{
    // Two kinds of damage: here the JSON breaks off in the middle, and in the profile file it is
    // well formed but has a number where the name should be. Both have to count as damaged.
    WriteFile(SettingsStore::DefaultFilePath(), "{ \"zoom\": ");
    WriteFile(ProfileStore::DefaultFilePath(), "[ {\"name\": 5} ]");
    MainViewModel& root = MakeRoot();

    // The damaged file is kept under its own name with .bad added, and the notice tells the user
    // that path.
    const QString settingsKept = SettingsStore::DefaultFilePath() + QStringLiteral(".bad");
    const QString profilesKept = ProfileStore::DefaultFilePath() + QStringLiteral(".bad");
    EXPECT_TRUE(QFileInfo::exists(settingsKept));
    EXPECT_TRUE(QFileInfo::exists(profilesKept));
    // Builds the expected text anew on each call, settings first and profiles on the next line, so
    // that it can be compared both before and after the language switch.
    const auto notice = [&] {
        return ViewModelBase::MessageText(
                   platform::LocalizedMessage::Create(QStringLiteral("SettingsFileDamaged"), {settingsKept}))
            + u'\n'
            + ViewModelBase::MessageText(
                platform::LocalizedMessage::Create(QStringLiteral("ProfileFileDamaged"), {profilesKept}));
    };
    EXPECT_TRUE(root.HasStartupNotice());
    EXPECT_EQ(root.StartupNotice(), notice());

    // The defaults, one tab, an empty profile list.
    EXPECT_EQ(root.Settings(), AppSettings().Normalize());
    EXPECT_EQ(root.Zoom(), 1.0);
    EXPECT_EQ(root.Sessions()->Count(), 1);
    EXPECT_EQ(root.ProfileForm()->Profiles()->Count(), 0);
    EXPECT_TRUE(root.IsConnectionPanelOpen());

    // The notice is kept as its messages, so it follows the language; it goes when dismissed.
    const QString english = root.StartupNotice();
    root.SelectLanguageCommand()->Execute(1);
    EXPECT_EQ(root.StartupNotice(), notice());
    // Makes sure that the two languages differ here; without this the check before it would also
    // pass on a notice that had not changed.
    EXPECT_NE(root.StartupNotice(), english);
    root.DismissStartupNoticeCommand()->Execute();
    EXPECT_FALSE(root.HasStartupNotice());
    EXPECT_EQ(root.StartupNotice(), QString());
}

TEST_F(MainViewModelTest, ASettingsFileThatCannotBeWrittenIsToldAndTheChangeHolds)
{
    // A folder in place of the file, kept from being set aside by a .bad in the way, can be
    // neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(SettingsStore::DefaultFilePath()));
    ASSERT_TRUE(QDir().mkpath(SettingsStore::DefaultFilePath() + QStringLiteral(".bad/kept")));
    MainViewModel& root = MakeRoot();
    // The message is built with an empty reason and cut at its first colon, so just the fixed
    // beginning with the file name is compared and not the system's own wording.
    EXPECT_TRUE(root.StartupNotice().startsWith(ViewModelBase::FormatText(
        QStringLiteral("SettingsFileUnreadable"), SettingsStore::DefaultFilePath(), QStringLiteral(""))
                                                    .section(u':', 0, 0)))
        << root.StartupNotice().toStdString();

    root.ZoomInCommand()->Execute();
    // The new zoom stays in force although it could not be saved; the failure is told on the
    // status line of the current terminal.
    EXPECT_EQ(root.Zoom(), 1.25);
    const QString failed
        = ViewModelBase::FormatText(QString::fromLatin1(MainViewModel::SettingsSaveFailedKey), QStringLiteral(""));
    // The reason is left empty in the expected text, which may then end in a blank. Trimming it
    // lets the real message go on with whatever reason it has.
    EXPECT_TRUE(root.CurrentTerminal()->Status().startsWith(failed.trimmed()))
        << root.CurrentTerminal()->Status().toStdString();
}

// Every owner of a preference changes the one shared record: a panel saving its own value
// after the root changed the theme and the zoom keeps those, and the root's next change
// keeps the panel's value and the update check's.
TEST_F(MainViewModelTest, APanelSavingItsLastLibraryKeepsThemeAndZoomChangedSince)
{
    MainViewModel& root = MakeRoot();
    const std::shared_ptr<SettingsService> settings = root.SettingsServiceUsed();
    // The panel (of a later version) holds the same service, as every owner does.
    const auto panelSavesLibrary = [settings](const QString& library) {
        // The change is given as a function on the record in force and not as a finished record. A
        // copy taken earlier would put the old theme and zoom back when saved.
        settings->Change([library](const AppSettings& s) { return s.WithAnalysisLibrary(library); });
    };

    root.SelectThemeCommand()->Execute(2);
    root.ZoomInCommand()->Execute();
    panelSavesLibrary(QStringLiteral("MYLIB"));
    AppSettings stored = Stored();
    EXPECT_EQ(stored.Theme(), keel::ThemeChoice::Light);
    EXPECT_EQ(stored.Zoom(), 1.25);
    EXPECT_EQ(stored.AnalysisLibrary(), QStringLiteral("MYLIB"));

    // The update check is a further owner of the same record. The root's two changes that follow
    // must keep its value as well as the panel's.
    root.UpdateCheck()->SetCheckAtStartup(false);
    root.ToggleLowerKeyBarsCommand()->Execute();
    root.SetZoom(3.0);
    stored = Stored();
    EXPECT_EQ(stored.AnalysisLibrary(), QStringLiteral("MYLIB"));
    EXPECT_FALSE(stored.CheckForUpdatesAtStartup());
    EXPECT_TRUE(stored.LowerKeyBarsVisible());
    EXPECT_EQ(stored.Theme(), keel::ThemeChoice::Light);
    EXPECT_EQ(stored.Zoom(), 3.0);
    // The root and the update check must both hold in memory what is on disk, or the next save of
    // one of them would undo the others' values.
    EXPECT_EQ(root.Settings(), stored);
    EXPECT_EQ(root.UpdateCheck()->Settings(), stored);
}

TEST_F(MainViewModelTest, EachTabHasItsMemberAnalysisWhichFirstNeedsAVerifiedAiService)
{
    MainViewModel& root = MakeRoot();
    root.CloseConnectionPanelCommand()->Execute();
    // Kept to compare with the second tab's object: it has to be a different one, since the
    // analysis belongs to a tab and not to the window.
    QObject* first = root.CurrentMemberAnalysis();
    ASSERT_NE(qobject_cast<vitrine::MemberAnalysisViewModel*>(first), nullptr);
    root.NewSessionCommand()->Execute();
    EXPECT_NE(root.CurrentMemberAnalysis(), nullptr);
    EXPECT_NE(root.CurrentMemberAnalysis(), first);

    // Not verified: the AI settings open in its place.
    root.OpenMemberAnalysisCommand()->Execute();
    EXPECT_FALSE(root.IsMemberAnalysisOpen());
    EXPECT_TRUE(root.IsAiSettingsOpen());
}

TEST_F(MainViewModelTest, PanelsOpenAsTheirRulesAllowAndCountAsOpenPanels)
{
    MainViewModel& root = MakeRoot();
    root.CloseConnectionPanelCommand()->Execute();
    EXPECT_FALSE(root.IsAnyPanelOpen());
    // Cleared after several of the sections below, so that the count of 2 further down covers just
    // the help and the update card.
    QSignalSpy anyPanel(&root, &MainViewModel::isAnyPanelOpenChanged);

    EXPECT_EQ(root.IsDataAccessAvailable(), ledger::DataFeatureSwitches::Current().DataAccess());
    EXPECT_TRUE(root.IsLibraryBackupAvailable()) << "a desktop build";
    // The source generator wants a command line: without one it stays shut and says why.
    ASSERT_NE(root.CurrentSourceGenerator(), nullptr);
    // The command itself runs and returns true. That the panel stayed shut is told by the notice
    // on the terminal and not by the return value.
    EXPECT_TRUE(root.OpenSourceGeneratorCommand()->Execute());
    EXPECT_FALSE(root.IsAnyPanelOpen());
    EXPECT_EQ(anyPanel.count(), 0);
    EXPECT_EQ(root.CurrentTerminal()->Status(), Text(TerminalSessionViewModel::NotConnectedKey));
    EXPECT_EQ(root.CurrentTerminal()->Notice(), Text(vitrine::SourceGeneratorNeedsCommandLineKey));

    // The host export panel opens, prepared: without a session it says what it needs.
    ASSERT_NE(root.CurrentHostExport(), nullptr);
    root.OpenHostExportCommand()->Execute();
    EXPECT_TRUE(root.IsHostExportOpen());
    EXPECT_TRUE(root.IsAnyPanelOpen());
    // Set by opening the panel, so the user reads what is missing before trying anything.
    EXPECT_EQ(root.CurrentHostExport()->Status(), Text(vitrine::HostExportViewModel::NotConnectedKey));
    root.CloseHostExportCommand()->Execute();
    EXPECT_FALSE(root.IsAnyPanelOpen());
    anyPanel.clear();

    // The data access panel opens where the build offers it, activated: it says it is ready.
    root.DataAccess()->SetStatus(QStringLiteral("stale"));
    root.OpenDataAccessCommand()->Execute();
    EXPECT_EQ(root.IsDataAccessOpen(), root.IsDataAccessAvailable());
    // Depends on the switches of the build: where data access is off the panel stays shut, and
    // there is nothing more to check or close.
    if (root.IsDataAccessOpen()) {
        EXPECT_EQ(root.DataAccess()->Status(), Text(vitrine::DataAccessViewModel::ReadyKey));
        root.CloseDataAccessCommand()->Execute();
        anyPanel.clear();
    }

    // The library backup panel of the selected tab opens where the platform keeps save files,
    // prepared: its last result is gone.
    vitrine::LibraryBackupViewModel* backup = root.SelectedSession()->LibraryBackup();
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(root.CurrentLibraryBackup(), backup);
    {
        // Turns the platform's support off for this block only. It is back at the closing brace,
        // which the successful opening further down needs.
        keel::LibraryBackupService::ScopedPlatformSupport android(false);
        root.OpenLibraryBackupCommand()->Execute();
        EXPECT_FALSE(root.IsLibraryBackupOpen());
    }
    backup->CheckPrerequisitesCommand()->Execute(); // refused: no user, a result line says so
    EXPECT_TRUE(backup->HasResultMessage());
    root.OpenLibraryBackupCommand()->Execute();
    EXPECT_TRUE(root.IsLibraryBackupOpen());
    EXPECT_FALSE(backup->HasResultMessage());
    root.CloseLibraryBackupCommand()->Execute();
    EXPECT_FALSE(root.IsLibraryBackupOpen());
    anyPanel.clear();

    // The key-binding help and the update card are panels over the terminal.
    root.OpenKeyBindingHelpCommand()->Execute();
    EXPECT_TRUE(root.IsKeyBindingHelpOpen());
    EXPECT_TRUE(root.IsAnyPanelOpen());
    // Opened while the help is still open, so that closing the help leaves one panel and the
    // combined value must stay true.
    root.UpdateCheck()->OpenCommand()->Execute();
    root.CloseKeyBindingHelpCommand()->Execute();
    EXPECT_TRUE(root.IsAnyPanelOpen()) << "the update card is still open";
    root.UpdateCheck()->CloseCommand()->Execute();
    EXPECT_FALSE(root.IsAnyPanelOpen());
    // One signal when the help opened and one when the update card closed. The overlap in between
    // changed nothing in the combined value.
    EXPECT_EQ(anyPanel.count(), 2);
    EXPECT_EQ(root.KeyBindingGroups().size(), vitrine::KeyBindingCatalog::Groups().size());

    // The AI settings panel over the root's form.
    ASSERT_NE(root.AiSettings(), nullptr);
    root.OpenAiSettingsCommand()->Execute();
    EXPECT_TRUE(root.IsAiSettingsOpen());
    EXPECT_TRUE(root.IsAnyPanelOpen());
    root.CloseAiSettingsCommand()->Execute();
    EXPECT_FALSE(root.IsAnyPanelOpen());

    // One file analysis panel, over the same form: an unverified AI service sends the user to
    // the AI settings instead.
    ASSERT_NE(root.FileAnalysis(), nullptr);
    EXPECT_EQ(root.FileAnalysis()->Folder(), root.Settings().FileAnalysisFolder());
    // A precondition of this section: with a verified service the command would have no reason to
    // turn to the AI settings.
    ASSERT_FALSE(root.AiSettings()->IsConfigurationVerified());
    root.OpenFileAnalysisCommand()->Execute();
    EXPECT_FALSE(root.IsFileAnalysisOpen());
    EXPECT_TRUE(root.IsAiSettingsOpen());
    root.CloseAiSettingsCommand()->Execute();
    EXPECT_FALSE(root.IsAnyPanelOpen());

    // The file transfer panel of the selected tab, cleared for the direction asked for.
    vitrine::FileTransferViewModel* transfer = root.CurrentFileTransfer();
    ASSERT_NE(transfer, nullptr);
    // Leaves a text from an earlier use, which opening the panel has to clear.
    transfer->SetStatus(QStringLiteral("from before"));
    root.OpenFileTransferDownloadCommand()->Execute();
    EXPECT_TRUE(root.IsFileTransferOpen());
    EXPECT_TRUE(transfer->IsDownload());
    EXPECT_EQ(transfer->Status(), QString());
    root.CloseFileTransferCommand()->Execute();
    // The same transfer object is opened again for the other direction, so its direction has to
    // follow the command and not keep the value from the download.
    root.OpenFileTransferUploadCommand()->Execute();
    EXPECT_TRUE(transfer->IsUpload());
    root.CloseFileTransferCommand()->Execute();
    EXPECT_FALSE(root.IsAnyPanelOpen());
}

// The main road on the loopback host: connect through the root with its form, sign on with
// the key bar's Enter, leave the main menu with its F3, edit with its cursor and insert keys,
// disconnect.
TEST_F(MainViewModelTest, TheKeyBarReachesTheHostSignedOnThroughTheRootsConnect)
{
    LoopbackHost host(QStringLiteral("signon"));
    MainViewModel& root = MakeRoot();
    SessionTab* tab = root.SelectedSession();
    TerminalSessionViewModel* terminal = tab->Terminal();

    // An incomplete form is told on the status line and connects nothing.
    testsupport::Run(root.ConnectCommand()->ExecuteAsync());
    EXPECT_EQ(terminal->Status(), Text(MainViewModel::FormIncompleteKey));
    EXPECT_FALSE(terminal->IsConnected());
    // The form has no host yet, which is also why the command above stopped with a message.
    EXPECT_FALSE(root.CanConnect());

    QSignalSpy titles(&root, &MainViewModel::windowTitleTextChanged);
    // Gives the profile a name by which it can be recognised once connecting has saved it.
    root.ProfileForm()->SetProfileName(QStringLiteral("loopback"));
    Connect(root, host);
    ASSERT_TRUE(terminal->IsConnected()) << terminal->Status().toStdString();
    EXPECT_TRUE(root.CanConnect());
    EXPECT_FALSE(root.IsConnectionPanelOpen());
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(host.Options().Port());
    EXPECT_EQ(root.WindowTitleText(), vitrine::WindowTitle::Compose(endpoint));
    // The whole connection changes the title once, with no title in between.
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(tab->DisplayName(), QStringLiteral("127.0.0.1"));
    ASSERT_EQ(ProfileStore().LoadAll().size(), 1);
    EXPECT_EQ(ProfileStore().LoadAll()[0].Name(), QStringLiteral("loopback")) << "connecting saves the form";

    // The host's first screen has to arrive and unlock the keyboard before anything can be typed
    // into its fields.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !terminal->IsKeyboardLocked(); }));
    EXPECT_EQ(Row(*terminal, 1), QStringLiteral("Sign On"));
    keel::TerminalEmulator& emulator = *terminal->Terminal();
    emulator.TypeText(QStringLiteral("testusr"));
    // Moves from the user field to the password field.
    emulator.Tab();
    emulator.TypeText(QStringLiteral("testpsw"));

    const KeyBarButton enter
        = FindButton(MainViewModel::UpperKeyBarButtons(), KeyBarButtonKind::AttentionKey, TerminalKey::Enter);
    Press(root, enter);
    // Just the end of the row is compared, because other text may stand before the menu title on
    // the same row.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Row(*terminal, 1).endsWith(QStringLiteral("IBM i Main Menu")); }))
        << Row(*terminal, 1).toStdString();
    // Waited for on its own: the title row can be there before the terminal has found the command
    // line.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return terminal->HasCommandLine(); }));

    const KeyBarButton f3
        = FindButton(MainViewModel::UpperKeyBarButtons(), KeyBarButtonKind::AttentionKey, TerminalKey::F3);
    Press(root, f3);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Row(*terminal, 1) == QStringLiteral("Sign On"); }))
        << "F3 signs off: " << Row(*terminal, 1).toStdString();
    // The sign-on screen is back but may still be locked, and the editing keys below need an
    // unlocked keyboard.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !terminal->IsKeyboardLocked(); }));

    // Editing keys act on the screen and the status follows at once.
    const QList<KeyBarButton>& lower = MainViewModel::LowerKeyBarButtons();
    Press(root, FindButton(lower, KeyBarButtonKind::Home));
    // Home gives a known starting place, so the Tab and Backtab that follow can be checked as a
    // step forward and a step back to the same position.
    const int first = emulator.CursorPosition();
    Press(root, FindButton(lower, KeyBarButtonKind::Tab));
    EXPECT_NE(emulator.CursorPosition(), first);
    Press(root, FindButton(lower, KeyBarButtonKind::Backtab));
    EXPECT_EQ(emulator.CursorPosition(), first);
    emulator.SetCursorPosition(4); // row 1, column 5
    Press(root, FindButton(lower, KeyBarButtonKind::CursorUp));
    // On a screen of 24 x 80 the position 4 - 80 = -76 wraps by 1920 to 1844, which is 23 * 80 +
    // 4: row 24, column 5.
    EXPECT_EQ(emulator.CursorRow(), 24) << "up from row 1 wraps to the last row";
    EXPECT_EQ(emulator.CursorColumn(), 5);
    EXPECT_EQ(terminal->CursorPositionText(), TerminalSessionViewModel::FormatCursorPosition(24, 5));
    Press(root, FindButton(lower, KeyBarButtonKind::CursorDown));
    // The way back wraps as well: 1844 + 80 = 1924, less 1920 is 4.
    EXPECT_EQ(emulator.CursorPosition(), 4);
    const KeyBarButton insert = FindButton(lower, KeyBarButtonKind::Insert);
    // The starting mode is noted and not assumed; two presses have to lead back to it.
    const bool insertMode = emulator.InsertMode();
    Press(root, insert);
    // Read from the view model here, since the status has to follow the key press without waiting
    // for the host.
    EXPECT_NE(terminal->IsInsertMode(), insertMode);
    Press(root, insert);
    EXPECT_EQ(emulator.InsertMode(), insertMode);
    EXPECT_EQ(terminal->IsInsertMode(), insertMode);

    // Disconnecting shows the connection panel and the plain title again.
    testsupport::Run(root.DisconnectCommand()->ExecuteAsync());
    EXPECT_FALSE(terminal->IsConnected());
    EXPECT_TRUE(root.IsConnectionPanelOpen());
    EXPECT_EQ(root.WindowTitleText(), vitrine::WindowTitle::Compose(QString()));
    EXPECT_EQ(tab->DisplayName(), tab->Title());
}

TEST_F(MainViewModelTest, CursorUpAndDownMoveByOneScreenWidth)
{
    // One device type for each screen width: the first of the form's list gives 80 columns and the
    // wide colour type 132.
    for (const QString& type :
        {vitrine::ProfileFormViewModel::TerminalTypes().front(), QString::fromLatin1(keel::WideTerminalTypeColor)}) {
        SCOPED_TRACE(type.toStdString());
        LoopbackHost host(QStringLiteral("signon"));
        MainViewModel& root = MakeRoot();
        Connect(root, host, type);
        TerminalSessionViewModel* terminal = root.CurrentTerminal();
        ASSERT_TRUE(terminal->IsConnected());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !terminal->IsKeyboardLocked(); }));
        keel::TerminalEmulator& emulator = *terminal->Terminal();
        const bool wide = type == QLatin1String(keel::WideTerminalTypeColor);
        // The sign-on screen is 24x80 on every device; a wide panel arrives as a host does
        // send one to a 27x132 device.
        if (wide)
            emulator.ProcessRecord(
                host5250::RecordBuilder().ClearUnitAlternate().WriteToDisplay().InsertCursor(1, 1).Build());
        const int columns = emulator.Columns();
        EXPECT_EQ(columns, wide ? 132 : 80);
        // With 80 columns this is 247, down gives 327 and two steps up give 167. With 132 columns
        // it is 403, 535 and 271. A fixed step of 80 would fail on the wide screen.
        emulator.SetCursorPosition(3 * columns + 7);
        Press(root, FindButton(MainViewModel::LowerKeyBarButtons(), KeyBarButtonKind::CursorDown));
        EXPECT_EQ(emulator.CursorPosition(), 4 * columns + 7);
        Press(root, FindButton(MainViewModel::LowerKeyBarButtons(), KeyBarButtonKind::CursorUp));
        Press(root, FindButton(MainViewModel::LowerKeyBarButtons(), KeyBarButtonKind::CursorUp));
        EXPECT_EQ(emulator.CursorPosition(), 2 * columns + 7);
        // The host is local to this pass of the loop, so the session is ended before the host goes
        // away.
        testsupport::Run(root.DisconnectAsync());
    }
}

TEST_F(MainViewModelTest, KeyBarButtonsOnATabThatNeverConnectedChangeNothing)
{
    MainViewModel& root = MakeRoot();
    TerminalSessionViewModel* terminal = root.CurrentTerminal();
    // The version and the status are noted first; buttons pressed without a session must leave
    // both as they are.
    const qint32 version = terminal->ScreenVersion();
    const QString status = terminal->Status();
    for (const QList<KeyBarButton>* bar : {&MainViewModel::UpperKeyBarButtons(),
             &MainViewModel::FunctionKeyBarButtons(), &MainViewModel::LowerKeyBarButtons()}) {
        for (const KeyBarButton& button : *bar) {
            // Reset is the one kind left out, so the checks below say nothing about it.
            if (button.Kind() != KeyBarButtonKind::Reset)
                Press(root, button);
        }
    }
    EXPECT_EQ(terminal->ScreenVersion(), version);
    EXPECT_EQ(terminal->Status(), status);
    // Pressing a button must not create a terminal on a tab that has none.
    EXPECT_EQ(terminal->Terminal(), nullptr);
    // No button, or something that is not one, does nothing either.
    testsupport::Run(root.ExecuteKeyBarButtonAsync(std::nullopt));
    // A plain string holds no button, even when it spells the name of a key, so the command has
    // nothing to send.
    testsupport::Run(root.ExecuteKeyBarButtonCommand()->ExecuteAsync(QStringLiteral("Enter")));
    EXPECT_EQ(terminal->ScreenVersion(), version);
}

} // namespace

namespace {

// The guard start-up would give, with the ODBC connector on a SQLite database; the default
// comes back at the end.
class ScopedDataGuard {
public:
    ScopedDataGuard()
        : m_guard(std::make_shared<ledger::DataAccessGuard>(
            ledger::DataFeatureSwitches(true, false, true, false, false, false)))
    {
        // The connectors are registered before the guard is put in place, so whoever takes it from
        // AppServices finds them there.
        ledger::RegisterOdbcConnectors(*m_guard);
        vitrine::AppServices::SetDataAccessGuard(m_guard);
    }
    ~ScopedDataGuard()
    {
        // A new guard with no features takes over. The earlier one is shared, so anything that
        // still holds it, such as a root waiting for TearDown, can go on using it.
        vitrine::AppServices::SetDataAccessGuard(
            std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::None()));
    }

private:
    std::shared_ptr<ledger::DataAccessGuard> m_guard;
};

// Gives null when the tab's workspace or its host access is of another type, so callers check the
// result. The tab itself must not be null.
vitrine::HostAccessProvider* WorkspaceHostAccess(SessionTab* tab)
{
    auto* workspace = qobject_cast<vitrine::DataModelWorkspaceViewModel*>(tab->Workspace());
    return workspace ? dynamic_cast<vitrine::HostAccessProvider*>(workspace->HostAccess()) : nullptr;
}

} // namespace

TEST_F(MainViewModelTest, TwoTabsOnOneHostSeeTheOneDataConnectionOpenAndClose)
{
    testsupport::SqliteOdbcDriver driver;
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("shop.db"));
    // The temporary database object is gone at the end of this statement, so the file with its
    // table is ready before the program connects to it.
    testsupport::SqliteDatabase(database).Execute(QStringLiteral("CREATE TABLE numbers (n INTEGER);"));
    // Set before the root is made, so that the view models built with it find this guard and its
    // connector.
    ScopedDataGuard guard;
    ProfileStore().SaveAll({keel::ConnectionProfile()
                                .WithName(QStringLiteral("Shop"))
                                .WithHost(QStringLiteral("127.0.0.1"))
                                .WithUserName(QStringLiteral("CLERK"))
                                .WithDatabaseKind(QStringLiteral("OdbcDsn"))
                                .WithDatabaseExtra(testsupport::SqliteOdbcDriver::ConnectionString(database))
                                .Normalize()});

    LoopbackHost host(QStringLiteral("signon"));
    MainViewModel& root = MakeRoot();
    Connect(root, host);
    SessionTab* first = root.SelectedSession();
    root.NewSessionCommand()->Execute();
    // Connects the new tab, which is now the selected one. It is not connected yet, so no question
    // comes up.
    Connect(root, host);
    SessionTab* second = root.SelectedSession();
    ASSERT_NE(first, second);
    ASSERT_TRUE(first->Terminal()->IsConnected() && second->Terminal()->IsConnected());

    vitrine::HostAccessProvider* firstAccess = WorkspaceHostAccess(first);
    vitrine::HostAccessProvider* secondAccess = WorkspaceHostAccess(second);
    ASSERT_TRUE(firstAccess && secondAccess);
    vitrine::DataAccessViewModel* dataAccess = root.DataAccess();
    ASSERT_NE(dataAccess, nullptr);
    // The same object and not merely an equal one: a connection opened in the data access panel is
    // thereby open for both tabs.
    EXPECT_EQ(firstAccess->Connection(), dataAccess->Connection()) << "one connection for the application";
    EXPECT_EQ(secondAccess->Connection(), dataAccess->Connection());
    // Two signed-on terminal sessions do not open the data connection; that takes the separate
    // connect below.
    EXPECT_FALSE(firstAccess->IsDataConnectionAvailable());

    ASSERT_TRUE(vitrine::DataConnectionAccessOf(dataAccess)->SelectProfile(QStringLiteral("Shop")));
    // Set by hand, since the saved profile above was written without one.
    dataAccess->SetPassword(QStringLiteral("db-secret"));
    testsupport::Run(dataAccess->ConnectAsync());
    ASSERT_TRUE(dataAccess->IsConnected()) << dataAccess->Status().toStdString();
    for (vitrine::HostAccessProvider* access : {firstAccess, secondAccess}) {
        EXPECT_TRUE(access->IsDataConnectionAvailable());
        EXPECT_TRUE(access->ServesWithoutLogin(vitrine::HostAccessNeed::Queries));
        EXPECT_FALSE(access->ServesWithoutLogin(vitrine::HostAccessNeed::Commands)) << "a read-only connection";
        std::unique_ptr<loupe::IHostChannel> channel
            = testsupport::Run(access->GetHostChannelAsync(QString(), QString(), vitrine::HostAccessNeed::Queries, {}));
        // The type of the channel shows that queries go over the data connection and not through
        // the terminal session.
        EXPECT_NE(dynamic_cast<loupe::SqlHostChannel*>(channel.get()), nullptr);
        // Ends the channel but must leave the shared connection open: the second pass of the loop
        // still expects it to be available.
        testsupport::Run(channel->DisposeAsync());
    }

    testsupport::Run(dataAccess->DisconnectAsync());
    EXPECT_FALSE(firstAccess->IsDataConnectionAvailable());
    EXPECT_FALSE(secondAccess->IsDataConnectionAvailable());
}

TEST_F(MainViewModelTest, EveryForwardOfTheRootAndOfATabReachesItsPanel)
{
    MainViewModel& root = MakeRoot();
    SessionTab* tab = root.SelectedSession();
    int forwards = 0;
    for (QObject* object : std::initializer_list<QObject*>{&root, tab}) {
        const QMetaObject* meta = object->metaObject();
        // Starts at 0, so inherited properties are looked at too and not just those that the class
        // itself declares.
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Forwards are recognised by their type, a pointer to a QObject class, so one added
            // later is checked without a change to this test.
            if (!(property.metaType().flags() & QMetaType::PointerToQObject))
                continue;
            ++forwards;
            const QString name = QString::fromLatin1(property.name());
            QObject* value = property.read(object).value<QObject*>();
            // A null value means that nothing was found for the property, for example because the
            // forward asks for an id under which no panel is registered.
            EXPECT_NE(value, nullptr) << meta->className() << "::" << name.toStdString();
        }
    }
    // Keeps the loop from passing without having checked anything: if the type filter matched no
    // property, no expectation in it would run.
    EXPECT_GT(forwards, 20);
    // Each forward reads its panel by the id the panel registers under.
    EXPECT_EQ(tab->Workspace(), tab->Part(QString::fromLatin1(vitrine::WorkspacePanelId)));
    // The root's forward has to lead to the part of the selected tab, which is the only tab at
    // this point.
    EXPECT_EQ(root.CurrentWorkspace(), tab->Workspace());
    EXPECT_EQ(root.CurrentSourceGenerator(), tab->Part(QString::fromLatin1(vitrine::SourceGeneratorPanelId)));
    // Data access is a part of the window and is looked up there, unlike the workspace and the
    // source generator, which each tab has for itself.
    EXPECT_EQ(root.DataAccess(), root.Panels()->WindowPart(QString::fromLatin1(vitrine::DataAccessPanelId)));
    EXPECT_EQ(root.CurrentAgentPanel(), tab->AgentPanel());
    EXPECT_NE(qobject_cast<vitrine::AgentPanelViewModel*>(tab->AgentPanel()), nullptr);
    // Each tab has agents of its own, on its own terminal.
    root.NewSessionCommand()->Execute();
    SessionTab* second = root.Sessions()->At(1);
    EXPECT_NE(second->AgentPanel(), tab->AgentPanel());
    // Different objects would not be enough: agents of the second tab that were bound to the first
    // terminal would type into the wrong session.
    EXPECT_EQ(qobject_cast<vitrine::AgentPanelViewModel*>(second->AgentPanel())->Session(), second->Terminal());
}
