/*
 * Turns a theme index into colours for the whole application. All holds the built-in themes,
 * ForIndex picks one, and Resources and ApplicationPalette derive from it a keyed list of colours
 * and a Qt palette. Apply runs that path and hands the results to the Theme singleton and to
 * QGuiApplication. In-between shades come from Mix, so a change to one base colour carries through
 * to the shades derived from it. The themes and the white and black constants are function-local
 * statics, built on first use and then shared by const reference.
 */
#include "vitrine/toolkit/app_themes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

#include <cmath>

// a x (1 - t) + b x t must not become a fused multiply-add, or a platform with FMA would
// round some halves differently. GCC contracts only in GNU mode, which the build does not use.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace vitrine {
namespace {

// QColor's constructor from a QRgb value ignores the alpha byte and makes the colour opaque, so
// the translucent overlays go through fromRgba. 0xE8050A12 thus keeps its alpha of 0xE8, 232 of
// 255.
QColor Argb(QRgb argb)
{
    return QColor::fromRgba(argb);
}

// Moves one channel from a toward b by the share t. The result is sure to stay within 0 to 255
// only while t is between 0 and 1. At t 0.5, 0 and 5 give 2.5 and round to 2, while 0 and 7 give
// 3.5 and round to 4.
int MixChannel(int a, int b, double t)
{
    const double kept = a * (1.0 - t);
    const double taken = b * t;
    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    return static_cast<int>(std::nearbyint(kept + taken));
}

} // namespace

const std::array<AppTheme, 3>& AppThemes::All()
{
    static const std::array<AppTheme, 3> themes = [] {
        const AppTheme dark(QColor(0x070C16), QColor(0x101A2C), QColor(0x16233A), QColor(0x0A1120), QColor(0x1F2D46),
            QColor(0xE9EEFB), QColor(0x8A9BB8), QColor(0x1C2840), QColor(0x35D6C8), QColor(0x9080F1), QColor(0xF2B134),
            QColor(0x5DCAA5), QColor(0xF2676B), QColor(0x04221F), Argb(0xE8050A12));
        // Theme 1 keeps the accents of theme 0 and swaps the blue greys for neutral ones.
        const AppTheme neutral = dark.WithPage(QColor(0x0C0D0F))
                                     .WithSurface(QColor(0x17181B))
                                     .WithRaised(QColor(0x202226))
                                     .WithInput(QColor(0x121316))
                                     .WithBorder(QColor(0x2D2F35))
                                     .WithText(QColor(0xECEEF1))
                                     .WithMutedText(QColor(0x9AA0A9))
                                     .WithSubtle(QColor(0x26282E))
                                     .WithOverlay(Argb(0xE8090A0C));
        const AppTheme light(QColor(0xEEF1F6), QColor(0xFFFFFF), QColor(0xF4F7FB), QColor(0xFFFFFF), QColor(0xD4DCE6),
            QColor(0x16212E), QColor(0x566576), QColor(0xDCE3EC), QColor(0x09645D), QColor(0x654AD3), QColor(0x855B09),
            QColor(0x147151), QColor(0xB23631), QColor(0xFFFFFF), Argb(0xE8EEF1F6));
        // The position is the theme index. The light theme must stay at 2, because VariantOf ties
        // the light variant to that number.
        return std::array<AppTheme, 3>{dark, neutral, light};
    }();
    return themes;
}

const AppTheme& AppThemes::ForIndex(qint32 index)
{
    // Any other index, negative ones included, falls back to theme 0 instead of reading outside
    // the array.
    if (index == 1 || index == 2)
        return All()[static_cast<size_t>(index)];
    return All()[0];
}

const QColor& AppThemes::White()
{
    static const QColor white(255, 255, 255);
    return white;
}

const QColor& AppThemes::Black()
{
    static const QColor black(0, 0, 0);
    return black;
}

// At t 0 the red, green and blue are those of a, at t 1 those of b; the alpha is always a's, and
// b's is ignored. For example, the accent of theme 0, (53, 214, 200), mixed 0.18 toward white
// becomes (89, 221, 210).
QColor AppThemes::Mix(const QColor& a, const QColor& b, double t)
{
    return QColor(MixChannel(a.red(), b.red(), t), MixChannel(a.green(), b.green(), t),
        MixChannel(a.blue(), b.blue(), t), a.alpha());
}

// An unknown index yields the dark variant, in step with ForIndex, which falls back to the dark
// theme 0.
Theme::Variant AppThemes::VariantOf(qint32 index)
{
    return index == 2 ? Theme::Variant::Light : Theme::Variant::Dark;
}

