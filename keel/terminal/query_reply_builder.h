#pragma once
// The terminal's answer to the host's query structured field: a record with opcode 0 whose
// data is a fixed 5250 query reply describing the display (an IBM 5251 model 11 that also
// supports the 27x132 size). The same 71 bytes serve every session.

#include "keel/terminal/terminal_core_export.h"
#include <QByteArray>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT QueryReplyBuilder {
public:
    static constexpr int TemplateLength = 61;

    // A new array each call: the 10-byte header and the 61-byte reply.
    static QByteArray Build();
};

} // namespace keel
