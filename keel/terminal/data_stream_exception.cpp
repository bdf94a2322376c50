/*
 * Appends the offset to the thrower's message for people to read and keeps it as a number.
 */
#include "keel/terminal/data_stream_exception.h"

namespace keel {

DataStreamException::DataStreamException(
    const QString& message, int offset, std::shared_ptr<const platform::Error> inner)
    : platform::FormatError(message + QStringLiteral(" (at offset %1 of the 5250 data)").arg(offset), std::move(inner))
    , m_offset(offset)
{
}

} // namespace keel