// The keys and their order are the same for every theme and only the colours differ, so the list
// of one theme has an entry for each key of another's.
QList<ThemeResource> AppThemes::Resources(const AppTheme& theme)
{
    const QColor& page = theme.Page();
    const QColor& accent = theme.Accent();
    // A little over halfway from the text to the page, so it fades on dark and light themes alike.
    // In theme 0, (233, 238, 251) over the page (7, 12, 22) gives (109, 114, 125).
    const QColor disabledText = Mix(theme.Text(), page, 0.55);
    const QColor accentHover = Mix(accent, White(), 0.18);
    const QColor accentPressed = Mix(accent, Black(), 0.15);

    QList<ThemeResource> out;
    // The number of entries appended below: 11 base, 35 tone, 12 accent button, 7 accent colour,
    // 15 check box and radio button, 6 text box and 6 drop-down list. It only spares
    // reallocations; the list still grows if entries are added.
    out.reserve(92);
    const auto brush = [&out](const char* key, const QColor& color) {
        out.append({QString::fromLatin1(key), color, ThemeResourceKind::Brush});
    };
    const auto color = [&out](const char* key, const QColor& value) {
        out.append({QString::fromLatin1(key), value, ThemeResourceKind::Color});
    };

    // Base brushes.
    brush("ThemePageBrush", page);
    brush("ThemeSurfaceBrush", theme.Surface());
    brush("ThemeRaisedBrush", theme.Raised());
    brush("ThemeInputBrush", theme.Input());
    brush("ThemeBorderBrush", theme.Border());
    brush("ThemeTextBrush", theme.Text());
    brush("ThemeMutedTextBrush", theme.MutedText());
    brush("ThemeSubtleBrush", theme.Subtle());
    brush("ThemeOnAccentBrush", theme.OnAccent());
    brush("ThemeOverlayBrush", theme.Overlay());
    brush("ThemeDisabledTextBrush", disabledText);

    // Tone families: the tone, its hover and pressed shades, and four tints toward the page.
    const std::pair<const char*, const QColor*> families[] = {
        {"Teal", &theme.Accent()},
        {"Violet", &theme.Violet()},
        {"Amber", &theme.Amber()},
        {"Green", &theme.Green()},
        {"Red", &theme.Red()},
    };
    for (const auto& [family, tone] : families) {
        // Keys join Tone, the family and the suffix, as in ToneAmberHover. The Teal family follows
        // the theme's accent, whatever its hue.
        const QString name = QStringLiteral("Tone") + QString::fromLatin1(family);
        const auto toneBrush = [&](const char* suffix, const QColor& value) {
            out.append({name + QString::fromLatin1(suffix), value, ThemeResourceKind::Brush});
        };
        toneBrush("", *tone);
        toneBrush("Hover", Mix(*tone, White(), 0.18));
        toneBrush("Pressed", Mix(*tone, Black(), 0.15));
        // A larger share lies closer to the page, so Wash at 0.86 is the faintest tint and Muted
        // at 0.55 the strongest.
        toneBrush("Surface", Mix(*tone, page, 0.72));
        toneBrush("Wash", Mix(*tone, page, 0.86));
        toneBrush("Soft", Mix(*tone, page, 0.70));
        toneBrush("Muted", Mix(*tone, page, 0.55));
    }

    // The accent button.
    const QColor accentDisabled = Mix(accent, page, 0.75);
    brush("AccentButtonBackground", accent);
    brush("AccentButtonBackgroundPointerOver", accentHover);
    brush("AccentButtonBackgroundPressed", accentPressed);
    brush("AccentButtonBackgroundDisabled", accentDisabled);
    brush("AccentButtonBorderBrush", accent);
    brush("AccentButtonBorderBrushPointerOver", accentHover);
    brush("AccentButtonBorderBrushPressed", accentPressed);
    brush("AccentButtonBorderBrushDisabled", accentDisabled);
    brush("AccentButtonForeground", theme.OnAccent());
    brush("AccentButtonForegroundPointerOver", theme.OnAccent());
    brush("AccentButtonForegroundPressed", theme.OnAccent());
    brush("AccentButtonForegroundDisabled", disabledText);

    // The accent colour and its lighter and darker variants (colours, not brushes).
    color("AccentColor", accent);
    color("AccentColorLight1", Mix(accent, White(), 0.2));
    color("AccentColorLight2", Mix(accent, White(), 0.4));
    color("AccentColorLight3", Mix(accent, White(), 0.6));
    color("AccentColorDark1", Mix(accent, Black(), 0.15));
    color("AccentColorDark2", Mix(accent, Black(), 0.3));
    color("AccentColorDark3", Mix(accent, Black(), 0.45));

    // Checked check boxes and radio buttons: normal, pointer over, pressed.
    const std::pair<const char*, bool> checkedParts[] = {
        {"CheckBoxCheckedBackground", true},
        {"RadioButtonCheckedFill", true},
        {"RadioButtonCheckedStroke", true},
        {"RadioButtonCheckedDot", false},
        {"CheckBoxCheckGlyph", false},
    };
    // The flag tells whether a part is painted in the accent or in the colour that sits on it. The
    // latter keeps one colour in all three states but still gets all three keys.
    for (const auto& [part, onAccent] : checkedParts) {
        const QString key = QString::fromLatin1(part);
        const QColor normal = onAccent ? accent : theme.OnAccent();
        out.append({key, normal, ThemeResourceKind::Brush});
        out.append({key + QStringLiteral("PointerOver"), onAccent ? accentHover : normal, ThemeResourceKind::Brush});
        out.append({key + QStringLiteral("Pressed"), onAccent ? accentPressed : normal, ThemeResourceKind::Brush});
    }

    // Text boxes.
    const QColor inputHover = Mix(theme.Input(), theme.Text(), 0.05);
    // Both hover shades move toward the text colour, so they lighten on a dark theme and darken on
    // the light one. At 0.05, the red of the input colour goes from 10 to 21 in theme 0 and from
    // 255 to 243 in theme 2.
    const QColor borderHover = Mix(theme.Border(), theme.Text(), 0.25);
    brush("TextBoxBackground", theme.Input());
    brush("TextBoxBackgroundPointerOver", inputHover);
    brush("TextBoxBackgroundFocused", theme.Input());
    brush("TextBoxBorderBrush", theme.Border());
    brush("TextBoxBorderBrushPointerOver", borderHover);
    brush("TextBoxBorderBrushFocused", accent);

    // Drop-down lists.
    brush("ComboBoxBackground", theme.Input());
    brush("ComboBoxBackgroundPointerOver", inputHover);
    brush("ComboBoxBackgroundPressed", inputHover);
    brush("ComboBoxBorderBrush", theme.Border());
    brush("ComboBoxBorderBrushPointerOver", borderHover);
    brush("ComboBoxBorderBrushPressed", accent);

    return out;
}

