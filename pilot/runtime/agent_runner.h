#pragma once
// Answers one question with one agent: a conversation with the model in which every proposed
// statement passes the policy and runs through the executor, and its result (or why it was
// refused) goes back as the next turn, until the model answers, gives up, asks for one step
// too many or uses up its calls. The run's limits are held to their upper bounds here too,
// whatever the agent file says.
//
//   AgentRunner runner(client, executor);
//   const AgentRunResult result = co_await runner.RunAsync(&agent, question, history, progress,
//       false, QString(), token);

#include "pilot/agents/agent_definition.h"
#include "pilot/pilot_export.h"
#include "pilot/runtime/agent_run_result.h"
#include "pilot/runtime/model_client.h"
#include "pilot/runtime/sql_query_executor.h"

#include "platform/cancellation.h"

#include <QCoroTask>
#include <QDate>

#include <functional>
#include <memory>

namespace pilot {

enum class AgentProgressKind : qint32 {
    StepStarted = 0,
    StatementAccepted = 1,
    Finishing = 2,
    Done = 3,
};

struct PILOT_EXPORT AgentProgress {
    AgentProgressKind Kind = AgentProgressKind::StepStarted;
    // Statements run so far, and the step limit; both 0 in done events.
    qint32 Step = 0;
    qint32 StepLimit = 0;
    // The decision's purpose for an accepted statement, else empty.
    QString Detail;
    bool operator==(const AgentProgress&) const = default;
};

using AgentProgressSink = std::function<void(const AgentProgress&)>;

class PILOT_EXPORT AgentRunner {
public:
    static constexpr const char* StepLimitKey = "AgentRun.StepLimit";
    static constexpr const char* NoAnswerKey = "AgentRun.NoAnswer";
    static constexpr const char* UnverifiedValuesKey = "AgentRun.UnverifiedValues";
    static constexpr const char* RejectionPrefix = "The statement was refused: ";

    // Null client or executor: ArgumentNullError. Without a clock, today's local date.
    AgentRunner(std::shared_ptr<IModelClient> client, std::shared_ptr<IAgentQueryExecutor> executor,
        std::function<QDate()> clock = {});

    // A null definition is an ArgumentNullError; one that does not validate an AgentRunException.
    // The model's failures end the run with their AgentRunException; a cancel ends it with
    // OperationCanceled and no done event.
    QCoro::Task<AgentRunResult> RunAsync(const AgentDefinition* definition, QString question,
        QList<ConversationMessage> history, AgentProgressSink progress, bool spoken, QString languageCode,
        platform::CancellationToken token);

    // The settings of a run: the agent's, their limits held to the editor's upper bounds.
    static AgentRunSettings RunSettings(const AgentDefinition& definition);
    // The model's view of a refusal: the prefix, the key and the arguments, never translated.
    static QString DescribeRejection(const platform::LocalizedMessage& error);

private:
    std::shared_ptr<IModelClient> m_client;
    std::shared_ptr<IAgentQueryExecutor> m_executor;
    std::function<QDate()> m_clock;
};

} // namespace pilot
