// The voice settings window offscreen: opened from Tools over the stored record, modal over the
// main window; Save stores the form and Cancel nothing; a save the disk refuses keeps the window
// open saying why, the old file as it was; a device that has gone is no selection;
// a download without a total keeps the bar at zero while the text counts, outlives its window
// and takes its form with it when it ends; a second window's download of the same model is
// refused at once. The keyboard and language scans every panel has: Tab keeps each control in
// view and marked, Escape closes storing nothing, Enter saves; after a language switch no
// text of the other language remains and none is cut, at 900x640 and at the smallest size.

#include "cut_texts.h"
#include "main_view_fixture.h"

#include "keel/settings/profile_store.h"
#include "ledger/data_access_guard.h"
#include "ledger/data_connection.h"
#include "pilot/history/speech_model_downloader.h"
#include "pilot/history/voice_settings_store.h"
#include "testsupport/http_responder.h"
#include "testsupport/voice_fakes.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/shell/desktop_windows.h"
#include "vitrine/shell/panel_registry.h"
#include "vitrine/voice/voice_settings_panel.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QQuickWindow>

#include <csignal>

#include <sys/resource.h>

using namespace overlaytest;
using mainviewtest::MainViewTest;
using testsupport::HttpResponder;
using vitrine::VoiceSettingsViewModel;

namespace {

QQuickWindow* ShownWindow(const QString& title)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

QQuickItem& In(QQuickWindow& window, const char* name)
{
    QQuickItem* found = WindowHarness::Find(window, QString::fromLatin1(name));
    if (found == nullptr)
        throw std::runtime_error(std::string("no item ") + name);
    return *found;
}

VoiceSettingsViewModel* FormOf(QQuickWindow& window)
{
    return window.property("viewModel").value<VoiceSettingsViewModel*>();
}

// The platform's audio inputs as the application services give them, for one test.
class ScopedAudioInputs {
public:
    explicit ScopedAudioInputs(QStringList devices)
    {
        vitrine::AppServices::SetAudioInputCatalogFactory(
            [devices] { return std::make_shared<testsupport::FakeAudioInputCatalog>(devices); });
    }
    ~ScopedAudioInputs() { vitrine::AppServices::SetAudioInputCatalogFactory(nullptr); }
    ScopedAudioInputs(const ScopedAudioInputs&) = delete;
    ScopedAudioInputs& operator=(const ScopedAudioInputs&) = delete;
};

// Files of this process may not grow past 4 KiB, as on a disk that is full: a write past it
// fails instead of stopping the process.
class ScopedFileSizeLimit {
public:
    ScopedFileSizeLimit()
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limited{4096, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
};

class VoiceSettingsWindowTest : public MainViewTest {
protected:
    QQuickWindow* OpenFromTools()
    {
        Trigger("menuVoiceSettings");
        return ShownWindow(Text("VoiceSettings.Title"));
    }

    // The window from Tools at the size, drawn.
    QPointer<QQuickWindow> OpenAt(QSize size)
    {
        QPointer<QQuickWindow> window = OpenFromTools();
        if (!window || !WindowHarness::Exposed(*window))
            return nullptr;
        window->resize(size);
        window->grabWindow();
        return window;
    }

    // 900x640 and the smallest the window lets itself be made.
    static QList<QSize> Sizes(const QQuickWindow& window) { return {QSize(900, 640), window.minimumSize()}; }
};

bool IsBelow(const QQuickItem* item, const QQuickItem& ancestor)
{
    for (; item != nullptr; item = item->parentItem()) {
        if (item == &ancestor)
            return true;
    }
    return false;
}

} // namespace

TEST_F(VoiceSettingsWindowTest, ToolsOpensItModallyOverTheStoredRecordAndOnlySaveStoresTheForm)
{
    const ScopedAudioInputs inputs({QStringLiteral("Headset"), QStringLiteral("Laptop microphone")});
    pilot::VoiceSettingsStore store;
    store.Save(pilot::VoiceSettings::Default()
                   .WithAutoSend(false)
                   .WithMaxSeconds(120)
                   .WithSilenceMilliseconds(3500)
                   .WithInputDeviceName(QStringLiteral("Unplugged headset")));
    ASSERT_NE(Open(true), nullptr);

    QPointer<QQuickWindow> window = OpenFromTools();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    EXPECT_EQ(window->size(), QSize(620, 580));
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_EQ(window->transientParent(), &m_harness.Window());
    QPointer<VoiceSettingsViewModel> form = FormOf(*window);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->parent(), nullptr) << "each window makes its own form";

