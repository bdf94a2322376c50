#pragma once
// Cancellation: a source that fires once, tokens that observe it, and callbacks run when it
// fires. Linked sources fire when any of their parents fire; CancelAfter fires on a timer,
// so a time limit surfaces as a cancellation that the caller tells apart by asking its own token.

#include "platform/platform_export.h"
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

namespace detail {
struct CancellationState;
}

class CancellationToken;

// Unregisters its callback when destroyed (or on Reset()).
class PLATFORM_EXPORT CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, quint64 id);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();
    void Reset();

private:
    std::weak_ptr<detail::CancellationState> m_state;
    quint64 m_id = 0;
};

class PLATFORM_EXPORT CancellationToken {
public:
    // A token that never fires.
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const;
    bool CanBeCanceled() const { return static_cast<bool>(m_state); }
    // Throws OperationCanceled when the token has fired.
    void ThrowIfCancellationRequested() const;
    // Runs the callback when the token fires (at once, on this thread, when it already has).
    // Callbacks run on the thread that cancels.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

    bool operator==(const CancellationToken& other) const { return m_state == other.m_state; }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::CancellationState> m_state;
};

class PLATFORM_EXPORT CancellationSource {
public:
    CancellationSource();
    ~CancellationSource();
    CancellationSource(const CancellationSource&) = delete;
    CancellationSource& operator=(const CancellationSource&) = delete;

    // A source that also fires when any of the given tokens fires.
    static std::unique_ptr<CancellationSource> CreateLinked(
        const CancellationToken& a, const CancellationToken& b = {});

    CancellationToken Token() const { return CancellationToken(m_state); }
    bool IsCancellationRequested() const;
    // Fires the source; callbacks run before this returns. Repeated calls do nothing.
    void Cancel();
    // Fires the source after the duration, on this thread's event loop. Restarts the timer
    // when called again.
    void CancelAfter(std::chrono::milliseconds delay);

private:
    std::shared_ptr<detail::CancellationState> m_state;
    std::unique_ptr<QObject> m_timerOwner;
    std::vector<CancellationRegistration> m_links;
};

} // namespace platform
