#pragma once
// A function-key legend found on the screen ("F3=Exit"): where its F and digits stand, the key
// it names and its caption. The terminal control marks legends and presses the key on a tap.

#include "keel/terminal/terminal_core_export.h"
#include "keel/terminal/terminal_key.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT ScreenToken {
public:
    // Row and Column are 1-based; Length counts the F and its digits, not the equals sign.
    ScreenToken(int32_t row, int32_t column, int32_t length, TerminalKey key, QString text)
        : m_row(row)
        , m_column(column)
        , m_length(length)
        , m_key(key)
        , m_text(std::move(text))
    {
    }

    int32_t Row() const { return m_row; }
    int32_t Column() const { return m_column; }
    int32_t Length() const { return m_length; }
    TerminalKey Key() const { return m_key; }
    // The caption after the equals sign; may be empty.
    const QString& Text() const { return m_text; }

    // The cell lies on the legend's F or digits.
    bool Contains(int row, int column) const
    {
        return row == m_row && column >= m_column && column < m_column + m_length;
    }

    bool operator==(const ScreenToken&) const = default;

    // "ScreenToken { Row = 23, Column = 2, Length = 2, Key = F3, Text = Exit }".
    QString ToString() const;

    // auto [row, column, length, key, text] = token;
    template <std::size_t I>
    auto get() const
    {
        static_assert(I < 5);
        if constexpr (I == 0)
            return m_row;
        else if constexpr (I == 1)
            return m_column;
        else if constexpr (I == 2)
            return m_length;
        else if constexpr (I == 3)
            return m_key;
        else
            return m_text;
    }

private:
    int32_t m_row;
    int32_t m_column;
    int32_t m_length;
    TerminalKey m_key;
    QString m_text;
};

} // namespace keel

template <>
struct std::tuple_size<keel::ScreenToken> : std::integral_constant<std::size_t, 5> {
};
template <std::size_t I>
struct std::tuple_element<I, keel::ScreenToken> {
    using type = decltype(std::declval<const keel::ScreenToken&>().template get<I>());
};
