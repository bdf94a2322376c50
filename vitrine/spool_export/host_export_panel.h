#pragma once
// The spooled-file export panel of a session tab, as it registers with the shell: Session >
// Export spooled files (while the screen has a command line), cleared each time it opens.

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

VITRINE_EXPORT PanelDescriptor HostExportPanel();

} // namespace vitrine
