/*
 * Collects written bytes in memory and refuses a block that would pass the limit as a whole,
 * keeping the earlier ones.
 */
#include "keel/ftp/bounded_buffer.h"

namespace keel {

BoundedBuffer::BoundedBuffer(qint64 limit)
    : m_limit(limit)
{
    open(QIODevice::WriteOnly);
}

qint64 BoundedBuffer::readData(char*, qint64)
{
    return -1;
}

qint64 BoundedBuffer::writeData(const char* data, qint64 size)
{
    // With a limit of 10 and 8 bytes held, 2 more fit, 3 are refused.
    if (m_data.size() + size > m_limit) {
        m_exceeded = true;
        setErrorString(QStringLiteral("The download is longer than the %1 bytes its reader takes.").arg(m_limit));
        return -1;
    }
    m_data.append(data, size);
    return size;
}

} // namespace keel
