/*
 * Numbers, describes and keeps records up to a fixed capacity, then passes each new entry to the
 * subscribed handlers. The Add overloads end in Store, which gets its own copy of the bytes,
 * already masked where ranges were given, so the description and the handlers see only that copy.
 * Entries and handlers have separate locks, and Store and Notify hold neither while a handler
 * runs.
 */
#include "keel/terminal/protocol_trace_buffer.h"

#include "keel/terminal/terminal_log.h"
#include "keel/terminal/trace_formatter.h"
#include "platform/errors.h"

#include <algorithm>

namespace keel {

ProtocolTraceBuffer::ProtocolTraceBuffer(int capacity)
    : m_capacity(capacity)
{
    // A negative capacity would turn into a huge limit in Store's size_t cast.
    if (capacity <= 0)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("capacity"), QString::number(capacity));
}

int ProtocolTraceBuffer::TotalCount() const
{
    std::lock_guard guard(m_lock);
    return m_totalCount;
}

TraceEntry ProtocolTraceBuffer::Add(TraceDirection direction, QByteArrayView data)
{
    return Store(direction, data.toByteArray());
}

TraceEntry ProtocolTraceBuffer::Add(TraceDirection direction, QByteArrayView data, const QList<HiddenRange>& hidden)
{
    return Store(direction, TraceEntry::MaskedCopy(data, hidden));
}

TraceEntry ProtocolTraceBuffer::Add(const OutboundRecord& record)
{
    return Add(TraceDirection::Outbound, record.bytes, record.hidden);
}

TraceEntry ProtocolTraceBuffer::Store(TraceDirection direction, QByteArray bytes)
{
    std::unique_lock guard(m_lock);
    ++m_totalCount;
    // Must precede the move of bytes on the next line.
    QString description = TraceFormatter::DescribeRecord(bytes);
    TraceEntry entry(m_totalCount, direction, std::move(bytes), std::move(description));
    m_entries.push_back(entry);
    // With capacity 2, the third entry makes three, so number 1 goes and 2 and 3 stay.
    while (m_entries.size() > size_t(m_capacity))
        m_entries.pop_front();
    // The mutex is not recursive: a handler calling Snapshot under it would deadlock. Concurrent
    // adds may therefore notify out of sequence order.
    guard.unlock();
    Notify(entry);
    return entry;
}

void ProtocolTraceBuffer::Notify(const TraceEntry& entry) const
{
    // Calling from a copy lets handlers subscribe or unsubscribe, but one may still run after its
    // Unsubscribe returns.
    std::vector<std::pair<int, Handler>> handlers;
    {
        std::lock_guard guard(m_handlersLock);
        handlers = m_handlers;
    }
    for (const auto& [id, handler] : handlers) {
        try {
            handler(entry);
        } catch (const std::exception& e) {
            qCWarning(lcTerminal, "trace handler %d failed on entry %d: %s", id, entry.Sequence(), e.what());
        } catch (...) {
            qCWarning(lcTerminal, "trace handler %d failed on entry %d", id, entry.Sequence());
        }
    }
}

QList<TraceEntry> ProtocolTraceBuffer::Snapshot() const
{
    std::lock_guard guard(m_lock);
    return QList<TraceEntry>(m_entries.rbegin(), m_entries.rend());
}

void ProtocolTraceBuffer::Clear()
{
    std::lock_guard guard(m_lock);
    m_entries.clear();
}

int ProtocolTraceBuffer::Subscribe(Handler handler)
{
    platform::ThrowIfNull(handler, "handler");
    std::lock_guard guard(m_handlersLock);
    const int id = m_nextHandlerId++;
    m_handlers.emplace_back(id, std::move(handler));
    return id;
}

void ProtocolTraceBuffer::Unsubscribe(int id)
{
    std::lock_guard guard(m_handlersLock);
    // An unknown id removes nothing.
    std::erase_if(m_handlers, [id](const auto& h) { return h.first == id; });
}

} // namespace keel
