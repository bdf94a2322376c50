/*
 * Binds one terminal to the per-tab panel view models that work on it, and caches the name and
 * connected state the tab shows. Terminal signals and title changes both lead to
 * OnTerminalChanged, which compares against those caches. DisposeAsync ends the panels' work first
 * and the terminal last.
 */
#include "vitrine/shell/session_tab.h"

#include "platform/errors.h"
#include "vitrine/shell/panel_registry.h"

#include <QPointer>

namespace vitrine {

SessionTab::SessionTab(const QString& title, TerminalSessionViewModel* terminal, PanelRegistry* panels, QObject* parent)
    : ViewModelBase(parent)
    , m_terminal(terminal)
    , m_panels(panels)
{
    if (terminal == nullptr)
        throw platform::ArgumentNullError(QStringLiteral("terminal"));
    terminal->setParent(this);
    if (panels != nullptr)
        m_parts = panels->CreateTabParts(terminal, this);
    // Seeded before SetTitle, whose OnTerminalChanged would otherwise report an already connected
    // terminal as a change.
    m_shownConnected = terminal->IsConnected();
    SetTitle(title);
    m_connectedWatch
        = connect(terminal, &TerminalSessionViewModel::isConnectedChanged, this, &SessionTab::OnTerminalChanged);
    m_hostWatch = connect(terminal, &TerminalSessionViewModel::hostChanged, this, &SessionTab::OnTerminalChanged);
}

// The panels go before the terminal they work through.
SessionTab::~SessionTab()
{
    // Left to QObject's own child cleanup, the terminal, parented first, could go before the
    // parts.
    qDeleteAll(m_parts);
}

void SessionTab::SetTitle(const platform::LocalizedMessage& title)
{
    if (!SetField(m_title, title))
        return;
    Q_EMIT titleChanged();
    OnTerminalChanged();
}

platform::LocalizedMessage SessionTab::DisplayNameMessage() const
{
    // With title "Session 1" and host "HOSTA" the tab shows HOSTA while connected, and "Session 1"
    // once disconnected or while the host is empty.
    return m_terminal->IsConnected() && !m_terminal->Host().isEmpty() ? PlainMessage(m_terminal->Host()) : m_title;
}

void SessionTab::OnTerminalChanged()
{
    // Both follow the terminal; each tells only a real change.
    if (SetField(m_shownDisplayName, DisplayNameMessage()))
        Q_EMIT displayNameChanged();
    if (SetField(m_shownConnected, m_terminal->IsConnected()))
        Q_EMIT isConnectedChanged();
}

QCoro::Task<void> SessionTab::DisposeAsync()
{
    disconnect(m_connectedWatch);
    disconnect(m_hostWatch);
    QPointer<SessionTab> self(this);
    // Work of a panel that drives the terminal ends before the terminal goes.
    if (m_panels)
        co_await m_panels->StopAsync(m_parts);
    // The tab may be destroyed during the wait, and its child terminal with it.
    if (self)
        co_await m_terminal->DisposeAsync();
}

} // namespace vitrine