    // The stored record, loaded; the device that has gone is no selection.
    EXPECT_FALSE(In(*window, "voiceAutoSend").property("checked").toBool());
    EXPECT_EQ(In(*window, "voiceMaxSeconds").property("value").toInt(), 120);
    EXPECT_EQ(In(*window, "voiceDevice").property("count").toInt(), 2);
    EXPECT_EQ(In(*window, "voiceDevice").property("currentIndex").toInt(), -1);
    EXPECT_EQ(In(*window, "voiceDevice").property("displayText").toString(), Text("VoiceSettings.DevicePlaceholder"));
    EXPECT_FALSE(In(*window, "voiceDownloadBar").isVisible());

    // Cancel stores nothing.
    Press(In(*window, "voiceAutoSend"));
    EXPECT_TRUE(form->AutoSend());
    Press(In(*window, "voiceCancel"));
    EXPECT_FALSE(window && window->isVisible());
    WindowHarness::RunDeferredDeletes();
    WindowHarness::RunDeferredDeletes();
    EXPECT_FALSE(form) << "the form goes with its window";
    EXPECT_FALSE(store.Load().AutoSend());

    // Save stores the form over the record, the time limit held to its range.
    window = OpenFromTools();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    form = FormOf(*window);
    ASSERT_TRUE(form);
    Press(In(*window, "voiceAutoSend"));
    form->SetMaxSeconds(900);
    EXPECT_EQ(In(*window, "voiceMaxSeconds").property("value").toInt(), 300) << "the box holds its range too";
    Press(In(*window, "voiceSave"));
    EXPECT_FALSE(window && window->isVisible());
    WindowHarness::RunDeferredDeletes();
    const pilot::VoiceSettings saved = store.Load();
    EXPECT_TRUE(saved.AutoSend());
    EXPECT_EQ(saved.MaxSeconds(), 300);
    EXPECT_EQ(saved.SilenceMilliseconds(), 3500) << "what the form does not show stays";
    EXPECT_EQ(saved.InputDeviceIndex(), -1);
}

TEST_F(VoiceSettingsWindowTest, ASaveTheDiskRefusesKeepsTheWindowOpenSayingWhyAndTheOldFile)
{
    pilot::VoiceSettingsStore store;
    store.Save(pilot::VoiceSettings::Default().WithMaxSeconds(120));
    QFile file(store.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    ASSERT_NE(Open(true), nullptr);
    QPointer<QQuickWindow> window = OpenFromTools();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    VoiceSettingsViewModel* form = FormOf(*window);
    ASSERT_NE(form, nullptr);
    // A device name longer than the disk has room for.
    form->SetSelectedInputDevice(QString(6000, u'm'));
    form->SetMaxSeconds(200);
    {
        const ScopedFileSizeLimit full;
        Press(In(*window, "voiceSave"));
    }
    ASSERT_TRUE(window && window->isVisible()) << "the window closed over a save that failed";
    const QStringList logged = m_harness.TakeWarnings();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(QStringLiteral("could not be saved"))) << logged.first().toStdString();
    const QString said = form->StatusMessage();
    const QString failed
        = vitrine::ViewModelBase::FormatText(QString::fromLatin1(VoiceSettingsViewModel::SaveFailedKey), QString());
    EXPECT_TRUE(said.startsWith(failed)) << said.toStdString();
    EXPECT_GT(said.size(), failed.size()) << "it says why";
    window->grabWindow();
    EXPECT_TRUE(In(*window, "voiceStatus").isVisible());
    EXPECT_EQ(TextOf(In(*window, "voiceStatus")), said);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    file.close();

    // With room again the same save goes through and closes the window.
    Press(In(*window, "voiceSave"));
    EXPECT_FALSE(window && window->isVisible());
    WindowHarness::RunDeferredDeletes();
    EXPECT_EQ(store.Load().MaxSeconds(), 200);
    EXPECT_EQ(store.Load().InputDeviceName().size(), 6000);
}

