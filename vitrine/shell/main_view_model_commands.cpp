// The root view model's commands, made on first use. Parameters arrive from QML as QVariants:
// a SessionTab, a KeyBarButton value, an integer or a palette name.

#include "vitrine/shell/main_view_model.h"

#include "platform/errors.h"

namespace vitrine {
namespace {

// A guide mode, theme or language; a value that is not a whole number is out of range.
qint32 IntegerOf(const QVariant& parameter)
{
    // Without this flag a failed conversion would look like a real choice, as toInt then returns
    // 0, and 0 is a valid guide mode, theme and language.
    bool ok = false;
    const qint32 value = parameter.toInt(&ok);
    // Text "2" converts and passes as 2; a word or a missing parameter clears ok and ends here.
    // The throw comes before the caller's setter runs, so the preference in force stays as it was.
    if (!ok)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("parameter"), parameter.toString());
    return value;
}

// Gives the button only for a QVariant that holds exactly a KeyBarButton; a missing parameter or
// another type gives none, which ExecuteKeyBarButtonAsync takes as nothing to press.
std::optional<KeyBarButton> ButtonOf(const QVariant& parameter)
{
    // The type is compared first because value() on a mismatch would return a default-constructed
    // button, which could not be told from a real one.
    if (parameter.metaType() != QMetaType::fromType<KeyBarButton>())
        return std::nullopt;
    return parameter.value<KeyBarButton>();
}

} // namespace

// The pattern of all the accessors here: the member passed to EnsureCommand keeps the command, and
// the lambda holds only this, so a command must not run after the view model is gone. State is
// read when the command runs, not when it is made.
Command* MainViewModel::NewSessionCommand()
{
    return EnsureCommand(m_newSessionCommand, [this](const QVariant&) { NewSession(); });
}

Command* MainViewModel::SelectSessionCommand()
{
    // TabOf casts with qobject_cast, so a parameter that is no SessionTab becomes null, and
    // SetSelectedSession leaves the selection alone for null.
    return EnsureCommand(
        m_selectSessionCommand, [this](const QVariant& parameter) { SetSelectedSession(TabOf(parameter)); });
}

// Ends the splash before its time is up; the splash counts in IsAnyPanelOpen while it shows.
Command* MainViewModel::CloseSplashCommand()
{
    return EnsureCommand(m_closeSplashCommand, [this](const QVariant&) { CloseSplash(); });
}

Command* MainViewModel::OpenConnectionPanelCommand()
{
    return EnsureCommand(m_openConnectionPanelCommand, [this](const QVariant&) { SetIsConnectionPanelOpen(true); });
}

Command* MainViewModel::CloseConnectionPanelCommand()
{
    return EnsureCommand(m_closeConnectionPanelCommand, [this](const QVariant&) { SetIsConnectionPanelOpen(false); });
}

Command* MainViewModel::OpenAiSettingsCommand()
{
    // Opening goes through the panel's open method, while closing below just clears its open flag.
    return EnsureCommand(m_openAiSettingsCommand, [this](const QVariant&) { OpenAiSettings(); });
}

Command* MainViewModel::CloseAiSettingsCommand()
{
    return EnsureCommand(m_closeAiSettingsCommand, [this](const QVariant&) { SetIsAiSettingsOpen(false); });
}

Command* MainViewModel::OpenSourceGeneratorCommand()
{
    return EnsureCommand(m_openSourceGeneratorCommand, [this](const QVariant&) { OpenSourceGenerator(); });
}

Command* MainViewModel::CloseSourceGeneratorCommand()
{
    return EnsureCommand(m_closeSourceGeneratorCommand, [this](const QVariant&) { SetIsSourceGeneratorOpen(false); });
}

Command* MainViewModel::OpenLibraryBackupCommand()
{
    return EnsureCommand(m_openLibraryBackupCommand, [this](const QVariant&) { OpenLibraryBackup(); });
}

