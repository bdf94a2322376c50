#pragma once
// The one failure of everything that runs the external AI command-line tool (locator, runner,
// output reading, the backend and its check, the agents' tool client): a kind, the message to
// show and a technical detail that holds the tool's own words (never translated). FromFailure
// tells a failed run by marker words in the tool's output: a usage or rate limit, a missing
// sign-in, or else the exit code. The failure classifier passes the message through as it is.

#include "loupe/loupe_export.h"
#include "platform/errors.h"
#include "platform/localized_message.h"
#include "platform/message_source.h"

#include <QStringList>

#include <chrono>
#include <optional>

namespace loupe {

enum class CommandLineFailureKind : qint32 {
    ToolNotFound = 0,       // no executable found, or it could not be started
    ReportedFailureOne = 1, // the tool is not signed in (a marker of LoginMarkers)
    ReportedFailureTwo = 2, // the tool hit a usage or rate limit (a marker of LimitMarkers)
    TimedOut = 3,
    InvalidOutput = 4, // empty output, not the expected JSON, or no answer text
    ExitCode = 5,      // any other failed run
};

class LOUPE_EXPORT CommandLineBackendException : public platform::Error, public platform::IMessageSource {
public:
    static constexpr const char* FailedKey = "CommandLine.Failed";
    // {0}: the command that installs the tool.
    static constexpr const char* ToolNotFoundKey = "CommandLine.ToolNotFound";
    static constexpr const char* ReportedFailureOneKey = "CommandLine.ReportedFailureOne";
    static constexpr const char* ReportedFailureTwoKey = "CommandLine.ReportedFailureTwo";
    // {0}: the time-out in minutes.
    static constexpr const char* TimedOutKey = "CommandLine.TimedOut";
    static constexpr const char* InvalidOutputKey = "CommandLine.InvalidOutput";
    // {0}: the bound in megabytes.
    static constexpr const char* OutputTooLargeKey = "CommandLine.OutputTooLarge";
    // {0}: the exit code.
    static constexpr const char* ExitedWithCodeKey = "CommandLine.ExitedWithCode";

    // The argument of the not-found message.
    static constexpr const char* InstallCommand = "npm install -g @anthropic-ai/claude-code";
    static constexpr int DetailLimit = 2000;
    // Follows a clipped detail.
    static constexpr char16_t Ellipsis = u'\u2026';

    CommandLineBackendException(CommandLineFailureKind kind, platform::LocalizedMessage message, QString detail,
        std::shared_ptr<const platform::Error> inner = {});
    // ExitCode, CommandLine.Failed, no detail.
    CommandLineBackendException();
    // ExitCode with the text as the failure's text, the empty message and no detail.
    explicit CommandLineBackendException(QString text, std::shared_ptr<const platform::Error> inner = {});

    const char* TypeName() const noexcept override { return "CommandLineBackendException"; }
    CommandLineFailureKind Kind() const noexcept { return m_kind; }
    const platform::LocalizedMessage& Message() const noexcept { return m_message; }
    platform::LocalizedMessage UserMessage() const override { return m_message; }
    // Never null; empty when there is none. Secrets the tool echoed are masked
    // (SecretMasking).
    const QString& Detail() const noexcept { return m_detail; }

    static CommandLineBackendException ToolNotFound(const QString& detail);
    static CommandLineBackendException ReportedFailureOne(const QString& detail);
    static CommandLineBackendException ReportedFailureTwo(const QString& detail);
    static CommandLineBackendException TimedOut(std::chrono::milliseconds timeout, const QString& detail);
    static CommandLineBackendException InvalidOutput(const QString& detail);
    // The tool wrote more than the bound (bytes) allows to one of its outputs: InvalidOutput.
    static CommandLineBackendException OutputTooLarge(qint64 bound, const QString& detail);
    static CommandLineBackendException ExitCode(qint32 exitCode, const QString& detail);
    // A limit marker first, then a sign-in marker, else the exit code; the detail trimmed and
    // clipped to DetailLimit.
    static CommandLineBackendException FromFailure(const std::optional<QString>& detail, qint32 exitCode);

    // Lower case; each matches only as whole words, so "429" is no part of "14290".
    static const QStringList& LoginMarkers();
    static const QStringList& LimitMarkers();
    static bool ContainsMarker(const QString& lowerText, const QString& marker);
    // At most `limit` characters kept, the ellipsis after a cut.
    static QString Clip(const QString& text, qsizetype limit);

private:
    CommandLineFailureKind m_kind;
    platform::LocalizedMessage m_message;
    QString m_detail;
};

} // namespace loupe
