/*
 * Cooperative cancellation built on one shared state that sources, tokens and registrations refer
 * to. Cancel, an elapsed timer or a cancelled parent all end in Fire, which sets the flag once and
 * runs the registered callbacks on the calling thread. A registration holds the state weakly and
 * removes its callback when reset or destroyed. The mutex guards the flag, the id counter and the
 * map, and is released before a callback runs.
 */
#include "platform/cancellation.h"

#include "platform/errors.h"

#include <QTimer>

#include <map>
#include <mutex>

namespace platform {
namespace detail {

struct CancellationState {
    std::mutex mutex;
    bool cancelled = false;
    // Starts at 1 because a registration uses id 0 for holding nothing.
    quint64 nextId = 1;
    std::map<quint64, std::function<void()>> callbacks;
};

// Marks the state fired and runs its callbacks outside the lock, so a callback may register,
// unregister or cancel other sources.
void Fire(CancellationState& state)
{
    std::map<quint64, std::function<void()>> callbacks;
    {
        std::lock_guard lock(state.mutex);
        if (state.cancelled)
            return;
        state.cancelled = true;
        // Taking the whole map leaves it empty, so a Reset from here on finds no entry to erase
        // and neither stops nor waits for a callback already taken.
        callbacks.swap(state.callbacks);
    }
    for (auto& entry : callbacks)
        entry.second();
}

} // namespace detail

CancellationRegistration::CancellationRegistration(std::weak_ptr<detail::CancellationState> state, quint64 id)
    : m_state(std::move(state))
    , m_id(id)
{
}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : m_state(std::move(other.m_state))
    , m_id(std::exchange(other.m_id, 0))
{
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept
{
    if (this != &other) {
        // Remove the callback held so far, or overwriting the id would leave it registered with no
        // way to take it out.
        Reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration()
{
    Reset();
}

void CancellationRegistration::Reset()
{
    if (auto state = m_state.lock(); state && m_id != 0) {
        std::lock_guard lock(state->mutex);
        state->callbacks.erase(m_id);
    }
    m_state.reset();
    m_id = 0;
}

bool CancellationToken::IsCancellationRequested() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

void CancellationToken::ThrowIfCancellationRequested() const
{
    if (IsCancellationRequested())
        throw OperationCanceled(QStringLiteral("The operation was canceled."));
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const
{
    if (!m_state)
        return {};
    {
        // The check and the insertion share one lock, so a concurrent Fire either takes the new
        // callback or has already set the flag seen here.
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled) {
            const quint64 id = m_state->nextId++;
            m_state->callbacks.emplace(id, std::move(callback));
            return CancellationRegistration(m_state, id);
        }
    }
    // Already cancelled: run it at once on this thread, with the lock released because the
    // callback may need the same mutex.
    callback();
    return {};
}

CancellationSource::CancellationSource()
    : m_state(std::make_shared<detail::CancellationState>())
{
}

CancellationSource::~CancellationSource() = default;

std::unique_ptr<CancellationSource> CancellationSource::CreateLinked(
    const CancellationToken& a, const CancellationToken& b)
{
    auto source = std::make_unique<CancellationSource>();
    // The callbacks hold the state weakly, so a parent firing while the linked source is
    // being destroyed finds nothing to do.
    std::weak_ptr<detail::CancellationState> weak = source->m_state;
    for (const CancellationToken* parent : {&a, &b}) {
        if (!parent->CanBeCanceled())
            continue;
        // A parent that is already cancelled runs this during Register, so the linked source is
        // returned cancelled.
        source->m_links.push_back(parent->Register([weak] {
            if (auto state = weak.lock())
                detail::Fire(*state);
        }));
    }
    return source;
}

bool CancellationSource::IsCancellationRequested() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

void CancellationSource::Cancel()
{
    detail::Fire(*m_state);
}

void CancellationSource::CancelAfter(std::chrono::milliseconds delay)
{
    if (!m_timerOwner) {
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        // A coarse timer may fire up to 5% early; a time-out must not end before its time.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this] { Cancel(); });
        m_timerOwner.reset(timer);
    }
    // Starting a running timer restarts it, so a later call replaces the earlier delay.
    static_cast<QTimer*>(m_timerOwner.get())->start(delay);
}

} // namespace platform
