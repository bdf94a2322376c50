#pragma once
// One application colour theme: fifteen colours from which every themed colour of the user
// interface is derived (AppThemes). The terminal screen has its own palettes.

#include "vitrine/vitrine_export.h"
#include <QColor>
#include <QString>

namespace vitrine {

class VITRINE_EXPORT AppTheme {
public:
    AppTheme(QColor page, QColor surface, QColor raised, QColor input, QColor border, QColor text, QColor mutedText,
        QColor subtle, QColor accent, QColor violet, QColor amber, QColor green, QColor red, QColor onAccent,
        QColor overlay);

    const QColor& Page() const { return m_page; }       // page background; tints mix toward it
    const QColor& Surface() const { return m_surface; } // panel background
    const QColor& Raised() const { return m_raised; }   // cards and bars
    const QColor& Input() const { return m_input; }     // text boxes and drop-down lists
    const QColor& Border() const { return m_border; }
    const QColor& Text() const { return m_text; }
    const QColor& MutedText() const { return m_mutedText; }
    const QColor& Subtle() const { return m_subtle; } // between surface and border
    const QColor& Accent() const { return m_accent; }
    const QColor& Violet() const { return m_violet; }
    const QColor& Amber() const { return m_amber; }       // warning tone
    const QColor& Green() const { return m_green; }       // success tone
    const QColor& Red() const { return m_red; }           // error tone
    const QColor& OnAccent() const { return m_onAccent; } // text and marks on the accent
    const QColor& Overlay() const { return m_overlay; }   // translucent backdrop of overlays

    // clang-format off
    // clang-format off
    AppTheme WithPage(QColor value) const { auto c = *this; c.m_page = value; return c; }
    AppTheme WithSurface(QColor value) const { auto c = *this; c.m_surface = value; return c; }
    AppTheme WithRaised(QColor value) const { auto c = *this; c.m_raised = value; return c; }
    AppTheme WithInput(QColor value) const { auto c = *this; c.m_input = value; return c; }
    AppTheme WithBorder(QColor value) const { auto c = *this; c.m_border = value; return c; }
    AppTheme WithText(QColor value) const { auto c = *this; c.m_text = value; return c; }
    AppTheme WithMutedText(QColor value) const { auto c = *this; c.m_mutedText = value; return c; }
    AppTheme WithSubtle(QColor value) const { auto c = *this; c.m_subtle = value; return c; }
    AppTheme WithAccent(QColor value) const { auto c = *this; c.m_accent = value; return c; }
    AppTheme WithViolet(QColor value) const { auto c = *this; c.m_violet = value; return c; }
    AppTheme WithAmber(QColor value) const { auto c = *this; c.m_amber = value; return c; }
    AppTheme WithGreen(QColor value) const { auto c = *this; c.m_green = value; return c; }
    AppTheme WithRed(QColor value) const { auto c = *this; c.m_red = value; return c; }
    AppTheme WithOnAccent(QColor value) const { auto c = *this; c.m_onAccent = value; return c; }
    AppTheme WithOverlay(QColor value) const { auto c = *this; c.m_overlay = value; return c; }
    // clang-format on
    // clang-format on

    bool operator==(const AppTheme&) const = default;

    // "AppTheme { Page = #ff070c16, ... }", every colour as #aarrggbb.
    QString ToString() const;

private:
    QColor m_page;
    QColor m_surface;
    QColor m_raised;
    QColor m_input;
    QColor m_border;
    QColor m_text;
    QColor m_mutedText;
    QColor m_subtle;
    QColor m_accent;
    QColor m_violet;
    QColor m_amber;
    QColor m_green;
    QColor m_red;
    QColor m_onAccent;
    QColor m_overlay;
};

} // namespace vitrine
