#pragma once
// A record for the host together with the byte ranges of it that carry the content of
// non-display fields (what the operator typed unseen: a password). The session sends Bytes
// and traces the record with its ranges (ProtocolTraceBuffer::Add), which masks them; nothing
// else may keep or show those bytes. The builders of outbound records fill Hidden: the
// save-screen writer (SaveScreenWriter::BuildRecord) and the read responses.

#include "keel/terminal/terminal_core_export.h"
#include <QByteArray>
#include <QList>

namespace keel {

// length bytes from offset of one record.
struct KEEL_TERMINAL_CORE_EXPORT HiddenRange {
    int offset = 0;
    int length = 0;
    bool operator==(const HiddenRange&) const = default;
};

struct KEEL_TERMINAL_CORE_EXPORT OutboundRecord {
    QByteArray bytes;
    QList<HiddenRange> hidden;
    bool operator==(const OutboundRecord&) const = default;
};

} // namespace keel
