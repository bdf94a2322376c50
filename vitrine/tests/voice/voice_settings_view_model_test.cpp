// The voice settings form over a real settings file, a real models folder and model downloads
// from a loopback HTTP server: loading, the saved record, downloads with and without a total,
// cancelling, deleting, and a download that outlives its form.

#include "vitrine/voice/voice_settings_view_model.h"

#include "platform/async.h"
#include "testsupport/http_responder.h"
#include "testsupport/tasks.h"
#include "testsupport/voice_fakes.h"
#include "vitrine/toolkit/localization_service.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Drives the settings form through its setters and commands, then checks the outcome in the store,
// the models folder and the status text. Each test gets a fresh temporary folder with its own
// store, downloader and HTTP responder; Serve sets the reply and Make builds a loaded form over
// them. Since the form shares the fixture's store and downloader, a test can write settings before
// Make and read back what Save stored without asking the form. The last test needs no fixture and
// passes made-up progress values straight to ProgressText.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace std::chrono_literals;

namespace vitrine {
namespace {

using testsupport::HttpResponder;
using VM = VoiceSettingsViewModel;

// Builds the expected text from its key when compared, so the tests hold no wording of their own.
QString Text(const char* key, QVariantList arguments = {})
{
    return ViewModelBase::FormatText(QString::fromLatin1(key), arguments);
}

class VoiceSettingsForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder or server.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_responder.IsListening());
        // The service is one shared instance, so a language chosen by an earlier test would
        // otherwise carry over.
        LocalizationService::Instance()->SetLanguage(0);
        m_store = std::make_shared<pilot::VoiceSettingsStore>(m_dir.filePath(QStringLiteral("voice.json")));
        m_downloader
            = std::make_shared<pilot::SpeechModelDownloader>(nullptr, m_dir.filePath(QStringLiteral("models")));
    }

    // An empty list leaves the factory unset, which is a form without any device catalogue rather
    // than one with a catalogue that lists nothing.
    std::unique_ptr<VM> Make(QStringList devices = {QStringLiteral("Headset"), QStringLiteral("Laptop microphone")})
    {
        VoiceSettingsServices services;
        services.store = m_store;
        services.downloader = m_downloader;
        services.models = {Model("tiny", 75), Model("base", 142)};
        if (!devices.isEmpty())
            services.audioCatalogFactory = [this, devices] {
                // The device list is captured by value, but the broken flag is read through the
                // fixture when the factory runs, so it must be set before Make.
                auto catalog = std::make_shared<testsupport::FakeAudioInputCatalog>(devices);
                if (m_brokenCatalog)
                    catalog->BreakListing();
                return catalog;
            };
        auto form = std::make_unique<VM>(std::move(services));
        form->Load();
        return form;
    }

    // The megabytes are only the size the model claims, which the texts show; the body served can
    // be far smaller.
    pilot::SpeechModelInfo Model(const char* name, int megabytes) const
    {
        return pilot::SpeechModelInfo(QString::fromLatin1(name), megabytes,
            m_responder.Url(QStringLiteral("/%1.bin").arg(QString::fromLatin1(name))).toString());
    }

    // Bodies go out in pieces of 1 MiB, so size and interval together set how long a download
    // stays under way: 8 MiB at 200ms is eight pieces, while 60,000 bytes fit in one.
    void Serve(qint64 bytes, bool declareLength, std::chrono::milliseconds pieceInterval = 20ms)
    {
        HttpResponder::Response response;
        response.body = QByteArray(bytes, 'm');
        response.contentType = "application/octet-stream";
        response.declareLength = declareLength;
        response.pieceBytes = 1024 * 1024;
        response.pieceInterval = pieceInterval;
        m_responder.SetResponse(response);
    }

    // Declared first and so destroyed last, after the members below that use paths inside it.
    QTemporaryDir m_dir;
    HttpResponder m_responder;
    std::shared_ptr<pilot::VoiceSettingsStore> m_store;
    std::shared_ptr<pilot::SpeechModelDownloader> m_downloader;
    bool m_brokenCatalog = false;
};

} // namespace

