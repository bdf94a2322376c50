/*
 * Shows the records of a shared protocol trace buffer as a list, newest first, with one selected
 * record and its hex dump. The buffer calls the subscription's handler for a new record; Post
 * passes a copy to the UI dispatcher, and Apply puts it into the list. Sequence numbers decide the
 * order and whether a record is already listed or cleared. Detach or destruction ends the
 * subscription.
 */
#include "vitrine/terminal/protocol_trace_view_model.h"

#include "platform/errors.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/ui_dispatcher.h"

namespace vitrine {

ProtocolTraceViewModel::ProtocolTraceViewModel(std::shared_ptr<keel::ProtocolTraceBuffer> buffer, QObject* parent)
    : ViewModelBase(parent)
    , m_buffer(std::move(buffer))
    , m_entries(new TraceEntryListModel(this))
    , m_self(this)
{
    platform::ThrowIfNull(m_buffer, "buffer");
    // Subscribe before taking the snapshot, so that no record added in between is missed; the
    // ones both in the snapshot and handed to the handler are dropped by their sequence.
    m_subscription = m_buffer->Subscribe([self = m_self](const keel::TraceEntry& entry) { Post(self, entry); });
    const QList<keel::TraceEntry> snapshot = m_buffer->Snapshot();
    // The snapshot starts with its newest record, so the first sequence covers all of it; 0 lets
    // everything through.
    m_listedThrough = snapshot.isEmpty() ? 0 : snapshot.first().Sequence();
    m_entries->Reset(snapshot);
    if (!snapshot.isEmpty())
        SetSelectedEntry(snapshot.first());
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &ProtocolTraceViewModel::OnLanguageChanged);
}

ProtocolTraceViewModel::~ProtocolTraceViewModel()
{
    if (m_subscription != 0)
        m_buffer->Unsubscribe(m_subscription);
}

void ProtocolTraceViewModel::OnEntryAdded(const keel::TraceEntry& entry)
{
    Post(m_self, entry);
}

void ProtocolTraceViewModel::Post(QPointer<ProtocolTraceViewModel> target, keel::TraceEntry entry)
{
    // The work runs later, when the view model may be gone or detached, so both are checked then
    // and not at posting.
    UiDispatcher::Post([target = std::move(target), entry = std::move(entry)] {
        if (target && target->IsAttached())
            target->Apply(entry);
    });
}

void ProtocolTraceViewModel::Apply(const keel::TraceEntry& entry)
{
    // The mark is not raised here: with a mark of 5, record 7 may arrive before 6, and 6 must
    // still get in, at row 1.
    if (entry.Sequence() <= m_listedThrough)
        return;
    // Records added on different threads may be handed over out of order: keep the list
    // sorted newest first all the same.
    int row = 0;
    while (row < m_entries->Count() && m_entries->At(row).Sequence() > entry.Sequence())
        ++row;
    m_entries->Insert(row, entry);
    // A row inserted at or above the selected one pushes it down by one, so the index follows the
    // same record.
    if (m_selectedIndex >= row)
        SetSelectedIndexField(m_selectedIndex + 1);
    while (m_entries->Count() > m_buffer->Capacity()) {
        // If the selected record drops off the end, only the index is reset; the record itself
        // stays selected and its dump readable.
        if (m_selectedIndex == m_entries->Count() - 1)
            SetSelectedIndexField(-1);
        m_entries->RemoveLast();
    }
    if (FollowNewest() && row == 0)
        SetSelectedEntry(entry);
    else if (!HasSelection())
        Q_EMIT summaryTextChanged(); // the total count went up
}

void ProtocolTraceViewModel::SetSelectedEntry(const std::optional<keel::TraceEntry>& entry)
{
    if (!SetField(m_selectedEntry, entry))
        return;
    // The index is brought in line before the signals below go out, so their handlers find record
    // and index matching.
    SetSelectedIndexField(m_selectedEntry ? m_entries->IndexOfSequence(m_selectedEntry->Sequence()) : -1);
    Q_EMIT selectedEntryTextChanged();
    Q_EMIT summaryTextChanged();
    Q_EMIT selectedEntryChanged();
}

void ProtocolTraceViewModel::SetSelectedIndex(int index)
{
    if (index >= 0 && index < m_entries->Count())
        SetSelectedEntry(m_entries->At(index));
    else
        SetSelectedEntry(std::nullopt);
}

void ProtocolTraceViewModel::SetSelectedIndexField(int index)
{
    if (SetField(m_selectedIndex, index))
        Q_EMIT selectedIndexChanged();
}

QString ProtocolTraceViewModel::SelectedEntryText() const
{
    // A selected record with an empty dump shows the same text as no selection.
    const QString dump = m_selectedEntry ? m_selectedEntry->HexDump() : QString();
    return dump.isEmpty() ? Text(QString::fromLatin1(NoSelectionKey)) : dump;
}

QString ProtocolTraceViewModel::SummaryText() const
{
    if (!m_selectedEntry)
        return FormatText(QString::fromLatin1(SummaryKey), qint32(m_buffer->TotalCount()));
    return FormatText(
        QString::fromLatin1(EntrySummaryKey), qint32(m_selectedEntry->Data().size()), m_selectedEntry->Description());
}

void ProtocolTraceViewModel::Clear()
{
    // Read before clearing: a record added meanwhile may then show although the buffer lost
    // it, but none that the buffer keeps is hidden.
    m_listedThrough = std::max(m_listedThrough, m_buffer->TotalCount());
    m_buffer->Clear();
    m_entries->Clear();
    SetSelectedIndexField(-1);
    if (HasSelection())
        SetSelectedEntry(std::nullopt);
    else
        Q_EMIT summaryTextChanged();
}

Command* ProtocolTraceViewModel::ClearCommand()
{
    return EnsureCommand(m_clearCommand, [this](const QVariant&) { Clear(); });
}

void ProtocolTraceViewModel::Detach()
{
    // Zero marks a detached view model, so a second call does nothing and the destructor does not
    // unsubscribe again.
    if (m_subscription == 0)
        return;
    m_buffer->Unsubscribe(m_subscription);
    m_subscription = 0;
    Q_EMIT isAttachedChanged();
}

void ProtocolTraceViewModel::OnLanguageChanged()
{
    Q_EMIT selectedEntryTextChanged();
    Q_EMIT summaryTextChanged();
}

} // namespace vitrine
