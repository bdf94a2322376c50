#include "keel/backup/library_backup_service.h"

#include <QtGlobal>

namespace keel {

bool LibraryBackupService::IsAvailable()
{
#ifdef Q_OS_ANDROID
    return false;
#else
    return true;
#endif
}

} // namespace keel
