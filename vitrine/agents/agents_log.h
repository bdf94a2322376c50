#pragma once
// The agents window's warnings: what the user was told could not be done (a file the disk did
// not take), kept apart from the crash log, which is for faults.
#include <QLoggingCategory>

namespace vitrine {
Q_DECLARE_LOGGING_CATEGORY(lcAgentsWindow)
} // namespace vitrine