TEST_F(VoiceSettingsWindowTest, ADownloadOutlivesItsWindowAndASecondWindowCannotFetchTheSameModel)
{
    HttpResponder responder;
    ASSERT_TRUE(responder.IsListening());
    HttpResponder::Response response;
    response.body = QByteArray(3 * 1024 * 1024, 'm');
    response.contentType = "application/octet-stream";
    response.chunked = true;
    response.pieceBytes = 256 * 1024;
    response.pieceInterval = std::chrono::milliseconds(60);
    responder.SetResponse(response);

    // Each window makes its form with a downloader of its own on the default folder.
    vitrine::VoiceSettingsServices services;
    services.models
        = {pilot::SpeechModelInfo(QStringLiteral("base"), 3, responder.Url(QStringLiteral("/base.bin")).toString())};
    auto guard = std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::None());
    vitrine::PanelRegistry registry(std::make_shared<vitrine::SettingsService>(),
        std::make_shared<keel::ProfileStore>(), guard, std::make_shared<ledger::DataConnection>(guard),
        {[] { return nullptr; }, [](const QString&) -> QObject* { return nullptr; },
            []() -> QCoro::Task<void> { co_return; }, [](qint32) {}},
        nullptr);
    registry.Register(vitrine::VoiceSettingsPanel(services));
    registry.Complete();
    const auto openWindow = [&] {
        return vitrine::DesktopWindows::OpenPanelWindow(
            m_harness.Engine(), &m_harness.Window(), registry, QString::fromLatin1(vitrine::VoiceSettingsPanelId));
    };

    QPointer<QQuickWindow> first = openWindow();
    ASSERT_TRUE(first);
    ASSERT_TRUE(WindowHarness::Exposed(*first));
    QPointer<VoiceSettingsViewModel> form = FormOf(*first);
    ASSERT_TRUE(form);
    const QString path = pilot::SpeechModelDownloader().GetModelPath(services.models[0]);
    Press(In(*first, "voiceDownload"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !form->ProgressText().isEmpty(); }));

    // No total: the bar stays at zero while the text counts the megabytes.
    EXPECT_TRUE(In(*first, "voiceDownloadBar").isVisible());
    EXPECT_EQ(In(*first, "voiceDownloadBar").property("value").toDouble(), 0.0);
    EXPECT_TRUE(In(*first, "voiceProgressText").isVisible());
    EXPECT_TRUE(TextOf(In(*first, "voiceProgressText")).endsWith(QStringLiteral(" 3 MB")))
        << TextOf(In(*first, "voiceProgressText")).toStdString();
    EXPECT_TRUE(In(*first, "voiceCancelDownload").isVisible());
    EXPECT_FALSE(In(*first, "voiceDownload").isEnabled());

    // The window closes; its form stays until the download ends.
    first->close();
    WindowHarness::RunDeferredDeletes();
    WindowHarness::RunDeferredDeletes();
    EXPECT_FALSE(first);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->IsDownloading());

    // A second window's form has a downloader of its own: the same model is refused at once.
    QPointer<QQuickWindow> second = openWindow();
    ASSERT_TRUE(second);
    QPointer<VoiceSettingsViewModel> other = FormOf(*second);
    ASSERT_TRUE(other);
    const int requests = responder.RequestCount();
    testsupport::Run(other->DownloadAsync());
    EXPECT_EQ(responder.RequestCount(), requests);
    EXPECT_EQ(other->StatusMessage(),
        vitrine::ViewModelBase::FormatText(QStringLiteral("Voice.ModelDownloadFailed"), {"base"}));
    EXPECT_FALSE(other->IsSelectedModelInstalled());
    second->close();

    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            WindowHarness::RunDeferredDeletes();
            return form.isNull();
        },
        std::chrono::seconds(20)))
        << "the form goes once its download has ended";
    EXPECT_EQ(QFileInfo(path).size(), 3 * 1024 * 1024);
    WindowHarness::RunDeferredDeletes();
}

