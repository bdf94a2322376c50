/*
 * Cuts a client's record into cursor, AID and changed fields, going by the header's own length
 * byte, and finds a field again by the position the client sent.
 */
#include "testing/host5250/read_response.h"

namespace host5250 {

const ReadResponse::Field* ReadResponse::FieldAt(int fieldRow, int fieldColumn) const
{
    for (const Field& field : fields) {
        if (field.row == fieldRow && field.column == fieldColumn)
            return &field;
    }
    return nullptr;
}

std::optional<ReadResponse> ParseReadResponse(QByteArrayView record, const Ebcdic& ebcdic)
{
    if (record.size() < 7)
        return std::nullopt;
    // Byte 6 is a length that counts itself: 4 puts the cursor at offset 10.
    const qsizetype start = 6 + quint8(record[6]);
    if (record.size() < start + 3)
        return std::nullopt;
    ReadResponse response;
    response.row = quint8(record[start]);
    response.column = quint8(record[start + 1]);
    response.aid = quint8(record[start + 2]);
    if (response.aid == aid::QueryReply)
        return response;
    constexpr char SetBufferAddress = 0x11;
    qsizetype at = start + 3;
    while (at + 3 <= record.size() && record[at] == SetBufferAddress) {
        ReadResponse::Field field;
        field.row = quint8(record[at + 1]);
        field.column = quint8(record[at + 2]);
        at += 3;
        // The address is skipped before the search, so a row or column of 17 (0x11) is not taken
        // for the next order.
        const qsizetype end = QByteArrayView(record).indexOf(SetBufferAddress, at);
        field.data = record.sliced(at, (end < 0 ? record.size() : end) - at).toByteArray();
        at += field.data.size();
        // Only this copy turns nulls into EBCDIC blanks; data keeps the bytes as sent.
        QByteArray blanks = field.data;
        blanks.replace(char(0x00), char(0x40));
        QString text = ebcdic.Decode(blanks);
        while (text.endsWith(u' '))
            text.chop(1);
        field.text = text;
        response.fields.append(field);
    }
    return response;
}

} // namespace host5250
