#pragma once
// The two 5250 display geometries and the conversion between 1-based row/column and the
// 0-based, row-major buffer offset.

#include "keel/terminal/terminal_core_export.h"
#include <QString>

#include <cstddef>
#include <tuple>
#include <utility>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT ScreenSize {
public:
    // Stores both numbers unchecked; the engine only ever makes Standard and Wide.
    constexpr ScreenSize(int rows, int columns)
        : m_rows(rows)
        , m_columns(columns)
    {
    }

    constexpr int Rows() const { return m_rows; }
    constexpr int Columns() const { return m_columns; }
    constexpr int CellCount() const { return m_rows * m_columns; }

    static constexpr ScreenSize Standard() { return {24, 80}; }
    static constexpr ScreenSize Wide() { return {27, 132}; }

    // ArgumentOutOfRangeError for a row or column outside the screen (row checked first).
    // Inline: the data stream converts every address it reads.
    int ToOffset(int row, int column) const
    {
        if (row < 1 || row > m_rows || column < 1 || column > m_columns)
            ThrowOutside(row, column);
        return (row - 1) * m_columns + (column - 1);
    }
    // ArgumentOutOfRangeError for an offset outside 0 .. CellCount-1.
    std::pair<int, int> ToRowColumn(int offset) const;

    constexpr bool operator==(const ScreenSize&) const = default;

    // "ScreenSize { Rows = 24, Columns = 80, CellCount = 1920 }".
    QString ToString() const;

    // auto [rows, columns] = size;
    template <std::size_t I>
    constexpr int get() const
    {
        static_assert(I < 2);
        return I == 0 ? m_rows : m_columns;
    }

private:
    [[noreturn]] void ThrowOutside(int row, int column) const;

    int m_rows;
    int m_columns;
};

KEEL_TERMINAL_CORE_EXPORT size_t qHash(const ScreenSize& size, size_t seed = 0) noexcept;

} // namespace keel

template <>
struct std::tuple_size<keel::ScreenSize> : std::integral_constant<std::size_t, 2> {
};
template <std::size_t I>
struct std::tuple_element<I, keel::ScreenSize> {
    using type = int;
};
template <>
struct std::hash<keel::ScreenSize> {
    size_t operator()(const keel::ScreenSize& s) const noexcept { return keel::qHash(s); }
};
