/*
 * Builds the connection panel's descriptor and carries out its connect: test the form, store the
 * profile, start the terminal, then close the panel. A profile picked in the form can lead to the
 * shell's language switch, and signals from the shell and the localization service are passed on
 * to the view. The view model keeps no session of its own; it asks the shell for the current
 * terminal each time.
 */
#include "vitrine/connection/connection_panel.h"

#include "platform/errors.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/localization_service.h"

#include <QPointer>

namespace vitrine {

PanelDescriptor ConnectionPanel()
{
    PanelDescriptor panel(QString::fromLatin1(ConnectionPanelId), PanelScope::Window);
    // The terminal argument is unused because this panel serves the window and looks up the
    // current terminal itself.
    panel.create = [](PanelHost& host, TerminalSessionViewModel*, QObject* parent) -> QObject* {
        return new ConnectionPanelViewModel(host, parent);
    };
    panel.view = PanelView(QStringLiteral("connection/ConnectionPanel.qml"), "connectionPanel", 10);
    panel.menuEntries = {{QStringLiteral("menuConnection"), TrKey("MenuConnection"), QStringLiteral("IconConnect"),
        PanelMenu::Session, 100}};
    return panel;
}

ConnectionPanelViewModel::ConnectionPanelViewModel(PanelHost& host, QObject* parent)
    : ViewModelBase(parent)
    , m_host(host)
    , m_form(new ProfileFormViewModel(host.Profiles(), this))
{
    connect(&host, &PanelHost::currentTerminalChanged, this, &ConnectionPanelViewModel::sessionChanged);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &ConnectionPanelViewModel::languageChanged);
    // Picking a profile with a language of its own switches the interface to it.
    connect(m_form, &ProfileFormViewModel::selectedProfileChanged, this, [this] {
        // The form selected its first profile in its own constructor, before this connection
        // existed, so that first selection does not pass through here.
        const std::optional<keel::ConnectionProfile>& profile = m_form->SelectedProfile();
        if (profile && profile->Language())
            m_host.SelectLanguage(static_cast<qint32>(*profile->Language()));
    });
}

TerminalSessionViewModel* ConnectionPanelViewModel::Session() const
{
    return m_host.CurrentTerminal();
}

qint32 ConnectionPanelViewModel::Language()
{
    return LocalizationService::Instance()->Language();
}

QCoro::Task<void> ConnectionPanelViewModel::ConnectAsync()
{
    QPointer<TerminalSessionViewModel> terminal = m_host.CurrentTerminal();
    if (!terminal)
        co_return;
    if (!m_form->CanConnect()) {
        terminal->ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(FormIncompleteKey)));
        co_return;
    }
    // A profile that cannot be stored does not keep the user from connecting; the notice
    // says why it will be missing next time (told after the connect, which starts the new
    // session without a notice).
    platform::LocalizedMessage saveFailure;
    try {
        m_form->SaveProfile();
    } catch (const platform::IoError& e) {
        saveFailure = platform::LocalizedMessage::Create(QString::fromLatin1(ProfileSaveFailedKey), {e.Message()});
    }
    const keel::ConnectionOptions options = m_form->BuildConnectionOptions();
    // Like the terminal, the view model may be deleted during the await, so both are watched
    // through a QPointer.
    QPointer<ConnectionPanelViewModel> self(this);
    co_await terminal->ConnectAsync(options);
    if (!self)
        co_return;
    if (terminal && !saveFailure.IsEmpty())
        terminal->ShowNotice(saveFailure);
    // Asked for again: the user may have selected another session during the await, and the panel
    // closes only if the one now in front is connected.
    const TerminalSessionViewModel* selected = m_host.CurrentTerminal();
    if (selected != nullptr && selected->IsConnected())
        m_host.SetOpen(QString::fromLatin1(ConnectionPanelId), false);
}

AsyncCommand* ConnectionPanelViewModel::ConnectCommand()
{
    return EnsureAsyncCommand(m_connectCommand, [this](QVariant) { return m_host.ConnectAsync(); });
}

Command* ConnectionPanelViewModel::SelectLanguageCommand()
{
    return EnsureCommand(m_selectLanguageCommand, [this](const QVariant& language) {
        // A parameter that does not convert to a number is ignored. toInt returns 0 for it, which
        // would otherwise select English.
        bool ok = false;
        const qint32 value = language.toInt(&ok);
        if (ok)
            m_host.SelectLanguage(value);
    });
}

} // namespace vitrine
