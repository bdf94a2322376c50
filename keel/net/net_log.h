#pragma once
// The logging category of the TCP helpers both the terminal and the FTP client open their
// connections with (QT_LOGGING_RULES="keel.net.debug=true"): socket options a platform refused.

#include <QLoggingCategory>

namespace keel {
Q_DECLARE_LOGGING_CATEGORY(lcNet)
}
