#pragma once
// The library backup over FTP. Only the question the interface asks before it offers the
// backup lives here so far: whether this platform can keep the local save files.

#include "keel/backup/backup_export.h"

namespace keel {

class KEEL_BACKUP_EXPORT LibraryBackupService {
public:
    LibraryBackupService() = delete;

    // False on Android, whose storage model leaves the backup no local folder to write; true
    // elsewhere. Fixed when the program is built.
    static bool IsAvailable();
};

} // namespace keel
