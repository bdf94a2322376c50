/*
 * Returns the two version macros as strings; either one the build leaves undefined falls back to
 * an empty string independently of the other.
 */
#include "vitrine/toolkit/program_version.h"

// Stamped by the build (vitrine/CMakeLists.txt).
#ifndef BRIDGE_NUMERIC_VERSION
#define BRIDGE_NUMERIC_VERSION ""
#endif
#ifndef BRIDGE_INFORMATIONAL_VERSION
#define BRIDGE_INFORMATIONAL_VERSION ""
#endif

namespace vitrine {

QString ProgramNumericVersion()
{
    return QString::fromLatin1(BRIDGE_NUMERIC_VERSION);
}

QString ProgramInformationalVersion()
{
    return QString::fromLatin1(BRIDGE_INFORMATIONAL_VERSION);
}

} // namespace vitrine