Command* MainViewModel::CloseLibraryBackupCommand()
{
    return EnsureCommand(m_closeLibraryBackupCommand, [this](const QVariant&) { SetIsLibraryBackupOpen(false); });
}

// Upload and download share one panel: the bool handed to OpenFileTransfer is the direction, true
// for upload and false for download, so swapping the two would reverse the menu items.
Command* MainViewModel::OpenFileTransferUploadCommand()
{
    return EnsureCommand(m_openFileTransferUploadCommand, [this](const QVariant&) { OpenFileTransfer(true); });
}

Command* MainViewModel::OpenFileTransferDownloadCommand()
{
    return EnsureCommand(m_openFileTransferDownloadCommand, [this](const QVariant&) { OpenFileTransfer(false); });
}

// One close command serves both directions, since there is only one open flag.
Command* MainViewModel::CloseFileTransferCommand()
{
    return EnsureCommand(m_closeFileTransferCommand, [this](const QVariant&) { SetIsFileTransferOpen(false); });
}

Command* MainViewModel::OpenHostExportCommand()
{
    return EnsureCommand(m_openHostExportCommand, [this](const QVariant&) { OpenHostExport(); });
}

Command* MainViewModel::CloseHostExportCommand()
{
    return EnsureCommand(m_closeHostExportCommand, [this](const QVariant&) { SetIsHostExportOpen(false); });
}

Command* MainViewModel::OpenDataAccessCommand()
{
    return EnsureCommand(m_openDataAccessCommand, [this](const QVariant&) { OpenDataAccess(); });
}

Command* MainViewModel::CloseDataAccessCommand()
{
    return EnsureCommand(m_closeDataAccessCommand, [this](const QVariant&) { SetIsDataAccessOpen(false); });
}

Command* MainViewModel::OpenMemberAnalysisCommand()
{
    return EnsureCommand(m_openMemberAnalysisCommand, [this](const QVariant&) { OpenMemberAnalysis(); });
}

Command* MainViewModel::CloseMemberAnalysisCommand()
{
    return EnsureCommand(m_closeMemberAnalysisCommand, [this](const QVariant&) { SetIsMemberAnalysisOpen(false); });
}

Command* MainViewModel::OpenFileAnalysisCommand()
{
    return EnsureCommand(m_openFileAnalysisCommand, [this](const QVariant&) { OpenFileAnalysis(); });
}

Command* MainViewModel::CloseFileAnalysisCommand()
{
    return EnsureCommand(m_closeFileAnalysisCommand, [this](const QVariant&) { SetIsFileAnalysisOpen(false); });
}

Command* MainViewModel::OpenKeyBindingHelpCommand()
{
    return EnsureCommand(m_openKeyBindingHelpCommand, [this](const QVariant&) { SetIsKeyBindingHelpOpen(true); });
}

Command* MainViewModel::CloseKeyBindingHelpCommand()
{
    return EnsureCommand(m_closeKeyBindingHelpCommand, [this](const QVariant&) { SetIsKeyBindingHelpOpen(false); });
}

Command* MainViewModel::SetGuideModeCommand()
{
    // A parameter of 1 turns the ruler on and 0 turns the guide off, matching isGuideModeRuler and
    // isGuideModeOff.
    return EnsureCommand(
        m_setGuideModeCommand, [this](const QVariant& parameter) { SetGuideMode(IntegerOf(parameter)); });
}

Command* MainViewModel::SelectThemeCommand()
{
    return EnsureCommand(
        m_selectThemeCommand, [this](const QVariant& parameter) { SelectTheme(IntegerOf(parameter)); });
}

Command* MainViewModel::SelectLanguageCommand()
{
    // Choosing the language already in use does nothing; another one is also saved and remembered
    // by the selected profile.
    return EnsureCommand(
        m_selectLanguageCommand, [this](const QVariant& parameter) { SelectLanguage(IntegerOf(parameter)); });
}

