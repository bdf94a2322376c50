/*
 * Connects a session, then plays the parsed steps one after another until one ends with an exit
 * code other than Done. StepRunner turns a step into an outcome: typing, cursor moves and local
 * keys act on the emulator at once, while waits and sent keys run under a time-out of their own.
 * Exceptions from the session become exit codes and texts in Failure. Once connected, the screen
 * is printed whether or not the steps succeeded, and the session is disposed last because the
 * report reads its emulator.
 */
#include "testing/probe5250/probe_run.h"

#include "keel/terminal/connection_failure.h"
#include "keel/terminal/data_stream_exception.h"
#include "keel/terminal/edit_result.h"
#include "keel/terminal/field_check_result.h"
#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/terminal_session.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "testing/probe5250/probe_keys.h"
#include "testing/probe5250/screen_report.h"

#include <cstdio>

namespace probe5250 {
namespace {

using keel::TerminalSession;
using platform::LocalizedMessage;

// Adds the line end itself, unlike PrintReport, whose reports already carry theirs.
void PrintError(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void PrintReport(const QByteArray& report)
{
    std::fwrite(report.constData(), 1, size_t(report.size()), stdout);
    std::fflush(stdout);
}

// The key names an entry of the translation table, and the arguments fill its numbered
// placeholders when MessageTexts formats it.
LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// How a step ended.
struct StepOutcome {
    // The defaults mean success, so an empty StepOutcome is what a completed step returns.
    int exitCode = exitcode::Done;
    QString text; // for standard error
};

// Holds references to the session, arguments and texts, so all three must outlive the runner and
// its tasks. RunProbe keeps them in its own coroutine frame.
class StepRunner {
public:
    StepRunner(TerminalSession& session, const ProbeArguments& arguments, const MessageTexts& texts)
        : m_session(session)
        , m_arguments(arguments)
        , m_texts(texts)
    {
    }

    // Not a coroutine itself: it picks the task to return. Typing and cursor moves are already
    // carried out when it returns, and Done wraps their outcome in a task.
    QCoro::Task<StepOutcome> Run(const Step& step)
    {
        switch (step.kind) {
        case Step::Kind::Wait:
            // The final true asks for at least one new record. Without it, a wait after a key
            // could be met by the old screen before the answer arrived.
            return Receive(
                step, [](const TerminalSession& s) { return !s.Emulator().KeyboardLocked(); }, true);
        case Step::Kind::Expect: {
            // Copied into the condition by value, since this local is gone once Run returns and
            // the task may still be reading.
            const QString text = step.text;
            return Receive(
                step,
                [text](const TerminalSession& s) {
                    // Rows are joined by a line break, so text that runs from the end of one row
                    // into the next does not match.
                    return ScreenRows(s.Emulator()).join(QLatin1Char('\n')).contains(text);
                },
                false);
        }
        case Step::Kind::Type:
            return Done(Type(step));
        case Step::Kind::Cursor:
            return Done(MoveCursor(step));
        case Step::Kind::Key:
            return Press(step);
        }
        return Done({});
    }

private:
    static QCoro::Task<StepOutcome> Done(StepOutcome outcome) { co_return outcome; }

    StepOutcome Refused(const Step& step, const QString& why) const
    {
        return {exitcode::StepRefused, QStringLiteral("probe5250: %1: %2").arg(step.source, why)};
    }

    StepOutcome Ended(const LocalizedMessage& message) const
    {
        return {exitcode::SessionEnded, m_texts.Format(message)};
    }

    // Reads records until the screen satisfies the condition (with `fresh`, only after at
    // least one record), within the time-out.
    QCoro::Task<StepOutcome> Receive(Step step, std::function<bool(const TerminalSession&)> reached, bool fresh)
    {
        // An expected text that is already on the screen ends the step without reading anything.
        if (!fresh && reached(m_session))
            co_return StepOutcome{};
        platform::CancellationSource limit;
        // One limit covers the whole step and is not renewed per record, so a host that keeps
        // sending screens that do not fit still runs into it.
        limit.CancelAfter(m_arguments.timeout);
        try {
            for (;;) {
                const std::optional<QByteArray> record = co_await m_session.ReceiveAsync(limit.Token());
                // No record means that the host closed the session, which ends the run with
                // SessionEnded.
                if (!record)
                    co_return Ended(Message("TerminalClosedByHost"));
                if (reached(m_session))
                    co_return StepOutcome{};
            }
        } catch (...) {
            co_return Failure(step, std::current_exception());
        }
    }

    StepOutcome TimedOut(const Step& step, const char* what) const
    {
        // Milliseconds are shown as seconds: 500 prints as "0.5" and 20000 as "20".
        return {exitcode::TimedOut,
            QStringLiteral("probe5250: %1: %2 within %3 s")
                .arg(step.source, QLatin1String(what))
                .arg(double(m_arguments.timeout.count()) / 1000.0)};
    }

    // A step that failed with an exception: a malformed record or a Telnet fault of the host
    // apart from a closed or broken connection.
    StepOutcome Failure(const Step& step, const std::exception_ptr& failure) const
    {
        // Rethrows to sort the failure by type. An exception of a type not listed here passes on
        // to the caller.
        try {
            std::rethrow_exception(failure);
        } catch (const platform::OperationCanceled&) {
            return TimedOut(step, "the host did not answer");
        } catch (const keel::DataStreamException& error) {
            return {exitcode::DataStreamFailed, m_texts.Format(Message("TerminalDataStreamError", {error.Message()}))};
        } catch (const keel::TelnetProtocolException& error) {
            return {exitcode::DataStreamFailed, m_texts.Format(Message("TerminalDataStreamError", {error.Message()}))};
        } catch (const platform::Error& error) {
            return Ended(Message("TerminalConnectionError", {error.Message()}));
        }
    }

    StepOutcome Type(const Step& step)
    {
        const keel::EditResult result = m_session.Emulator().TypeText(step.text);
        if (result != keel::EditResult::Ok)
            return Refused(step, QStringLiteral("the screen refused the text (%1)").arg(keel::ToString(result)));
        return {};
    }

    StepOutcome MoveCursor(const Step& step)
    {
        // Rows and columns start at 1 and ParseStep has refused anything lower, so the upper
        // bounds are enough. On a screen of 24 by 80, "cursor:25,1" is refused.
        const keel::ScreenSize size = m_session.Emulator().Screen().Size();
        if (step.row > size.Rows() || step.column > size.Columns())
            return Refused(
                step, QStringLiteral("the screen has %1 rows of %2 columns").arg(size.Rows()).arg(size.Columns()));
        m_session.Emulator().SetCursorPosition(size.ToOffset(step.row, step.column));
        return {};
    }

    // A key that goes to the host waits, within the time-out, until its bytes are taken.
    QCoro::Task<StepOutcome> Press(Step step)
    {
        // Dereferenced without a check because ParseStep accepted the name through the same
        // FindKey.
        const ProbeKey key = *FindKey(step.text);
        platform::CancellationSource limit;
        limit.CancelAfter(m_arguments.timeout);
        // Carries the exception out of the handler, so that the limit is consulted before the
        // failure is sorted by type.
        std::exception_ptr failure;
        try {
            switch (key.kind) {
            case ProbeKey::Kind::Local:
                if (!key.press(m_session.Emulator()))
                    co_return Refused(step, QStringLiteral("the key did nothing here"));
                co_return StepOutcome{};
            case ProbeKey::Kind::AidOnly:
                co_await m_session.SendAidOnlyAsync(limit.Token());
                co_return StepOutcome{};
            case ProbeKey::Kind::Attention:
                co_await m_session.SendAttentionAsync(limit.Token());
                co_return StepOutcome{};
            // Leaves the switch because SendAidAsync, unlike the other two sends, returns a result
            // that can hold a refusal.
            case ProbeKey::Kind::Aid:
                break;
            }
            const keel::AidSendResult result = co_await m_session.SendAidAsync(key.aid, limit.Token());
            if (result.Sent())
                co_return StepOutcome{};
            co_return Refused(step, m_texts.Format(RefusalMessage(result)));
        } catch (...) {
            failure = std::current_exception();
        }
        // Once the limit has fired, the step counts as timed out whatever exception the
        // interrupted send raised. Failure would otherwise choose by the type alone.
        if (limit.IsCancellationRequested())
            co_return TimedOut(step, "the host did not take the key");
        co_return Failure(step, failure);
    }

    LocalizedMessage RefusalMessage(const keel::AidSendResult& result) const
    {
        // A locked keyboard is reported first. The field check matters for the remaining refusals,
        // and without a field to point at the general message is used.
        if (result.KeyboardLocked())
            return Message("TerminalKeyboardLocked");
        const keel::FieldCheckResult& check = result.FieldCheck();
        const char* key = check.Kind() == keel::FieldCheckKind::MandatoryEntry ? "TerminalMandatoryEntryAt"
                                                                               : "TerminalFieldExitRequiredAt";
        if (!check.Field())
            return Message("TerminalKeyNotSent");
        // Names the first data position of the offending field as row and column.
        const auto [row, column] = m_session.Emulator().Screen().Size().ToRowColumn(check.Field()->DataStart());
        return Message(key, {qint32(row), qint32(column)});
    }

    TerminalSession& m_session;
    const ProbeArguments& m_arguments;
    const MessageTexts& m_texts;
};

} // namespace

// Takes its parameters by value, so they live in the coroutine frame while the runner refers to
// them across suspensions.
QCoro::Task<int> RunProbe(ProbeArguments arguments, MessageTexts texts)
{
    // Declared outside the block so that the connect limit is gone before the steps begin with
    // their own.
    std::unique_ptr<TerminalSession> session;
    {
        // The probe has no cancel of its own: its limit firing is a time-out, as the failure
        // says.
        platform::CancellationSource limit;
        limit.CancelAfter(arguments.timeout);
        try {
            auto connected = co_await TerminalSession::ConnectAsync(
                arguments.options.WithConnectTimeout(arguments.timeout), limit.Token());
            session = std::move(connected);
        } catch (...) {
            const keel::ConnectionFailure failure
                = keel::ConnectionFailure::FromException(std::current_exception(), arguments.options);
            // Title, detail and hint come in this order, one line after another, with the
            // technical details last.
            PrintError(texts.Format(failure.Title()));
            PrintError(texts.Format(failure.Detail()));
            PrintError(texts.Format(failure.Hint()));
            PrintError(failure.TechnicalDetails());
        }
    }
    // An empty session is the sign that the handler above ran. There is no screen to print, so
    // standard output stays empty.
    if (!session)
        co_return exitcode::ConnectionFailed;

    StepRunner runner(*session, arguments, texts);
    StepOutcome outcome;
    for (const Step& step : std::as_const(arguments.steps)) {
        // The outcome of the last step run is kept. After a failure it holds the text and exit
        // code, and the later steps are skipped.
        StepOutcome ended = co_await runner.Run(step);
        outcome = std::move(ended);
        if (outcome.exitCode != exitcode::Done)
            break;
    }
    // The report goes out and is flushed before the error text, also after a failed step, so the
    // reader sees the screen on which the run stopped.
    PrintReport(arguments.json ? JsonReport(session->Emulator()) : PlainReport(session->Emulator()));
    if (!outcome.text.isEmpty())
        PrintError(outcome.text);
    // Awaited so that the session has finished closing before the frame destroys it.
    co_await session->DisposeAsync();
    co_return outcome.exitCode;
}

} // namespace probe5250
