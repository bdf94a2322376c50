/*
 * Models a table as a positioned box of rows, one per field, and answers which rows show, how tall
 * the box is and where a row's centre lies. The key flags, the selected names and the
 * selected-only switch decide the visible rows; counts and height are computed from them on each
 * call, not stored. Setters ignore an unchanged value and otherwise store before announcing, so
 * listeners read the new state.
 */
#include "loupe/model/table_node.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <algorithm>
#include <cmath>

namespace loupe {
namespace {

// A move of 0.01 written in decimal (10 to 10.01) comes out a hair shorter in binary; the
// slack keeps it a move while 0.005 stays below the limit.
bool IsPositionChange(double current, double value)
{
    // The slack grows with the larger coordinate, as rounding error in a double does: 1e-12 up to
    // 1, but 2e-9 at 2000.
    const double slack = 1e-12 * std::max({1.0, std::abs(current), std::abs(value)});
    // A NaN value makes this comparison false, so it is never taken as a move.
    return std::abs(value - current) >= TableNode::MinimumPositionChange - slack;
}

} // namespace

NodeRow::NodeRow(FieldDefinition field, bool isKey)
    : m_field(std::move(field))
    , m_isKey(isKey)
{
}

TableNode::TableNode(TableDefinition table, double x, double y, QObject* parent)
    : QObject(parent)
    , m_table(std::move(table))
    , m_x(x)
    , m_y(y)
{
    m_rows.reserve(m_table.Fields().size());
    // Rows follow the table's field order, and each key flag is settled here once.
    for (const FieldDefinition& field : m_table.Fields())
        m_rows.append(NodeRow(field, m_table.IsKeyField(field.Name())));
}

TableNode::~TableNode() = default;

void TableNode::Notify(const char* propertyName, void (TableNode::*signal)())
{
    (this->*signal)();
    emit propertyChanged(QString::fromLatin1(propertyName));
}

void TableNode::SetX(double x)
{
    // The distance is measured from the last stored position, so small steps add up: from 10, the
    // values 10.004 and 10.008 are ignored and 10.012 is stored.
    if (!IsPositionChange(m_x, x))
        return;
    m_x = x;
    Notify("X", &TableNode::xChanged);
}

void TableNode::SetY(double y)
{
    if (!IsPositionChange(m_y, y))
        return;
    m_y = y;
    Notify("Y", &TableNode::yChanged);
}

void TableNode::SetIsPrimary(bool isPrimary)
{
    if (m_isPrimary == isPrimary)
        return;
    m_isPrimary = isPrimary;
    Notify("IsPrimary", &TableNode::isPrimaryChanged);
}

void TableNode::SetIsHighlighted(bool isHighlighted)
{
    if (m_isHighlighted == isHighlighted)
        return;
    m_isHighlighted = isHighlighted;
    Notify("IsHighlighted", &TableNode::isHighlightedChanged);
}

void TableNode::SetShowSelectedOnly(bool showSelectedOnly)
{
    if (m_showSelectedOnly == showSelectedOnly)
        return;
    m_showSelectedOnly = showSelectedOnly;
    Notify("ShowSelectedOnly", &TableNode::showSelectedOnlyChanged);
}

void TableNode::SetColorIndex(int colorIndex)
{
    if (m_colorIndex == colorIndex)
        return;
    m_colorIndex = colorIndex;
    Notify("ColorIndex", &TableNode::colorIndexChanged);
}

bool TableNode::IsSelected(const QString& fieldName) const
{
    return std::any_of(m_selectedFieldNames.cbegin(), m_selectedFieldNames.cend(),
        [&](const QString& selected) { return platform::EqualsOrdinalIgnoreCase(selected, fieldName); });
}

bool TableNode::IsShownWhenSelectedOnly(const NodeRow& row) const
{
    // Key rows stay visible even when they are not selected.
    return row.IsKey() || IsSelected(row.Name());
}

QList<NodeRow> TableNode::VisibleRows() const
{
    if (!m_showSelectedOnly)
        return m_rows;
    QList<NodeRow> visible;
    for (const NodeRow& row : m_rows) {
        if (IsShownWhenSelectedOnly(row))
            visible.append(row);
    }
    return visible;
}

int TableNode::VisibleRowCount() const
{
    if (!m_showSelectedOnly)
        return int(m_rows.size());
    // Counts with the same test that VisibleRows filters by; the two must agree, or the height
    // would not fit the rows shown.
    return int(std::count_if(
        m_rows.cbegin(), m_rows.cend(), [this](const NodeRow& row) { return IsShownWhenSelectedOnly(row); }));
}

int TableNode::HiddenRowCount() const
{
    return int(m_rows.size()) - VisibleRowCount();
}

double TableNode::Height() const
{
    const int visible = VisibleRowCount();
    const double height = HeightForRows(visible);
    // The strip is added only while at least one row is hidden: with 4 of 10 rows visible, the
    // height is the header, four rows and the strip.
    return visible < m_rows.size() ? height + HiddenRowsStripHeight : height;
}

void TableNode::MoveTo(double x, double y)
{
    // X is stored and announced before Y, so a listener to X still reads the old Y.
    SetX(SnapToGrid(x));
    SetY(SnapToGrid(y));
}

void TableNode::SetSelectedFields(const QStringList& names, bool showSelectedOnly)
{
    m_selectedFieldNames.clear();
    for (const QString& name : names) {
        // Tests against the list being built, which is why it is cleared first; of names that
        // differ only in case, the first spelling stays.
        if (!IsSelected(name))
            m_selectedFieldNames.append(name);
    }
    // The switch is set after the names, so its listeners already see the new selection. The three
    // signals below go out regardless, because new names can change the rows while the switch
    // stays the same.
    SetShowSelectedOnly(showSelectedOnly);
    Notify("VisibleRows", &TableNode::visibleRowsChanged);
    Notify("HiddenRowCount", &TableNode::hiddenRowCountChanged);
    Notify("Height", &TableNode::heightChanged);
}

double TableNode::HeightForRows(int count)
{
    // A negative count is treated as zero, leaving the bare header.
    return HeaderHeight + RowHeight * std::max(count, 0);
}

double TableNode::RowCenterY(const TableNode* node, int index)
{
    platform::ThrowIfNull(node, "node");
    // The index counts visible rows, as FieldRowIndex returns it, and is not checked against the
    // row count.
    return node->Y() + HeaderHeight + RowHeight * index + RowCenterOffset;
}

double TableNode::SnapToGrid(double value)
{
    // nearbyint rounds halves to even under the default rounding mode.
    const double snapped = std::nearbyint(value / GridSize) * GridSize;
    // Positions never go below zero. The comparison also catches the negative zero that a value
    // slightly under zero rounds to.
    return snapped <= 0 ? 0.0 : snapped;
}

int TableNode::FieldRowIndex(const TableNode* node, const QString& fieldName)
{
    platform::ThrowIfNull(node, "node");
    const QList<NodeRow> visible = node->VisibleRows();
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (platform::EqualsOrdinalIgnoreCase(visible[i].Name(), fieldName))
            return int(i);
    }
    // A hidden or unknown field falls back to the first row, so callers cannot tell it from a
    // field that really is there.
    return 0;
}

} // namespace loupe
