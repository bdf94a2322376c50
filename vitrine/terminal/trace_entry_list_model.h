#pragma once
// The records of a protocol trace as a list model, newest first, for the trace window's list.
// Each row is one keel::TraceEntry; delegates bind the roles text (the entry's one-line form),
// sequence, outbound, length and description. Only the owning view model changes it, on the
// UI thread.

#include "keel/terminal/trace_entry.h"
#include "vitrine/vitrine_export.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT TraceEntryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the protocol trace view model.")
    Q_PROPERTY(int count READ Count NOTIFY countChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, SequenceRole, OutboundRole, LengthRole, DescriptionRole };

    explicit TraceEntryListModel(QObject* parent = nullptr);

    int Count() const { return int(m_entries.size()); }
    // ArgumentOutOfRangeError outside 0..Count()-1.
    const keel::TraceEntry& At(int index) const;
    const QList<keel::TraceEntry>& Entries() const { return m_entries; }
    // The row of the entry with this sequence number, or -1.
    int IndexOfSequence(int sequence) const;

    // index may equal Count() (append); anything else out of range is an ArgumentOutOfRangeError.
    void Insert(int index, const keel::TraceEntry& entry);
    void RemoveLast();
    void Clear();
    void Reset(const QList<keel::TraceEntry>& entries);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<keel::TraceEntry> m_entries;
};

} // namespace vitrine
