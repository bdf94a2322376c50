// The spooled-file list reader of the terminal session view model, built from the automation
// steps: the list command, then per page the three views that together hold every column of
// an entry, merged, then the next page, and at the end F3 until the list is left.
//
//   page:  F10 (back to view 1, unless shown)  read view 2's columns (kind 1)
//          F11  read view 3's (kind 2)   F11  read view 4's with the job (kind 3)   PageDown
//
// The host's views are named after the next one their F11 legend offers; HostObjectListParser
// reads them. Leaving the list also runs after a failure, which is raised afterwards.

#include "keel/automation/automation_support.h"
#include "keel/automation/host_command_text.h"
#include "keel/automation/host_screen_automation.h"
#include "keel/terminal/host_object_list_parser.h"

namespace keel {
namespace {

using automation::Message;
using automation::Report;
using automation::ThrowIfGone;

// The list kinds of the three views that are read, in the order F11 shows them.
constexpr qint32 FirstReadKind = 1;
constexpr qint32 SecondReadKind = 2;
constexpr qint32 ThirdReadKind = 3;

qint32 ListKind(const TerminalEmulator* emulator)
{
    if (emulator == nullptr)
        return HostObjectListParser::NoList;
    const std::lock_guard lock(emulator->Screen().Lock());
    return HostObjectListParser::DetectListKind(emulator->Screen());
}

} // namespace

QCoro::Task<HostObjectListRequest> HostScreenAutomation::ReadHostListAsync(
    AutomationProgress progress, QString selection, platform::CancellationToken token)
{
    const AutomationScope running(*this);
    if (!m_session || Emulator() == nullptr)
        throw NotConnectedError();
    QPointer<HostScreenAutomation> self(this);

    Report(progress, Message(HostListOpeningKey));
    co_await RunCommandAsync(HostCommandText::ListSpooledFiles(selection), token);
    ThrowIfGone(self);
    if (!co_await WaitForListScreenAsync(token))
        throw ScreenErrorWithHostMessage(Message(HostListNoScreenKey), CaptureFailureContext());

    QList<HostObjectListEntry> entries;
    bool ended = false;
    std::exception_ptr failure;
    try {
        for (int page = 0; page < m_listPageLimit; ++page) {
            co_await AlignListViewAsync(token);
            const HostObjectListPage view2 = ReadListPage(FirstReadKind);
            co_await SendKeyAndWaitAsync(TerminalKey::F11, token);
            const HostObjectListPage view3 = ReadListPage(SecondReadKind);
            co_await SendKeyAndWaitAsync(TerminalKey::F11, token);
            const HostObjectListPage view4 = ReadListPage(ThirdReadKind);
            const HostObjectList merged = HostObjectListParser::MergePages(view2, view3, view4);
            if (merged.ErrorMessage())
                throw ScreenError(HostListMergeFailedKey);
            entries.append(merged.Entries());
            Report(progress, Message(HostListEntriesReadKey, {qint32(entries.size())}));
            if (view4.EndMarker() || view4.Entries().isEmpty()) {
                ended = true;
                break;
            }
            co_await SendKeyAndWaitAsync(TerminalKey::PageDown, token);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    ThrowIfGone(self);

    Report(progress, Message(HostListClosingKey));
    std::exception_ptr leaving;
    try {
        co_await LeaveListScreenAsync(token);
    } catch (...) {
        leaving = std::current_exception();
    }
    // What went wrong first is what the caller learns.
    if (failure)
        std::rethrow_exception(failure);
    if (leaving)
        std::rethrow_exception(leaving);
    co_return HostObjectListRequest(std::move(entries), !ended);
}

QCoro::Task<void> HostScreenAutomation::AlignListViewAsync(platform::CancellationToken token)
{
    QPointer<HostScreenAutomation> self(this);
    for (int attempt = 0; attempt < LeaveScreenAttempts; ++attempt) {
        if (!self || ListKind(Emulator()) == FirstReadKind)
            co_return;
        co_await SendKeyAndWaitAsync(TerminalKey::F10, token);
    }
}

HostObjectListPage HostScreenAutomation::ReadListPage(qint32 expectedKind) const
{
    const TerminalEmulator* emulator = Emulator();
    if (emulator == nullptr)
        throw NotConnectedError();
    HostObjectListPage page;
    {
        const std::lock_guard lock(emulator->Screen().Lock());
        page = HostObjectListParser::ParsePage(emulator->Screen());
    }
    if (page.Kind() != expectedKind)
        throw ScreenError(HostListWrongViewKey, {expectedKind, page.Kind()});
    return page;
}

QCoro::Task<void> HostScreenAutomation::LeaveListScreenAsync(platform::CancellationToken token)
{
    QPointer<HostScreenAutomation> self(this);
    for (int attempt = 0; attempt < LeaveScreenAttempts; ++attempt) {
        if (!self || !m_session || ListKind(Emulator()) == HostObjectListParser::NoList)
            break;
        try {
            co_await SendKeyAndWaitAsync(TerminalKey::F3, token);
        } catch (const platform::OperationCanceled&) {
            throw;
        } catch (const platform::InvalidOperationError&) {
            // A refused key or a slow host: try again.
        }
    }
    if (!self)
        co_return;
    if (ListKind(Emulator()) != HostObjectListParser::NoList)
        ShowNotice(Message(HostListNotLeftKey));
    else
        ClearStaleCommandLine();
}

} // namespace keel
