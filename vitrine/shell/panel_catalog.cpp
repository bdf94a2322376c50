// Every panel of the application, as its feature describes it: one line each. The order is the
// order the window's view models are made in; where a panel stands is its descriptor's.

#include "vitrine/agents/agent_panel.h"
#include "vitrine/ai_settings/ai_settings_panel.h"
#include "vitrine/analysis/analysis_panels.h"
#include "vitrine/backup/library_backup_panel.h"
#include "vitrine/connection/connection_panel.h"
#include "vitrine/data_access/data_access_panel.h"
#include "vitrine/generator/source_generator_panel.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/shell/panel_registry.h"
#include "vitrine/spool_export/host_export_panel.h"
#include "vitrine/terminal/terminal_panels.h"
#include "vitrine/transfer/file_transfer_panel.h"
#include "vitrine/voice/voice_settings_panel.h"
#include "vitrine/workspace/workspace_panel.h"

namespace vitrine {

void RegisterPanels(PanelRegistry& registry)
{
    registry.Register(ConnectionPanel());
    registry.Register(KeyBindingHelpPanel());
    registry.Register(ProtocolTracePanel());
    registry.Register(AiSettingsPanel());
    registry.Register(MemberAnalysisPanel());
    registry.Register(FileAnalysisPanel());
    registry.Register(FileTransferPanel());
    registry.Register(HostExportPanel());
    registry.Register(SourceGeneratorPanel());
    registry.Register(LibraryBackupPanel());
    registry.Register(DataAccessPanel());
    registry.Register(WorkspacePanel());
    // The platform's speech components as the host has set them when a tab is made (before
    // any panel reads them); none where the platform has none.
    registry.Register(AgentPanel([] {
        AgentChatVoiceServices speech;
        speech.recognizerFactory = AppServices::SpeechRecognizerFactory();
        speech.monitorFactory = AppServices::VoiceActivityMonitorFactory();
        speech.audioCatalogFactory = AppServices::AudioInputCatalogFactory();
        return speech;
    }));
    // The audio inputs as the platform lists them when the window opens (set after start-up).
    VoiceSettingsServices voice;
    voice.audioCatalogFactory = []() -> std::shared_ptr<pilot::IAudioInputCatalog> {
        const AppServices::AudioInputCatalogFactoryFunction factory = AppServices::AudioInputCatalogFactory();
        return factory ? factory() : nullptr;
    };
    registry.Register(VoiceSettingsPanel(std::move(voice)));
}

} // namespace vitrine
