#pragma once
// The two 5250 display geometries and the conversion between 1-based row/column and the
// 0-based, row-major buffer offset.

#include <utility>

namespace keel {

class ScreenSize {
public:
    constexpr ScreenSize(int rows, int columns) : m_rows(rows), m_columns(columns) {}

    constexpr int Rows() const { return m_rows; }
    constexpr int Columns() const { return m_columns; }
    constexpr int CellCount() const { return m_rows * m_columns; }

    static constexpr ScreenSize Standard() { return {24, 80}; }
    static constexpr ScreenSize Wide() { return {27, 132}; }

    // ArgumentOutOfRangeError for a row or column outside the screen (row checked first).
    int ToOffset(int row, int column) const;
    // ArgumentOutOfRangeError for an offset outside 0 .. CellCount-1.
    std::pair<int, int> ToRowColumn(int offset) const;

    constexpr bool operator==(const ScreenSize&) const = default;

private:
    int m_rows;
    int m_columns;
};

} // namespace keel
