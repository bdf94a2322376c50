#pragma once
// The source generator panel, one per session tab, as it registers with the shell:
// Tools > Source generator, which works through the session's command line and opens only
// while the screen shows one.

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

// The terminal's notice when the screen shows no command line.
inline constexpr const char* SourceGeneratorNeedsCommandLineKey = "Generator.NeedsCommandLine";

VITRINE_EXPORT PanelDescriptor SourceGeneratorPanel();

} // namespace vitrine
