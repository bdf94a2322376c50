// The root view model's panel flags, the rules that decide whether a guarded panel opens, and
// the on-screen key bar.

#include "vitrine/shell/main_view_model.h"

#include "keel/backup/library_backup_service.h"
#include "ledger/data_feature_switches.h"

#include <QPointer>

namespace vitrine {

// --- Flags ----------------------------------------------------------------------------------

void MainViewModel::SetPanelFlag(bool& flag, bool value, FlagSignal signal)
{
    // An unchanged value ends here, so setting a panel to the state it already has emits neither
    // signal.
    if (!SetField(flag, value))
        return;
    Q_EMIT(this->*signal)();
    // The flag already holds its new value when the panel's own signal goes out, and the combined
    // state follows after it. A slot connected directly to the panel's signal therefore runs
    // before isAnyPanelOpenChanged.
    UpdateAnyPanelOpen();
}

// Worked out afresh from the flags on each call. The update check and the confirmation keep their
// own open state, so they are asked, and either may be null. A new panel flag has to be added to
// this list, or opening its panel leaves the combined state false.
bool MainViewModel::IsAnyPanelOpen() const
{
    return m_isSplashVisible || m_isConnectionPanelOpen || m_isAiSettingsOpen || m_isSourceGeneratorOpen
        || m_isLibraryBackupOpen || m_isFileTransferOpen || m_isHostExportOpen || m_isDataAccessOpen
        || m_isMemberAnalysisOpen || m_isFileAnalysisOpen || m_isKeyBindingHelpOpen
        || (m_updateCheck != nullptr && m_updateCheck->IsOpen())
        || (m_confirmation != nullptr && m_confirmation->IsOpen());
}

// m_shownAnyPanelOpen is the value last announced. With two panels open, closing the first leaves
// the result true and emits nothing; closing the second turns it false and emits once.
void MainViewModel::UpdateAnyPanelOpen()
{
    if (SetField(m_shownAnyPanelOpen, IsAnyPanelOpen()))
        Q_EMIT isAnyPanelOpenChanged();
}

// This setter and the ones after it apply no opening rule. Callers that need the view model
// checked or prepared go through the Open methods further down.
void MainViewModel::SetIsConnectionPanelOpen(bool open)
{
    SetPanelFlag(m_isConnectionPanelOpen, open, &MainViewModel::isConnectionPanelOpenChanged);
}

void MainViewModel::SetIsAiSettingsOpen(bool open)
{
    SetPanelFlag(m_isAiSettingsOpen, open, &MainViewModel::isAiSettingsOpenChanged);
}

void MainViewModel::SetIsSourceGeneratorOpen(bool open)
{
    SetPanelFlag(m_isSourceGeneratorOpen, open, &MainViewModel::isSourceGeneratorOpenChanged);
}

void MainViewModel::SetIsLibraryBackupOpen(bool open)
{
    SetPanelFlag(m_isLibraryBackupOpen, open, &MainViewModel::isLibraryBackupOpenChanged);
}

void MainViewModel::SetIsFileTransferOpen(bool open)
{
    SetPanelFlag(m_isFileTransferOpen, open, &MainViewModel::isFileTransferOpenChanged);
}

void MainViewModel::SetIsHostExportOpen(bool open)
{
    SetPanelFlag(m_isHostExportOpen, open, &MainViewModel::isHostExportOpenChanged);
}

void MainViewModel::SetIsDataAccessOpen(bool open)
{
    SetPanelFlag(m_isDataAccessOpen, open, &MainViewModel::isDataAccessOpenChanged);
}

void MainViewModel::SetIsMemberAnalysisOpen(bool open)
{
    SetPanelFlag(m_isMemberAnalysisOpen, open, &MainViewModel::isMemberAnalysisOpenChanged);
}

void MainViewModel::SetIsFileAnalysisOpen(bool open)
{
    SetPanelFlag(m_isFileAnalysisOpen, open, &MainViewModel::isFileAnalysisOpenChanged);
}

void MainViewModel::SetIsKeyBindingHelpOpen(bool open)
{
    SetPanelFlag(m_isKeyBindingHelpOpen, open, &MainViewModel::isKeyBindingHelpOpenChanged);
}

// --- Opening rules --------------------------------------------------------------------------
// A panel whose view model this version does not have never opens: its overlay would show
// nothing. Each rule below starts with that check, so that the panel's own issue only has to
// supply the view model.

void MainViewModel::OpenAiSettings()
{
    if (AiSettings() == nullptr)
        return;
    SetIsAiSettingsOpen(true);
}

// Returns true when it has sent the user to the AI settings, and the caller must then stop. It
// uses the AI settings and the current terminal without a null check, so both have to exist by
// now.
bool MainViewModel::RedirectToAiSettingsUnlessVerified()
{
    if (m_aiSettings->IsConfigurationVerified())
        return false;
    CurrentTerminal()->ShowStatus(m_aiSettings->VerificationRequiredNotice());
    m_aiSettings->SetStatus(m_aiSettings->VerificationRequiredStatus());
    SetIsAiSettingsOpen(true);
    return true;
}

// The null check has to stay on the left: the redirect writes a status and opens a panel, which
// must not happen for a panel that cannot open.
void MainViewModel::OpenMemberAnalysis()
{
    // Needs a verified AI service (which opens the AI settings instead), then a connection.
    if (CurrentMemberAnalysis() == nullptr || RedirectToAiSettingsUnlessVerified())
        return;
    TerminalSessionViewModel* terminal = CurrentTerminal();
    // The connection panel opens in place of the analysis. Nothing here remembers the request, so
    // once connected the user has to ask again.
    if (!terminal->IsConnected()) {
        terminal->ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(MemberAnalysisNeedsConnectionKey)));
        SetIsConnectionPanelOpen(true);
        return;
    }
    SetIsMemberAnalysisOpen(true);
}

