#include "keel/terminal/data_stream_reader.h"

#include <cstring>

namespace keel {

void DataStreamReader::ThrowEndOfData() const
{
    throw DataStreamException(QStringLiteral("The 5250 data ends where another byte is needed."), int(m_data.size()));
}

uint16_t DataStreamReader::ReadUint16()
{
    const uint8_t high = ReadByte();
    return uint16_t((high << 8) | ReadByte());
}

// Eight bytes at a time while none of them is below `lowest`: for n <= 0x80,
// (x - n per byte) & ~x & 0x80 per byte is non-zero exactly when some byte of x is below n.
QByteArrayView DataStreamReader::ReadRunNotBelow(uint8_t lowest)
{
    constexpr uint64_t ones = ~uint64_t(0) / 255;
    const char* data = m_data.data();
    const qsizetype size = m_data.size();
    const qsizetype start = m_position;
    qsizetype i = start;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if ((word - ones * lowest) & ~word & (ones * 0x80))
            break;
    }
    while (i < size && uint8_t(data[i]) >= lowest)
        ++i;
    m_position = int(i);
    return m_data.sliced(start, i - start);
}

QByteArrayView DataStreamReader::ReadBytes(int count)
{
    if (count < 0 || count > m_data.size() - m_position)
        throw DataStreamException(
            QStringLiteral("%1 bytes are needed, but only %2 are left.").arg(count).arg(m_data.size() - m_position),
            m_position);
    const QByteArrayView bytes = m_data.sliced(m_position, count);
    m_position += count;
    return bytes;
}

} // namespace keel
