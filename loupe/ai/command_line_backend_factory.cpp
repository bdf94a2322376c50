/*
 * Checks the tool in steps that each depend on the one before: locate it, ask for its version,
 * then send a short prompt. Inside CheckAsync a failed step throws a CommandLineBackendException,
 * and one handler at the end turns it into an unsuccessful result. The same cancellation token
 * goes to both runs.
 */
#include "loupe/ai/command_line_backend_factory.h"

#include "loupe/ai/command_line_analysis_backend.h"
#include "loupe/ai/command_line_backend_exception.h"

namespace loupe {

// Neither member is null afterwards, so CheckAsync uses both without a test.
CommandLineBackendFactory::CommandLineBackendFactory(
    std::shared_ptr<ICommandLineToolLocator> locator, std::shared_ptr<IProcessRunner> runner)
    : m_locator(locator ? std::move(locator) : std::make_shared<CommandLineToolLocator>())
    , m_runner(runner ? std::move(runner) : std::make_shared<ProcessRunner>())
{
}

// The prompt directly follows the print switch, and each later switch is followed by its value.
// The settings are normalized here as well, so a caller may pass them as they are.
QStringList CommandLineBackendFactory::ProbeArguments(const AiSettings& settings)
{
    QStringList arguments{
        QString::fromLatin1(ToolArguments::PrintSwitch),
        QString::fromLatin1(ProbePrompt),
        QString::fromLatin1(ToolArguments::OutputFormatSwitch),
        QString::fromLatin1(ToolArguments::OutputFormat),
        QString::fromLatin1(ToolArguments::ModelSwitch),
        settings.Normalized().ToolModel(),
    };
    return arguments + ToolArguments::ToolsOff();
}

// Settings and token are taken by value because the coroutine goes on after the caller's statement
// has ended, when a reference could be dangling.
QCoro::Task<ConnectionCheckResult> CommandLineBackendFactory::CheckAsync(
    AiSettings settings, platform::CancellationToken token) const
{
    const AiSettings normal = settings.Normalized();
    // These copies keep both collaborators alive across the waits. Nothing below reads a member,
    // so the running check does not need this object any more.
    const std::shared_ptr<ICommandLineToolLocator> locator = m_locator;
    const std::shared_ptr<IProcessRunner> runner = m_runner;
    const QString separator = QStringLiteral("\n");
    std::optional<ConnectionCheckResult> failed;
    try {
        const std::optional<QString> tool = locator->Find(normal);
        if (!tool)
            throw CommandLineBackendException::ToolNotFound(locator->DescribeSearch());

        const QStringList versionArguments(QString::fromLatin1(ToolArguments::VersionSwitch));
        ProcessRunRequest versionRun(*tool, versionArguments, std::nullopt, VersionTimeout);
        const ProcessRunResult version = co_await runner->RunAsync(std::move(versionRun), token);
        // Tested before the exit code, so a run that was stopped by time is reported as that,
        // whatever code it ended with. The 60 seconds appear in the message as "1.0" minutes.
        if (version.TimedOut())
            throw CommandLineBackendException::TimedOut(VersionTimeout, version.StandardError());
        // Both outputs are searched for markers. Standard error comes first, so it is kept when
        // the detail is clipped, and the line break stops the last word of one from joining the
        // first word of the other.
        if (version.ExitCode() != 0)
            throw CommandLineBackendException::FromFailure(
                version.StandardError() + separator + version.StandardOutput(), version.ExitCode());
        const QString versionText = version.StandardOutput().trimmed();

        ProcessRunRequest probeRun(*tool, ProbeArguments(normal), QStringLiteral(""), ProbeTimeout);
        const ProcessRunResult probe = co_await runner->RunAsync(std::move(probeRun), token);
        if (probe.TimedOut())
            throw CommandLineBackendException::TimedOut(ProbeTimeout, probe.StandardError());
        // Exit code 0 is not enough: an error marker in the output also makes the probe a failure.
        if (probe.ExitCode() != 0 || probe.StandardOutput().contains(QLatin1String(ToolArguments::ErrorMarker)))
            throw CommandLineBackendException::FromFailure(
                probe.StandardError() + separator + probe.StandardOutput(), probe.ExitCode());
        if (probe.StandardOutput().trimmed().isEmpty())
            throw CommandLineBackendException::InvalidOutput(probe.StandardError());

        // An empty version text does not fail the check; it only selects the message without a
        // version.
        if (versionText.isEmpty())
            co_return ConnectionCheckResult(
                true, platform::LocalizedMessage::Create(QString::fromLatin1(CheckSucceededKey), {normal.ToolModel()}));
        co_return ConnectionCheckResult(true,
            platform::LocalizedMessage::Create(
                QString::fromLatin1(CheckSucceededWithVersionKey), {normal.ToolModel(), versionText}));
    } catch (const CommandLineBackendException& failure) {
        failed = ConnectionCheckResult(false, failure.Message(), 0, 0, failure.Detail());
    }
    // Reached only through the handler above, which has set the value; success returns earlier and
    // other exceptions leave the coroutine.
    co_return *failed;
}

} // namespace loupe
