/*
 * Defines the constructors of TransportClosedException; the default one delegates to the other
 * with a fixed message and no inner error.
 */
#include "keel/terminal/telnet_errors.h"

namespace keel {

TransportClosedException::TransportClosedException()
    : TransportClosedException(QStringLiteral("The host closed the connection."))
{
}

TransportClosedException::TransportClosedException(QString message, std::shared_ptr<const platform::Error> inner)
    : platform::IoError(std::move(message), std::move(inner))
{
}

} // namespace keel
