#pragma once
// The pure formatting of the protocol trace: hex dumps and one-line descriptions of records.
// Never fails: malformed or short records fall through to the command list or fixed texts.

#include "keel/terminal/terminal_core_export.h"
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT TraceFormatter {
public:
    // One line per 16 bytes: offset, 16 byte slots (an extra blank after the eighth), and the
    // bytes as ASCII ('.' outside 0x20-0x7E). No trailing white space; empty for no data.
    static QString HexDump(QByteArrayView data);
    // The record header's operation when nothing follows it; the attention key and cursor of a
    // read response; otherwise the names of the 5250 commands in the record.
    static QString DescribeRecord(QByteArrayView record);
    // The name of a 5250 command or of a header operation; "0x" and two digits when unknown.
    static QString CommandName(uint8_t command);
    static QString OpcodeName(uint8_t opcode);
};

} // namespace keel
