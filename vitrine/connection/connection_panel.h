#pragma once
// The connection panel, one for the window, as it registers with the shell (Session >
// Connection; open when the shell starts), and its view model: the profile form, the selected
// session whose status and connect progress it shows, connecting that session with the form,
// and the language switch, which is the root's (a picked profile with a language of its own
// switches to it too). The connect button asks the shell, which asks first over a connected
// session and then calls ConnectAsync.
//
//   ConnectionPanel { viewModel: connection }   // connection.profileForm.host, connection.session.status,
//                                              // connection.connectCommand.execute()

#include "vitrine/connection/profile_form_view_model.h"
#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QtQml/qqmlregistration.h>

namespace vitrine {

class AsyncCommand;
class Command;
class TerminalSessionViewModel;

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
    static constexpr const char* FormIncompleteKey = "ConnectFormIncomplete";
    static constexpr const char* ProfileSaveFailedKey = "ProfileFileChangeFailed"; // {0}: why

    // The form works on the host's profile store; the host outlives the view model.
    explicit ConnectionPanelViewModel(PanelHost& host, QObject* parent = nullptr);

    ProfileFormViewModel* ProfileForm() const { return m_form; }
    TerminalSessionViewModel* Session() const;
    static qint32 Language();
    // Saves the form as a profile and connects the selected session with it; an incomplete
    // form is told on its status line instead. The panel closes once the session is connected.
    QCoro::Task<void> ConnectAsync();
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
