/*
 * Folds incoming bytes into lines, and lines into events. Feed gathers a line byte by byte and
 * hands it to TakeLine at each line end; TakeLine updates the pending name and data, and at a
 * blank line appends the event to Feed's list. The fields carry what is unfinished from one call
 * to the next.
 */
#include "loupe/ai/server_sent_events.h"

#include "loupe/ai/messages_api_errors.h"

namespace loupe {

QList<ServerSentEvent> ServerSentEventReader::Feed(const QByteArray& bytes)
{
    QList<ServerSentEvent> events;
    for (const char c : bytes) {
        // The LF of a CR LF may come only with the next call. Counted as a line end, it would be a
        // blank line and end the event early.
        if (m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
            if (c == '\n')
                continue;
        }
        if (c == '\r' || c == '\n') {
            m_afterCarriageReturn = c == '\r';
            TakeLine(events);
        } else {
            if (m_line.size() >= MaxEventSize)
                throw ApiReplyTooLargeError(ApiReplyTooLargeError::Part::Body, MaxEventSize);
            m_line.append(c);
        }
    }
    return events;
}

void ServerSentEventReader::TakeLine(QList<ServerSentEvent>& events)
{
    const QByteArray line = std::exchange(m_line, QByteArray());
    if (line.isEmpty()) {
        // A name without any data line makes no event; the name is dropped with it.
        if (m_hasData)
            events.append(ServerSentEvent{m_name, m_data});
        m_name.clear();
        m_data.clear();
        m_hasData = false;
        return;
    }
    if (line.startsWith(':'))
        return;
    const qsizetype colon = line.indexOf(':');
    const QByteArray field = colon < 0 ? line : line.left(colon);
    QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
    if (value.startsWith(' '))
        value.remove(0, 1);
    if (field == "event") {
        m_name = value;
    } else if (field == "data") {
        if (m_data.size() + value.size() + 1 > MaxEventSize)
            throw ApiReplyTooLargeError(ApiReplyTooLargeError::Part::Body, MaxEventSize);
        if (m_hasData)
            m_data.append('\n');
        m_data.append(value);
        m_hasData = true;
    }
}

} // namespace loupe
