#pragma once
// The colours in which the terminal control draws a 5250 screen: a background and one brush
// for each of the seven 5250 display colours, in the order of ScreenColor (green, white, red,
// turquoise, yellow, pink, blue). Four palettes are built in; the root view model keeps the
// chosen one by name in the settings, so the names must never change.

#include "keel/terminal/screen_color.h"
#include "vitrine/vitrine_export.h"

#include <QBrush>
#include <QColor>
#include <QString>

#include <array>

namespace vitrine {

class VITRINE_EXPORT TerminalPalette {
public:
    static constexpr int ColorCount = 7;

    // Colours are expected opaque; the brushes are always built at full opacity.
    TerminalPalette(QString name, QColor background, QColor green, QColor white, QColor red, QColor turquoise,
        QColor yellow, QColor pink, QColor blue);

    const QString& Name() const { return m_name; }
    const QColor& BackgroundColor() const { return m_backgroundColor; }
    const QBrush& Background() const { return m_background; }
    // The brush of a ScreenColor value 0-6; any other index is an ArgumentOutOfRangeError.
    const QBrush& Brush(qint32 index) const;
    const QBrush& Brush(keel::ScreenColor color) const { return Brush(static_cast<qint32>(color)); }

    // The built-in palettes, built once and shared.
    static const TerminalPalette& GreenPhosphor();
    static const TerminalPalette& AmberPhosphor();
    static const TerminalPalette& Neutral();
    static const TerminalPalette& Paper();
    // The four in menu order; the first is the default of every terminal control.
    static const std::array<const TerminalPalette*, 4>& All();
    // The built-in palette of that name (ordinal comparison), or null.
    static const TerminalPalette* Find(const QString& name);

private:
    QString m_name;
    QColor m_backgroundColor;
    QBrush m_background;
    std::array<QBrush, ColorCount> m_brushes;
};

} // namespace vitrine
