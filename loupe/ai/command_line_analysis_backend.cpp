/*
 * Runs a command-line tool once per analysis and reads its answer from the JSON it prints.
 * AnalyzeAsync validates the request, locates the tool, passes the prompt to the process runner
 * and awaits the finished run. ReadOutput then sorts the result into a usable reply or a matching
 * exception, with ToolResultDto::Parse checking the JSON field by field. The helpers that build
 * arguments and read output are static and depend only on what they are given.
 */
#include "loupe/ai/command_line_analysis_backend.h"

#include "loupe/ai/ai_answer_parser.h"
#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/ai/message_exception.h"
#include "platform/json.h"

namespace loupe {

const QString& ToolArguments::Instruction()
{
    static const QString text
        = QStringLiteral("Answer with exactly one JSON object, as the prompt on standard input asks. "
                         "Use no tools and write nothing outside that object.");
    return text;
}

const QStringList& ToolArguments::ToolsOff()
{
    // The second entry is the value of the switch before it, so these two must stay next to each
    // other and in this order.
    static const QStringList arguments{
        QString::fromLatin1(ToolsSwitch),
        QStringLiteral(""),
        QString::fromLatin1(IsolatedConfiguration),
        QString::fromLatin1(NoPersistence),
    };
    return arguments;
}

CommandLineAnalysisBackend::CommandLineAnalysisBackend(
    std::shared_ptr<ICommandLineToolLocator> locator, std::shared_ptr<IProcessRunner> runner)
    : m_locator(locator ? std::move(locator) : std::make_shared<CommandLineToolLocator>())
    , m_runner(runner ? std::move(runner) : std::make_shared<ProcessRunner>())
{
}

const QStringList& CommandLineAnalysisBackend::ToolOptionValues()
{
    return AiSettings::ToolOptionValues();
}

// Six arguments come from the list below and four from ToolsOff, which makes 10; a tool option
// adds its switch and value for 12. Settings are normalised here as well, so callers may pass them
// raw.
QStringList CommandLineAnalysisBackend::BuildArguments(const AiSettings& settings)
{
    const AiSettings normal = settings.Normalized();
    QStringList arguments{
        QString::fromLatin1(ToolArguments::PrintSwitch),
        ToolArguments::Instruction(),
        QString::fromLatin1(ToolArguments::OutputFormatSwitch),
        QString::fromLatin1(ToolArguments::OutputFormat),
        QString::fromLatin1(ToolArguments::ModelSwitch),
        normal.ToolModel(),
    };
    arguments += ToolArguments::ToolsOff();
    if (!normal.ToolOption().isEmpty())
        arguments << QString::fromLatin1(ToolArguments::OptionSwitch) << normal.ToolOption();
    return arguments;
}

QString CommandLineAnalysisBackend::ModelLabel(const AiSettings& settings)
{
    return settings.Normalized().ToolModel() + QString::fromLatin1(ModelLabelSuffix);
}

QCoro::Task<std::optional<qint64>> CommandLineAnalysisBackend::CountInputTokensAsync(
    AiSettings, SourceAnalysisRequest, platform::CancellationToken)
{
    co_return std::nullopt;
}

QCoro::Task<AnalysisAnswer> CommandLineAnalysisBackend::AnalyzeAsync(
    AiSettings settings, SourceAnalysisRequest request, AnalysisProgress progress, platform::CancellationToken token)
{
    if (const platform::LocalizedMessage problem = request.Validate(); !problem.IsEmpty())
        throw MessageException(problem);
    const AiSettings normal = settings.Normalized();
    const std::optional<QString> tool = m_locator->Find(normal);
    if (!tool)
        throw CommandLineBackendException::ToolNotFound(m_locator->DescribeSearch());
    // The one progress report of a run, sent once the tool is found: the output is read as a whole
    // afterwards, so there is no growing length to show.
    if (progress)
        progress(0);

    // The local copy keeps the runner alive while the coroutine is suspended. After the await only
    // static helpers and locals are used, so the rest does not touch this object.
    const std::shared_ptr<IProcessRunner> runner = m_runner;
    ProcessRunRequest run(*tool, BuildArguments(normal), AnalysisPromptBuilder::Build(request), normal.ToolTimeout());
    const ProcessRunResult result = co_await runner->RunAsync(std::move(run), token);
    const ToolReply reply = ReadOutput(result, normal);
    // ToolReply has no cut-off flag and no token limit is passed to the tool, hence false and 0.
    co_return AiAnswerParser::Parse(reply.Text, false, 0)
        .WithInputTokens(reply.InputTokens)
        .WithOutputTokens(reply.OutputTokens)
        .WithModel(ModelLabel(normal));
}

// ---- reading a finished run ----

std::optional<ToolResultDto> ToolResultDto::Parse(const QString& text)
{
    const platform::Json root = platform::ParseJson(text.toUtf8());
    // A JSON null is told apart from malformed text: it returns nothing instead of throwing, and
    // ReadOutput handles the two separately.
    if (root.is_null())
        return std::nullopt;
    platform::RequireObject(root, "result object");
    const auto textOf = [](const platform::Json& object, const char* name) -> std::optional<QString> {
        const platform::Json* value = platform::FindMemberIgnoringCase(object, name);
        if (value == nullptr)
            return std::nullopt;
        return platform::AsString(*value, name);
    };
    // A missing count reads as 0, but a present one must be a whole number: 12 passes, while 12.5
    // or "12" is a FormatError.
    const auto integerOf = [](const platform::Json& object, const char* name) -> qint64 {
        const platform::Json* value = platform::FindMemberIgnoringCase(object, name);
        if (value == nullptr)
            return 0;
        if (!value->is_number_integer())
            throw platform::FormatError(QStringLiteral("'%1' must be an integer.").arg(QLatin1String(name)));
        // Unsigned values can exceed the signed range: 9223372036854775808 is one more than qint64
        // holds and is refused instead of being converted.
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw platform::FormatError(QStringLiteral("'%1' is out of range.").arg(QLatin1String(name)));
        return value->get<qint64>();
    };

    // A result without the flag counts as no error; a flag of another type, such as the text
    // "true", is refused.
    bool isError = false;
    if (const platform::Json* flag = platform::FindMemberIgnoringCase(root, ToolOutputJson::IsError)) {
        if (!flag->is_boolean())
            throw platform::FormatError(QStringLiteral("'is_error' must be true or false."));
        isError = flag->get<bool>();
    }
    std::optional<double> cost;
    if (const platform::Json* value = platform::FindMemberIgnoringCase(root, ToolOutputJson::Cost)) {
        if (!value->is_number())
            throw platform::FormatError(QStringLiteral("'total_cost_usd' must be a number."));
        cost = value->get<double>();
    }
    std::optional<ToolUsageDto> usage;
    if (const platform::Json* value = platform::FindMemberIgnoringCase(root, ToolOutputJson::Usage)) {
        platform::RequireObject(*value, ToolOutputJson::Usage);
        usage = ToolUsageDto(
            integerOf(*value, ToolOutputJson::InputTokens), integerOf(*value, ToolOutputJson::OutputTokens));
    }
    return ToolResultDto(
        isError, textOf(root, ToolOutputJson::Subtype), textOf(root, ToolOutputJson::Result), cost, usage);
}

QString CommandLineAnalysisBackend::ClipForDetail(const QString& text)
{
    return CommandLineBackendException::Clip(text, DetailClip);
}

QString CommandLineAnalysisBackend::DescribeOutput(const ProcessRunResult& result)
{
    return QStringLiteral("Exited ") + QString::number(result.ExitCode()) + QStringLiteral("\nstderr: ")
        + ClipForDetail(result.StandardError().trimmed()) + QStringLiteral("\nstdout: ")
        + ClipForDetail(result.StandardOutput().trimmed());
}

// The order of the checks matters. A time-out comes first, because output of an interrupted run
// may be incomplete; empty output comes before parsing, so that it is reported with standard error
// and the exit code rather than as bad JSON.
ToolReply CommandLineAnalysisBackend::ReadOutput(const ProcessRunResult& result, const AiSettings& settings)
{
    static const QString separator = QStringLiteral("\n");
    if (result.TimedOut())
        throw CommandLineBackendException::TimedOut(settings.ToolTimeout(), result.StandardError());
    const QString output = result.StandardOutput().trimmed();
    if (output.isEmpty())
        throw CommandLineBackendException::FromFailure(result.StandardError(), result.ExitCode());

    std::optional<ToolResultDto> dto;
    try {
        dto = ToolResultDto::Parse(output);
    } catch (const platform::FormatError&) {
        // With a failing exit code, text that is not JSON is taken as the tool's own error message
        // and joined to standard error. With exit code 0 the same text is invalid output.
        if (result.ExitCode() != 0)
            throw CommandLineBackendException::FromFailure(
                result.StandardError() + separator + output, result.ExitCode());
        throw CommandLineBackendException::InvalidOutput(DescribeOutput(result));
    }
    if (!dto)
        throw CommandLineBackendException::InvalidOutput(DescribeOutput(result));
    // Either sign is enough: an error flag with exit code 0 fails, and so does a well-formed
    // answer with exit code 1. Subtype, result and standard error are joined by line breaks, and
    // an absent part leaves an empty line.
    if (dto->IsError() || result.ExitCode() != 0)
        throw CommandLineBackendException::FromFailure(dto->Subtype().value_or(QString()) + separator
                + dto->Result().value_or(QString()) + separator + result.StandardError(),
            result.ExitCode());
    const QString answer = dto->Result().value_or(QString()).trimmed();
    // A run that reports success but has a missing or blank result is still a failure, so a
    // returned reply has text in it.
    if (answer.isEmpty())
        throw CommandLineBackendException::InvalidOutput(DescribeOutput(result));
    const ToolUsageDto usage = dto->Usage().value_or(ToolUsageDto());
    return ToolReply{answer, usage.InputTokens(), usage.OutputTokens()};
}

QString CommandLineAnalysisBackend::ReadOutputText(
    const ProcessRunResult& result, const AiSettings& settings, qint64& inputTokens, qint64& outputTokens)
{
    const ToolReply reply = ReadOutput(result, settings);
    // Written only after ReadOutput has returned; if it throws, the caller's two counters keep
    // their old values.
    inputTokens = reply.InputTokens;
    outputTokens = reply.OutputTokens;
    return reply.Text;
}

} // namespace loupe
