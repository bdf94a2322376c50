#pragma once
// How the window's terminals are shown, one set of preferences for every tab: the palette, the
// guide, the zoom, the smallest font the control may fit, the key bars and the alarm. Each
// change reaches every tab's terminal and is saved at once through the owner's save (the root
// view model's, which tells a failed save); the values at start come from the settings.
//
//   preferences.SetZoom(preferences.Zoom() + MainViewModel::ZoomStep);   // clamped to [1, 6]

#include "vitrine/settings/settings_service.h"
#include "vitrine/terminal/terminal_palette.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace vitrine {

class TerminalSessionViewModel;

class VITRINE_EXPORT TerminalDisplayPreferences : public QObject {
    Q_OBJECT

public:
    static constexpr double MinimumZoom = 1.0;
    static constexpr double MaximumZoom = 6.0;
    // The minimum font size the terminal font option switches on.
    static constexpr double LargeMinimumFontSize = 13.0;

    using Terminals = std::function<QList<TerminalSessionViewModel*>()>;
    using Save = std::function<void(const SettingsService::ChangeFunction& change)>;

    // The values saved in the settings, applied without saving them.
    TerminalDisplayPreferences(const keel::AppSettings& saved, Terminals terminals, Save save, QObject* parent);

    // A new tab's terminal, shown as the others are.
    void SetUp(TerminalSessionViewModel& terminal, const keel::AppSettings& settings) const;

    const TerminalPalette& Palette() const { return *m_palette; }
    static QStringList PaletteNames();
    // A null palette is an ArgumentNullError.
    void SelectPalette(const TerminalPalette* palette);
    qint32 GuideMode() const { return m_guideMode; }
    void SetGuideMode(qint32 mode);
    bool IsUpperKeyBarVisible() const { return m_isUpperKeyBarVisible; }
    bool IsLowerKeyBarVisible() const { return m_isLowerKeyBarVisible; }
    void ToggleUpperKeyBar();
    void ToggleLowerKeyBars();
    // The opposite of the selected terminal's alarm flag, on every terminal.
    void ToggleAlarm(const TerminalSessionViewModel* selected);
    double MinimumFontSize() const { return m_minimumFontSize; }
    // LargeMinimumFontSize when there is none, else none.
    void ToggleMinimumFontSize();
    double Zoom() const { return m_zoom; }
    // Clamped to [MinimumZoom, MaximumZoom]; not a number changes nothing.
    void SetZoom(double zoom);

Q_SIGNALS:
    // Any of the values changed.
    void changed();

private:
    void ApplyPalette(const TerminalPalette& palette);
    void ApplyGuideMode(qint32 mode);
    void ApplyZoom(double zoom);
    template <typename T>
    void Apply(T& field, T value);

    Terminals m_terminals;
    Save m_save;
    const TerminalPalette* m_palette = &TerminalPalette::GreenPhosphor();
    qint32 m_guideMode = 0;
    bool m_isUpperKeyBarVisible = true;
    bool m_isLowerKeyBarVisible = false;
    double m_minimumFontSize = 0;
    double m_zoom = 1.0;
};

} // namespace vitrine
