// The protocol-trace window offscreen over a view model of a live trace buffer: the list
// follows records added on another thread, a click selects a record and shows its dump, and
// closing the window stops the view model from following while the buffer records on.

#include "qml_harness.h"

#include "keel/terminal/gds_header.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "vitrine/shell/desktop_windows.h"
#include "vitrine/terminal/protocol_trace_view_model.h"
#include "vitrine/toolkit/app_themes.h"

#include <QPointer>

#include <gtest/gtest.h>
#include <testsupport/tasks.h>

#include <thread>

using keel::TraceDirection;
using testsupport::WindowHarness;
using vitrine::ProtocolTraceViewModel;

namespace {

QByteArray Record(int n)
{
    // The number goes last, after the text bytes, so the dumps of two records differ and a stale
    // one is noticed.
    return keel::GdsHeader::BuildRecord(
        QByteArray::fromHex("0411 0000 11 0101 C8C5D3D3D6") + QByteArray(1, char(n)), 0);
}

// An ASSERT cannot be used in a function that returns a value, so a missing item is noted as a
// failure and null is returned. The caller has to check before using it.
QQuickItem* Require(QQuickWindow& window, const char* name)
{
    QQuickItem* item = WindowHarness::Find(window, QString::fromLatin1(name));
    if (item == nullptr)
        ADD_FAILURE() << "no item " << name;
    return item;
}

} // namespace

TEST(ProtocolTraceWindow, FollowsTheBufferShowsTheSelectedDumpAndDetachesWhenClosed)
{
    WindowHarness harness;
    auto buffer = std::make_shared<keel::ProtocolTraceBuffer>(500);
    for (int i = 1; i <= 3; ++i)
        buffer->Add(i == 2 ? TraceDirection::Outbound : TraceDirection::Inbound, Record(i));
    // The test never deletes the view model: it goes away with the window, and the guarded pointer
    // below turns null when that happens.
    auto* vm = new ProtocolTraceViewModel(buffer);
    QPointer<ProtocolTraceViewModel> watched(vm);
    QPointer<QQuickWindow> window = vitrine::DesktopWindows::OpenProtocolTraceWindow(harness.Engine(), nullptr, vm);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    EXPECT_EQ(window->title(), ProtocolTraceViewModel::Text(QStringLiteral("TraceWindowTitle")));

    QQuickItem* list = Require(*window, "traceEntries");
    QQuickItem* dump = Require(*window, "traceDump");
    QQuickItem* summary = Require(*window, "traceSummary");
    ASSERT_TRUE(list && dump && summary);
    EXPECT_EQ(list->property("count").toInt(), 3);
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    EXPECT_EQ(dump->property("text").toString(), buffer->Snapshot().first().HexDump());

    std::thread session([&] {
        for (int i = 4; i <= 6; ++i)
            buffer->Add(TraceDirection::Inbound, Record(i));
    });
    session.join();
    // The posted insertions run on this thread, after the join, so the list is polled until it
    // shows 3 + 3 rows.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->property("count").toInt() == 6; }));
    // Following keeps the current row at 0 while the record in it changes from 3 to 6, so the dump
    // is compared as well.
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    EXPECT_EQ(dump->property("text").toString(), buffer->Snapshot().first().HexDump());
    WindowHarness::Screenshot(*window, QStringLiteral("views/protocol-trace-window.png"));
    vitrine::AppThemes::Apply(2);
    WindowHarness::Screenshot(*window, QStringLiteral("views/protocol-trace-window-light.png"));
    // The theme is applied without naming a window, so theme 0 is put back before the test goes
    // on.
    vitrine::AppThemes::Apply(0);

    // A click on the second row selects that record.
    window->grabWindow();
    // Child items need not come in row order, so the row is found by its index property. An item
    // without that property reads as 0 and cannot be mistaken for row 1.
    QQuickItem* row = nullptr;
    for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems()) {
        if (child->property("index").toInt() == 1)
            row = child;
    }
    ASSERT_NE(row, nullptr);
    WindowHarness::Click(*row);
    EXPECT_EQ(vm->SelectedIndex(), 1);
    // The rows now run 6, 5, 4 and so on, so row 1 holds sequence 5.
    EXPECT_EQ(vm->SelectedEntry()->Sequence(), 5);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    EXPECT_EQ(dump->property("text").toString(), buffer->Snapshot()[1].HexDump());
    EXPECT_EQ(summary->property("text").toString(), vm->SummaryText());

    // The box starts ticked, since following is the default, so one click turns it off.
    WindowHarness::Click(*Require(*window, "traceFollowNewest"));
    EXPECT_FALSE(vm->FollowNewest());

    window->close();
    // The detach has to happen during the close itself, while the view model still exists;
    // deletion comes later, and vm must not be used after it.
    EXPECT_FALSE(vm->IsAttached());
    // Added between the close and the deletion, when the view model is detached but still alive.
    buffer->Add(TraceDirection::Inbound, Record(7));
    // The second pass runs deletions that the first one queued.
    WindowHarness::RunDeferredDeletes();
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(buffer->TotalCount(), 7) << "the buffer keeps recording";
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

TEST(ProtocolTraceWindow, ClearEmptiesTheList)
{
    WindowHarness harness;
    auto buffer = std::make_shared<keel::ProtocolTraceBuffer>(500);
    buffer->Add(TraceDirection::Inbound, Record(1));
    // Given a buffer instead of a view model, the call makes its own, which the test then reads
    // from the window's property.
    QPointer<QQuickWindow> window = vitrine::DesktopWindows::OpenProtocolTraceWindow(harness.Engine(), nullptr, buffer);
    ASSERT_TRUE(window && WindowHarness::Exposed(*window));
    auto* vm = window->property("viewModel").value<ProtocolTraceViewModel*>();
    ASSERT_NE(vm, nullptr);

    WindowHarness::Click(*Require(*window, "traceClear"));
    // Clearing runs within the click on this thread, so the count is read at once, without
    // waiting.
    EXPECT_EQ(Require(*window, "traceEntries")->property("count").toInt(), 0);
    // With nothing selected, the dump area must show the view model's text for that case and not
    // the dump of the removed record.
    EXPECT_EQ(Require(*window, "traceDump")->property("text").toString(), vm->SelectedEntryText());
    EXPECT_EQ(Require(*window, "traceSummary")->property("text").toString(), vm->SummaryText());
    EXPECT_TRUE(buffer->Snapshot().isEmpty());
    window->close();
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}
