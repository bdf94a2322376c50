/*
 * Converts offsets back to 1-based rows and columns, and holds the error, text and hash code of a
 * screen size.
 */
#include "keel/terminal/screen_size.h"

#include "platform/errors.h"

#include <QHashFunctions>

namespace keel {

void ScreenSize::ThrowOutside(int row, int column) const
{
    // The column is blamed only when the row is in range.
    if (row < 1 || row > m_rows)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("row"), QString::number(row));
    throw platform::ArgumentOutOfRangeError(QStringLiteral("column"), QString::number(column));
}

std::pair<int, int> ScreenSize::ToRowColumn(int offset) const
{
    // Also rejects every offset when there are zero columns, before the division.
    if (offset < 0 || offset >= CellCount())
        throw platform::ArgumentOutOfRangeError(QStringLiteral("offset"), QString::number(offset));
    // With 80 columns, offset 81 gives row 2, column 2.
    return {offset / m_columns + 1, offset % m_columns + 1};
}

QString ScreenSize::ToString() const
{
    return QStringLiteral("ScreenSize { Rows = %1, Columns = %2, CellCount = %3 }")
        .arg(m_rows)
        .arg(m_columns)
        .arg(CellCount());
}

size_t qHash(const ScreenSize& size, size_t seed) noexcept
{
    return qHashMulti(seed, size.Rows(), size.Columns());
}

} // namespace keel
