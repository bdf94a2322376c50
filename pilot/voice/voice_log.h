#pragma once
// The logging category of voice input, its settings and the model downloads
// (QT_LOGGING_RULES="pilot.voice.debug=true").

#include "pilot/pilot_export.h"
#include <QLoggingCategory>

namespace pilot {
PILOT_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcVoice)
} // namespace pilot