QPalette AppThemes::ApplicationPalette(const AppTheme& theme)
{
    QPalette palette;
    const QColor disabledText = Mix(theme.Text(), theme.Page(), 0.55);
    palette.setColor(QPalette::Window, theme.Page());
    palette.setColor(QPalette::WindowText, theme.Text());
    palette.setColor(QPalette::Base, theme.Input());
    palette.setColor(QPalette::AlternateBase, theme.Surface());
    palette.setColor(QPalette::Text, theme.Text());
    palette.setColor(QPalette::PlaceholderText, theme.MutedText());
    palette.setColor(QPalette::Button, theme.Raised());
    palette.setColor(QPalette::ButtonText, theme.Text());
    palette.setColor(QPalette::BrightText, theme.OnAccent());
    palette.setColor(QPalette::Highlight, theme.Accent());
    palette.setColor(QPalette::HighlightedText, theme.OnAccent());
    palette.setColor(QPalette::ToolTipBase, theme.Raised());
    palette.setColor(QPalette::ToolTipText, theme.Text());
    palette.setColor(QPalette::Link, theme.Accent());
    palette.setColor(QPalette::LinkVisited, theme.Violet());
    palette.setColor(QPalette::Light, theme.Subtle());
    palette.setColor(QPalette::Midlight, theme.Subtle());
    palette.setColor(QPalette::Mid, theme.Border());
    palette.setColor(QPalette::Dark, theme.Border());
    palette.setColor(QPalette::Shadow, Black());
    // Must come after the calls above: setColor without a group writes the disabled group too, and
    // would replace these three colours.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

void AppThemes::Apply(qint32 index)
{
    // The cast gives null both when there is no application object and when it is a plain
    // QCoreApplication, so one test covers both, and nothing is changed in either case.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    const AppTheme& theme = ForIndex(index);
    Theme& target = Theme::Instance();
    target.SetApplicationResources(Resources(theme));
    QGuiApplication::setPalette(ApplicationPalette(theme));
    // Resources, palette and variant all come from the same index, so they agree even when it is
    // out of range.
    target.SetVariant(VariantOf(index));
}

} // namespace vitrine
