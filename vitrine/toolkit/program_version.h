#pragma once
// The program's name, and its version as the build stamps it: the numeric project version, and the
// informational form that may carry build metadata after a plus sign.

#include <QString>

namespace vitrine {

inline constexpr const char* ApplicationName = "Bridge";

QString ProgramNumericVersion();
QString ProgramInformationalVersion();

} // namespace vitrine