TEST_F(VoiceSettingsForm, SavesTheFormOverTheStoredSettingsWithTheTimeLimitHeldInRange)
{
    // The stored name is in capitals while the model is "base", so selecting it needs a match that
    // ignores case.
    m_store->Save(pilot::VoiceSettings::Default()
                      .WithModelName(QStringLiteral("BASE"))
                      .WithInputDeviceName(QStringLiteral("Laptop microphone"))
                      .WithSilenceMilliseconds(3500)
                      .WithVoiceTipDismissed(true)
                      .WithAutoSend(true));
    auto form = Make();
    EXPECT_EQ(form->SelectedModel()->Name(), QStringLiteral("base"));
    EXPECT_EQ(form->InputDevices(), (QStringList{"Headset", "Laptop microphone"}));
    EXPECT_EQ(form->SelectedInputDevice(), QStringLiteral("Laptop microphone"));
    EXPECT_TRUE(form->AutoSend());
    EXPECT_EQ(form->ModelHint(), Text(VM::MissingHintKey, {142}));
    EXPECT_TRUE(form->CanDownload());

    struct Case {
        int entered;
        int stored;
    };
    // One value below the range, one above and one inside: 5 is stored as 10, 900 as 300, and 120
    // stays.
    for (const Case c : {Case{5, 10}, Case{900, 300}, Case{120, 120}}) {
        form->SetMaxSeconds(c.entered);
        form->SaveCommand()->Execute({});
        EXPECT_EQ(m_store->Load().MaxSeconds(), c.stored) << c.entered;
    }
    EXPECT_EQ(form->StatusMessage(), Text(VM::SavedKey));
    const pilot::VoiceSettings saved = m_store->Load();
    // The record held only the device's name; the index is its position in the list of two.
    EXPECT_EQ(saved.InputDeviceIndex(), 1);
    EXPECT_EQ(saved.ModelName(), QStringLiteral("base"));
    // What the form does not show keeps its stored value.
    EXPECT_EQ(saved.SilenceMilliseconds(), 3500);
    EXPECT_TRUE(saved.VoiceTipDismissed());
}

TEST_F(VoiceSettingsForm, AnUnknownModelOrAVanishedDeviceLoadsAsTheFirstModelAndNoDevice)
{
    m_store->Save(pilot::VoiceSettings::Default()
                      .WithModelName(QStringLiteral("huge"))
                      .WithInputDeviceName(QStringLiteral("Unplugged headset")));
    auto form = Make();
    EXPECT_EQ(form->SelectedModel()->Name(), QStringLiteral("tiny"));
    EXPECT_EQ(form->SelectedInputDevice(), QString());
    // With no model selected, saving falls back to the catalogue's default name instead of keeping
    // "huge".
    form->SetSelectedModel(nullptr);
    form->Save();
    EXPECT_EQ(m_store->Load().InputDeviceName(), QString());
    EXPECT_EQ(m_store->Load().InputDeviceIndex(), -1);
    EXPECT_EQ(m_store->Load().ModelName(), pilot::SpeechModelCatalog::Default().Name());

    // A catalogue that fails to list and a missing catalogue both give an empty list, and the form
    // still loads.
    m_brokenCatalog = true;
    EXPECT_TRUE(Make()->InputDevices().isEmpty());
    EXPECT_TRUE(Make({})->InputDevices().isEmpty());
}

