/*
 * Describes the AI settings form to the shell as one window-scoped panel with two views and two
 * Tools entries, the second of which opens the modal window.
 */
#include "vitrine/ai_settings/ai_settings_panel.h"

#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

PanelDescriptor AiSettingsPanel()
{
    PanelDescriptor panel(QString::fromLatin1(AiSettingsPanelId), PanelScope::Window);
    panel.create = [](PanelHost&, TerminalSessionViewModel*, QObject* parent) -> QObject* {
        // The three nulls make the view model set up its own settings store, secret store and
        // checks. The parent passed in owns the result.
        return new AiSettingsViewModel(nullptr, nullptr, nullptr, parent);
    };
    panel.view = PanelView(QStringLiteral("ai_settings/AiSettingsPanel.qml"), "aiSettingsPanel", 110);
    panel.window = PanelViewUrl(QStringLiteral("ai_settings/AiSettingsWindow.qml"));
    panel.windowModal = true;
    panel.menuEntries = {
        {QStringLiteral("menuAiSettings"), TrKey("MenuAiSettings"), QStringLiteral("IconAiSettings"), PanelMenu::Tools,
            100},
        PanelMenuEntry(QStringLiteral("menuAiSettingsWindow"), TrKey("AiSettings.MenuWindow"),
            QStringLiteral("IconAiSettings"), PanelMenu::Tools, 110)
            .OpeningWindow(),
    };
    return panel;
}

} // namespace vitrine
