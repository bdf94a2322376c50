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

    // The byte at the position, not consumed.
    uint8_t Peek() const;
    uint8_t ReadByte();
    // Two bytes, high byte first.
    uint16_t ReadUint16();
    // count bytes from the position; the message of the error states the count, its offset
    // is the position before the read.
    QByteArrayView ReadBytes(int count);

private:
    [[noreturn]] void ThrowEndOfData() const;

    QByteArrayView m_data;
    int m_position = 0;
};

} // namespace keel
