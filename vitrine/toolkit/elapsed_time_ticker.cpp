/*
 * Feeds a callback with elapsed-time text from a detached coroutine. Each Start ends the previous
 * run, then gives a new loop its own callback copy, clock and cancellation token. Stop and the
 * destructor end the loop through that token, and the presence of the source marks the ticker as
 * running.
 */
#include "vitrine/toolkit/elapsed_time_ticker.h"

#include "platform/async.h"
#include "platform/errors.h"

#include <QElapsedTimer>
#include <QLocale>

namespace vitrine {
namespace {

// The loop owns copies of what it needs, so it never touches the ticker after a stop.
QCoro::Task<void> RunLoopAsync(
    ElapsedTimeTicker::Callback callback, QElapsedTimer started, platform::CancellationToken token)
{
    while (!token.IsCancellationRequested()) {
        try {
            co_await platform::Delay(ElapsedTimeTicker::TickInterval, token);
        } catch (const platform::OperationCanceled&) {
            co_return;
        }
        // Catches a cancellation that arrives after the delay has elapsed but before the loop
        // resumes; otherwise a late tick would overwrite the cleared text.
        if (token.IsCancellationRequested())
            co_return;
        // Reads the clock instead of counting ticks, so late wake-ups do not add up to an error.
        callback(ElapsedTimeTicker::FormatElapsed(std::chrono::nanoseconds(started.nsecsElapsed())));
    }
}

} // namespace

ElapsedTimeTicker::ElapsedTimeTicker(Callback callback)
    : m_callback(std::move(callback))
{
    platform::ThrowIfNull(m_callback, "callback");
}

ElapsedTimeTicker::~ElapsedTimeTicker()
{
    // Unlike Stop, this leaves the callback uncalled, as its target may already be going away.
    if (m_source)
        m_source->Cancel();
}

void ElapsedTimeTicker::Start()
{
    Stop();
    m_callback(FormatElapsed(std::chrono::nanoseconds::zero()));
    QElapsedTimer started;
    started.start();
    m_source = std::make_unique<platform::CancellationSource>();
    platform::FireAndForget(
        RunLoopAsync(m_callback, started, m_source->Token()), QStringLiteral("elapsed-time ticker"));
}

void ElapsedTimeTicker::Stop()
{
    if (m_source) {
        m_source->Cancel();
        m_source.reset();
    }
    m_callback(QStringLiteral(""));
}

QString ElapsedTimeTicker::FormatElapsed(std::chrono::nanoseconds elapsed)
{
    const QLocale culture;
    // Fractions are cut off, so 59.9 seconds still shows as 59s, and a negative duration shows as
    // zero.
    const qint64 totalSeconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    if (totalSeconds < 60)
        return culture.toString(totalSeconds) + u's';
    // Minutes are the largest unit: 3605 seconds become 60m 05s.
    const qint64 minutes = totalSeconds / 60;
    QString seconds = culture.toString(totalSeconds % 60);
    if (totalSeconds % 60 < 10)
        seconds.prepend(culture.zeroDigit());
    return culture.toString(minutes) + QStringLiteral("m ") + seconds + u's';
}

} // namespace vitrine
