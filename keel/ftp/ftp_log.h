#pragma once
// The logging category of the FTP wire (QT_LOGGING_RULES="keel.ftp.debug=true"): every command
// and reply line, with the password of PASS masked.

#include <QLoggingCategory>

namespace keel {
Q_DECLARE_LOGGING_CATEGORY(lcFtp)
}
