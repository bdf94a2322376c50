// The process-wide service holder before and after a host sets it.

#include "vitrine/shell/app_services.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using vitrine::AppServices;

namespace {

// Offers one made-up device, by whose name the test can tell that the catalog came from the
// factory it set.
class StubCatalog : public pilot::IAudioInputCatalog {
public:
    QStringList GetInputDevices() override { return {QStringLiteral("Built-in microphone")}; }
    QCoro::Task<void> DisposeAsync() override { co_return; }
};

// Does no speech work: its coroutines finish at once. It keeps the settings it was built with, so
// the test can see what the factory was given.
class StubRecognizer : public pilot::ISpeechRecognizer {
public:
    explicit StubRecognizer(pilot::VoiceSettings given)
        : settings(std::move(given))
    {
    }
    QCoro::Task<void> StartAsync(QString, QString, platform::CancellationToken) override { co_return; }
    QCoro::Task<QString> StopAndTranscribeAsync(platform::CancellationToken) override { co_return QString(); }
    QCoro::Task<void> CancelAsync() override { co_return; }
    QCoro::Task<void> DisposeAsync() override { co_return; }
    pilot::VoiceSettings settings;
};

TEST(AppServicesTest, WithoutAHostTheGuardHasEverySwitchOffAndNoVoiceFactoryIsSet)
{
    // The holder is shared by the whole process, so this test only holds while no other test
    // leaves a guard or factory behind.
    const auto guard = AppServices::DataAccessGuard();
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->Switches(), ledger::DataFeatureSwitches::None());
    EXPECT_EQ(AppServices::DataAccessGuard(), guard) << "one guard, not a new one per read";
    EXPECT_FALSE(AppServices::SpeechRecognizerFactory());
    EXPECT_FALSE(AppServices::VoiceActivityMonitorFactory());
    EXPECT_FALSE(AppServices::AudioInputCatalogFactory());
}

TEST(AppServicesTest, AHostReplacesTheGuardAndSetsAndClearsFactoriesButCannotLeaveNoGuard)
{
    // Kept so that the shared guard can be put back before the test ends.
    const auto original = AppServices::DataAccessGuard();
    const auto replacement = std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::All());
    AppServices::SetDataAccessGuard(replacement);
    EXPECT_EQ(AppServices::DataAccessGuard(), replacement);
    // The null guard has to be refused before anything is stored: the next check expects the
    // replacement to be still in place.
    EXPECT_THROW(AppServices::SetDataAccessGuard(nullptr), platform::ArgumentNullError);
    EXPECT_EQ(AppServices::DataAccessGuard(), replacement);
    AppServices::SetDataAccessGuard(original);

    AppServices::SetAudioInputCatalogFactory([] { return std::make_shared<StubCatalog>(); });
    const auto factory = AppServices::AudioInputCatalogFactory();
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory()->GetInputDevices(), QStringList{QStringLiteral("Built-in microphone")});
    // For a factory, unlike the guard, null is a valid value and means that none is set.
    AppServices::SetAudioInputCatalogFactory(nullptr);
    EXPECT_FALSE(AppServices::AudioInputCatalogFactory());

    // The recognizer is made for the settings of the moment.
    AppServices::SetSpeechRecognizerFactory(
        [](const pilot::VoiceSettings& settings) { return std::make_shared<StubRecognizer>(settings); });
    // The settings are built after the factory was set, so they can reach the recognizer only as
    // the argument of the call below.
    const auto settings = pilot::VoiceSettings::Default().WithLanguage(QStringLiteral("en")).WithInputDeviceIndex(1);
    const auto recognizer = AppServices::SpeechRecognizerFactory()(settings);
    // The cast is not checked at run time. It is valid because the factory set above makes nothing
    // but StubRecognizer.
    EXPECT_EQ(std::static_pointer_cast<StubRecognizer>(recognizer)->settings, settings);
    // Clearing it leaves the shared holder without a factory, as the test before this one expects
    // to find it.
    AppServices::SetSpeechRecognizerFactory(nullptr);
    EXPECT_FALSE(AppServices::SpeechRecognizerFactory());
}

} // namespace
