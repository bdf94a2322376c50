/*
 * Runs an agent conversation through a command-line tool and parses its output into a decision.
 * CompleteAsync locates the tool once, builds the prompt, then runs and parses up to Attempts
 * times. A reply that can't be read or parsed extends the prompt for the next run, while a failure
 * of the run itself ends the completion at once.
 */
#include "pilot/runtime/command_line_model_client.h"

#include "pilot/runtime/agent_model_json.h"
#include "pilot/runtime/agent_run_exception.h"

#include "loupe/ai/command_line_analysis_backend.h"
#include "loupe/ai/command_line_backend_exception.h"

#include <optional>

namespace pilot {
namespace {

// The prompt is one flat text without separate turns, so these headers alone tell the model who
// said what. The model's own replies need one here too.
const char* HeaderOf(ConversationRole role)
{
    switch (role) {
    case ConversationRole::Goal:
        return "The user's question:";
    case ConversationRole::ModelTurn:
        return "Your earlier reply:";
    case ConversationRole::Observation:
        return ModelPromptTexts::ObservationHeader;
    default:
        return ModelPromptTexts::RejectionHeader;
    }
}

} // namespace

CommandLineModelClient::CommandLineModelClient(const loupe::AiSettings& settings,
    std::shared_ptr<loupe::ICommandLineToolLocator> locator, std::shared_ptr<loupe::IProcessRunner> runner)
    : m_settings(settings.Normalized())
    , m_locator(locator ? std::move(locator) : std::make_shared<loupe::CommandLineToolLocator>())
    , m_runner(runner ? std::move(runner) : std::make_shared<loupe::ProcessRunner>())
{
}

QString CommandLineModelClient::Describe() const
{
    return loupe::CommandLineAnalysisBackend::ModelLabel(m_settings);
}

QString CommandLineModelClient::BuildPrompt(const ModelRequest& request)
{
    QString prompt = request.SystemPrompt() + QStringLiteral("\n\nConversation:\n\n");
    for (const ConversationMessage& message : request.Messages())
        prompt += QString::fromLatin1(HeaderOf(message.Role())) + u'\n' + message.Text() + QStringLiteral("\n\n");
    prompt += QString::fromLatin1(ModelPromptTexts::ClosingInstruction) + u'\n';
    return prompt;
}

// The earlier prompt is kept whole in front, since each run gets only this text. The failure is
// given by its key, not as display text.
QString CommandLineModelClient::BuildRetryPrompt(
    const QString& prompt, const QString& reply, const platform::LocalizedMessage& error)
{
    return prompt + QStringLiteral("\nYour last reply could not be used:\n") + reply
        + QStringLiteral("\n\nThe failure: ") + error.Key()
        + QStringLiteral("\nReply again with exactly one JSON object as described above.\n");
}

QCoro::Task<ModelResponse> CommandLineModelClient::CompleteAsync(
    ModelRequest request, platform::CancellationToken token)
{
    // Looked up before any prompt is built; a missing tool ends the completion without an attempt,
    // with the search description as the detail.
    const std::optional<QString> tool = m_locator->Find(m_settings);
    if (!tool)
        throw AgentRunException(
            platform::LocalizedMessage::Create(QString::fromLatin1(ToolNotFoundKey)), m_locator->DescribeSearch());
    QString prompt = BuildPrompt(request);
    // Holds the latest failure, so the error raised in the end is that of the final attempt.
    std::optional<AgentRunException> last;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const loupe::ProcessRunRequest run(*tool, loupe::CommandLineAnalysisBackend::BuildArguments(m_settings), prompt,
            std::chrono::milliseconds(m_settings.ToolTimeout()));
        // Failures of the run itself (a time-out, a cancel) end the completion.
        const loupe::ProcessRunResult result = co_await m_runner->RunAsync(run, token);
        // Declared outside the try so the retry prompt can quote it. It stays empty when reading
        // the output fails before any text is returned.
        QString reply;
        try {
            // Fresh for each attempt, so the reported usage is that of the successful run alone.
            qint64 input = 0;
            qint64 output = 0;
            reply = loupe::CommandLineAnalysisBackend::ReadOutputText(result, m_settings, input, output);
            const AgentDecision decision = AgentModelJson::ParseDecision(reply, QStringLiteral(""));
            co_return ModelResponse(decision, TokenUsage{input, output}, Describe());
        } catch (const loupe::CommandLineBackendException& error) {
            // Converted to the exception type callers of a model client expect, with the original
            // error attached.
            last.emplace(error.UserMessage(), error.Detail(), platform::CaptureError(std::current_exception()));
        } catch (const AgentRunException& error) {
            last.emplace(error);
        }
        // With two attempts, a failure of the first run gives the second run the original prompt
        // plus the bad reply and the failure key.
        prompt = BuildRetryPrompt(prompt, reply, last->Error());
    }
    // Each pass either returns or sets last, and Attempts is at least one, so there is a value
    // here.
    throw *last;
}

} // namespace pilot
