/*
 * Stores the fifteen colours of a theme exactly as given and can write them out as one line of
 * text, with no colour derived or checked here.
 */
#include "vitrine/toolkit/app_theme.h"

#include <QStringList>

namespace vitrine {

// All parameters share one type, so two swapped arguments still compile; callers must keep to this
// order.
AppTheme::AppTheme(QColor page, QColor surface, QColor raised, QColor input, QColor border, QColor text,
    QColor mutedText, QColor subtle, QColor accent, QColor violet, QColor amber, QColor green, QColor red,
    QColor onAccent, QColor overlay)
    : m_page(page)
    , m_surface(surface)
    , m_raised(raised)
    , m_input(input)
    , m_border(border)
    , m_text(text)
    , m_mutedText(mutedText)
    , m_subtle(subtle)
    , m_accent(accent)
    , m_violet(violet)
    , m_amber(amber)
    , m_green(green)
    , m_red(red)
    , m_onAccent(onAccent)
    , m_overlay(overlay)
{
}

QString AppTheme::ToString() const
{
    // The order here is the order in the text. A colour added to the class must be added by hand,
    // whereas the defaulted equality operator picks it up by itself.
    const std::pair<const char*, const QColor*> members[] = {
        {"Page", &m_page},
        {"Surface", &m_surface},
        {"Raised", &m_raised},
        {"Input", &m_input},
        {"Border", &m_border},
        {"Text", &m_text},
        {"MutedText", &m_mutedText},
        {"Subtle", &m_subtle},
        {"Accent", &m_accent},
        {"Violet", &m_violet},
        {"Amber", &m_amber},
        {"Green", &m_green},
        {"Red", &m_red},
        {"OnAccent", &m_onAccent},
        {"Overlay", &m_overlay},
    };
    QStringList parts;
    for (const auto& [name, color] : members)
        parts << QString::fromLatin1(name) + QStringLiteral(" = ") + color->name(QColor::HexArgb);
    return QStringLiteral("AppTheme { ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

} // namespace vitrine
