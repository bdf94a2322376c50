#include "vitrine/shell/session_end_confirmation.h"

#include "vitrine/toolkit/localization_service.h"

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
    const bool wasOpen = IsOpen();
    m_title = std::move(title);
    m_text = std::move(text);
    m_acceptText = std::move(acceptText);
    m_action = std::move(action);
    Q_EMIT textsChanged();
    if (wasOpen != IsOpen())
        Q_EMIT isOpenChanged();
}

QCoro::Task<void> SessionEndConfirmation::AcceptAsync()
{
    if (!m_action)
        co_return;
    // Closed first: the action may ask again, and the keyboard goes back before it runs.
    const Action action = std::move(m_action);
    m_action = nullptr;
    Q_EMIT isOpenChanged();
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
