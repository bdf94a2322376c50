#pragma once
// What kind of failure ended a host text read or write: none, the connection (transport,
// time-out, a greeting that is not positive), the login (530), or the server refusing a
// command or a transfer.

#include <QtGlobal>

namespace keel {

enum class TransferErrorKind : qint32 {
    None = 0,
    Connection = 1,
    Login = 2,
    Server = 3,
};

} // namespace keel
