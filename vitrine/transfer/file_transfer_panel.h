#pragma once
// The file transfer panel of a session tab, as it registers with the shell: Session > Send file
// to host and Receive file from host, each clearing the form for its direction.

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

VITRINE_EXPORT PanelDescriptor FileTransferPanel();

} // namespace vitrine