TEST_F(VoiceSettingsWindowTest, TabKeepsEachControlInViewAndMarkedEscapeClosesAndEnterSaves)
{
    const ScopedAudioInputs inputs({QStringLiteral("Headset"), QStringLiteral("Laptop microphone")});
    ASSERT_NE(Open(true), nullptr);
    QPointer<QQuickWindow> window = OpenFromTools();
    ASSERT_TRUE(window);
    const QList<QSize> sizes = Sizes(*window);
    window->close();
    WindowHarness::RunDeferredDeletes();
    pilot::VoiceSettingsStore store;
    for (const QSize size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window = OpenAt(size);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->size(), size);
        QQuickItem& scroller = In(*window, "voiceSettingsScroller");
        QSet<QQuickItem*> seen;
        QStringList names;
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(window, Qt::Key_Tab);
            window->grabWindow();
            QQuickItem* focused = window->activeFocusItem();
            if (focused == nullptr || seen.contains(focused))
                break;
            seen.insert(focused);
            names << focused->objectName();
            if (focused->inherits("QQuickCheckBox")) {
                QQuickItem* mark = FindBelow(*focused, QStringLiteral("focusMark"));
                ASSERT_NE(mark, nullptr);
                EXPECT_TRUE(mark->isVisible()) << "the focus shows";
            }
            if (!IsBelow(focused, scroller))
                continue;
            const QRectF shown = focused->mapRectToItem(&scroller, focused->boundingRect());
            EXPECT_GE(shown.top(), -0.5) << focused->objectName().toStdString();
            EXPECT_LE(shown.bottom(), scroller.height() + 0.5) << focused->objectName().toStdString();
        }
        for (const char* name :
            {"voiceEnabled", "voiceModel", "voiceDevice", "voiceAutoSend", "voiceCancel", "voiceSave"})
            EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name << " in " << names.join(u' ').toStdString();

        // Escape closes and stores nothing.
        In(*window, "voiceAutoSend").forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
        ASSERT_TRUE(FormOf(*window)->AutoSend());
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !window || !window->isVisible(); }));
        WindowHarness::RunDeferredDeletes();
        EXPECT_FALSE(store.Load().AutoSend());
    }

    // Enter saves, wherever the focus is but in a box that takes it.
    window = OpenAt(QSize(900, 640));
    ASSERT_TRUE(window);
    In(*window, "voiceAutoSend").forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !window || !window->isVisible(); }));
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(store.Load().AutoSend());
}

TEST_F(VoiceSettingsWindowTest, AfterALanguageSwitchNoTextOfTheOtherLanguageRemainsAndNoneIsCut)
{
    const ScopedAudioInputs inputs({QStringLiteral("Headset"), QStringLiteral("Laptop microphone")});
    ASSERT_NE(Open(true), nullptr);
    QPointer<QQuickWindow> window = OpenFromTools();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    // A status showing: the model is not there to delete.
    FormOf(*window)->DeleteModel();
    ASSERT_TRUE(FormOf(*window)->HasStatusMessage());
    for (const QSize size : Sizes(*window)) {
        window->resize(size);
        for (const qint32 from : {0, 1}) {
            const qint32 to = 1 - from;
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + (to ? " es" : " en"));
            m_root->SelectLanguageCommand()->Execute(from);
            QCoreApplication::processEvents();
            m_root->SelectLanguageCommand()->Execute(to);
            QCoreApplication::processEvents();
            window->grabWindow();
            EXPECT_EQ(window->size(), size);
            EXPECT_EQ(window->title(), Text("VoiceSettings.Title"));
            for (const QString& left : cuttexts::LeftOverTexts(*window->contentItem(), from))
                ADD_FAILURE() << "left over: " << left.toStdString();
            for (const QString& cut : cuttexts::CutTexts(*window->contentItem(), false))
                ADD_FAILURE() << "cut: " << cut.toStdString();
        }
    }
    m_root->SelectLanguageCommand()->Execute(0);
    window->close();
    WindowHarness::RunDeferredDeletes();
}
