#pragma once
// The data-model workspace, one per session tab, as it registers with the shell: Tools >
// Data-model workspace opens its own window (one for each tab, brought to the front when asked
// again), only where the build offers SQL data access. The window prepares the workspace once it
// shows, closes before its tab goes, and takes the host password with it when it closes.

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

VITRINE_EXPORT PanelDescriptor WorkspacePanel();

} // namespace vitrine
