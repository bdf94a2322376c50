/*
 * Reads the command line in one left-to-right pass and stops at the first argument it cannot
 * accept, leaving the reason in the caller's error text. Arguments that begin with "--" set
 * connection or output options, and the rest go through ParseStep into a list that keeps their
 * order. Options and steps may therefore be mixed freely. What can be judged without a screen is
 * settled here, such as key names and the lower bound of cursor positions, so the runner can rely
 * on it. The host is the one option without which nothing is returned.
 */
#include "testing/probe5250/probe_arguments.h"

#include "testing/probe5250/probe_keys.h"

#include <cmath>

namespace probe5250 {
namespace {

// Overwrites value even on failure, since toInt yields 0 for text that is not a number. Empty
// text, "80x", "0" and "-3" are refused alike.
bool ParsePositive(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value > 0;
}

// Splits at the first colon, so "type:a:b" types "a:b". Verbs are case-sensitive.
std::optional<Step> ParseStep(const QString& argument, QString& error)
{
    Step step;
    step.source = argument;
    // A missing colon is kept apart from an empty value: "type:" is a step that types nothing,
    // while "type", "wait:" and "expect:" fall through to the last branch.
    const qsizetype colon = argument.indexOf(QLatin1Char(':'));
    const QString verb = colon < 0 ? argument : argument.left(colon);
    const QString value = colon < 0 ? QString() : argument.mid(colon + 1);
    if (verb == QLatin1String("wait") && colon < 0) {
        step.kind = Step::Kind::Wait;
    } else if (verb == QLatin1String("type") && colon >= 0) {
        step.kind = Step::Kind::Type;
        step.text = value;
    } else if (verb == QLatin1String("expect") && colon >= 0 && !value.isEmpty()) {
        step.kind = Step::Kind::Expect;
        step.text = value;
    } else if (verb == QLatin1String("key") && colon >= 0) {
        // Press in probe_run.cpp looks the name up again and dereferences the result unchecked, so
        // an unknown name must be refused here.
        const std::optional<ProbeKey> key = FindKey(value);
        if (!key) {
            error = QStringLiteral("unknown key %1 (keys: %2)").arg(value, KeyNames().join(QLatin1Char(' ')));
            return std::nullopt;
        }
        step.kind = Step::Kind::Key;
        // The table's spelling replaces the one given: "key:tab" stores "Tab", while source keeps
        // "key:tab" for messages.
        step.text = QString::fromLatin1(key->name);
    } else if (verb == QLatin1String("cursor") && colon >= 0) {
        // "cursor:5, 10" gives row 5 and column 10, as the parts are trimmed. Upper bounds wait
        // until MoveCursor knows the size of the screen.
        const QStringList parts = value.split(QLatin1Char(','));
        if (parts.size() != 2 || !ParsePositive(parts[0].trimmed(), step.row)
            || !ParsePositive(parts[1].trimmed(), step.column)) {
            error = QStringLiteral("cursor:ROW,COL wants two numbers from 1: %1").arg(argument);
            return std::nullopt;
        }
        step.kind = Step::Kind::Cursor;
    } else {
        error = QStringLiteral("not a step: %1").arg(argument);
        return std::nullopt;
    }
    return step;
}

} // namespace

std::optional<ProbeArguments> ParseArguments(const QStringList& arguments, QString& error)
{
    ProbeArguments parsed;
    keel::ConnectionOptions& options = parsed.options;
    bool haveHost = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A single dash is not enough for an option: "-x" goes to ParseStep and is reported as not
        // a step.
        if (!argument.startsWith(QLatin1String("--"))) {
            const std::optional<Step> step = ParseStep(argument, error);
            if (!step)
                return std::nullopt;
            parsed.steps.append(*step);
            continue;
        }
        if (argument == QLatin1String("--tls")) {
            // The With calls hand back the changed options, so their result has to be assigned.
            options = options.WithUseTls(true);
            continue;
        }
        if (argument == QLatin1String("--accept-any")) {
            options = options.WithAcceptAnyServerCertificate(true);
            continue;
        }
        if (argument == QLatin1String("--json")) {
            parsed.json = true;
            continue;
        }
        // The options left from here on take a value. The check comes before the name is looked
        // at, so an unknown option in last place is also told that it wants one.
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 wants a value").arg(argument);
            return std::nullopt;
        }
        // Stepping the index here keeps the loop from reading the value as a step.
        const QString value = arguments[++i];
        int number = 0;
        if (argument == QLatin1String("--host")) {
            options = options.WithHost(value);
            haveHost = true;
        } else if (argument == QLatin1String("--port")) {
            // ParsePositive refuses 0 and below, which leaves the upper bound to test.
            if (!ParsePositive(value, number) || number > 65535) {
                error = QStringLiteral("--port wants a number from 1 to 65535, not %1").arg(value);
                return std::nullopt;
            }
            options = options.WithPort(number);
        } else if (argument == QLatin1String("--ca")) {
            options = options.WithCaCertificatesFile(value);
        } else if (argument == QLatin1String("--terminal-type")) {
            options = options.WithTerminalType(value);
        } else if (argument == QLatin1String("--device")) {
            options = options.WithDeviceName(value);
        } else if (argument == QLatin1String("--user")) {
            options = options.WithUserName(value);
        } else if (argument == QLatin1String("--ccsid")) {
            if (!ParsePositive(value, number)) {
                error = QStringLiteral("--ccsid wants a number, not %1").arg(value);
                return std::nullopt;
            }
            options = options.WithCcsid(number);
        } else if (argument == QLatin1String("--timeout")) {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 24 * 3600) {
                error = QStringLiteral("--timeout wants seconds above 0, not %1").arg(value);
                return std::nullopt;
            }
            // Fractions count: "0.5" becomes 500 ms.
            parsed.timeout = std::chrono::milliseconds(std::llround(seconds * 1000));
        } else {
            error = QStringLiteral("unknown option %1").arg(argument);
            return std::nullopt;
        }
    }
    // Tested after the loop because --host may stand anywhere, even behind the steps.
    if (!haveHost) {
        error = QStringLiteral("--host is required");
        return std::nullopt;
    }
    return parsed;
}

// The exit codes and key names in this text are written by hand, so a change to the exitcode
// constants or the key table has to be repeated here.
const char* UsageText()
{
    return "usage: probe5250 --host H [--port P] [--tls] [--ca FILE] [--accept-any] [--terminal-type T]\n"
           "                 [--device NAME] [--user U] [--ccsid N] [--timeout S] [--json] STEP...\n"
           "steps, run in order:\n"
           "  wait            the next screen, with the keyboard unlocked\n"
           "  type:TEXT       type at the cursor\n"
           "  key:NAME        press a key (Enter, Tab, Backtab, FieldExit, F1-F24, PageUp, PageDown,\n"
           "                  Clear, Help, Attention, AidF7, Reset, ...)\n"
           "  cursor:ROW,COL  move the cursor (1-based)\n"
           "  expect:TEXT     wait until a row of the screen shows TEXT\n"
           "Prints the screen at the end: its rows, or with --json rows, cursor, keyboard and fields.\n"
           "--timeout bounds the connect and each step, a key whose bytes the host does not take too.\n"
           "Exit codes: 0 done, 1 bad arguments, 2 connection failed, 3 a step timed out,\n"
           "4 the host closed the session or the connection broke, 5 the screen refused a step,\n"
           "6 anything else, 7 the host sent data a 5250 terminal refuses (a malformed record).\n"
           "Diagnostics of the engine: QT_LOGGING_RULES=\"keel.*=true\".\n";
}

} // namespace probe5250
