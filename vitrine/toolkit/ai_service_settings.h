#pragma once
// The AI service settings as the analysis panels meet them: whether the configuration was
// verified, the settings a request runs with, the answer-length limit they may raise, and the
// notices that send the user to the AI settings first. The AI settings panel's view model is
// the one implementation; a constructor that names it (AiSettingsViewModel, declared, not
// included) reaches this class through AiServiceSettingsOf.

#include "loupe/ai/ai_settings.h"
#include "platform/localized_message.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

class AiSettingsViewModel;

class VITRINE_EXPORT AiServiceSettings : public ViewModelBase {
    Q_OBJECT

public:
    using ViewModelBase::ViewModelBase;

    virtual bool IsConfigurationVerified() const = 0;
    // The settings of the form as a request uses them.
    virtual loupe::AiSettings BuildSettings() const = 0;
    virtual void SetMaxTokensText(const QString& value) = 0;
    // Saves the form, as its save command does.
    virtual void SaveSettings() = 0;
    virtual void ShowStatus(const platform::LocalizedMessage& message) = 0;

    // For the terminal's status line, and for the settings panel's own status.
    static platform::LocalizedMessage VerificationRequiredNoticeMessage();
    static platform::LocalizedMessage VerificationRequiredStatusMessage();

Q_SIGNALS:
    void selectedProviderChanged();
    void maxTokensTextChanged();
    // The verified flag and its status text.
    void verificationChanged();
};

// The AI settings panel's view model as this class; null for null.
VITRINE_EXPORT AiServiceSettings* AiServiceSettingsOf(AiSettingsViewModel* aiSettings);

} // namespace vitrine
