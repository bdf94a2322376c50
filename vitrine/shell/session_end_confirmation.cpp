/*
 * Keeps one pending question: three messages and the action to run on consent. The stored action
 * doubles as the open state, so setting it opens the question and clearing it closes it. The
 * AskBefore methods pick the texts and go through Ask; AcceptAsync takes the action out and awaits
 * it, while Cancel drops it. ConfirmWindowClose adds a remembered agreement on top.
 */
#include "vitrine/shell/session_end_confirmation.h"

#include "vitrine/toolkit/localization_service.h"

#include <QPointer>

namespace vitrine {

SessionEndConfirmation::SessionEndConfirmation(QObject* parent)
    : ViewModelBase(parent)
{
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &SessionEndConfirmation::textsChanged);
}

void SessionEndConfirmation::Ask(platform::LocalizedMessage title, platform::LocalizedMessage text,
    platform::LocalizedMessage acceptText, Action action)
{
    // Replacing an open question changes only the texts, so isOpenChanged stays silent then.
    const bool wasOpen = IsOpen();
    m_title = std::move(title);
    m_text = std::move(text);
    m_acceptText = std::move(acceptText);
    m_action = std::move(action);
    Q_EMIT textsChanged();
    if (wasOpen != IsOpen())
        Q_EMIT isOpenChanged();
}

namespace {

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

} // namespace

void SessionEndConfirmation::AskBeforeConnecting(const QString& host, Action action)
{
    Ask(Message(TitleKey), Message(ConnectKey, {host}), Message(ConnectAcceptKey), std::move(action));
}

void SessionEndConfirmation::AskBeforeClosingTab(const QString& host, Action action)
{
    Ask(Message(TitleKey), Message(CloseTabKey, {host}), Message(CloseTabAcceptKey), std::move(action));
}

void SessionEndConfirmation::AskBeforeClosingWindow(const QStringList& hosts, Action action)
{
    // Hosts A and B give the arguments 2 and "A, B"; a single host is named without a count.
    const platform::LocalizedMessage text = hosts.size() == 1
        ? Message(CloseWindowKey, {hosts.front()})
        : Message(CloseWindowManyKey, {qint32(hosts.size()), hosts.join(QStringLiteral(", "))});
    Ask(Message(TitleKey), text, Message(CloseWindowAcceptKey), std::move(action));
}

bool SessionEndConfirmation::ConfirmWindowClose(const QStringList& hosts)
{
    // The agreement is kept, so a close repeated after windowCloseAgreed passes without a second
    // question.
    if (m_windowCloseAgreed || hosts.isEmpty())
        return true;
    QPointer<SessionEndConfirmation> self(this);
    AskBeforeClosingWindow(hosts, [self] {
        // The pointer is a parameter because the coroutine's frame keeps its own copy; a capture
        // would live only as long as the lambda object.
        return [](QPointer<SessionEndConfirmation> question) -> QCoro::Task<void> {
            if (question) {
                question->m_windowCloseAgreed = true;
                Q_EMIT question->windowCloseAgreed();
            }
            co_return;
        }(self);
    });
    return false;
}

QCoro::Task<void> SessionEndConfirmation::AcceptAsync()
{
    if (!m_action)
        co_return;
    // Closed first: the action may ask again, and the keyboard goes back before it runs.
    const Action action = std::move(m_action);
    // A moved-from std::function has an unspecified value; the explicit null is what makes IsOpen
    // false.
    m_action = nullptr;
    Q_EMIT isOpenChanged();
    // The local action stays in this coroutine's frame, so its captures last until the wait ends.
    co_await action();
}

void SessionEndConfirmation::Cancel()
{
    if (!m_action)
        return;
    m_action = nullptr;
    Q_EMIT isOpenChanged();
}

AsyncCommand* SessionEndConfirmation::AcceptCommand()
{
    return EnsureAsyncCommand(m_acceptCommand, [this](QVariant) { return AcceptAsync(); });
}

Command* SessionEndConfirmation::CancelCommand()
{
    return EnsureCommand(m_cancelCommand, [this](const QVariant&) { Cancel(); });
}

} // namespace vitrine
