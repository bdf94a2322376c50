#pragma once
// The two analysis panels as they register with the shell: Tools > Member analysis, one per
// session tab with its notice card, and Tools > File analysis, one for the window. Both need
// a verified AI service first and open the AI settings in their place until there is one;
// the member analysis needs a connection too.

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

inline constexpr const char* MemberAnalysisNeedsConnectionKey = "MemberAnalysisNeedsConnection";

VITRINE_EXPORT PanelDescriptor MemberAnalysisPanel();
VITRINE_EXPORT PanelDescriptor FileAnalysisPanel();

} // namespace vitrine
