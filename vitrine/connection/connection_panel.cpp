#include "vitrine/connection/connection_panel.h"

#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

PanelDescriptor ConnectionPanel()
{
    PanelDescriptor panel(QString::fromLatin1(ConnectionPanelId), PanelScope::Window);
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
}

TerminalSessionViewModel* ConnectionPanelViewModel::Session() const
{
    return m_host.CurrentTerminal();
}

qint32 ConnectionPanelViewModel::Language()
{
    return LocalizationService::Instance()->Language();
}

AsyncCommand* ConnectionPanelViewModel::ConnectCommand()
{
    return EnsureAsyncCommand(m_connectCommand, [this](QVariant) { return m_host.ConnectAsync(); });
}

Command* ConnectionPanelViewModel::SelectLanguageCommand()
{
    return EnsureCommand(m_selectLanguageCommand, [this](const QVariant& language) {
        bool ok = false;
        const qint32 value = language.toInt(&ok);
        if (ok)
            m_host.SelectLanguage(value);
    });
}

} // namespace vitrine
