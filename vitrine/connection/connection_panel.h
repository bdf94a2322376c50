#pragma once
// The connection panel, one for the window, as it registers with the shell (Session >
// Connection; open when the shell starts), and its view model: the profile form, the selected
// session whose status and connect progress it shows, and the root's connect and language
// switch, which it asks the shell for.
//
//   ConnectionPanel { viewModel: connection }   // connection.profileForm.host, connection.session.status,
//                                              // connection.connectCommand.execute()

#include "vitrine/connection/profile_form_view_model.h"
#include "vitrine/panels/panel_descriptor.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QtQml/qqmlregistration.h>

namespace vitrine {

class AsyncCommand;
class Command;
class TerminalSessionViewModel;

inline constexpr const char* ConnectionPanelId = "connection";

VITRINE_EXPORT PanelDescriptor ConnectionPanel();

class VITRINE_EXPORT ConnectionPanelViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell's panel registry.")
    Q_PROPERTY(vitrine::ProfileFormViewModel* profileForm READ ProfileForm CONSTANT)
    // The selected session's terminal: its status, connect progress and cancel.
    Q_PROPERTY(vitrine::TerminalSessionViewModel* session READ Session NOTIFY sessionChanged)
    // The interface language shown as chosen: 0 English, 1 Spanish.
    Q_PROPERTY(qint32 language READ Language NOTIFY languageChanged)
    Q_PROPERTY(vitrine::AsyncCommand* connectCommand READ ConnectCommand CONSTANT)
    // Parameter: the language.
    Q_PROPERTY(vitrine::Command* selectLanguageCommand READ SelectLanguageCommand CONSTANT)

public:
    // The form works on the host's profile store; the host outlives the view model.
    explicit ConnectionPanelViewModel(PanelHost& host, QObject* parent = nullptr);

    ProfileFormViewModel* ProfileForm() const { return m_form; }
    TerminalSessionViewModel* Session() const;
    static qint32 Language();
    AsyncCommand* ConnectCommand();
    Command* SelectLanguageCommand();

Q_SIGNALS:
    void sessionChanged();
    void languageChanged();

private:
    PanelHost& m_host;
    ProfileFormViewModel* m_form;
    AsyncCommand* m_connectCommand = nullptr;
    Command* m_selectLanguageCommand = nullptr;
};

} // namespace vitrine
