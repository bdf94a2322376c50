/*
 * Keeps the entries in one list and wraps each change in the begin and end calls that
 * QAbstractListModel requires, so attached views stay in step. The count signal follows the end
 * call, so a listener finds the rows already in place. Bad positions given to At or Insert throw,
 * while data answers a bad index with an empty variant.
 */
#include "vitrine/terminal/trace_entry_list_model.h"

#include "platform/errors.h"

namespace vitrine {

TraceEntryListModel::TraceEntryListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

const keel::TraceEntry& TraceEntryListModel::At(int index) const
{
    if (index < 0 || index >= Count())
        throw platform::ArgumentOutOfRangeError(QStringLiteral("index"), QString::number(index));
    return m_entries[index];
}

int TraceEntryListModel::IndexOfSequence(int sequence) const
{
    // A scan from row 0 that assumes no order; of entries sharing a number, the lowest row wins.
    for (int i = 0; i < Count(); ++i) {
        if (m_entries[i].Sequence() == sequence)
            return i;
    }
    return -1;
}

void TraceEntryListModel::Insert(int index, const keel::TraceEntry& entry)
{
    if (index < 0 || index > Count())
        throw platform::ArgumentOutOfRangeError(QStringLiteral("index"), QString::number(index));
    beginInsertRows({}, index, index);
    m_entries.insert(index, entry);
    endInsertRows();
    Q_EMIT countChanged();
}

void TraceEntryListModel::RemoveLast()
{
    // Without this an empty list would announce the removal of row -1 to its views.
    if (m_entries.isEmpty())
        return;
    const int last = Count() - 1;
    beginRemoveRows({}, last, last);
    m_entries.removeLast();
    endRemoveRows();
    Q_EMIT countChanged();
}

void TraceEntryListModel::Clear()
{
    Reset({});
}

void TraceEntryListModel::Reset(const QList<keel::TraceEntry>& entries)
{
    // Compared before the assignment, which makes the sizes equal. Replacing three entries by
    // three others resets the views but sends no count signal.
    const bool countChanges = entries.size() != m_entries.size();
    beginResetModel();
    m_entries = entries;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

int TraceEntryListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : Count();
}

QVariant TraceEntryListModel::data(const QModelIndex& index, int role) const
{
    // Also turns away an index of another model or past the last row, so the list access below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const keel::TraceEntry& entry = m_entries[index.row()];
    // clang-format off
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:        return entry.Text();
    case SequenceRole:    return entry.Sequence();
    case OutboundRole:    return entry.Direction() == keel::TraceDirection::Outbound;
    case LengthRole:      return int(entry.Data().size());
    case DescriptionRole: return entry.Description();
    default:              return {};
    }
    // clang-format on
}

QHash<int, QByteArray> TraceEntryListModel::roleNames() const
{
    return {
        {TextRole, "text"},
        {SequenceRole, "sequence"},
        {OutboundRole, "outbound"},
        {LengthRole, "length"},
        {DescriptionRole, "description"},
    };
}

} // namespace vitrine
