/*
 * Builds the four fixed colour sets and finds them by name, and gives a palette's brushes by
 * index. Each set is a function-local static, made on first use and shared from then on, so
 * callers may keep its address and compare palettes by pointer. Find searches the list that All
 * returns, so a palette missing there cannot be restored from a saved name.
 */
#include "vitrine/terminal/terminal_palette.h"

#include "keel/settings/app_settings.h"
#include "platform/errors.h"

namespace vitrine {
namespace {

QBrush OpaqueBrush(QColor color)
{
    color.setAlpha(255);
    return QBrush(color, Qt::SolidPattern);
}

} // namespace

// The argument order fixes the brush indexes, green at 0 to blue at 6. Only the brushes are forced
// opaque; the background colour keeps the alpha it was given.
TerminalPalette::TerminalPalette(QString name, QColor background, QColor green, QColor white, QColor red,
    QColor turquoise, QColor yellow, QColor pink, QColor blue)
    : m_name(std::move(name))
    , m_backgroundColor(background)
    , m_background(OpaqueBrush(background))
    , m_brushes{OpaqueBrush(green), OpaqueBrush(white), OpaqueBrush(red), OpaqueBrush(turquoise), OpaqueBrush(yellow),
          OpaqueBrush(pink), OpaqueBrush(blue)}
{
}

const QBrush& TerminalPalette::Brush(qint32 index) const
{
    // Checked while still signed: -1 cast to size_t would become a huge index.
    if (index < 0 || index >= ColorCount)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("index"), QString::number(index));
    return m_brushes[static_cast<size_t>(index)];
}

// The names are stored in the settings: never rename a palette. The default one carries the
// name the settings record starts with.
const TerminalPalette& TerminalPalette::GreenPhosphor()
{
    static const TerminalPalette palette(QString::fromLatin1(keel::DefaultPaletteName), QColor(0x04130B),
        QColor(0x3EF07A), QColor(0xE9FFF2), QColor(0xFF6259), QColor(0x4EE0E0), QColor(0xFFD23F), QColor(0xFF8AD8),
        QColor(0x74A9FF));
    return palette;
}

const TerminalPalette& TerminalPalette::AmberPhosphor()
{
    static const TerminalPalette palette(QStringLiteral("Amber P3"), QColor(0x150C02), QColor(0xFFB347),
        QColor(0xFFE8C0), QColor(0xFF7A4D), QColor(0xFFCF8A), QColor(0xFFDE6A), QColor(0xFFA88A), QColor(0xE0B070));
    return palette;
}

const TerminalPalette& TerminalPalette::Neutral()
{
    // Find matches the stored name "Carbon", not the method's name.
    static const TerminalPalette palette(QStringLiteral("Carbon"), QColor(0x0A0D0F), QColor(0xD4DEE6), QColor(0xFFFFFF),
        QColor(0xFF8A8A), QColor(0x9EE6E6), QColor(0xFFE090), QColor(0xFFB0E0), QColor(0xA0C0FF));
    return palette;
}

const TerminalPalette& TerminalPalette::Paper()
{
    // Dark inks on a light background, so the white slot holds a near-black.
    static const TerminalPalette palette(QStringLiteral("Paper"), QColor(0xF6F4EC), QColor(0x1C4A2E), QColor(0x101814),
        QColor(0xA8251C), QColor(0x105E66), QColor(0x8A6300), QColor(0x9B2A7A), QColor(0x1D3F9E));
    return palette;
}

const std::array<const TerminalPalette*, 4>& TerminalPalette::All()
{
    static const std::array<const TerminalPalette*, 4> all{&GreenPhosphor(), &AmberPhosphor(), &Neutral(), &Paper()};
    return all;
}

const TerminalPalette* TerminalPalette::Find(const QString& name)
{
    for (const TerminalPalette* palette : All()) {
        // An exact, case-sensitive match: "paper" finds nothing and gives null.
        if (palette->Name() == name)
            return palette;
    }
    return nullptr;
}

} // namespace vitrine
