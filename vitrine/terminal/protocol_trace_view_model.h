#pragma once
// The view model of the protocol-trace window: the records of one session's trace buffer,
// newest at the top, kept current while the session adds records, and the hex dump and a
// one-line summary of the selected record.
//
// It lists the buffer's snapshot when it is made and then follows the buffer until Detach
// (the window calls it when it closes; destruction detaches too). The buffer calls its
// handler on whatever thread adds a record; the handler only posts to the UI thread, where
// the list and the selection change, in the order of the records' sequence numbers. The list
// never holds more entries than the buffer's capacity. It shares the buffer with its session
// so that a window left open after the session has gone still shows its last records.
//
// Outbound records arrive masked (keel::OutboundRecord): the list, the dump and the summary
// show only what the buffer stored.

#include "keel/terminal/protocol_trace_buffer.h"
#include "keel/terminal/trace_entry.h"
#include "vitrine/terminal/trace_entry_list_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT ProtocolTraceViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made over a session's trace buffer.")
    Q_PROPERTY(vitrine::TraceEntryListModel* entries READ Entries CONSTANT)
    // The row of the selected entry in entries, -1 when there is none or it has left the list.
    // Writing it selects that row's entry (-1 clears the selection).
    Q_PROPERTY(int selectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool hasSelection READ HasSelection NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString selectedEntryText READ SelectedEntryText NOTIFY selectedEntryTextChanged)
    Q_PROPERTY(QString summaryText READ SummaryText NOTIFY summaryTextChanged)
    Q_PROPERTY(vitrine::Command* clearCommand READ ClearCommand CONSTANT)
    Q_PROPERTY(bool isAttached READ IsAttached NOTIFY isAttachedChanged)
    BRIDGE_PROPERTY(bool, followNewest, FollowNewest, true)

public:
    static constexpr const char* NoSelectionKey = "TraceNoSelection";
    // {0}: records traced since the session started.
    static constexpr const char* SummaryKey = "TraceSummary";
    // {0}: the selected record's length in bytes, {1}: its description.
    static constexpr const char* EntrySummaryKey = "TraceEntrySummary";

    // A null buffer is an ArgumentNullError.
    explicit ProtocolTraceViewModel(std::shared_ptr<keel::ProtocolTraceBuffer> buffer, QObject* parent = nullptr);
    ~ProtocolTraceViewModel() override;

    const keel::ProtocolTraceBuffer& Buffer() const { return *m_buffer; }
    TraceEntryListModel* Entries() const { return m_entries; }

    const std::optional<keel::TraceEntry>& SelectedEntry() const { return m_selectedEntry; }
    // Notifies the entry's text and the summary, then the selection itself.
    void SetSelectedEntry(const std::optional<keel::TraceEntry>& entry);
    bool HasSelection() const { return m_selectedEntry.has_value(); }
    int SelectedIndex() const { return m_selectedIndex; }
    // Out of range selects nothing.
    void SetSelectedIndex(int index);

    // The hex dump of the selected entry, else the no-selection text.
    QString SelectedEntryText() const;
    // With a selection its length and description, else the number of records ever traced.
    QString SummaryText() const;

    // Empties the buffer and the list and clears the selection; the buffer keeps counting.
    void Clear();
    Command* ClearCommand();
    // Stops following the buffer; the list keeps what it shows. Safe to call more than once.
    void Detach();
    bool IsAttached() const { return m_subscription != 0; }

    // The buffer's handler: from any thread, posts the entry to the UI thread, where it goes
    // to the top of the list (and is selected while FollowNewest is set) unless the view model
    // has been detached or destroyed meanwhile.
    void OnEntryAdded(const keel::TraceEntry& entry);

    Q_INVOKABLE void clear() { Clear(); }
    Q_INVOKABLE void detach() { Detach(); }

Q_SIGNALS:
    void selectedEntryChanged();
    void selectedIndexChanged();
    void selectedEntryTextChanged();
    void summaryTextChanged();
    void isAttachedChanged();

private:
    static void Post(QPointer<ProtocolTraceViewModel> target, keel::TraceEntry entry);
    void Apply(const keel::TraceEntry& entry);
    void SetSelectedIndexField(int index);
    void OnLanguageChanged();

    std::shared_ptr<keel::ProtocolTraceBuffer> m_buffer;
    TraceEntryListModel* m_entries;
    std::optional<keel::TraceEntry> m_selectedEntry;
    int m_selectedIndex = -1;
    // Entries up to this sequence number are already listed, or were cleared: a handler call
    // for one of them (a record added while the snapshot was taken) is dropped.
    int m_listedThrough = 0;
    int m_subscription = 0;
    // Made on the UI thread; the handler holds a copy and never touches this object itself.
    QPointer<ProtocolTraceViewModel> m_self;
    Command* m_clearCommand = nullptr;
};

} // namespace vitrine
