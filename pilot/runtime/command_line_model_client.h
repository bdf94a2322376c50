#pragma once
// The agent's model through the AI command-line tool: the whole conversation as one prompt on
// the tool's standard input (never an argument), the tool run with its tools and permissions
// off by the process runner. An unusable reply is tried once more, with the reply and the
// failure's key appended to the prompt.

#include "pilot/pilot_export.h"
#include "pilot/runtime/model_client.h"

#include "loupe/ai/command_line_tool_locator.h"
#include "loupe/ai/process_runner.h"

namespace pilot {

class PILOT_EXPORT CommandLineModelClient : public IModelClient {
public:
    static constexpr const char* ToolNotFoundKey = "AgentRun.ToolNotFound";
    static constexpr int Attempts = 2;

    // Null collaborators get the defaults: a CommandLineToolLocator and a ProcessRunner.
    CommandLineModelClient(const loupe::AiSettings& settings, std::shared_ptr<loupe::ICommandLineToolLocator> locator,
        std::shared_ptr<loupe::IProcessRunner> runner);

    QString Describe() const override;
    QCoro::Task<ModelResponse> CompleteAsync(ModelRequest request, platform::CancellationToken token) override;

    static QString BuildPrompt(const ModelRequest& request);
    static QString BuildRetryPrompt(
        const QString& prompt, const QString& reply, const platform::LocalizedMessage& error);

private:
    loupe::AiSettings m_settings;
    std::shared_ptr<loupe::ICommandLineToolLocator> m_locator;
    std::shared_ptr<loupe::IProcessRunner> m_runner;
};

} // namespace pilot
