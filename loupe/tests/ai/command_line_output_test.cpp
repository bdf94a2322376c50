// Reading a finished run of the AI command-line tool, and the failure it becomes: the outcomes
// in their order, the marker words of the tool's messages, and the clipped details.

#include "loupe/ai/command_line_analysis_backend.h"
#include "loupe/ai/command_line_backend_exception.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Feeds made-up process results to ReadOutput and compares the reply, or the exception thrown in
// its place; no process is started. The later tests call FromFailure and the exception's
// constructors directly, to check how a text chooses the kind and how long a detail may grow.
// These settings are shared by the ReadOutput tests, and their 300 seconds are what appears as
// "5.0" minutes in the time-out message.
const AiSettings Tool = AiSettings().WithToolTimeoutSeconds(300);

QString Result(const char* json)
{
    return QString::fromUtf8(json);
}

} // namespace

// Several cases satisfy more than one condition, so the table fixes which wins. A time-out beats a
// usable answer, a non-zero exit code beats a well-formed success, and a sign-in message on
// standard error beats the plain exit code.
TEST(ToolOutput, EachRunEndsAsTheFirstMatchingOutcome)
{
    struct Case {
        const char* name;
        ProcessRunResult run;
        std::optional<CommandLineFailureKind> failure; // none: a reply
        const char* key;
        ToolReply reply;
    };
    // Blanks stand both around the JSON and inside the result. The outer ones must not disturb
    // parsing, and the inner ones are trimmed, so the reply text is "{}" with 12 and 34 tokens.
    const QString answer = Result(R"(  {"type":"result","subtype":"success","is_error":false,"result":" {} ",)"
                                  R"("usage":{"input_tokens":12,"output_tokens":34}}  )");
    // Exit code 0 does not mean success: empty output still ends as ExitCode, while text that is
    // not the expected JSON ends as InvalidOutput. Field names match in any letter case, and
    // missing usage figures count as 0.
    const Case cases[] = {
        {"timed out, with output", ProcessRunResult(-1, answer, QStringLiteral("late"), true),
            CommandLineFailureKind::TimedOut, "CommandLine.TimedOut", {}},
        {"empty output, exit 0", ProcessRunResult(0, QStringLiteral(" \n "), QString()),
            CommandLineFailureKind::ExitCode, "CommandLine.ExitedWithCode", {}},
        {"empty output, a sign-in failure", ProcessRunResult(1, QString(), QStringLiteral("Please run /login")),
            CommandLineFailureKind::ReportedFailureOne, "CommandLine.ReportedFailureOne", {}},
        {"plain text, exit 2", ProcessRunResult(2, QStringLiteral("Error: no"), QString()),
            CommandLineFailureKind::ExitCode, "CommandLine.ExitedWithCode", {}},
        {"plain text, exit 0", ProcessRunResult(0, QStringLiteral("Hello"), QString()),
            CommandLineFailureKind::InvalidOutput, "CommandLine.InvalidOutput", {}},
        {"not the shape", ProcessRunResult(0, Result(R"({"is_error":"no"})"), QString()),
            CommandLineFailureKind::InvalidOutput, "CommandLine.InvalidOutput", {}},
        {"null", ProcessRunResult(0, QStringLiteral("null"), QString()), CommandLineFailureKind::InvalidOutput,
            "CommandLine.InvalidOutput", {}},
        {"error flag, exit 0", ProcessRunResult(0, Result(R"({"is_error":true,"result":"usage limit reached"})"), {}),
            CommandLineFailureKind::ReportedFailureTwo, "CommandLine.ReportedFailureTwo", {}},
        {"an answer, exit 1", ProcessRunResult(1, answer, QString()), CommandLineFailureKind::ExitCode,
            "CommandLine.ExitedWithCode", {}},
        {"blank answer", ProcessRunResult(0, Result(R"({"is_error":false,"result":" \t "})"), QString()),
            CommandLineFailureKind::InvalidOutput, "CommandLine.InvalidOutput", {}},
        {"no answer", ProcessRunResult(0, Result(R"({"is_error":false})"), QString()),
            CommandLineFailureKind::InvalidOutput, "CommandLine.InvalidOutput", {}},
        {"an answer", ProcessRunResult(0, answer, QStringLiteral("warning")), std::nullopt, "",
            ToolReply{QStringLiteral("{}"), 12, 34}},
        {"names in another case, no usage",
            ProcessRunResult(0, Result("\n\n{\"RESULT\":\"ok\",\"Is_Error\":false}\n"), {}), std::nullopt, "",
            ToolReply{QStringLiteral("ok"), 0, 0}},
    };
    for (const Case& c : cases) {
        try {
            const ToolReply reply = CommandLineAnalysisBackend::ReadOutput(c.run, Tool);
            // Reached only when nothing was thrown, so a case that expected a failure is reported
            // here.
            EXPECT_FALSE(c.failure) << c.name;
            EXPECT_EQ(reply, c.reply) << c.name;
        } catch (const CommandLineBackendException& failure) {
            // Guards the dereference of c.failure below. Being an assertion, it also ends the
            // test, and the cases after this one do not run.
            ASSERT_TRUE(c.failure) << c.name << ": " << failure.Message().Key().toStdString();
            EXPECT_EQ(failure.Kind(), *c.failure) << c.name;
            EXPECT_EQ(failure.Message().Key(), QLatin1String(c.key)) << c.name;
        }
    }
}

