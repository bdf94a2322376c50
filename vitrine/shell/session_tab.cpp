#include "vitrine/shell/session_tab.h"

#include "platform/errors.h"
#include "vitrine/toolkit/localization_service.h"

#include <QPointer>

namespace vitrine {

SessionTab::SessionTab(const QString& title, TerminalSessionViewModel* terminal,
    std::shared_ptr<SettingsService> settings, AiSettingsViewModel* aiSettings, QObject* parent)
    : ViewModelBase(parent)
    , m_terminal(terminal)
    , m_hostExport(nullptr)
{
    if (terminal == nullptr)
        throw platform::ArgumentNullError(QStringLiteral("terminal"));
    terminal->setParent(this);
    m_hostExport = new HostExportViewModel(terminal, nullptr, HostExportViewModel::DefaultFtpPort, this);
    m_fileTransfer = new FileTransferViewModel(terminal, settings, nullptr, nullptr, this);
    if (aiSettings != nullptr)
        m_memberAnalysis = new MemberAnalysisViewModel(terminal, aiSettings, nullptr, QString(), std::move(settings),
            nullptr, nullptr, nullptr, MemberAnalysisViewModel::DefaultFtpPort, this);
    m_shownConnected = terminal->IsConnected();
    SetTitle(title);
    m_connectedWatch
        = connect(terminal, &TerminalSessionViewModel::isConnectedChanged, this, &SessionTab::OnTerminalChanged);
    m_hostWatch = connect(terminal, &TerminalSessionViewModel::hostChanged, this, &SessionTab::OnTerminalChanged);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        if (!m_titleMessage.IsEmpty())
            ApplyTitle(MessageText(m_titleMessage));
    });
}

// The panels go before the terminal they work through.
SessionTab::~SessionTab()
{
    delete m_memberAnalysis;
    delete m_libraryBackup;
    delete m_fileTransfer;
}

void SessionTab::SetLibraryBackup(LibraryBackupViewModel* panel)
{
    if (panel != nullptr)
        panel->setParent(this);
    m_libraryBackup = panel;
}

void SessionTab::SetTitle(const QString& title)
{
    m_titleMessage = platform::LocalizedMessage::Empty();
    ApplyTitle(title);
}

void SessionTab::SetTitle(const platform::LocalizedMessage& title)
{
    m_titleMessage = title;
    ApplyTitle(MessageText(title));
}

void SessionTab::ApplyTitle(const QString& title)
{
    if (!SetField(m_title, title))
        return;
    Q_EMIT titleChanged();
    OnTerminalChanged();
}

QString SessionTab::DisplayName() const
{
    return m_terminal->IsConnected() && !m_terminal->Host().isEmpty() ? m_terminal->Host() : m_title;
}

void SessionTab::SetIsSelected(bool selected)
{
    if (SetField(m_isSelected, selected))
        Q_EMIT isSelectedChanged();
}

void SessionTab::OnTerminalChanged()
{
    // Both follow the terminal; each tells only a real change.
    if (SetField(m_shownDisplayName, DisplayName()))
        Q_EMIT displayNameChanged();
    if (SetField(m_shownConnected, m_terminal->IsConnected()))
        Q_EMIT isConnectedChanged();
}

QCoro::Task<void> SessionTab::DisposeAsync()
{
    disconnect(m_connectedWatch);
    disconnect(m_hostWatch);
    QPointer<SessionTab> self(this);
    // A list read drives the terminal: it ends before the terminal goes.
    co_await m_hostExport->StopAsync();
    if (self)
        co_await m_terminal->DisposeAsync();
}

} // namespace vitrine
