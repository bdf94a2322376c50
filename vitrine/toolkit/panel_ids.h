#pragma once
// The id of every panel, as its descriptor registers it and as the shell's forwards and the
// panels that open one another name it.

namespace vitrine {

inline constexpr const char* KeyBindingHelpPanelId = "keyBindingHelp";
inline constexpr const char* ProtocolTracePanelId = "protocolTrace";
inline constexpr const char* DataAccessPanelId = "dataAccess";
inline constexpr const char* SourceGeneratorPanelId = "sourceGenerator";
inline constexpr const char* WorkspacePanelId = "dataModelWorkspace";
inline constexpr const char* HostExportPanelId = "hostExport";
inline constexpr const char* AiSettingsPanelId = "aiSettings";
inline constexpr const char* ConnectionPanelId = "connection";
inline constexpr const char* LibraryBackupPanelId = "libraryBackup";
inline constexpr const char* MemberAnalysisPanelId = "memberAnalysis";
inline constexpr const char* FileAnalysisPanelId = "fileAnalysis";
inline constexpr const char* FileTransferPanelId = "fileTransfer";
inline constexpr const char* AgentPanelId = "agentPanel";
inline constexpr const char* VoiceSettingsPanelId = "voiceSettings";

} // namespace vitrine
