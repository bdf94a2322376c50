#pragma once
// The SQL data access panel, one for the window and every tab, as it registers with the shell:
// Session > Data access, only where the build offers SQL data access; activated each time it
// opens.

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

VITRINE_EXPORT PanelDescriptor DataAccessPanel();
// The first build switch: SQL data access.
VITRINE_EXPORT bool IsDataAccessOffered();

} // namespace vitrine
