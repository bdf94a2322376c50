/*
 * Runs a bounded conversation between a model and a database for one question. Each pass sends the
 * whole conversation, appends the model's turn and acts on its decision: a final answer or a
 * give-up returns, while a statement is checked, executed and answered with an observation or a
 * rejection for the next pass. Refused statements and AgentQueryException stay inside the run;
 * other exceptions leave the coroutine. The counters, the model name and the conversation are
 * locals of the coroutine, which the build lambda reads at each return.
 */
#include "pilot/runtime/agent_runner.h"

#include "pilot/history/answer_value_extractor.h"
#include "pilot/runtime/agent_model_json.h"
#include "pilot/runtime/agent_prompt_builder.h"
#include "pilot/runtime/agent_query_exception.h"
#include "pilot/runtime/agent_query_policy.h"
#include "pilot/runtime/agent_run_exception.h"
#include "pilot/runtime/query_result_formatter.h"

#include "platform/errors.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>

namespace pilot {
namespace {

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// What the final statement left behind. When execution fails, statement and error are both set and
// the table is missing; when the policy refuses, only the error is set.
struct FinalStep {
    std::optional<QueryResultTable> table;
    QString statement = QStringLiteral("");
    platform::LocalizedMessage error;
};

} // namespace

AgentRunner::AgentRunner(
    std::shared_ptr<IModelClient> client, std::shared_ptr<IAgentQueryExecutor> executor, std::function<QDate()> clock)
    : m_client(std::move(client))
    , m_executor(std::move(executor))
    , m_clock(clock ? std::move(clock) : [] { return QDate::currentDate(); })
{
    // The members are tested, not the parameters, which have been moved from by now.
    platform::ThrowIfNull(m_client, "client");
    platform::ThrowIfNull(m_executor, "executor");
}

AgentRunSettings AgentRunner::RunSettings(const AgentDefinition& definition)
{
    const AgentRunSettings& settings = definition.EffectiveSettings();
    // Only the upper bounds: a step limit of 0 still means no statement.
    return settings.WithMaxSteps(std::min(settings.MaxSteps(), AgentRunSettings::MaxStepsRange.max))
        .WithMaxRows(std::min(settings.MaxRows(), AgentRunSettings::MaxRowsRange.max))
        .WithRowsShown(std::min(settings.RowsShown(), AgentRunSettings::RowsShownRange.max));
}

QString AgentRunner::DescribeRejection(const platform::LocalizedMessage& error)
{
    QStringList arguments;
    // An invalid argument becomes an empty string, so the others keep their order.
    for (const QVariant& argument : error.Arguments())
        arguments.append(argument.isValid() ? argument.toString() : QStringLiteral(""));
    QString text = QString::fromLatin1(RejectionPrefix) + error.Key();
    if (!arguments.isEmpty())
        text += u' ' + arguments.join(u' ');
    // Key K with arguments A and B reads "The statement was refused: K A B". Trimming drops the
    // blank that an empty last argument would leave.
    return text.trimmed();
}

QCoro::Task<AgentRunResult> AgentRunner::RunAsync(const AgentDefinition* definitionIn, QString question,
    QList<ConversationMessage> history, AgentProgressSink progress, bool spoken, QString languageCode,
    platform::CancellationToken token)
{
    platform::ThrowIfNull(definitionIn, "definition");
    const platform::LocalizedMessage invalid = definitionIn->Validate();
    if (!invalid.IsEmpty())
        throw AgentRunException(invalid);
    // The run holds its own copy, with the limits it runs under.
    const AgentRunSettings settings = RunSettings(*definitionIn);
    // From here on the caller's pointer is not touched, so the caller's definition need not
    // outlive the first suspension.
    const AgentDefinition definition = definitionIn->WithRunSettings(settings);
    // An empty sink is allowed. The captured reference is to the coroutine's own parameter, which
    // lives as long as the run.
    const auto report = [&progress](AgentProgressKind kind, qint32 step, qint32 limit, QString detail) {
        if (progress)
            progress(AgentProgress{kind, step, limit, std::move(detail)});
    };

    QElapsedTimer stopwatch;
    stopwatch.start();
    // The fallback to the agent's language serves the number check of the final answer; the prompt
    // builder gets the code as passed.
    const QString language = languageCode.trimmed().isEmpty() ? settings.Language() : languageCode;
    const QString systemPrompt = AgentPromptBuilder::BuildSystemPrompt(definition, m_clock(), spoken, languageCode);
    // Earlier turns come first and the question last, as the turn the model has to respond to.
    QList<ConversationMessage> conversation = std::move(history);
    conversation.append(ConversationMessage(ConversationRole::Goal, question, QStringLiteral("")));

    TokenUsage tokens;
    // Stands until a response names its model; a response without a name keeps the last one known.
    QString modelName = m_client->Describe();
    qint32 steps = 0;
    const qint32 stepLimit = settings.MaxSteps();
    const qint32 rowLimit = settings.MaxRows();
    // Refused statements use up a call but no step, so there are twice as many calls as steps: a
    // limit of 5 gives 10 calls. A limit of 0 still gives 2, so the model can answer without a
    // statement.
    const qint32 callLimit = 2 * std::max(stepLimit, 1);
    const ledger::SqlDialect dialect = m_executor->Dialect();

    // Captures by reference, so counts, duration and conversation are those at the moment of
    // return. Unverified values become the error only when there is no other, so a failed final
    // statement keeps its own message.
    const auto build = [&](AgentDecision decision, std::optional<QueryResultTable> table, QString statement,
                           QStringList values, platform::LocalizedMessage error) {
        if (!values.isEmpty() && error.Key().isEmpty())
            error = Message(UnverifiedValuesKey, {values.join(QStringLiteral(", "))});
        return AgentRunResult(std::move(decision), std::move(table), std::move(statement), steps, tokens, modelName,
            std::chrono::nanoseconds(stopwatch.nsecsElapsed()), std::move(values), std::move(error), conversation);
    };

    for (qint32 calls = 0; calls < callLimit; ++calls) {
        token.ThrowIfCancellationRequested();
        report(AgentProgressKind::StepStarted, steps, stepLimit, QStringLiteral(""));
        const ModelResponse response
            = co_await m_client->CompleteAsync(ModelRequest(systemPrompt, conversation), token);
        // Added before the decision is looked at, so calls that end in a refusal or a give-up
        // count too.
        tokens = tokens + response.Usage();
        if (!response.ModelName().isEmpty())
            modelName = response.ModelName();
        const AgentDecision& decision = response.Decision();
        // Appended whatever the decision is. The observation or rejection that follows carries the
        // same call id, which ties it to this turn.
        conversation.append(ConversationMessage(
            ConversationRole::ModelTurn, AgentModelJson::WriteDecision(decision), decision.CallId()));

        if (decision.Kind() == AgentDecisionKind::FinalAnswer) {
            report(AgentProgressKind::Finishing, steps, stepLimit, QStringLiteral(""));
            FinalStep final;
            // A final answer may come without a statement and then has no table. A final statement
            // passes the same policy as the others but is not counted as a step, so it may run
            // even when the step limit is used up.
            if (!decision.FinalStatement().trimmed().isEmpty()) {
                const AgentQueryCheck check
                    = AgentQueryPolicy::Check(definition, decision.FinalStatement(), rowLimit, dialect);
                if (!check.Allowed()) {
                    final.error = check.Error();
                } else {
                    // Set before execution, so that a statement that fails is still reported next
                    // to its error.
                    final.statement = check.Statement();
                    try {
                        final.table = co_await m_executor->ExecuteAsync(check.Statement(), rowLimit, token);
                    } catch (const AgentQueryException& error) {
                        // The run ends here without another try, so the error is kept as a message
                        // for the result; inside the loop the model gets ModelText() instead.
                        final.error = error.Error();
                    }
                }
            }
            QStringList values;
            // In private mode the numbers are not checked and the list stays empty. The check has
            // to come before the table is moved into the result below.
            if (settings.AnswerMode() != AgentAnswerMode::Private)
                values = AnswerValueExtractor::Extract(
                    decision.Answer(), final.table ? &*final.table : nullptr, question, language);
            report(AgentProgressKind::Done, 0, 0, QStringLiteral(""));
            co_return build(decision, std::move(final.table), final.statement, values, final.error);
        }
        if (decision.Kind() == AgentDecisionKind::GiveUp) {
            report(AgentProgressKind::Done, 0, 0, QStringLiteral(""));
            co_return build(decision, std::nullopt, QStringLiteral(""), {}, platform::LocalizedMessage::Empty());
        }
        // Tested only when the model proposes another statement, so after its last step it still
        // gets a call to answer. With a limit of 3, the fourth proposal ends the run.
        if (steps >= stepLimit) {
            report(AgentProgressKind::Done, 0, 0, QStringLiteral(""));
            co_return build(decision, std::nullopt, QStringLiteral(""), {}, Message(StepLimitKey, {stepLimit}));
        }
        const AgentQueryCheck check = AgentQueryPolicy::Check(definition, decision.Statement(), rowLimit, dialect);
        if (!check.Allowed()) {
            // The refusal goes back as a turn, so the model can correct its statement in the next
            // call.
            conversation.append(
                ConversationMessage(ConversationRole::Rejection, DescribeRejection(check.Error()), decision.CallId()));
            continue;
        }
        // Counted before execution, so a statement that the executor fails uses up a step as well.
        ++steps;
        report(AgentProgressKind::StatementAccepted, steps, stepLimit, decision.Purpose());
        // Stays unset when the executor throws, which is how the code after the try block tells a
        // result from a failure.
        std::optional<QString> observation;
        QString failure;
        try {
            const QueryResultTable table = co_await m_executor->ExecuteAsync(check.Statement(), rowLimit, token);
            observation = QueryResultFormatter::Format(definition, table);
        } catch (const AgentQueryException& error) {
            failure = error.ModelText();
        }
        if (observation)
            conversation.append(ConversationMessage(ConversationRole::Observation, *observation, decision.CallId()));
        else
            conversation.append(ConversationMessage(ConversationRole::Rejection, failure, decision.CallId()));
    }
    report(AgentProgressKind::Done, 0, 0, QStringLiteral(""));
    // Reached when the calls run out first: with a limit of 3 that takes 6 calls, at least three
    // of them refused. The decision is of kind FinalAnswer, so IsAnswered() is true here and the
    // error key tells this end from a real answer.
    co_return build(
        AgentDecision(AgentDecisionKind::FinalAnswer), std::nullopt, QStringLiteral(""), {}, Message(NoAnswerKey));
}

} // namespace pilot
