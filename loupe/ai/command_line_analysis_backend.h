#pragma once
// The analysis backend that runs the AI command-line tool installed on the device: the prompt
// on its standard input (never as an argument), one JSON result object read from its standard
// output (command_line_tool_output.h). Every failure of a run is a CommandLineBackendException.
//
// The arguments give the run no tools (an empty tool list leaves nothing to permit), no
// outside configuration and nothing kept after it: the prompt carries source from the host,
// and nothing in it may make the tool act on the device.
//
//   -p <instruction> --output-format json --model <tool model> --tools "" --strict-mcp-config
//   --no-session-persistence [--effort <tool option>]

#include "loupe/ai/analysis_backend.h"
#include "loupe/ai/command_line_tool_locator.h"
#include "loupe/ai/command_line_tool_output.h"
#include "loupe/ai/process_runner.h"
#include "loupe/loupe_export.h"

#include <QStringList>

#include <memory>

namespace loupe {

struct LOUPE_EXPORT ToolArguments {
    static constexpr const char* PrintSwitch = "-p";
    static constexpr const char* OutputFormatSwitch = "--output-format";
    static constexpr const char* OutputFormat = "json";
    static constexpr const char* ModelSwitch = "--model";
    // Given an empty value: no built-in tool at all.
    static constexpr const char* ToolsSwitch = "--tools";
    static constexpr const char* IsolatedConfiguration = "--strict-mcp-config";
    static constexpr const char* NoPersistence = "--no-session-persistence";
    static constexpr const char* OptionSwitch = "--effort";
    static constexpr const char* VersionSwitch = "--version";
    // How the tool writes a failed run in its JSON output.
    static constexpr const char* ErrorMarker = "\"is_error\":true";

    // Appended to the tool's instructions for every analysis.
    static const QString& Instruction();
    // The switches that keep a run from acting on the device; every run but the version
    // probe carries them.
    static const QStringList& ToolsOff();
};

class LOUPE_EXPORT CommandLineAnalysisBackend : public IAnalysisBackend {
public:
    // After the tool model in the answer's model name.
    static constexpr const char* ModelLabelSuffix = " (Claude Code)";
    static constexpr qsizetype DetailClip = 800;

    // Null collaborators get the defaults: a CommandLineToolLocator and a ProcessRunner.
    explicit CommandLineAnalysisBackend(
        std::shared_ptr<ICommandLineToolLocator> locator = nullptr, std::shared_ptr<IProcessRunner> runner = nullptr);

    QCoro::Task<AnalysisAnswer> AnalyzeAsync(AiSettings settings, SourceAnalysisRequest request,
        AnalysisProgress progress, platform::CancellationToken token) override;
    // None at once; the tool cannot count in advance.
    QCoro::Task<std::optional<qint64>> CountInputTokensAsync(
        AiSettings settings, SourceAnalysisRequest request, platform::CancellationToken token) override;

    // The tool option's offered values (the settings' own list).
    static const QStringList& ToolOptionValues();
    // 10 arguments, 12 with a tool option, of the normalised settings.
    static QStringList BuildArguments(const AiSettings& settings);
    static QString ModelLabel(const AiSettings& settings);

    // The answer text and tokens of a finished run, or the CommandLineBackendException that
    // says what went wrong: time-out, empty output, not JSON, null, the tool's error, no answer.
    static ToolReply ReadOutput(const ProcessRunResult& result, const AiSettings& settings);
    static QString ReadOutputText(
        const ProcessRunResult& result, const AiSettings& settings, qint64& inputTokens, qint64& outputTokens);
    // "Exited N", then standard error and output, trimmed and clipped.
    static QString DescribeOutput(const ProcessRunResult& result);
    static QString ClipForDetail(const QString& text);

    const std::shared_ptr<ICommandLineToolLocator>& Locator() const { return m_locator; }
    const std::shared_ptr<IProcessRunner>& Runner() const { return m_runner; }

private:
    std::shared_ptr<ICommandLineToolLocator> m_locator;
    std::shared_ptr<IProcessRunner> m_runner;
};

} // namespace loupe
