#pragma once
// The library backup over FTP. Only the question the interface asks before it offers the
// backup lives here so far: whether this platform can keep the local save files.

namespace keel {

class LibraryBackupService {
public:
    LibraryBackupService() = delete;

    // False on Android, whose storage model leaves the backup no local folder to write; true
    // elsewhere. Fixed when the program is built.
    static bool IsAvailable();
};

} // namespace keel
