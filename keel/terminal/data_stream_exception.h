#pragma once
// The one error of malformed or unsupported 5250 data from the host. Offset counts from the
// start of the 5250 data: after the record header when the record had one.

#include "keel/terminal/terminal_core_export.h"
#include "platform/errors.h"

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT DataStreamException : public platform::FormatError {
public:
    // The message is the thrower's text followed by a phrase that states the offset.
    DataStreamException(const QString& message, int offset, std::shared_ptr<const platform::Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "DataStreamException"; }

    int Offset() const noexcept { return m_offset; }

private:
    int m_offset;
};

} // namespace keel
