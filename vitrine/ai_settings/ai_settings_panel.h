#pragma once
// The AI settings, one form for the window, as they register with the shell: Tools > AI
// settings over the terminal, and the same form in a window of its own on the desktop.

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

VITRINE_EXPORT PanelDescriptor AiSettingsPanel();

} // namespace vitrine
