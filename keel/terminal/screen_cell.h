#pragma once
// One position of the rendered screen, as the screen buffer's snapshot hands it to the
// terminal control: the character to draw, the attribute in force, whether the position holds
// an attribute byte, and whether to underline it (not always the attribute's underline: a
// non-display input field keeps its underline).

#include "keel/terminal/display_attribute.h"
#include "keel/terminal/terminal_core_export.h"

#include <QChar>
#include <QString>

#include <cstddef>
#include <tuple>
#include <utility>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT ScreenCell {
public:
    // A blank in the default attribute: an empty position.
    constexpr ScreenCell() = default;
    constexpr ScreenCell(QChar character, DisplayAttribute attribute, bool isAttributePosition, bool underline)
        : m_character(character)
        , m_attribute(attribute)
        , m_isAttributePosition(isAttributePosition)
        , m_underline(underline)
    {
    }

    constexpr QChar Character() const { return m_character; }
    constexpr DisplayAttribute Attribute() const { return m_attribute; }
    // The position holds an attribute byte; Character is then a blank.
    constexpr bool IsAttributePosition() const { return m_isAttributePosition; }
    constexpr bool Underline() const { return m_underline; }

    constexpr bool operator==(const ScreenCell&) const = default;

    QString ToString() const;

    // auto [character, attribute, isAttributePosition, underline] = cell;
    template <std::size_t I>
    constexpr auto get() const
    {
        static_assert(I < 4);
        if constexpr (I == 0)
            return m_character;
        else if constexpr (I == 1)
            return m_attribute;
        else if constexpr (I == 2)
            return m_isAttributePosition;
        else
            return m_underline;
    }

private:
    QChar m_character = QLatin1Char(' ');
    DisplayAttribute m_attribute;
    bool m_isAttributePosition = false;
    bool m_underline = false;
};

KEEL_TERMINAL_CORE_EXPORT size_t qHash(const ScreenCell& cell, size_t seed = 0) noexcept;

} // namespace keel

template <>
struct std::tuple_size<keel::ScreenCell> : std::integral_constant<std::size_t, 4> {
};
template <std::size_t I>
struct std::tuple_element<I, keel::ScreenCell> {
    using type = decltype(std::declval<const keel::ScreenCell&>().template get<I>());
};
template <>
struct std::hash<keel::ScreenCell> {
    size_t operator()(const keel::ScreenCell& c) const noexcept { return keel::qHash(c); }
};
