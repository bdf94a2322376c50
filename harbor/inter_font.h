#pragma once
// The Inter typeface bundled with the Android host (SIL Open Font License, see
// resources/fonts/OFL.txt), as an extension of the application builder.

#include "harbor/harbor_export.h"
#include "vitrine/shell/app_builder.h"

#include <QStringList>

namespace harbor {

inline constexpr const char* InterFamily = "Inter";

// The resource paths of the bundled Inter faces.
HARBOR_EXPORT QStringList InterFontFiles();

// The builder with the Inter faces added to its fonts and Inter as the default family;
// everything else the builder holds is kept.
vitrine::AppBuilder WithInterFont(vitrine::AppBuilder builder);

} // namespace harbor
