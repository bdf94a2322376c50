#pragma once
// Turns the screen into 5250 data that re-creates it when the host sends it back after a
// restore screen command: clear unit (alternate for 27x132), write to display, set buffer
// address 1/1, then one entry per position, then insert cursor. A field's entry is its
// start-of-field order; any other position's entry is its byte, as transparent data when the
// byte is an order code. Processed again, the data gives the same bytes, the same fields (one
// per attribute position, ascending) and the same cursor. It goes to the host in a record
// with opcode 4 (BuildRecord).

#include "keel/terminal/outbound_record.h"
#include "keel/terminal/screen_buffer.h"
#include "keel/terminal/terminal_core_export.h"

#include <QByteArray>

#include <cstdint>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT SaveScreenWriter {
public:
    // Reads the screen under its lock. No record header.
    static QByteArray Build(const ScreenBuffer& screen);
    // The saved data in a record with opcode 4, and the ranges of it that hold the content of
    // hidden positions (those the screen's text reads show blank), for the trace to mask.
    static OutboundRecord BuildRecord(const ScreenBuffer& screen);

    // The bytes the orders loop would not take as data: 0x01-0x04, 0x10-0x15, 0x1D.
    static bool IsOrderByte(uint8_t b);

private:
    static QByteArray Build(const ScreenBuffer& screen, QList<HiddenRange>* hidden);
    static void WriteField(QByteArray& out, const ScreenBuffer& screen, const ScreenField& field);
    static void WriteData(QByteArray& out, uint8_t b);
};

} // namespace keel
