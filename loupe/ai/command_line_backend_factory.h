#pragma once
// The AI settings window's check of the command-line tool: can it be found, does it tell its
// version, and does it answer a short prompt. The answer probe runs with the tools switched
// off, like every analysis.

#include "loupe/ai/ai_settings.h"
#include "loupe/ai/command_line_tool_locator.h"
#include "loupe/ai/connection_check_result.h"
#include "loupe/ai/process_runner.h"
#include "loupe/loupe_export.h"
#include "platform/cancellation.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace loupe {

class LOUPE_EXPORT CommandLineBackendFactory {
public:
    static constexpr std::chrono::seconds VersionTimeout{60};
    static constexpr std::chrono::minutes ProbeTimeout{3};
    // The answer probe's whole prompt.
    static constexpr const char* ProbePrompt = "Reply with: ready";
    // {0}: the tool model, {1}: the version text.
    static constexpr const char* CheckSucceededWithVersionKey = "CommandLine.CheckSucceededWithVersion";
    // {0}: the tool model.
    static constexpr const char* CheckSucceededKey = "CommandLine.CheckSucceeded";

    // Null collaborators get the defaults, as the backend's do.
    explicit CommandLineBackendFactory(
        std::shared_ptr<ICommandLineToolLocator> locator = nullptr, std::shared_ptr<IProcessRunner> runner = nullptr);

    // A tool that cannot be found, run or understood is an unsuccessful result with the
    // failure's message; the caller's cancellation and other failures fail the task.
    QCoro::Task<ConnectionCheckResult> CheckAsync(AiSettings settings, platform::CancellationToken token) const;

    // The answer probe's arguments for the settings.
    static QStringList ProbeArguments(const AiSettings& settings);

private:
    std::shared_ptr<ICommandLineToolLocator> m_locator;
    std::shared_ptr<IProcessRunner> m_runner;
};

} // namespace loupe
