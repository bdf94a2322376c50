// The trace viewer over a real trace buffer: the snapshot it opens on, records arriving from
// another thread, the capacity, following the newest record, clearing, detaching, and the
// masking of what the operator typed into a non-display field.

#include "vitrine/terminal/protocol_trace_view_model.h"

#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/data_stream_processor.h"
#include "keel/terminal/gds_header.h"
#include "keel/terminal/save_screen_writer.h"
#include "keel/terminal/screen_buffer.h"
#include "platform/errors.h"
#include "testing/host5250/ibmi_screens.h"
#include "vitrine/toolkit/view_model_base.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <testsupport/tasks.h>

#include <memory>
#include <thread>

using keel::ProtocolTraceBuffer;
using keel::TraceDirection;
using keel::TraceEntry;
using vitrine::ProtocolTraceViewModel;
using vitrine::ViewModelBase;

namespace {

// A write-to-display record of 18 bytes whose last byte tells records apart.
QByteArray Record(int n)
{
    // The header takes 10 of the 18 bytes and the data 8. Only the low byte of n is kept, so
    // numbers 256 apart give equal records: 600 and 344 both end in 0x58. Tests that go past 255
    // records need the sequence number to tell them apart.
    return keel::GdsHeader::BuildRecord(QByteArray::fromHex("0411 0000 11 0101") + QByteArray(1, char(n & 0xFF)), 0);
}

// Reads the sequences in row order, so comparing the result with a literal list checks order as
// well as content.
QList<int> ListedSequences(const ProtocolTraceViewModel& vm)
{
    QList<int> sequences;
    for (const TraceEntry& e : vm.Entries()->Entries())
        sequences << e.Sequence();
    return sequences;
}

// Lets the actions the buffer's handler posted run.
void DrainPostedActions()
{
    // The first pass runs what is already queued on this thread; the second catches anything those
    // actions queued in their turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QString Summary(int total)
{
    // The expected text goes through the same key and formatter as the view model, so the tests
    // pin the number and not the wording.
    return ViewModelBase::FormatText(QString::fromLatin1(ProtocolTraceViewModel::SummaryKey), qint32(total));
}

// The bytes shown in the hex columns of a dump ("0000: 12 A0 ...  ascii"), line by line.
QByteArray BytesOfDump(const QString& dump)
{
    // Each column is either two hex digits with one or two blanks after them, or three to four
    // blanks where a short last line has no byte. Lines without the four-digit offset do not match
    // and add nothing.
    static const QRegularExpression line(QStringLiteral("^[0-9A-F]{4}: ((?:[0-9A-F]{2} {1,2}| {3,4})+) "));
    QByteArray bytes;
    for (const QString& text : dump.split(QLatin1Char('\n'))) {
        // The pattern must end on a blank, so one is appended for a line that stops right after
        // its hex columns.
        const QRegularExpressionMatch m = line.match(text + QLatin1Char(' '));
        if (m.hasMatch())
            bytes += QByteArray::fromHex(m.captured(1).toLatin1());
    }
    return bytes;
}

} // namespace

TEST(ProtocolTraceViewModel, OpensOnTheSnapshotNewestFirst)
{
    EXPECT_THROW(ProtocolTraceViewModel(nullptr), platform::ArgumentNullError);

    auto empty = std::make_shared<ProtocolTraceBuffer>(500);
    // With no record to select, the index is -1, the dump area shows the no-selection text and the
    // summary falls back to a total of 0.
    ProtocolTraceViewModel none(empty);
    EXPECT_EQ(none.Entries()->Count(), 0);
    EXPECT_FALSE(none.HasSelection());
    EXPECT_EQ(none.SelectedIndex(), -1);
    EXPECT_EQ(none.SummaryText(), Summary(0));
    EXPECT_EQ(
        none.SelectedEntryText(), ViewModelBase::Text(QString::fromLatin1(ProtocolTraceViewModel::NoSelectionKey)));
    EXPECT_TRUE(none.FollowNewest());

    auto buffer = std::make_shared<ProtocolTraceBuffer>(500);
    // Odd numbers come in and even ones go out, so record 2, which lands in row 1 of the
    // newest-first list, is the outbound one checked at the end.
    for (int i = 1; i <= 3; ++i)
        buffer->Add(i % 2 ? TraceDirection::Inbound : TraceDirection::Outbound, Record(i));
    ProtocolTraceViewModel vm(buffer);
    // In Fatal mode the tester aborts the run as soon as the model breaks a rule of Qt's item
    // models.
    QAbstractItemModelTester tester(vm.Entries(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(ListedSequences(vm), (QList<int>{3, 2, 1}));
    ASSERT_TRUE(vm.HasSelection());
    // The snapshot is ordered newest first, so its first entry must be the one the viewer selects
    // on opening.
    const TraceEntry newest = buffer->Snapshot().first();
    EXPECT_EQ(*vm.SelectedEntry(), newest);
    EXPECT_EQ(vm.SelectedIndex(), 0);
    EXPECT_EQ(vm.SelectedEntryText(), newest.HexDump());
    // With a selection the summary describes that record, its length and its kind, instead of
    // counting the records.
    EXPECT_EQ(vm.SummaryText().toStdString(),
        ViewModelBase::FormatText(QString::fromLatin1(ProtocolTraceViewModel::EntrySummaryKey), qint32(18),
            QStringLiteral("write to display"))
            .toStdString());
    const QModelIndex top = vm.Entries()->index(0);
    EXPECT_EQ(top.data(vitrine::TraceEntryListModel::TextRole).toString(), newest.Text());
    EXPECT_EQ(vm.Entries()->index(1).data(vitrine::TraceEntryListModel::OutboundRole).toBool(), true);
}

TEST(ProtocolTraceViewModel, SelectingNotifiesTheTextsBeforeTheSelection)
{
    auto buffer = std::make_shared<ProtocolTraceBuffer>(500);
    for (int i = 1; i <= 3; ++i)
        buffer->Add(TraceDirection::Inbound, Record(i));
    ProtocolTraceViewModel vm(buffer);
    QStringList order;
    // The three slots share one list, so it holds the order of the emissions. A slot on the entry
    // signal therefore runs when both texts have already been announced.
    QObject::connect(&vm, &ProtocolTraceViewModel::selectedEntryTextChanged, [&] { order << QStringLiteral("text"); });
    QObject::connect(&vm, &ProtocolTraceViewModel::summaryTextChanged, [&] { order << QStringLiteral("summary"); });
    QObject::connect(&vm, &ProtocolTraceViewModel::selectedEntryChanged, [&] { order << QStringLiteral("entry"); });

    // The rows are 3, 2, 1 and the viewer opened on row 0, so row 2 is a real change, to the
    // oldest record.
    vm.SetSelectedIndex(2);
    EXPECT_EQ(vm.SelectedEntry()->Sequence(), 1);
    EXPECT_EQ(order, (QStringList{QStringLiteral("text"), QStringLiteral("summary"), QStringLiteral("entry")}));
    order.clear();
    vm.SetSelectedIndex(2);
    EXPECT_TRUE(order.isEmpty()) << "the same record again is no change";
    // An index past the last of the three rows clears the selection; it is not clamped to the
    // nearest row. The summary then goes back to the count.
    vm.SetSelectedIndex(7);
    EXPECT_FALSE(vm.HasSelection());
    EXPECT_EQ(vm.SummaryText(), Summary(3));
}

// The session adds records on its own thread; the viewer shows them newest first, never more
// than the buffer holds, and follows the newest one.
TEST(ProtocolTraceViewModel, ListsRecordsFromAnotherThreadUpToTheCapacity)
{
    auto buffer = std::make_shared<ProtocolTraceBuffer>(500);
    ProtocolTraceViewModel vm(buffer);
    QAbstractItemModelTester tester(vm.Entries(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    int largest = 0;
    // Counting inside the insertion signal catches the moment before the oldest row is removed,
    // when the list may hold 501 rows. A check after the run would see 500 and miss a list that
    // had grown further.
    QObject::connect(
        vm.Entries(), &QAbstractItemModel::rowsInserted, [&] { largest = std::max(largest, vm.Entries()->Count()); });

    std::thread session([&] {
        for (int i = 1; i <= 600; ++i)
            buffer->Add(i % 3 ? TraceDirection::Inbound : TraceDirection::Outbound, Record(i));
    });
    // This thread is blocked until the session has added its 600 records, so the viewer has to
    // catch up from a full backlog.
    session.join();
    // The wait looks for sequence 600 on top because the count reaches 500 at record 500 and then
    // stays there, so it cannot tell when the last record has arrived.
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return vm.Entries()->Count() > 0 && vm.Entries()->At(0).Sequence() == 600; }));

    EXPECT_EQ(vm.Entries()->Count(), 500);
    EXPECT_LE(largest, 501) << "one insertion at most before the bottom entry goes";
    QList<int> expected;
    // Runs from 600 down to 101, which is 500 entries; the oldest 100 have dropped out.
    for (int s = 600; s > 100; --s)
        expected << s;
    EXPECT_EQ(ListedSequences(vm), expected);
    EXPECT_EQ(vm.Entries()->Entries(), buffer->Snapshot());
    EXPECT_EQ(vm.SelectedEntry()->Sequence(), 600);
    EXPECT_EQ(vm.SelectedIndex(), 0);
    EXPECT_EQ(vm.SelectedEntryText(), buffer->Snapshot().first().HexDump());
    EXPECT_EQ(vm.SelectedEntry()->Data(), Record(600));
}

TEST(ProtocolTraceViewModel, WithoutFollowingNewRecordsGoOnTopAndTheSelectionStays)
{
    // A capacity of three makes each further record push one off the bottom.
    auto buffer = std::make_shared<ProtocolTraceBuffer>(3);
    for (int i = 1; i <= 3; ++i)
        buffer->Add(TraceDirection::Inbound, Record(i));
    ProtocolTraceViewModel vm(buffer);
    // Following is on by default and would move the selection to the next record, so it has to go
    // off before record 4 is added.
    vm.SetFollowNewest(false);
    vm.SetSelectedIndex(1);
    QSignalSpy indexMoves(&vm, &ProtocolTraceViewModel::selectedIndexChanged);

    buffer->Add(TraceDirection::Outbound, Record(4));
    DrainPostedActions();
    EXPECT_EQ(ListedSequences(vm), (QList<int>{4, 3, 2}));
    EXPECT_EQ(vm.SelectedEntry()->Sequence(), 2);
    EXPECT_EQ(vm.SelectedIndex(), 2);
    // Record 2 moves from row 1 to row 2 when 4 goes on top and 1 drops out. The insertion and the
    // removal together may announce only one index change.
    EXPECT_EQ(indexMoves.count(), 1);

    // The selected record drops off the bottom: it stays selected, but is no longer a row.
    buffer->Add(TraceDirection::Outbound, Record(5));
    DrainPostedActions();
    EXPECT_EQ(ListedSequences(vm), (QList<int>{5, 4, 3}));
    EXPECT_EQ(vm.SelectedEntry()->Sequence(), 2);
    EXPECT_EQ(vm.SelectedIndex(), -1);

    // With nothing selected, the summary counts every record.
    vm.SetSelectedIndex(-1);
    // The spy starts after the selection was cleared, so the one signal it counts comes from
    // record 6.
    QSignalSpy summaries(&vm, &ProtocolTraceViewModel::summaryTextChanged);
    buffer->Add(TraceDirection::Inbound, Record(6));
    DrainPostedActions();
    EXPECT_FALSE(vm.HasSelection());
    EXPECT_EQ(summaries.count(), 1);
    // The summary counts the records ever added, 6, although the buffer holds three.
    EXPECT_EQ(vm.SummaryText(), Summary(6));

    // Turning following on again takes effect with the next record, even though nothing is
    // selected at that point.
    vm.SetFollowNewest(true);
    buffer->Add(TraceDirection::Inbound, Record(7));
    DrainPostedActions();
    EXPECT_EQ(vm.SelectedEntry()->Sequence(), 7);
    EXPECT_EQ(vm.SelectedIndex(), 0);
}

TEST(ProtocolTraceViewModel, ClearEmptiesTheListWhileTheSummaryKeepsTheTotal)
{
    auto buffer = std::make_shared<ProtocolTraceBuffer>(500);
    for (int i = 1; i <= 5; ++i)
        buffer->Add(TraceDirection::Inbound, Record(i));
    ProtocolTraceViewModel vm(buffer);
    // A record whose handler call is still on its way when the list is cleared.
    buffer->Add(TraceDirection::Inbound, Record(6));

    // The action posted for record 6 is still queued here. When it runs after the clear it must
    // not put the record back in the list, yet the record still counts in the total of 6.
    ASSERT_TRUE(vm.ClearCommand()->Execute());
    DrainPostedActions();
    EXPECT_EQ(vm.Entries()->Count(), 0);
    EXPECT_TRUE(buffer->Snapshot().isEmpty());
    EXPECT_FALSE(vm.HasSelection());
    EXPECT_EQ(vm.SelectedIndex(), -1);
    EXPECT_EQ(vm.SummaryText(), Summary(6));

    // Clearing does not restart the numbering, and with an empty list the viewer still follows, so
    // record 7 becomes the selection.
    buffer->Add(TraceDirection::Inbound, Record(7));
    DrainPostedActions();
    EXPECT_EQ(ListedSequences(vm), (QList<int>{7}));
    EXPECT_EQ(vm.SelectedEntry()->Sequence(), 7);
}

TEST(ProtocolTraceViewModel, ADetachedOrDestroyedViewerNoLongerFollows)
{
    auto buffer = std::make_shared<ProtocolTraceBuffer>(500);
    buffer->Add(TraceDirection::Inbound, Record(1));
    ProtocolTraceViewModel vm(buffer);
    QSignalSpy attached(&vm, &ProtocolTraceViewModel::isAttachedChanged);
    buffer->Add(TraceDirection::Inbound, Record(2)); // posted, not yet shown
    // The second call must do nothing: the spy below sees one change.
    vm.Detach();
    vm.Detach();
    EXPECT_FALSE(vm.IsAttached());
    EXPECT_EQ(attached.count(), 1);
    buffer->Add(TraceDirection::Inbound, Record(3));
    DrainPostedActions();
    // Record 2 was posted before the detach and record 3 added after it; neither may appear.
    EXPECT_EQ(ListedSequences(vm), (QList<int>{1}));
    EXPECT_EQ(buffer->TotalCount(), 3) << "the buffer keeps recording";

    // Records posted for a viewer that is gone before they run.
    auto gone = std::make_unique<ProtocolTraceViewModel>(buffer);
    // No events are processed on this thread while the 47 records go in, so their actions are
    // still queued when the viewer is destroyed.
    std::thread session([&] {
        for (int i = 4; i <= 50; ++i)
            buffer->Add(TraceDirection::Inbound, Record(i));
    });
    session.join();
    // The viewer has to go before the drain, so that the queued actions run without it.
    gone.reset();
    DrainPostedActions();
    // Adding once more checks that the buffer no longer calls a handler of the destroyed viewer.
    // The total is 3 + 47 + 1 = 51.
    buffer->Add(TraceDirection::Inbound, Record(51));
    EXPECT_EQ(buffer->TotalCount(), 51);
}

// The operator types a password into the sign-on display's non-display field; the records
// that carry it to the host (the read response and a saved screen) are traced masked, and
// nothing the viewer shows holds it.
TEST(ProtocolTraceViewModel, APasswordTypedOnTheSignOnScreenNeverAppearsInClear)
{
    const QString password = QStringLiteral("S3CRET9");
    const host5250::HostOptions options;
    keel::ScreenBuffer screen(keel::ScreenSize::Standard(), keel::CodePageCatalog::Get(37));
    keel::DataStreamProcessor processor(screen);
    auto buffer = std::make_shared<ProtocolTraceBuffer>(500);
    const QByteArray signOn = host5250::SignOnScreen(options, QStringLiteral("DSP01"), {}, {}, 0);
    // The same record is traced and then processed, which gives the screen the fields searched
    // below.
    buffer->Add(TraceDirection::Inbound, signOn);
    processor.ProcessRecord(signOn);

    keel::ScreenFieldPtr hiddenField;
    for (const keel::ScreenFieldPtr& field : screen.Fields()) {
        if (field->Attribute().NonDisplay())
            hiddenField = field;
    }
    ASSERT_TRUE(hiddenField) << "the sign-on display has a non-display password field";
    QByteArray typed;
    for (int i = 0; i < password.size(); ++i) {
        // The screen holds code page 37 bytes, not Latin-1: S3CRET9 becomes E2 F3 C3 D9 C5 E3 F9.
        // The searches below need this form as well as the text.
        const uint8_t b = screen.Codec().EncodeChar(password[i]);
        screen.SetByte(hiddenField->DataStart() + i, b);
        typed.append(char(b));
    }

    // The sign-on record reaches the viewer through its opening snapshot, the next two through the
    // buffer's handler, so both ways in are covered.
    ProtocolTraceViewModel vm(buffer);

    // The read response: cursor, Enter, then each changed field after its buffer address.
    const auto [row, column] = screen.Size().ToRowColumn(hiddenField->DataStart());
    const QByteArray inputFields = QByteArray::fromHex("0735F1") + char(0x11) + char(row) + char(column) + typed;
    const QByteArray response = keel::GdsHeader::BuildRecord(inputFields, 3);
    // The offset counts from the start of the whole record: 10 header bytes, 3 for cursor and key,
    // 3 for the buffer address, so 16.
    const int at = int(response.indexOf(typed));
    // The pair names the range to hide, here 7 bytes from offset 16; the trace stores the mark
    // there in place of the typed bytes.
    buffer->Add(keel::OutboundRecord{response, {{at, int(typed.size())}}});

    // The screen saved for the host keeps the password in what goes out, never in the trace.
    const keel::OutboundRecord saved = keel::SaveScreenWriter::BuildRecord(screen);
    // If the outgoing bytes did not hold the password, the search in the trace would pass without
    // proving anything.
    ASSERT_TRUE(saved.bytes.contains(typed));
    buffer->Add(saved);
    DrainPostedActions();

    ASSERT_EQ(vm.Entries()->Count(), 3);
    const QString hexTyped = QString::fromLatin1(typed.toHex(' ').toUpper());
    for (int i = 0; i < vm.Entries()->Count(); ++i) {
        vm.SetSelectedIndex(i);
        const QString dump = vm.SelectedEntryText();
        // A dump breaks its bytes over lines, so a password split between two of them would escape
        // a text search. Joining the bytes again closes that gap.
        const QByteArray shown = BytesOfDump(dump);
        SCOPED_TRACE(dump.toStdString());
        EXPECT_EQ(shown, vm.SelectedEntry()->Data()) << "the dump shows every byte of the record";
        EXPECT_FALSE(shown.contains(typed));
        // Besides the dump, the summary and both texts of the list row are searched, as characters
        // and as spaced hex.
        const QStringList texts{dump, vm.SummaryText(),
            vm.Entries()->index(i).data(vitrine::TraceEntryListModel::TextRole).toString(),
            vm.Entries()->index(i).data(vitrine::TraceEntryListModel::DescriptionRole).toString()};
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(password, Qt::CaseInsensitive));
            EXPECT_FALSE(text.contains(hexTyped));
        }
    }
    // Row 1 is the read response, between the saved screen on top and the sign-on record below.
    // Finding the mark shows that the password was replaced, not merely left out.
    vm.SetSelectedIndex(1);
    EXPECT_TRUE(BytesOfDump(vm.SelectedEntryText())
                    .contains(QByteArray(TraceEntry::HiddenMarkLength, char(TraceEntry::HiddenByte))));
}
