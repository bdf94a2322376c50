/*
 * Holds one set of display values and pushes the palette, guide mode and alarm to the terminals
 * its callback lists. Public setters first run an Apply step, which updates the field and signals
 * a change, then give the save callback a function that edits the settings it receives. The
 * constructor runs Apply steps without saving, so loading writes nothing back. The alarm has no
 * field here and passes straight to terminals and settings.
 */
#include "vitrine/terminal/terminal_display_preferences.h"

#include "platform/errors.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/view_model_base.h"

#include <algorithm>
#include <cmath>

namespace vitrine {

TerminalDisplayPreferences::TerminalDisplayPreferences(
    const keel::AppSettings& saved, Terminals terminals, Save save, QObject* parent)
    : QObject(parent)
    , m_terminals(std::move(terminals))
    , m_save(std::move(save))
{
    // A saved name that matches no built-in palette gives the green one.
    const TerminalPalette* palette = TerminalPalette::Find(saved.PaletteName());
    // A saved palette other than the initial green one calls the terminals callback here, so it
    // must already work during construction.
    ApplyPalette(palette ? *palette : TerminalPalette::GreenPhosphor());
    ApplyGuideMode(static_cast<qint32>(saved.GuideMode()));
    m_isUpperKeyBarVisible = saved.UpperKeyBarVisible();
    m_isLowerKeyBarVisible = saved.LowerKeyBarsVisible();
    m_minimumFontSize = saved.MinimumFontSize();
    ApplyZoom(saved.Zoom());
}

void TerminalDisplayPreferences::SetUp(TerminalSessionViewModel& terminal, const keel::AppSettings& settings) const
{
    terminal.SetIsAlarmEnabled(settings.AlarmEnabled());
    terminal.SetPaletteName(m_palette->Name());
    terminal.SetGuideMode(m_guideMode);
}

template <typename T>
void TerminalDisplayPreferences::Apply(T& field, T value)
{
    if (ViewModelBase::SetField(field, value))
        Q_EMIT changed();
}

QStringList TerminalDisplayPreferences::PaletteNames()
{
    QStringList names;
    for (const TerminalPalette* palette : TerminalPalette::All())
        names.append(palette->Name());
    return names;
}

void TerminalDisplayPreferences::ApplyPalette(const TerminalPalette& palette)
{
    // Compared by address, which works because each built-in palette is one shared object. The
    // pointer is kept, so the palette must outlive this object.
    if (m_palette == &palette)
        return;
    m_palette = &palette;
    for (TerminalSessionViewModel* terminal : m_terminals())
        terminal->SetPaletteName(palette.Name());
    Q_EMIT changed();
}

void TerminalDisplayPreferences::SelectPalette(const TerminalPalette* palette)
{
    if (palette == nullptr)
        throw platform::ArgumentNullError(QStringLiteral("palette"));
    ApplyPalette(*palette);
    const QString name = palette->Name();
    m_save([name](const keel::AppSettings& s) { return s.WithPaletteName(name); });
}

void TerminalDisplayPreferences::ApplyGuideMode(qint32 mode)
{
    if (!ViewModelBase::SetField(m_guideMode, mode))
        return;
    for (TerminalSessionViewModel* terminal : m_terminals())
        terminal->SetGuideMode(mode);
    Q_EMIT changed();
}

void TerminalDisplayPreferences::SetGuideMode(qint32 mode)
{
    ApplyGuideMode(mode);
    m_save([mode](const keel::AppSettings& s) { return s.WithGuideMode(keel::TerminalGuideMode(mode)); });
}

void TerminalDisplayPreferences::ToggleUpperKeyBar()
{
    // The saved change carries this computed value, not a flip, so its result does not depend on
    // what the settings held.
    const bool visible = !m_isUpperKeyBarVisible;
    Apply(m_isUpperKeyBarVisible, visible);
    m_save([visible](const keel::AppSettings& s) { return s.WithUpperKeyBarVisible(visible); });
}

void TerminalDisplayPreferences::ToggleLowerKeyBars()
{
    const bool visible = !m_isLowerKeyBarVisible;
    Apply(m_isLowerKeyBarVisible, visible);
    m_save([visible](const keel::AppSettings& s) { return s.WithLowerKeyBarsVisible(visible); });
}

void TerminalDisplayPreferences::ToggleAlarm(const TerminalSessionViewModel* selected)
{
    // With no terminal selected this is true, so the alarm goes on everywhere, whatever each
    // terminal had.
    const bool enabled = !(selected != nullptr && selected->IsAlarmEnabled());
    for (TerminalSessionViewModel* terminal : m_terminals())
        terminal->SetIsAlarmEnabled(enabled);
    m_save([enabled](const keel::AppSettings& s) { return s.WithAlarmEnabled(enabled); });
}

void TerminalDisplayPreferences::ToggleMinimumFontSize()
{
    // A saved 10 toggles to 0 and then to 13; the 10 does not come back.
    const double size = m_minimumFontSize <= 0 ? LargeMinimumFontSize : 0.0;
    Apply(m_minimumFontSize, size);
    m_save([size](const keel::AppSettings& s) { return s.WithMinimumFontSize(size); });
}

void TerminalDisplayPreferences::ApplyZoom(double zoom)
{
    // std::clamp would return NaN unchanged, since its comparisons with NaN are false.
    if (!std::isnan(zoom))
        Apply(m_zoom, std::clamp(zoom, MinimumZoom, MaximumZoom));
}

void TerminalDisplayPreferences::SetZoom(double zoom)
{
    ApplyZoom(zoom);
    // Saves the clamped field, not the argument: 7.5 stores 6, and NaN stores the zoom already in
    // use.
    const double kept = m_zoom;
    m_save([kept](const keel::AppSettings& s) { return s.WithZoom(kept); });
}

} // namespace vitrine
