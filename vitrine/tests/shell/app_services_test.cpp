// The process-wide service holder before and after a host sets it.

#include "vitrine/shell/app_services.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using vitrine::AppServices;

namespace {

class StubCatalog : public pilot::IAudioInputCatalog {
public:
    QStringList GetInputDevices() override { return {QStringLiteral("Built-in microphone")}; }
    QCoro::Task<void> DisposeAsync() override { co_return; }
};

TEST(AppServicesTest, WithoutAHostTheGuardHasEverySwitchOffAndNoVoiceFactoryIsSet)
{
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
    const auto original = AppServices::DataAccessGuard();
    const auto replacement = std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::All());
    AppServices::SetDataAccessGuard(replacement);
    EXPECT_EQ(AppServices::DataAccessGuard(), replacement);
    EXPECT_THROW(AppServices::SetDataAccessGuard(nullptr), platform::ArgumentNullError);
    EXPECT_EQ(AppServices::DataAccessGuard(), replacement);
    AppServices::SetDataAccessGuard(original);

    AppServices::SetAudioInputCatalogFactory([] { return std::make_shared<StubCatalog>(); });
    const auto factory = AppServices::AudioInputCatalogFactory();
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory()->GetInputDevices(), QStringList{QStringLiteral("Built-in microphone")});
    AppServices::SetAudioInputCatalogFactory(nullptr);
    EXPECT_FALSE(AppServices::AudioInputCatalogFactory());
}

} // namespace
