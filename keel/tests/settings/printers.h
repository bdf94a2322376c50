/*
 * Gives GoogleTest a text for a settings value in a failed comparison, in place of a dump of its
 * bytes. The functions are inline because more than one test file includes them.
 */
#pragma once
// Readable failure messages for the settings records.

#include "keel/settings/app_settings.h"
#include "keel/settings/connection_profile.h"
#include "keel/settings/update_check_result.h"

#include <ostream>

namespace keel {

inline void PrintTo(const AppSettings& settings, std::ostream* out)
{
    *out << settings.ToString().toStdString();
}

inline void PrintTo(const ConnectionProfile& profile, std::ostream* out)
{
    *out << profile.ToString().toStdString();
}

inline void PrintTo(const platform::LocalizedMessage& message, std::ostream* out)
{
    *out << message.ToString().toStdString();
}

// The manifest shows only as present or absent, so two results that differ just inside it print
// alike.
inline void PrintTo(const UpdateCheckResult& result, std::ostream* out)
{
    *out << "UpdateCheckResult { Status = " << int(result.Status())
         << ", CurrentVersion = " << result.CurrentVersion().ToString().toStdString()
         << ", Manifest = " << (result.Manifest() ? "yes" : "none")
         << ", Message = " << result.Message().ToString().toStdString() << " }";
}

} // namespace keel
