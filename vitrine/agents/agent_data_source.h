#pragma once
// Where an agent's statements run: the application's one data connection, read through its
// sign-in form (the data access panel edits the same), for the session's host only. A
// connection open to another host is never used: it would answer with another system's files.
// Then the agent needs a sign-in, offered only with the profiles of the session's host, and
// connecting replaces the shared connection (the data access panel's status tells it).
//
//   if (source.NeedsSignIn()) { names = source.ConnectionNames(); ... source.SetCredentials(...); }
//   std::shared_ptr<pilot::IAgentQueryExecutor> executor = co_await source.ConnectAsync(token);
//
// Every failure is a ledger::DataAccessException; a cancelled token ends a connect still
// running (platform::OperationCanceled). UI thread only.

#include "pilot/runtime/sql_query_executor.h"
#include "platform/cancellation.h"
#include "platform/localized_message.h"
#include "vitrine/toolkit/data_connection_access.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vitrine {

class TerminalSessionViewModel;

class VITRINE_EXPORT IAgentDataSource {
public:
    virtual ~IAgentDataSource() = default;

    // A connection could be opened once credentials are given.
    virtual bool NeedsSignIn() const { return false; }
    // The stored connections the sign-in may use.
    virtual QStringList ConnectionNames() const { return {}; }
    virtual QString FindConnectionForHost(const QString& host) const
    {
        Q_UNUSED(host)
        return {};
    }
    virtual QString UserName() const { return {}; }
    virtual bool HasStoredPassword() const { return false; }
    virtual void SelectConnection(const QString& name) { Q_UNUSED(name) }
    virtual void SetCredentials(const QString& user, const QString& password, bool remember)
    {
        Q_UNUSED(user)
        Q_UNUSED(password)
        Q_UNUSED(remember)
    }
    // Ends a connect this source started and that is still running.
    virtual void CancelConnect() { }
    virtual QCoro::Task<std::shared_ptr<pilot::IAgentQueryExecutor>> ConnectAsync(platform::CancellationToken token)
        = 0;
};

class VITRINE_EXPORT AgentDataSource : public IAgentDataSource {
public:
    static constexpr const char* NotAvailableKey = "AgentData.NotAvailable";
    // {0}: the session's host.
    static constexpr const char* NoConnectionKey = "AgentData.NoConnection";
    static constexpr const char* SignInRequiredKey = "AgentData.SignInRequired";
    static constexpr const char* NoHostKey = "AgentData.NoHost";

    // Why no profile is offered: the session has no host yet, or none of the profiles is its.
    static platform::LocalizedMessage NoConnectionMessage(const QString& host);

    // The data access may be null: then nothing needs a sign-in and connecting fails. The
    // session names the host; without one no connection reaches it.
    AgentDataSource(IDataConnectionAccess* dataAccess, TerminalSessionViewModel* session);

    bool NeedsSignIn() const override;
    // Only the profiles of the session's host.
    QStringList ConnectionNames() const override;
    QString FindConnectionForHost(const QString& host) const override;
    QString UserName() const override;
    bool HasStoredPassword() const override;
    // Selects a profile of the session's host; another name changes nothing.
    void SelectConnection(const QString& name) override;
    // An empty password keeps the remembered one. A typed one serves one connect: a failed
    // connect clears it, so the next one asks again.
    void SetCredentials(const QString& user, const QString& password, bool remember) override;
    void CancelConnect() override;
    QCoro::Task<std::shared_ptr<pilot::IAgentQueryExecutor>> ConnectAsync(platform::CancellationToken token) override;

    // The data access as the tests and the panel read it.
    IDataConnectionAccess* DataAccess() const { return m_dataAccess; }

private:
    bool IsAvailable() const;
    QString SessionHost() const;
    bool ReachesSessionHost() const;

    IDataConnectionAccess* m_dataAccess;
    QPointer<TerminalSessionViewModel> m_session;
    bool m_credentialsGiven = false;
    // The form holds a password typed for the next connect, not a remembered one.
    bool m_passwordTyped = false;
    bool m_connecting = false;
};

} // namespace vitrine
