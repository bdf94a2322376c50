/*
 * Holds one colour and five flags, set together by a constexpr constructor and read through
 * getters, so a table of styles can be built at compile time. The member get<I>() and the
 * std::tuple_size and std::tuple_element specializations form the tuple protocol that structured
 * bindings use. The std::hash functor forwards to qHash, so Qt and standard containers share one
 * hash.
 */
#pragma once
// How one display attribute byte shows its characters: colour and the five highlight flags.
// One entry of DisplayAttribute's fixed table.

#include "keel/terminal/screen_color.h"
#include "keel/terminal/terminal_core_export.h"

#include <QString>

#include <cstddef>
#include <tuple>
#include <utility>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT DisplayAttributeStyle {
public:
    // The five flags are adjacent bools, so the compiler does not notice two swapped arguments.
    // get<I>() numbers the properties in this same order.
    constexpr DisplayAttributeStyle(
        ScreenColor color, bool reverse, bool underline, bool blink, bool columnSeparator, bool nonDisplay)
        : m_color(color)
        , m_reverse(reverse)
        , m_underline(underline)
        , m_blink(blink)
        , m_columnSeparator(columnSeparator)
        , m_nonDisplay(nonDisplay)
    {
    }

    constexpr ScreenColor Color() const { return m_color; }
    constexpr bool Reverse() const { return m_reverse; }
    constexpr bool Underline() const { return m_underline; }
    constexpr bool Blink() const { return m_blink; }
    constexpr bool ColumnSeparator() const { return m_columnSeparator; }
    // The characters are not shown.
    constexpr bool NonDisplay() const { return m_nonDisplay; }

    constexpr bool operator==(const DisplayAttributeStyle&) const = default;

    QString ToString() const;

    // auto [color, reverse, underline, blink, columnSeparator, nonDisplay] = style;
    template <std::size_t I>
    constexpr auto get() const
    {
        // Without this check an index of 6 or more would reach the last else and return
        // m_nonDisplay.
        static_assert(I < 6);
        if constexpr (I == 0)
            return m_color;
        else if constexpr (I == 1)
            return m_reverse;
        else if constexpr (I == 2)
            return m_underline;
        else if constexpr (I == 3)
            return m_blink;
        else if constexpr (I == 4)
            return m_columnSeparator;
        else
            return m_nonDisplay;
    }

private:
    ScreenColor m_color;
    bool m_reverse;
    bool m_underline;
    bool m_blink;
    bool m_columnSeparator;
    bool m_nonDisplay;
};

KEEL_TERMINAL_CORE_EXPORT size_t qHash(const DisplayAttributeStyle& style, size_t seed = 0) noexcept;

} // namespace keel

// Must equal the number of branches in get<I>(): a structured binding needs exactly this many
// names.
template <>
struct std::tuple_size<keel::DisplayAttributeStyle> : std::integral_constant<std::size_t, 6> {
};
// Taken from get<I>() itself, so the two cannot disagree: index 0 gives ScreenColor, 1 to 5 give
// bool.
template <std::size_t I>
struct std::tuple_element<I, keel::DisplayAttributeStyle> {
    using type = decltype(std::declval<const keel::DisplayAttributeStyle&>().template get<I>());
};
template <>
struct std::hash<keel::DisplayAttributeStyle> {
    size_t operator()(const keel::DisplayAttributeStyle& s) const noexcept { return keel::qHash(s); }
};