Command* MainViewModel::SelectPaletteCommand()
{
    // The palette is looked up by name on each run. Unlike the integer parameters, a name is not
    // checked here: whatever Find returns goes on to SelectPalette.
    return EnsureCommand(m_selectPaletteCommand,
        [this](const QVariant& parameter) { SelectPalette(TerminalPalette::Find(parameter.toString())); });
}

Command* MainViewModel::ToggleUpperKeyBarCommand()
{
    return EnsureCommand(m_toggleUpperKeyBarCommand, [this](const QVariant&) { ToggleUpperKeyBar(); });
}

Command* MainViewModel::ToggleLowerKeyBarsCommand()
{
    return EnsureCommand(m_toggleLowerKeyBarsCommand, [this](const QVariant&) { ToggleLowerKeyBars(); });
}

Command* MainViewModel::ToggleAlarmCommand()
{
    // Goes through the display preferences, which also receive the selected tab's terminal.
    return EnsureCommand(m_toggleAlarmCommand, [this](const QVariant&) { SetTerminalFlagForAllSessions(); });
}

Command* MainViewModel::ToggleMinimumFontSizeCommand()
{
    return EnsureCommand(m_toggleMinimumFontSizeCommand, [this](const QVariant&) { ToggleMinimumFontSize(); });
}

Command* MainViewModel::ZoomInCommand()
{
    // Repeated runs add up: 1.0, 1.25, 1.5. The step of 0.25 is exact in binary, so zooming in and
    // out equally often returns to exactly 1.0.
    return EnsureCommand(m_zoomInCommand, [this](const QVariant&) { SetZoom(m_zoom + ZoomStep); });
}

Command* MainViewModel::ZoomOutCommand()
{
    // No lower bound is applied here: from 0.25 the value handed to SetZoom is 0.0.
    return EnsureCommand(m_zoomOutCommand, [this](const QVariant&) { SetZoom(m_zoom - ZoomStep); });
}

Command* MainViewModel::ResetZoomCommand()
{
    return EnsureCommand(m_resetZoomCommand, [this](const QVariant&) { SetZoom(1.0); });
}

Command* MainViewModel::DismissStartupNoticeCommand()
{
    return EnsureCommand(m_dismissStartupNoticeCommand, [this](const QVariant&) { DismissStartupNotice(); });
}

AsyncCommand* MainViewModel::CloseSessionCommand()
{
    // Without a parameter (the menu's close item) the selected tab closes.
    return EnsureAsyncCommand(m_closeSessionCommand, [this](QVariant parameter) {
        // The fallback depends on the parameter being absent, not on the cast failing: a valid
        // parameter that is no tab gives null rather than closing the selected tab by mistake. The
        // tab is resolved before the coroutine starts, so a later change of selection does not
        // alter which one is closed.
        return RequestCloseSessionAsync(parameter.isValid() ? TabOf(parameter) : m_selectedSession);
    });
}

AsyncCommand* MainViewModel::ExecuteKeyBarButtonCommand()
{
    // The conversion happens before the call, so the coroutine gets its own button value and does
    // not depend on the QVariant, which ends with the lambda.
    return EnsureAsyncCommand(m_executeKeyBarButtonCommand,
        [this](QVariant parameter) { return ExecuteKeyBarButtonAsync(ButtonOf(parameter)); });
}

AsyncCommand* MainViewModel::ConnectCommand()
{
    // Uses the asking variant; ConnectAsync would go ahead on a connected tab without the
    // question.
    return EnsureAsyncCommand(m_connectCommand, [this](QVariant) { return RequestConnectAsync(); });
}

AsyncCommand* MainViewModel::DisconnectCommand()
{
    // Acts on the tab selected at the time of the run and needs one, because DisconnectAsync calls
    // straight through CurrentTerminal(). Unlike connecting and closing, it does not go through a
    // Request method.
    return EnsureAsyncCommand(m_disconnectCommand, [this](QVariant) { return DisconnectAsync(); });
}

} // namespace vitrine
