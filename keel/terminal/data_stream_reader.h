#pragma once
// A bounds-checked cursor over the bytes of one record's 5250 data, for the processor. Every
// read past the end raises DataStreamException at the offset where the byte was needed.

#include "keel/terminal/data_stream_exception.h"

#include <QByteArrayView>

#include <cstdint>

namespace keel {

class DataStreamReader {
public:
    explicit DataStreamReader(QByteArrayView data)
        : m_data(data)
    {
    }

    int Position() const { return m_position; }
    bool AtEnd() const { return m_position >= m_data.size(); }

    // The byte at the position, not consumed. Inline: the processor reads every byte of a
    // record through these two.
    uint8_t Peek() const
    {
        if (AtEnd())
            ThrowEndOfData();
        return uint8_t(m_data[m_position]);
    }
    uint8_t ReadByte()
    {
        const uint8_t b = Peek();
        ++m_position;
        return b;
    }
    // Two bytes, high byte first.
    uint16_t ReadUint16();
    // count bytes from the position; the message of the error states the count, its offset
    // is the position before the read.
    QByteArrayView ReadBytes(int count);
    // The bytes from the position up to the first one below `lowest` (at most 0x80) or the
    // end; empty when the byte at the position is below it.
    QByteArrayView ReadRunNotBelow(uint8_t lowest);

private:
    [[noreturn]] void ThrowEndOfData() const;

    QByteArrayView m_data;
    int m_position = 0;
};

} // namespace keel
