/*
 * Decides whether an agent's statements can run over the application's shared connection, and
 * opens that connection when it does not yet reach the session's host. The session's host is read
 * again on each call, so the answers follow a session that moves to another host. Where a sign-in
 * is needed, SetCredentials has to come before ConnectAsync: it fills the shared form and sets the
 * flags that ConnectAsync reads. ConnectAsync then ends with an executor over the connection's
 * data source, or with an exception.
 */
#include "vitrine/agents/agent_data_source.h"

#include "ledger/data_access_exception.h"
#include "ledger/data_connection.h"
#include "ledger/data_feature_switches.h"
#include "platform/errors.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"

#include <utility>

namespace vitrine {

namespace {

// A failure of the data source in its own words: its text in the language of the moment, and
// its message for a view that shows it after a language switch.
class SourceFailure : public ledger::DataAccessException {
public:
    // The base class is built before m_message, so the text is made from the message while it is
    // still whole; only then is it moved into the member.
    explicit SourceFailure(platform::LocalizedMessage message)
        : DataAccessException(ViewModelBase::MessageText(message), QStringLiteral(""), 0, QStringLiteral(""))
        , m_message(std::move(message))
    {
    }
    platform::LocalizedMessage UserMessage() const override { return m_message; }

private:
    platform::LocalizedMessage m_message;
};

SourceFailure Failure(const char* key)
{
    return SourceFailure(PanelMessage(QString::fromLatin1(key)));
}

} // namespace

platform::LocalizedMessage AgentDataSource::NoConnectionMessage(const QString& host)
{
    return host.trimmed().isEmpty() ? PanelMessage(QString::fromLatin1(NoHostKey))
                                    : PanelMessage(QString::fromLatin1(NoConnectionKey), host);
}

AgentDataSource::AgentDataSource(IDataConnectionAccess* dataAccess, TerminalSessionViewModel* session)
    : m_dataAccess(dataAccess)
    , m_session(session)
{
}

// The feature switch is read on each call, so turning data access off takes effect without a new
// source.
bool AgentDataSource::IsAvailable() const
{
    return m_dataAccess != nullptr && ledger::DataFeatureSwitches::Current().DataAccess();
}

QString AgentDataSource::SessionHost() const
{
    return m_session ? m_session->Host() : QString();
}

bool AgentDataSource::ReachesSessionHost() const
{
    return m_dataAccess != nullptr && m_dataAccess->Connection()->ReachesHost(SessionHost());
}

// False also when data access is missing or switched off: no sign-in would help there, and
// ConnectAsync reports it as not available.
bool AgentDataSource::NeedsSignIn() const
{
    return IsAvailable() && !ReachesSessionHost();
}

QStringList AgentDataSource::ConnectionNames() const
{
    return m_dataAccess ? m_dataAccess->ProfileNamesForHost(SessionHost()) : QStringList();
}

QString AgentDataSource::FindConnectionForHost(const QString& host) const
{
    if (!m_dataAccess || host.trimmed().isEmpty())
        return QString();
    // Only the session's host is offered, whatever host is asked for.
    if (QString::compare(host.trimmed(), SessionHost().trimmed(), Qt::CaseInsensitive) != 0)
        return QString();
    return m_dataAccess->ProfileForHost(host);
}

QString AgentDataSource::UserName() const
{
    return m_dataAccess ? m_dataAccess->User() : QString();
}

bool AgentDataSource::HasStoredPassword() const
{
    return m_dataAccess != nullptr && !m_dataAccess->Password().isEmpty();
}

void AgentDataSource::SelectConnection(const QString& name)
{
    if (m_dataAccess && ConnectionNames().contains(name))
        m_dataAccess->SelectProfile(name);
}

void AgentDataSource::SetCredentials(const QString& user, const QString& password, bool remember)
{
    if (!m_dataAccess)
        return;
    m_dataAccess->SetUser(user);
    if (!password.isEmpty()) {
        m_dataAccess->SetPassword(password);
        m_passwordTyped = true;
    }
    m_dataAccess->SetRememberPassword(remember);
    m_credentialsGiven = true;
}

void AgentDataSource::CancelConnect()
{
    // The connection is shared, so without the flag this could break off a connect that the data
    // access panel started.
    if (m_connecting && m_dataAccess)
        m_dataAccess->Connection()->Cancel();
}

QCoro::Task<std::shared_ptr<pilot::IAgentQueryExecutor>> AgentDataSource::ConnectAsync(
    platform::CancellationToken token)
{
    if (!IsAvailable())
        throw Failure(NotAvailableKey);
    const std::shared_ptr<ledger::DataConnection> connection = m_dataAccess->Connection();
    if (!connection->ReachesHost(SessionHost())) {
        const QStringList names = ConnectionNames();
        if (names.isEmpty())
            throw SourceFailure(NoConnectionMessage(SessionHost()));
        // The form's profile may be another host's, chosen in the data access panel.
        if (!names.contains(m_dataAccess->SelectedProfileName()))
            m_dataAccess->SelectProfile(names.first());
        // A filled form is not enough: until SetCredentials has been called once, the caller is
        // told to sign in, even with a remembered password.
        if (!m_credentialsGiven || !m_dataAccess->CanConnect())
            throw Failure(SignInRequiredKey);
        token.ThrowIfCancellationRequested();
        IDataConnectionAccess* access = m_dataAccess;
        m_connecting = true;
        {
            const platform::CancellationRegistration onCancel = token.Register([connection] { connection->Cancel(); });
            QCoro::Task<void> connecting = access->ConnectAsync();
            co_await std::move(connecting);
        }
        m_connecting = false;
        // Success is judged by whether the connection now reaches the session's host; the form's
        // status and error texts are used only to describe a failure.
        const bool reached = connection->ReachesHost(SessionHost());
        // The exchange ends the typed mark after either outcome, while a remembered password
        // survives a failed connect.
        if (std::exchange(m_passwordTyped, false) && !reached)
            access->SetPassword(QString());
        // Checked before the failure below, so a cancelled connect is reported as cancelled and
        // not as a connection error.
        token.ThrowIfCancellationRequested();
        if (!reached)
            throw ledger::DataAccessException(access->StatusText(), QStringLiteral(""), 0, access->ErrorMessage());
    }
    co_return std::make_shared<pilot::SqlQueryExecutor>(connection->DataSource());
}

} // namespace vitrine
