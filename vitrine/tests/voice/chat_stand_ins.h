#pragma once
// What the voice tests of the agent chat ask through, besides the speech components: a data
// source that connects at once or asks for the sign-in first, statements that always give one
// row, a model that answers from a script, and the agent over SALES.ORDERS.

#include "vitrine/agents/agent_data_source.h"

#include "ledger/data_access_exception.h"
#include "pilot/agents/agent_definition.h"
#include "pilot/runtime/model_client.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace chatstandins {

// Rows for every statement.
class TableExecutor : public pilot::IAgentQueryExecutor {
public:
    QCoro::Task<pilot::QueryResultTable> ExecuteAsync(QString, qint32, platform::CancellationToken) override
    {
        co_return pilot::QueryResultTable({pilot::QueryColumn(QStringLiteral("ID"), QStringLiteral("INTEGER"), true)},
            {ledger::DataRow(1, QVariant(7))}, false, std::chrono::milliseconds(1));
    }
};

// Connects at once, or (signInFirst) asks for the sign-in as a database without credentials does.
class Source : public vitrine::IAgentDataSource {
public:
    bool NeedsSignIn() const override { return signInFirst; }
    QStringList ConnectionNames() const override { return {QStringLiteral("Here")}; }
    QCoro::Task<std::shared_ptr<pilot::IAgentQueryExecutor>> ConnectAsync(platform::CancellationToken) override
    {
        ++connects;
        if (signInFirst)
            throw ledger::DataAccessException(
                QStringLiteral("no password"), QStringLiteral("28000"), -30082, QStringLiteral("sign in"));
        co_return std::make_shared<TableExecutor>();
    }
    bool signInFirst = false;
    int connects = 0;
};

// The model's replies, one per call; with none left, a give-up.
class ScriptedModels : public pilot::IModelClientFactory, public pilot::IModelClient {
public:
    std::shared_ptr<pilot::IModelClient> Create(const pilot::AgentDefinition&, const loupe::AiSettings&) override
    {
        return std::shared_ptr<pilot::IModelClient>(std::shared_ptr<void>(), this);
    }
    QString Describe() const override { return QStringLiteral("scripted"); }
    QCoro::Task<pilot::ModelResponse> CompleteAsync(pilot::ModelRequest request, platform::CancellationToken) override
    {
        questions.append(request.Messages().isEmpty() ? QString() : request.Messages().last().Text());
        const pilot::AgentDecision decision = replies.isEmpty() ? pilot::AgentDecision(pilot::AgentDecisionKind::GiveUp,
                                                  {}, {}, {}, {}, {}, {}, {}, QStringLiteral("no idea"))
                                                                : replies.takeFirst();
        co_return pilot::ModelResponse(decision, pilot::TokenUsage{10, 5}, QStringLiteral("scripted"));
    }
    void Answer(const QString& text, const QString& shortAnswer)
    {
        replies.append(pilot::AgentDecision(pilot::AgentDecisionKind::FinalAnswer, {}, {}, text, shortAnswer,
            QStringLiteral("SELECT ID FROM SALES.ORDERS")));
    }
    QList<pilot::AgentDecision> replies;
    QStringList questions;
};

// A ready agent over SALES.ORDERS asked through the command-line tool (no set-up needed).
inline pilot::AgentDefinition Agent(pilot::AgentChatMode mode)
{
    const pilot::AgentTable table(QStringLiteral("SALES"), QStringLiteral("ORDERS"), pilot::AgentTableKind::Ordinary,
        QString(), QString(), 3, QList<pilot::AgentColumn>{pilot::AgentColumn(QStringLiteral("ID"))});
    return pilot::AgentDefinition(QStringLiteral("a1"), QStringLiteral("Sales"), QString(), QStringLiteral("SQL"), 2,
        QString(), pilot::ZeroDateTime(), pilot::ZeroDateTime(), QStringLiteral("*"), pilot::AgentStatus::Ready, 7,
        QString(), QList<pilot::AgentTable>{table})
        .WithRunSettings(pilot::AgentRunSettings(pilot::AgentModelProvider::CommandLine).WithChatMode(mode));
}

// Runs the action on a thread of its own, as a platform's audio callback does, and waits.
inline void OnWorkerThread(const std::function<void()>& action)
{
    std::thread worker(action);
    worker.join();
}

} // namespace chatstandins
