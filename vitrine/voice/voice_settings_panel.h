#pragma once
// The voice settings as they register with the shell: Tools > Voice settings opens a modal
// window over a form of its own, made and loaded for each window. No panel over the terminal.

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/voice/voice_settings_view_model.h"

namespace vitrine {

// The services every window's form is made with; empty members take the form's defaults.
VITRINE_EXPORT PanelDescriptor VoiceSettingsPanel(VoiceSettingsServices services = {});

// The window's form, loaded, without a parent: the window deletes it once it has closed, or a
// download still running then once that ends.
VITRINE_EXPORT VoiceSettingsViewModel* MakeVoiceSettingsWindowModel(const VoiceSettingsServices& services);

} // namespace vitrine
