#pragma once
// What the client sends back when the user presses an attention key: the cursor, the AID
// byte and the fields it returns, as the host decodes them with its own code page.
// Reference: IBM 5250 Functions Reference, the input data stream of Read Input Fields and
// Read MDT Fields.

#include "testing/host5250/ebcdic.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace host5250 {

// Attention identifiers (IBM 5250 Functions Reference, AID codes).
namespace aid {
inline constexpr quint8 Enter = 0xF1;
inline constexpr quint8 Help = 0xF3;
inline constexpr quint8 RollDown = 0xF4; // Page Up
inline constexpr quint8 RollUp = 0xF5;   // Page Down
inline constexpr quint8 Print = 0xF6;
inline constexpr quint8 RecordBackspace = 0xF8;
inline constexpr quint8 Clear = 0xBD;
inline constexpr quint8 Pa1 = 0x6C;
inline constexpr quint8 Pa2 = 0x6E;
inline constexpr quint8 Pa3 = 0x6B;
// The answer to a query carries this AID and a structured field instead of fields.
inline constexpr quint8 QueryReply = 0x88;
// F1 to F12 are 0x31 to 0x3C, F13 to F24 are 0xB1 to 0xBC.
constexpr quint8 F(int n)
{
    return quint8(n <= 12 ? 0x30 + n : 0xB0 + (n - 12));
}
} // namespace aid

struct ReadResponse {
    struct Field {
        int row = 0; // 1-based, of the field's first data position, as the client addressed it
        int column = 0;
        QByteArray data; // as sent
        QString text;    // decoded, nulls as blanks, trailing blanks removed
    };

    int row = 0; // the cursor, 1-based
    int column = 0;
    quint8 aid = 0;
    // Read MDT Fields: each field the user changed, in screen order.
    QList<Field> fields;

    // The field returned for that position, or null when the user did not change it.
    const Field* FieldAt(int fieldRow, int fieldColumn) const;
};

// Decodes a client record (GDS header first) in the format of Read MDT Fields: cursor row
// and column, AID, then Set Buffer Address and data for each modified field. None when the
// record is too short for that.
std::optional<ReadResponse> ParseReadResponse(QByteArrayView record, const Ebcdic& ebcdic);

} // namespace host5250
