#include "pilot/voice/operation_turns.h"

namespace pilot {

void OperationTurns::Pass()
{
    ++m_serving;
    const auto next = m_waiting.find(m_serving);
    if (next == m_waiting.end())
        return;
    const std::coroutine_handle<> waiting = next.value();
    m_waiting.erase(next);
    // From the event loop, not from inside the end of the operation that passed its turn;
    // dropped with this object, so a line that outlives its owner resumes nothing.
    QMetaObject::invokeMethod(
        this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

} // namespace pilot
