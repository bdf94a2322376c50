/*
 * Describes the voice settings window to the shell and supplies the factory that runs at each
 * opening, so every window starts from freshly read settings.
 */
#include "vitrine/voice/voice_settings_panel.h"

#include "ledger/data_feature_switches.h"
#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

VoiceSettingsViewModel* MakeVoiceSettingsWindowModel(const VoiceSettingsServices& services)
{
    // Left without a parent on purpose: DownloadAsync looks for that to keep the form alive after
    // its window closes.
    auto* form = new VoiceSettingsViewModel(services);
    form->Load();
    return form;
}

PanelDescriptor VoiceSettingsPanel(VoiceSettingsServices services)
{
    PanelDescriptor panel(QString::fromLatin1(VoiceSettingsPanelId), PanelScope::Window);
    // Voice input serves the agents, which read the host's data.
    panel.isOffered = [] { return ledger::DataFeatureSwitches::Current().DataAccess(); };
    panel.window = PanelViewUrl(QStringLiteral("voice/VoiceSettingsWindow.qml"));
    panel.windowModal = true;
    // The lambda holds its own copy of the services, so the descriptor may outlive the argument,
    // and all windows share the stores it points to.
    panel.windowModel = [services](PanelHost&) -> QObject* { return MakeVoiceSettingsWindowModel(services); };
    panel.menuEntries = {PanelMenuEntry(QStringLiteral("menuVoiceSettings"), TrKey("MenuVoiceSettings"),
        QStringLiteral("IconMicrophone"), PanelMenu::Tools, 350)
                             .OpeningWindow()};
    return panel;
}

} // namespace vitrine
