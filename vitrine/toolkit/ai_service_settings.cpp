/*
 * Each function makes a new localized message from its own fixed key and reads no settings object,
 * so neither needs an instance.
 */
#include "vitrine/toolkit/ai_service_settings.h"

namespace vitrine {

platform::LocalizedMessage AiServiceSettings::VerificationRequiredNoticeMessage()
{
    return platform::LocalizedMessage::Create(QStringLiteral("AiVerificationRequiredNotice"));
}

platform::LocalizedMessage AiServiceSettings::VerificationRequiredStatusMessage()
{
    return platform::LocalizedMessage::Create(QStringLiteral("AiVerificationRequiredStatus"));
}

} // namespace vitrine
