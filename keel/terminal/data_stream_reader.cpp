#include "keel/terminal/data_stream_reader.h"

namespace keel {

void DataStreamReader::ThrowEndOfData() const
{
    throw DataStreamException(QStringLiteral("The 5250 data ends where another byte is needed."), int(m_data.size()));
}

uint8_t DataStreamReader::Peek() const
{
    if (AtEnd())
        ThrowEndOfData();
    return uint8_t(m_data[m_position]);
}

uint8_t DataStreamReader::ReadByte()
{
    const uint8_t b = Peek();
    ++m_position;
    return b;
}

uint16_t DataStreamReader::ReadUint16()
{
    const uint8_t high = ReadByte();
    return uint16_t((high << 8) | ReadByte());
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
