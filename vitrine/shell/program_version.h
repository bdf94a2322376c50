#pragma once
// The program's version as the build stamps it: the numeric project version, and the
// informational form that may carry build metadata after a plus sign.

#include <QString>

namespace vitrine {

QString ProgramNumericVersion();
QString ProgramInformationalVersion();

} // namespace vitrine
