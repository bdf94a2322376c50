#pragma once
// The three built-in colour themes and how one becomes the application's theme resources:
// Apply derives 85 brushes and 7 colours from the theme's fifteen colours, writes them into
// the Theme singleton and sets the theme variant (light for theme 2, dark otherwise).

#include "vitrine/toolkit/app_theme.h"
#include "vitrine/toolkit/theme.h"
#include "vitrine/vitrine_export.h"

#include <QList>

#include <array>

class QPalette;

namespace vitrine {

class VITRINE_EXPORT AppThemes {
public:
    AppThemes() = delete;

    // Themes 0 (dark), 1 (dark neutral) and 2 (light).
    static const std::array<AppTheme, 3>& All();
    // The theme an index of the settings selects: 1 and 2 as themselves, anything else theme 0.
    static const AppTheme& ForIndex(qint32 index);
    static const QColor& White();
    static const QColor& Black();

    // a's alpha; each of red, green, blue = a x (1 - t) + b x t, rounded half to even.
    static QColor Mix(const QColor& a, const QColor& b, double t);

    // Light for index 2, dark for every other index.
    static Theme::Variant VariantOf(qint32 index);

    // The 92 resources of a theme, in the order they are written.
    static QList<ThemeResource> Resources(const AppTheme& theme);

    // Writes the resources of the indexed theme and its variant; does nothing without a
    // running GUI application. UI thread only.
    static void Apply(qint32 index);

    // The Qt palette that lets the stock controls (menus, tool tips, scroll bars) follow the theme.
    static QPalette ApplicationPalette(const AppTheme& theme);
};

} // namespace vitrine
