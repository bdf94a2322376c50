#pragma once
// Reads a text/event-stream body as it arrives, in pieces of any size: lines end at CR LF, LF
// or CR; "event:" names the event, "data:" lines join with LF; a blank line ends an event;
// lines starting with ':' are comments; other fields are ignored (the HTML Living Standard's
// server-sent events, section 9.2).

#include "loupe/loupe_export.h"

#include <QByteArray>
#include <QList>

namespace loupe {

struct LOUPE_EXPORT ServerSentEvent {
    QByteArray Name; // empty when the event named none
    QByteArray Data;
    bool operator==(const ServerSentEvent&) const = default;
};

class LOUPE_EXPORT ServerSentEventReader {
public:
    // One line, and one event's data, hold at most this much: an event of the Messages API is
    // a small JSON object (a few tokens of a delta), so a megabyte is a stream gone wrong, and
    // a line that never ends must not fill the memory.
    static constexpr qsizetype MaxEventSize = 1024 * 1024;

    // The events the bytes complete, in order. Bytes of an unfinished line or event are kept
    // for the next call. A line or an event's data beyond MaxEventSize is an
    // ApiReplyTooLargeError.
    QList<ServerSentEvent> Feed(const QByteArray& bytes);
    // Something arrived that no finished event holds yet.
    bool HasPartialEvent() const { return !m_line.isEmpty() || m_hasData || !m_name.isEmpty(); }

private:
    void TakeLine(QList<ServerSentEvent>& events);

    QByteArray m_line;
    QByteArray m_name;
    QByteArray m_data;
    bool m_hasData = false;
    // The last line ended with CR: an LF that follows belongs to it.
    bool m_afterCarriageReturn = false;
};

} // namespace loupe