void MainViewModel::OpenFileAnalysis()
{
    // Needs a verified AI service, as the member analysis does; no connection.
    if (FileAnalysis() == nullptr || RedirectToAiSettingsUnlessVerified())
        return;
    SetIsFileAnalysisOpen(true);
}

void MainViewModel::OpenSourceGenerator()
{
    if (CurrentSourceGenerator() == nullptr)
        return;
    TerminalSessionViewModel* terminal = CurrentTerminal();
    // Without a command line the user gets only a notice; no other panel opens in its place.
    if (!terminal->HasCommandLine()) {
        terminal->ShowNotice(
            platform::LocalizedMessage::Create(QString::fromLatin1(SourceGeneratorNeedsCommandLineKey)));
        return;
    }
    SetIsSourceGeneratorOpen(true);
}

void MainViewModel::OpenLibraryBackup()
{
    if (!IsLibraryBackupAvailable() || m_selectedSession == nullptr || m_selectedSession->LibraryBackup() == nullptr)
        return;
    // The view model is opened before the flag is set, so whatever reacts to
    // isLibraryBackupOpenChanged finds that call already made.
    m_selectedSession->LibraryBackup()->Open();
    SetIsLibraryBackupOpen(true);
}

void MainViewModel::OpenFileTransfer(bool upload)
{
    FileTransferViewModel* panel = CurrentFileTransfer();
    if (panel == nullptr)
        return;
    // The form is cleared on each request, even when the panel is already open and the setter
    // below has nothing to announce.
    panel->clearForm(upload);
    SetIsFileTransferOpen(true);
}

void MainViewModel::OpenHostExport()
{
    HostExportViewModel* panel = CurrentHostExport();
    if (panel == nullptr)
        return;
    panel->Open();
    SetIsHostExportOpen(true);
}

void MainViewModel::OpenDataAccess()
{
    // The switch is asked first; while data access is off, DataAccess() is not even called.
    if (!IsDataAccessAvailable() || DataAccess() == nullptr)
        return;
    m_dataAccess->Activate();
    SetIsDataAccessOpen(true);
}

bool MainViewModel::IsLibraryBackupAvailable()
{
    return keel::LibraryBackupService::IsAvailable();
}

bool MainViewModel::IsDataAccessAvailable()
{
    return ledger::DataFeatureSwitches::Current().DataAccess();
}

QVariantList MainViewModel::UpperKeyBarButtonValues()
{
    return KeyBarButtons::ToVariants(KeyBarButtons::Upper());
}

QVariantList MainViewModel::FunctionKeyBarButtonValues()
{
    return KeyBarButtons::ToVariants(KeyBarButtons::FunctionKeys());
}

QVariantList MainViewModel::LowerKeyBarButtonValues()
{
    return KeyBarButtons::ToVariants(KeyBarButtons::Lower());
}

// The button is taken by value so that it lives in the coroutine's frame while the press is
// awaited. An empty one completes without pressing anything. The terminal is picked once, when the
// press starts, so changing tabs meanwhile does not redirect it.
QCoro::Task<void> MainViewModel::ExecuteKeyBarButtonAsync(std::optional<KeyBarButton> button)
{
    if (button)
        co_await KeyBarButtons::PressAsync(CurrentTerminal(), *button);
}

} // namespace vitrine
