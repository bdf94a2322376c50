/*
 * Defines the FTP logging category, with debug messages off by default.
 */
#include "keel/ftp/ftp_log.h"

namespace keel {
Q_LOGGING_CATEGORY(lcFtp, "keel.ftp", QtInfoMsg)
}