TEST(ToolOutput, FailuresCarryTheToolsWords)
{
    // Hands the caught exception back as a value so that its parts can be compared outside the
    // handler. If nothing is thrown, the default exception comes back, and its empty detail fails
    // the comparisons of details below.
    const auto failure = [](const ProcessRunResult& run) {
        try {
            CommandLineAnalysisBackend::ReadOutput(run, Tool);
        } catch (const CommandLineBackendException& e) {
            return e;
        }
        return CommandLineBackendException();
    };
    // The time-out in minutes; the exit code of plain text; the parts of a reported error.
    EXPECT_EQ(failure(ProcessRunResult(-1, {}, QStringLiteral("late"), true)).Message().Arguments(),
        QVariantList{QStringLiteral("5.0")});
    // For plain text the exit code becomes the message argument, while the detail puts standard
    // error before standard output, each trimmed.
    const CommandLineBackendException plain
        = failure(ProcessRunResult(2, QStringLiteral(" Error: no "), QStringLiteral("trace")));
    EXPECT_EQ(plain.Message().Arguments(), QVariantList{2});
    EXPECT_EQ(plain.Detail(), QStringLiteral("trace\nError: no"));
    // A reported error joins subtype, result and standard error in that order, one to a line.
    EXPECT_EQ(failure(ProcessRunResult(0, Result(R"({"is_error":true,"subtype":"error_max_turns","result":"x"})"),
                          QStringLiteral("e")))
                  .Detail(),
        QStringLiteral("error_max_turns\nx\ne"));

    // 5000 characters of standard error show as their first 800 and the ellipsis.
    const QString noise(5000, QLatin1Char('e'));
    // Each stream is clipped on its own, so long standard error cannot push the standard output
    // line out of the detail. The whole comes to 9 + 8 + 800 + 1 + 13 = 831 characters.
    const QString detail = failure(ProcessRunResult(0, QStringLiteral(" text "), noise)).Detail();
    EXPECT_EQ(detail,
        QStringLiteral("Exited 0\nstderr: ") + QString(800, QLatin1Char('e')) + QChar(0x2026)
            + QStringLiteral("\nstdout: text"));
}

TEST(CommandLineFailures, MarkersChooseTheMessageAndMatchWholeWords)
{
    struct Case {
        const char* detail;
        CommandLineFailureKind kind;
    };
    // The near misses hold a marker's letters inside something longer: 14290 and x4291 contain
    // 429, and "catalog inside" contains "log in". A plain substring search would report these
    // harmless texts as limit or sign-in failures.
    const Case cases[] = {
        {"Invalid API key \u00b7 Please run /login", CommandLineFailureKind::ReportedFailureOne},
        {"You are NOT LOGGED IN.", CommandLineFailureKind::ReportedFailureOne},
        {"{\"type\":\"authentication_error\"}", CommandLineFailureKind::ReportedFailureOne},
        {"Claude usage limit reached|1760000000", CommandLineFailureKind::ReportedFailureTwo},
        {"API Error: 429 Too Many Requests", CommandLineFailureKind::ReportedFailureTwo},
        // Both kinds: the limit wins.
        {"not logged in; rate limit", CommandLineFailureKind::ReportedFailureTwo},
        // Markers are words: no hit inside numbers, paths or longer words.
        {"processed 14290 lines", CommandLineFailureKind::ExitCode},
        {"wrote /tmp/x4291", CommandLineFailureKind::ExitCode},
        {"the catalog inside", CommandLineFailureKind::ExitCode},
        {"oauthority", CommandLineFailureKind::ExitCode},
        {"", CommandLineFailureKind::ExitCode},
    };
    // The exit code 7 is the same in each case, so only the text can decide the kind. Empty text
    // matches no marker and falls back to ExitCode.
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineBackendException::FromFailure(QString::fromUtf8(c.detail), 7).Kind(), c.kind) << c.detail;
    // Having no detail at all is allowed too; the message then still carries the exit code.
    EXPECT_EQ(CommandLineBackendException::FromFailure(std::nullopt, 7).Message().Arguments(), QVariantList{7});
}

TEST(CommandLineFailures, DetailsAreTrimmedAndClipped)
{
    const QString exact(2000, QLatin1Char('d'));
    const QString longer(2001, QLatin1Char('d'));
    // The padded text has 2003 characters and must come back whole, which holds only if trimming
    // happens before the length is measured against 2000.
    EXPECT_EQ(CommandLineBackendException::FromFailure(QStringLiteral("  ") + exact + QStringLiteral("\n"), 1).Detail(),
        exact);
    // One character over the limit is enough to clip: 2001 become the first 2000 and an ellipsis.
    EXPECT_EQ(CommandLineBackendException::FromFailure(longer, 1).Detail(), exact + QChar(0x2026));

    const CommandLineBackendException plain;
    EXPECT_EQ(plain.Kind(), CommandLineFailureKind::ExitCode);
    EXPECT_EQ(plain.Message().Key(), QStringLiteral("CommandLine.Failed"));
    // The detail is an empty string rather than a null one, a difference that comparing with ==
    // would not show.
    EXPECT_TRUE(plain.Detail().isEmpty() && !plain.Detail().isNull());
    const CommandLineBackendException text(QStringLiteral("broken"));
    // An exception made from plain text has no localized message, so code that shows Message()
    // must be ready for an empty one.
    EXPECT_TRUE(text.Message().IsEmpty());
    EXPECT_EQ(text.Message(), platform::LocalizedMessage::Empty());
    // The argument is the install command to show to the user, not the detail "d" passed in.
    EXPECT_EQ(CommandLineBackendException::ToolNotFound(QStringLiteral("d")).Message().Arguments(),
        QVariantList{QStringLiteral("npm install -g @anthropic-ai/claude-code")});
}
