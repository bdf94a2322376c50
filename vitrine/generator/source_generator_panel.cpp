#include "vitrine/generator/source_generator_panel.h"

#include "vitrine/generator/source_generator_view_model.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

PanelDescriptor SourceGeneratorPanel()
{
    PanelDescriptor panel(QString::fromLatin1(SourceGeneratorPanelId), PanelScope::SessionTab);
    // Reads a file's fields over SQL when the window's data access is signed in to the same
    // host, else over FTP.
    panel.create = [](PanelHost& host, TerminalSessionViewModel* terminal, QObject* parent) -> QObject* {
        return new SourceGeneratorViewModel(terminal, host.Profiles(), host.Settings(), nullptr,
            SourceGeneratorViewModel::SqlReaderFor(host.DataConnection()), nullptr, parent);
    };
    panel.view = PanelView(QStringLiteral("generator/SourceGeneratorPanel.qml"), "sourceGeneratorPanel", 55);
    panel.menuEntries = {{QStringLiteral("menuSourceGenerator"), TrKey("MenuSourceGenerator"),
        QStringLiteral("IconSourceGenerator"), PanelMenu::Tools, 300, PanelEnabling::WhileCommandLine}};
    // Publishing types on the command line: without one the panel stays shut and says why.
    panel.open = [](PanelHost& host, QObject* model, const QVariant&) {
        TerminalSessionViewModel* terminal = host.CurrentTerminal();
        if (terminal->HasCommandLine()) {
            // A profile saved since the panel was made (the connect saves one) is offered.
            if (auto* generator = qobject_cast<SourceGeneratorViewModel*>(model))
                generator->RefreshProfiles();
            return true;
        }
        terminal->ShowNotice(
            platform::LocalizedMessage::Create(QString::fromLatin1(SourceGeneratorNeedsCommandLineKey)));
        return false;
    };
    // A publish drives the terminal: it ends before the terminal goes.
    panel.stop = [](QObject* model) { return static_cast<SourceGeneratorViewModel*>(model)->StopAsync(); };
    return panel;
}

} // namespace vitrine
