#pragma once
// The protocol trace of one session: the last Capacity records that went to and came from the
// host, oldest dropped first, with handlers told of each new entry.
//
// Feeding it (the session's record hooks):
//   inbound, before the record is processed:  Add(TraceDirection::Inbound, record)
//   outbound, as sent:                         Add(outboundRecord)
// An OutboundRecord carries the byte ranges that hold non-display field data (its builder
// knows them); they are masked in the stored copy (TraceEntry::MaskedCopy). A record without
// such data may be added as Add(TraceDirection::Outbound, bytes).
//
// Add may be called from any thread; the entries and the count are guarded by a lock.
// Handlers run on the adding thread after the lock is released, in the order they were
// subscribed; a handler that throws is logged and skipped, never reaching the caller of Add,
// so a broken viewer cannot break the receive path. A handler that updates the user interface
// posts to its thread itself.

#include "keel/terminal/terminal_core_export.h"
#include "keel/terminal/trace_entry.h"

#include <QByteArrayView>
#include <QList>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT ProtocolTraceBuffer {
public:
    using Handler = std::function<void(const TraceEntry&)>;

    // ArgumentOutOfRangeError for a capacity of 0 or below.
    explicit ProtocolTraceBuffer(int capacity);
    ProtocolTraceBuffer(const ProtocolTraceBuffer&) = delete;
    ProtocolTraceBuffer& operator=(const ProtocolTraceBuffer&) = delete;

    int Capacity() const { return m_capacity; }
    // Entries ever added; the next entry's sequence number is this + 1. Clear keeps it.
    int TotalCount() const;

    // Copies the record, describes it and stores it; returns the entry the handlers receive.
    TraceEntry Add(TraceDirection direction, QByteArrayView data);
    // The same, with the bytes of the hidden ranges masked before the copy is described or
    // stored.
    TraceEntry Add(TraceDirection direction, QByteArrayView data, const QList<HiddenRange>& hidden);
    // An outbound record, its hidden ranges masked.
    TraceEntry Add(const OutboundRecord& record);

    // The current entries, newest first; later additions do not change the list.
    QList<TraceEntry> Snapshot() const;
    void Clear();

    // Returns an id for Unsubscribe. A handler subscribed or removed while Add runs may or may
    // not see that entry.
    int Subscribe(Handler handler);
    void Unsubscribe(int id);

private:
    TraceEntry Store(TraceDirection direction, QByteArray bytes);
    void Notify(const TraceEntry& entry) const;

    const int m_capacity;
    mutable std::mutex m_lock; // m_entries, m_totalCount
    std::deque<TraceEntry> m_entries;
    int m_totalCount = 0;
    mutable std::mutex m_handlersLock; // m_handlers, m_nextHandlerId
    std::vector<std::pair<int, Handler>> m_handlers;
    int m_nextHandlerId = 1;
};

} // namespace keel
