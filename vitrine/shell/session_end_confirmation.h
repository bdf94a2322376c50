#pragma once
// The question asked before an action ends a signed-on session (connecting the tab anew,
// closing its tab, closing the window): what will end, naming the host, with the action's
// own button and a way back. The root view model asks; the main view shows it as a card
// over the terminal while `isOpen`:
//
//   confirmation->AskBeforeClosingTab(host, [this] { return CloseSessionAsync(tab); });
//   Card { visible: c.isOpen; text: c.text; onAccept: c.acceptCommand.execute() }
//
// One question at a time: a new one replaces one still open, whose action then never runs.
// The texts are messages, shown in the current language and following a switch.

#include "platform/localized_message.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vitrine {

class VITRINE_EXPORT SessionEndConfirmation : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view model.")
    Q_PROPERTY(bool isOpen READ IsOpen NOTIFY isOpenChanged)
    Q_PROPERTY(QString title READ Title NOTIFY textsChanged)
    Q_PROPERTY(QString text READ TextShown NOTIFY textsChanged)
    Q_PROPERTY(QString acceptText READ AcceptText NOTIFY textsChanged)
    // Runs the action and closes the question; the cancel closes it only.
    Q_PROPERTY(vitrine::AsyncCommand* acceptCommand READ AcceptCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    using Action = std::function<QCoro::Task<void>()>;

    // {0}: the host (the hosts, joined).
    static constexpr const char* TitleKey = "ConfirmEndSessionTitle";
    static constexpr const char* ConnectKey = "ConfirmConnectOverSession";
    static constexpr const char* ConnectAcceptKey = "ConfirmConnectAccept";
    static constexpr const char* CloseTabKey = "ConfirmCloseSession";
    static constexpr const char* CloseTabAcceptKey = "ConfirmCloseSessionAccept";
    static constexpr const char* CloseWindowKey = "ConfirmCloseWindow";
    static constexpr const char* CloseWindowManyKey = "ConfirmCloseWindowMany"; // {0}: count, {1}: hosts
    static constexpr const char* CloseWindowAcceptKey = "ConfirmCloseWindowAccept";

    explicit SessionEndConfirmation(QObject* parent = nullptr);

    bool IsOpen() const { return static_cast<bool>(m_action); }
    QString Title() const { return MessageText(m_title); }
    QString TextShown() const { return MessageText(m_text); }
    QString AcceptText() const { return MessageText(m_acceptText); }

    void Ask(platform::LocalizedMessage title, platform::LocalizedMessage text, platform::LocalizedMessage acceptText,
        Action action);
    // The three questions: connecting anew over the host's session, closing its tab, closing
    // the window over the connected hosts.
    void AskBeforeConnecting(const QString& host, Action action);
    void AskBeforeClosingTab(const QString& host, Action action);
    void AskBeforeClosingWindow(const QStringList& hosts, Action action);
    // Whether the window may close now over the connected hosts: true without any, or once the
    // user has agreed; else false, and the question is asked. Agreeing emits windowCloseAgreed.
    bool ConfirmWindowClose(const QStringList& hosts);
    // Closes the question, then runs its action; nothing while none is open.
    QCoro::Task<void> AcceptAsync();
    void Cancel();

    AsyncCommand* AcceptCommand();
    Command* CancelCommand();

Q_SIGNALS:
    void isOpenChanged();
    void textsChanged();
    void windowCloseAgreed();

private:
    platform::LocalizedMessage m_title;
    platform::LocalizedMessage m_text;
    platform::LocalizedMessage m_acceptText;
    Action m_action;
    bool m_windowCloseAgreed = false;
    AsyncCommand* m_acceptCommand = nullptr;
    Command* m_cancelCommand = nullptr;
};

} // namespace vitrine
