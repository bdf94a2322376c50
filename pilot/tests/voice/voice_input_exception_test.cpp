// The voice input failure as the screens read it: message, detail, cause, and the plain
// error text that is the message's key.

#include "pilot/voice/voice_input_exception.h"

#include <gtest/gtest.h>

using pilot::VoiceInputException;

namespace {

TEST(VoiceInputExceptionTest, CarriesItsMessageDetailAndCauseAndShowsTheKeyAsItsText)
{
    const auto cause = std::make_shared<platform::IoError>(QStringLiteral("HTTP 404"));
    const VoiceInputException error(
        platform::LocalizedMessage::Create(QStringLiteral("VoiceModelDownloadFailed"), {QStringLiteral("base")}),
        QStringLiteral("GET https://models.example/base.bin: 404"), cause);
    EXPECT_EQ(error.Error().Key(), QStringLiteral("VoiceModelDownloadFailed"));
    EXPECT_EQ(error.Detail(), QStringLiteral("GET https://models.example/base.bin: 404"));
    EXPECT_EQ(error.Message(), QStringLiteral("VoiceModelDownloadFailed"));
    EXPECT_STREQ(error.what(), "VoiceModelDownloadFailed");
    EXPECT_EQ(platform::FindInChain<platform::IoError>(error), cause.get());

    // The user interface reaches the message through the shared interface.
    const platform::IMessageSource& source = error;
    EXPECT_EQ(source.UserMessage(), error.Error());
}

TEST(VoiceInputExceptionTest, WithoutAMessageItHoldsTheEmptyMessageAndAnEmptyText)
{
    const VoiceInputException error;
    EXPECT_EQ(error.Error(), platform::LocalizedMessage::Empty());
    EXPECT_TRUE(error.Message().isEmpty());
    EXPECT_TRUE(error.Detail().isNull());
    EXPECT_EQ(error.Inner(), nullptr);
    EXPECT_EQ(error.TechnicalText(), QStringLiteral("VoiceInputException: "));
}

} // namespace
