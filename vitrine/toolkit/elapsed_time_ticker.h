#pragma once
// Shows how long a long-running operation has been running: after Start the callback gets
// "0s" at once and the elapsed time every 500 ms ("59s", "1m 00s"); Stop gives it the empty
// text. UI thread only; the callback runs there.

#include "platform/cancellation.h"
#include "vitrine/vitrine_export.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace vitrine {

class VITRINE_EXPORT ElapsedTimeTicker {
public:
    using Callback = std::function<void(const QString& text)>;
    static constexpr std::chrono::milliseconds TickInterval{500};

    // A null callback is an ArgumentNullError.
    explicit ElapsedTimeTicker(Callback callback);
    ~ElapsedTimeTicker();
    ElapsedTimeTicker(const ElapsedTimeTicker&) = delete;
    ElapsedTimeTicker& operator=(const ElapsedTimeTicker&) = delete;

    // Starts timing, or restarts it from zero when it runs.
    void Start();
    // Stops timing and clears the text (also when idle).
    void Stop();
    bool IsRunning() const { return m_source != nullptr; }

    // Whole seconds below a minute ("59s"), else minutes and two-digit seconds ("2m 05s"),
    // digits of the current culture.
    static QString FormatElapsed(std::chrono::nanoseconds elapsed);

private:
    Callback m_callback;
    std::unique_ptr<platform::CancellationSource> m_source;
};

} // namespace vitrine