TEST_F(VoiceSettingsForm, ADownloadWithoutATotalKeepsTheBarAtZeroWhileTheTextCountsMegabytes)
{
    // One piece: a body of several pieces without a declared length stalls in the downloader
    // until its idle limit.
    Serve(60'000, false);
    auto form = Make();
    QList<double> fractions;
    QStringList texts;
    QObject::connect(form.get(), &VM::progressTextChanged, [&] {
        // The text is empty again once the download ends, so only the lines shown during it are
        // collected.
        if (!form->ProgressText().isEmpty()) {
            fractions.append(form->DownloadProgress());
            texts.append(form->ProgressText());
        }
    });
    testsupport::Run(form->DownloadCommand()->ExecuteAsync({}));
    ASSERT_FALSE(texts.isEmpty());
    for (double fraction : fractions)
        EXPECT_EQ(fraction, 0.0);
    // 60,000 bytes are less than one megabyte, so the count still reads 0 of 142.
    EXPECT_EQ(texts.last(), Text(VM::ProgressKey, {QLocale().toString(0), 142}));
    EXPECT_EQ(form->StatusMessage(), Text(VM::DownloadedKey, {"base"}));
    EXPECT_FALSE(form->IsDownloading());
    EXPECT_TRUE(form->ProgressText().isEmpty());
    EXPECT_TRUE(form->IsSelectedModelInstalled());
    EXPECT_FALSE(form->CanDownload());
    EXPECT_EQ(form->ModelHint(), Text(VM::InstalledHintKey, {142}));

    form->DeleteModel();
    EXPECT_EQ(form->StatusMessage(), Text(VM::DeletedKey, {"base"}));
    EXPECT_FALSE(form->IsSelectedModelInstalled());
    // The file went with the first delete, so this one reports that nothing is installed.
    form->DeleteModelCommand()->Execute({});
    EXPECT_EQ(form->StatusMessage(), Text(VM::NotInstalledKey));
}

TEST_F(VoiceSettingsForm, CancellingOrAFailedDownloadEndsInTheStatusWithNothingInstalled)
{
    auto form = Make();
    Serve(8 * 1024 * 1024, true, 200ms);
    // Cancels from inside the first notification with progress above zero. This needs the declared
    // length: without a total the fraction stays at zero and the download would run to its end.
    QObject::connect(form.get(), &VM::progressTextChanged, form.get(), [&] {
        if (form->DownloadProgress() > 0)
            form->CancelDownloadCommand()->Execute({});
    });
    testsupport::Run(form->DownloadAsync());
    EXPECT_EQ(form->StatusMessage(), Text(VM::DownloadCancelledKey));
    EXPECT_FALSE(form->IsDownloading());
    EXPECT_FALSE(form->IsSelectedModelInstalled());
    // Otherwise the handler would still be there to cancel the next download.
    QObject::disconnect(form.get(), &VM::progressTextChanged, form.get(), nullptr);

    HttpResponder::Response missing;
    missing.status = 404;
    m_responder.SetResponse(missing);
    testsupport::Run(form->DownloadAsync());
    EXPECT_FALSE(form->StatusMessage().isEmpty());
    // A 404 must not be reported as a cancellation.
    EXPECT_NE(form->StatusMessage(), Text(VM::DownloadCancelledKey));
    EXPECT_FALSE(form->IsSelectedModelInstalled());
    EXPECT_TRUE(form->CanDownload());
}

TEST_F(VoiceSettingsForm, ADownloadOutlivesItsFormAndFinishesTheModel)
{
    Serve(3 * 1024 * 1024, true, 100ms);
    auto form = Make();
    // Taken now because the form is gone by the time the file is checked.
    const QString path = m_downloader->GetModelPath(form->SelectedModel()->Info());
    platform::FireAndForget(form->DownloadAsync());
    // Waiting for the first progress makes sure the form is destroyed in mid-download, not before
    // it starts.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return form->DownloadProgress() > 0; }, 10s));
    form.reset();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(path); }, 10s));
    // Read as soon as the path exists, so the file may appear under its final name only when
    // complete.
    EXPECT_EQ(QFileInfo(path).size(), 3 * 1024 * 1024);
}

// The progress line gives the rate once the download has run a second: a slow server that
// never stops for the idle limit shows its pace.
TEST(VoiceSettingsProgress, TheRateShowsOnceADownloadHasRunASecond)
{
    const QLocale locale;
    struct Case {
        qint64 received;
        std::chrono::milliseconds elapsed;
        QString expected;
    };
    // At 999ms no rate is shown yet. 3 MiB in 2s is 1536 KiB a second, and 2 bytes in 10s round
    // down to a rate of zero, which is still shown.
    const Case cases[] = {
        {5 * 1024 * 1024, 999ms, Text(VM::ProgressKey, {locale.toString(5), 142})},
        {3 * 1024 * 1024, 2s,
            Text(VM::ProgressRateKey,
                {locale.toString(3), 142,
                    locale.formattedDataSize(1536 * 1024, 1, QLocale::DataSizeTraditionalFormat)})},
        // One byte every five seconds.
        {2, 10s,
            Text(VM::ProgressRateKey,
                {locale.toString(0), 142, locale.formattedDataSize(0, 1, QLocale::DataSizeTraditionalFormat)})},
    };
    for (const Case& c : cases) {
        const QString shown = VM::ProgressText(pilot::DownloadProgress(c.received, 0, c.elapsed), 142);
        EXPECT_EQ(shown, c.expected);
    }
    // Checks the rate against a literal too, since the cases above build their expected text with
    // the same locale formatting.
    EXPECT_TRUE(
        VM::ProgressText(pilot::DownloadProgress(3 * 1024 * 1024, 0, 2s), 142).contains(QStringLiteral("1.5 MB")));
}

} // namespace vitrine
