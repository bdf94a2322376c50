#pragma once
// The library backup panel of a session tab, as it registers with the shell: Tools > Library
// backup, where the platform keeps local save files, while connected; prepared each time it
// opens. Its logs lie beside the settings file.

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

VITRINE_EXPORT PanelDescriptor LibraryBackupPanel();
// Whether this platform keeps local save files.
VITRINE_EXPORT bool IsLibraryBackupOffered();

} // namespace vitrine
