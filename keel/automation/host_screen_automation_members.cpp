// The source-member operations of the terminal session view model, built from the automation
// steps: the member commands on the command line, and the host's source editor driven page by
// page to read a member or type one in.
//
//   read:   STRSEU ... OPTION(5)   first column   capture, PageDown ... to the end marker   F3
//   write:  check, create the member   STRSEU ... OPTION(2)   first column   type a page of
//           new lines, Enter ...   F3, save (only when every line went in)   read it back
//
// The editor and its exit screen are always left again, also after a failure, which is raised
// afterwards; a write that fails removes the member it created. Only one operation drives a
// session at a time: each public operation holds an AutomationScope, and calls the others'
// steps without one.

#include "keel/automation/automation_support.h"
#include "keel/automation/host_command_text.h"
#include "keel/automation/host_screen_automation.h"
#include "keel/automation/host_screen_exception.h"
#include "keel/automation/object_name_rules.h"
#include "keel/terminal/source_screen_reader.h"
#include "platform/async.h"
#include "platform/text.h"

#include <algorithm>

namespace keel {
namespace {

using automation::Message;
using automation::Report;
using automation::ThrowIfGone;

// The two answers ReturnToKnownScreenAsync types on the editor's exit screen: the save row gets Y
// or N by its save argument, the return row gets N in either case.
constexpr const char* YesAnswer = "Y";
constexpr const char* NoAnswer = "N";
// The editor's line command that opens new lines after a line: I followed by the count.
constexpr const char* InsertLinesCommand = "I";
// The editor's command that shows its first page.
constexpr const char* TopCommand = "TOP";
// The shortest input field taken for a new source line.
constexpr int MinSourceFieldLength = 40;
// "0001.00 " before a line's text on an editor row.
constexpr int SequenceAreaWidth = 8;

// Runs a test on the screen while holding its lock and gives false without an emulator, so the
// loops that ask whether the editor is still shown end when the connection is gone. Callers call
// it before taking the screen lock themselves.
template <typename Test>
bool ScreenHolds(const TerminalEmulator* emulator, Test test)
{
    if (emulator == nullptr)
        return false;
    const std::lock_guard lock(emulator->Screen().Lock());
    return test(emulator->Screen());
}

// Gives the first text column the editor's window shows. Without an emulator it answers 1, which
// EnsureFirstColumnAsync takes as nothing left to do.
int ShownColumn(const TerminalEmulator* emulator)
{
    if (emulator == nullptr)
        return 1;
    const std::lock_guard lock(emulator->Screen().Lock());
    return SourceScreenReader::KeywordNumber(emulator->Screen());
}

// Fills a command up with blanks to the field's length, so that typing it also wipes what stood
// behind it: "TOP" for a field of 10 becomes "TOP" and seven blanks. A longer text comes back
// uncut; TypeIntoField does the cutting.
QString Padded(const QString& text, int length)
{
    return text.size() >= length ? text : text + QString(length - text.size(), u' ');
}

// The page's lines, the change date after them cut off: by the column of dates the rows share,
// or the width a page before found, or else (a page of one line shows no such column) by the
// window's width that the editor's header tells.
SourceCapture CaptureShownLines(const ScreenBuffer& screen, qint32 width)
{
    // A width found on an earlier page wins over the header. With width 0 and a window of 71
    // columns the cut is put at 8 + 71 = 79; when the header tells no window either, 0 goes on and
    // the reader has only the rows to go by.
    const int window = SourceScreenReader::WindowWidth(screen);
    return SourceScreenReader::CaptureSourceLines(
        screen, width > 0 || window == 0 ? width : SequenceAreaWidth + window);
}

// Joins editor pages by their overlap: each page's lines go on after the longest run that ends
// the lines so far and starts the page. Sequence numbers may repeat in a member, so they are no
// key of their own; a page shown twice adds nothing.
QList<SourceLine> JoinPage(const QList<SourceLine>& joined, const QList<SourceLine>& page)
{
    // The longest overlap is tried first. With A B C D joined and a page C D E F, overlaps of 4
    // and 3 do not match, 2 does, and E F is returned. A page equal to the end of the joined lines
    // matches in full and returns an empty list, which the reading loops take as the end of the
    // member.
    for (qsizetype overlap = std::min(joined.size(), page.size()); overlap > 0; --overlap) {
        if (std::equal(page.begin(), page.begin() + overlap, joined.end() - overlap))
            return page.mid(overlap);
    }
    // Nothing overlaps, so the whole page is new. The first page also ends here, because the
    // joined list is still empty and the loop does not run.
    return page;
}

} // namespace

// --- Editor steps -------------------------------------------------------------------------

void HostScreenAutomation::TypeIntoField(const ScreenFieldPtr& field, const QString& text)
{
    // Types at most the field's length and drops the rest without an error. The first pass of a
    // write relies on this: a line wider than the window is cut here, and WriteFurtherColumnsAsync
    // types the remainder later.
    TerminalEmulator* emulator = Emulator();
    if (emulator == nullptr)
        throw NotConnectedError();
    QString typed = text.left(field->Length());
    const EbcdicCodec& codec = emulator->Screen().Codec();
    // A character the host's code page lacks is typed as a question mark. Source lines do not get
    // that far with one, since WriteSourceMemberStepsAsync refuses them before it opens the
    // editor.
    for (QChar& c : typed) {
        if (!codec.CanEncode(c))
            c = u'?';
    }
    // The text goes in at the cursor, so the cursor has to be put at the field's start first.
    emulator->SetCursorPosition(field->DataStart());
    if (emulator->TypeText(typed) != EditResult::Ok) {
        EditDone();
        throw ScreenError(AutomationTextNotTypedKey, {text.trimmed()});
    }
}

// Types a short answer into the small field of a row. A missing emulator or field leaves the row
// as it is and raises nothing; the caller judges by the screen that follows its next key. The lock
// covers only the lookup, and the typing happens after it is released.
void HostScreenAutomation::TypeIntoRowField(int row, const QString& text)
{
    TerminalEmulator* emulator = Emulator();
    if (emulator == nullptr)
        return;
    ScreenFieldPtr field;
    {
        const std::lock_guard lock(emulator->Screen().Lock());
        field = SourceScreenReader::ShortFieldOnRow(emulator->Screen(), row);
    }
    if (!field)
        return;
    emulator->SetCursorPosition(field->DataStart());
    emulator->TypeText(text);
}

// Leaves the editor with one key per turn, chosen by the screen shown: F3 on the editor, Enter
// with the answers on the exit screen. A usual run is F3, then Enter, then a third turn that finds
// neither screen and stops. The save argument matters only on the exit screen.
QCoro::Task<void> HostScreenAutomation::ReturnToKnownScreenAsync(bool save, platform::CancellationToken token)
{
    // The object may be destroyed while a coroutine waits. The QPointer then turns null, so it is
    // tested after a wait before any member is touched again; the same pattern runs through the
    // other steps.
    QPointer<HostScreenAutomation> self(this);
    for (int attempt = 0; attempt < LeaveScreenAttempts; ++attempt) {
        TerminalEmulator* emulator = Emulator();
        if (!m_session || !ScreenHolds(emulator, &SourceScreenReader::IsSupportedScreen))
            break;
        TerminalKey key = TerminalKey::F3;
        int saveRow = 0, returnRow = 0;
        {
            // The rows are looked up under the lock, but the typing and the key come after the
            // block. The lock must not be held across a co_await, where the coroutine can be
            // suspended for as long as the host takes.
            const std::lock_guard lock(emulator->Screen().Lock());
            if (SourceScreenReader::IsKnownTitleScreen(emulator->Screen())) {
                saveRow = SourceScreenReader::TitleRowA(emulator->Screen());
                returnRow = SourceScreenReader::TitleRowB(emulator->Screen());
                key = TerminalKey::Enter;
            }
        }
        if (key == TerminalKey::Enter) {
            TypeIntoRowField(saveRow, QString::fromLatin1(save ? YesAnswer : NoAnswer));
            TypeIntoRowField(returnRow, QString::fromLatin1(NoAnswer));
        }
        try {
            co_await SendKeyAndWaitAsync(key, token);
        } catch (const platform::OperationCanceled&) {
            throw;
        } catch (const platform::InvalidOperationError&) {
            // A refused key or a slow host: unlock and try again.
            if (self && Emulator() != nullptr)
                Emulator()->ResetKeyboard();
        }
        ThrowIfGone(self);
    }
    // When the attempts are used up and the editor is still there, the user gets a notice and no
    // exception is raised. Code that needs the command line afterwards has to test the screen
    // itself, as the removal in WriteSourceMemberStepsAsync does.
    if (ScreenHolds(Emulator(), &SourceScreenReader::IsSupportedScreen))
        ShowNotice(Message(AutomationEditorNotLeftKey));
    else
        ClearStaleCommandLine();
}

// Moves the editor's window so that it starts at the given column. The possible spellings of the
// command are tried in turn, and after each Enter the column is read back from the screen, so
// success means what the editor shows and not what was typed.
QCoro::Task<bool> HostScreenAutomation::ShowColumnAsync(qint32 column, platform::CancellationToken token)
{
    QPointer<HostScreenAutomation> self(this);
    for (const QString& command : SourceScreenReader::NumberLabels(column)) {
        // The field is looked up again for each spelling, because the Enter before it brought a
        // new screen.
        ScreenFieldPtr field;
        if (TerminalEmulator* emulator = Emulator()) {
            const std::lock_guard lock(emulator->Screen().Lock());
            field = SourceScreenReader::HeaderField(emulator->Screen());
        }
        if (!field)
            continue;
        TypeIntoField(field, Padded(command, field->Length()));
        co_await SendKeyAndWaitAsync(TerminalKey::Enter, token);
        ThrowIfGone(self);
        if (ShownColumn(Emulator()) == column)
            co_return true;
    }
    // Also reached when no command field was found: the answer is still true if the window already
    // stands at the wanted column.
    co_return ShownColumn(Emulator()) == column;
}

// Typing and reading of the first window rely on the window starting at column 1. If the editor
// cannot be brought there, the exception carries the column it does show. MemberExistsAsync uses
// this exception type as a sign that the editor had opened.
QCoro::Task<void> HostScreenAutomation::EnsureFirstColumnAsync(platform::CancellationToken token)
{
    if (ShownColumn(Emulator()) == 1)
        co_return;
    QPointer<HostScreenAutomation> self(this);
    const bool shown = co_await ShowColumnAsync(1, token);
    ThrowIfGone(self);
    if (shown)
        co_return;
    KeepScreenReport();
    const qint32 column = ShownColumn(Emulator());
    const platform::LocalizedMessage message = Message(AutomationWrongColumnKey, {column});
    throw HostScreenException(message, column);
}

// Used when only one window is read, so that a cut line is reported and not returned short. With a
// text width of 71 it shows column 72 and raises if a line on that page has text there. Otherwise
// it goes back to column 1, which the caller needs before it pages on.
QCoro::Task<void> HostScreenAutomation::CheckNothingPastWindowAsync(qint32 textWidth, platform::CancellationToken token)
{
    // A line as long as the window may go on past it: look at the next columns.
    QPointer<HostScreenAutomation> self(this);
    const qint32 next = textWidth + 1;
    const bool shown = co_await ShowColumnAsync(next, token);
    ThrowIfGone(self);
    const qint32 column = ShownColumn(Emulator());
    if (!shown) {
        KeepScreenReport();
        const platform::LocalizedMessage message = Message(AutomationWrongColumnKey, {column});
        throw HostScreenException(message, column);
    }
    bool wide = false;
    if (TerminalEmulator* emulator = Emulator()) {
        const std::lock_guard lock(emulator->Screen().Lock());
        // Width 0 lets the place of the cut be found anew for this window, without relying on the
        // one found at column 1.
        const SourceCapture capture = CaptureShownLines(emulator->Screen(), 0);
        wide = std::any_of(capture.Lines().begin(), capture.Lines().end(),
            [](const SourceLine& line) { return !line.Text().isEmpty(); });
    }
    if (wide) {
        KeepScreenReport();
        const platform::LocalizedMessage message = Message(AutomationLineWiderThanEditorKey, {next});
        throw HostScreenException(message, next);
    }
    co_await EnsureFirstColumnAsync(token);
}

// Finds where new lines can be typed: for each row the editor opened for insertion, its longest
// input field of at least 40 cells. The minimum keeps shorter fields on the row from being taken
// for source text. An empty list means that no such row is open.
QList<ScreenFieldPtr> HostScreenAutomation::SourceInputFields() const
{
    const TerminalEmulator* emulator = Emulator();
    if (emulator == nullptr)
        return {};
    const ScreenBuffer& screen = emulator->Screen();
    const std::lock_guard lock(screen.Lock());
    const QList<int> rows = SourceScreenReader::InsertedLineRows(screen);
    const QList<ScreenFieldPtr> fields = screen.Fields();
    QList<ScreenFieldPtr> result;
    for (const int row : rows) {
        ScreenFieldPtr longest;
        for (const ScreenFieldPtr& field : fields) {
            if (!field->IsInput() || field->Length() < MinSourceFieldLength
                || field->DataStart() >= screen.Size().CellCount()
                || screen.Size().ToRowColumn(field->DataStart()).first != row)
                continue;
            if (!longest || field->Length() > longest->Length())
                longest = field;
        }
        if (longest)
            result.append(longest);
    }
    // Source lines are handed to the fields in list order, so the fields must run from the top of
    // the screen down or the member's lines would be mixed up.
    std::sort(result.begin(), result.end(),
        [](const ScreenFieldPtr& a, const ScreenFieldPtr& b) { return a->DataStart() < b->DataStart(); });
    return result;
}

QCoro::Task<void> HostScreenAutomation::InsertSourceLinesAsync(int count, platform::CancellationToken token)
{
    QPointer<HostScreenAutomation> self(this);
    int used = 0;
    for (int finder = 0; finder < 2; ++finder) {
        ScreenFieldPtr field;
        int row = 0;
        if (TerminalEmulator* emulator = Emulator()) {
            const std::lock_guard lock(emulator->Screen().Lock());
            row = finder == 0 ? SourceScreenReader::SourceAnchorRow(emulator->Screen())
                              : SourceScreenReader::FindHeaderRow(emulator->Screen());
            // The second try is skipped when it would land on the row already used, where the same
            // command has just brought nothing.
            if (row > 0 && row != used)
                field = SourceScreenReader::LeadingFieldOnRow(emulator->Screen(), row);
        } else {
            co_return;
        }
        if (!field)
            continue;
        used = row;
        TypeIntoField(field, Padded(QString::fromLatin1(InsertLinesCommand) + QString::number(count), field->Length()));
        co_await SendKeyAndWaitAsync(TerminalKey::Enter, token);
        ThrowIfGone(self);
        if (!SourceInputFields().isEmpty())
            co_return;
    }
}

// Types the member page by page: find the open lines, ask for more if needed, fill them in order,
// press Enter, and look again. Only as much of each line as its field holds goes in; lines wider
// than the window are completed in later passes. Any failure is raised, so a normal return means
// that all lines were typed.
QCoro::Task<void> HostScreenAutomation::WriteSourceLinesAsync(
    QStringList lines, AutomationProgress progress, platform::CancellationToken token)
{
    QPointer<HostScreenAutomation> self(this);
    const qint32 total = qint32(lines.size());
    qint32 index = 0;
    qint32 room = 0;
    while (index < total) {
        token.ThrowIfCancellationRequested();
        if (!ScreenHolds(Emulator(), &SourceScreenReader::IsSourceEditScreen))
            throw ScreenError(AutomationEditorClosedKey, {index + 1, total});
        QList<ScreenFieldPtr> fields = SourceInputFields();
        const qint32 remaining = total - index;
        // One open line is enough only for the last source line. With one field and 30 lines left,
        // more are requested; with one field and one line left, it is used as it is; with no
        // field, the request is made in either case.
        if (fields.size() < 2 && (remaining > 1 || fields.isEmpty())) {
            co_await InsertSourceLinesAsync(std::min(MaxInsertedLines, remaining), token);
            ThrowIfGone(self);
            QList<ScreenFieldPtr> more = SourceInputFields();
            if (more.size() > fields.size())
                fields = std::move(more);
        }
        if (fields.isEmpty()) {
            // The two messages differ in whether lines went in before: the first also tells how
            // many, the second says that not even the first line found a place.
            if (index > 0)
                throw ScreenError(AutomationNoInputLineKey, {index + 1, total, index});
            throw ScreenError(AutomationNoFirstInputLineKey, {index + 1, total});
        }
        // Measured on the first page only, as the shortest of its fields. With a room of 71, a
        // line of 100 characters has 71 typed in this pass and 29 left for the next one.
        if (index == 0) {
            // The editor's window: what a line shows of its text in this pass.
            room = qint32(
                (*std::min_element(fields.begin(), fields.end(), [](const ScreenFieldPtr& a, const ScreenFieldPtr& b) {
                    return a->Length() < b->Length();
                }))->Length());
        }
        const qint32 start = index;
        for (const ScreenFieldPtr& field : std::as_const(fields)) {
            if (index >= total)
                break;
            const QString& line = lines.at(index);
            // An empty line is typed as one blank. Typing an empty string would enter nothing and
            // leave the opened line untouched.
            TypeIntoField(field, line.isEmpty() ? QStringLiteral(" ") : line);
            ++index;
        }
        Report(progress, Message(MemberLinesTypedKey, {index, total}));
        co_await SendKeyAndWaitAsync(TerminalKey::Enter, token);
        ThrowIfGone(self);
        if (index == start)
            throw ScreenError(AutomationLineNotAcceptedKey, {index + 1, total});
    }
    // The columns past the window, in a pass of their own.
    if (room > 0 && std::any_of(lines.begin(), lines.end(), [room](const QString& line) { return line.size() > room; }))
        co_await WriteFurtherColumnsAsync(lines, room, token);
}

// Brings the first page into view and tells whether its top marker is really shown. It tries the
// cheapest way first: nothing if the marker is visible, then the TOP command, then PageUp until
// the marker appears or the page limit is reached.
QCoro::Task<bool> HostScreenAutomation::ShowTopAsync(platform::CancellationToken token)
{
    QPointer<HostScreenAutomation> self(this);
    const auto topShown = [this] {
        return ScreenHolds(Emulator(), [](const ScreenBuffer& screen) {
            return SourceScreenReader::CaptureSourceLines(screen, 0).TopMarkerSeen();
        });
    };
    if (topShown())
        co_return true;
    ScreenFieldPtr field;
    if (TerminalEmulator* emulator = Emulator()) {
        const std::lock_guard lock(emulator->Screen().Lock());
        field = SourceScreenReader::HeaderField(emulator->Screen());
    }
    if (field) {
        TypeIntoField(field, Padded(QString::fromLatin1(TopCommand), field->Length()));
        co_await SendKeyAndWaitAsync(TerminalKey::Enter, token);
        ThrowIfGone(self);
    }
    // An editor without the command pages back.
    for (int page = 0; page < EditorPageLimit && !topShown(); ++page) {
        co_await SendKeyAndWaitAsync(TerminalKey::PageUp, token);
        ThrowIfGone(self);
    }
    co_return topShown();
}

// Adds the text that did not fit into the first window, one full pass from top to bottom per
// window. With a window of 71 and a longest line of 150, the passes start at columns 72 and 143;
// the next start, 214, is past every line and ends the loop. Afterwards the window is back at
// column 1.
QCoro::Task<void> HostScreenAutomation::WriteFurtherColumnsAsync(
    QStringList lines, qint32 window, platform::CancellationToken token)
{
    QPointer<HostScreenAutomation> self(this);
    const qint32 total = qint32(lines.size());
    for (qint32 first = window + 1;
         std::any_of(lines.begin(), lines.end(), [first](const QString& line) { return line.size() >= first; });
         first += window) {
        const bool shown = co_await ShowColumnAsync(first, token);
        ThrowIfGone(self);
        if (!shown) {
            KeepScreenReport();
            const qint32 column = ShownColumn(Emulator());
            const platform::LocalizedMessage message = Message(AutomationWrongColumnKey, {column});
            throw HostScreenException(message, column);
        }
        const bool top = co_await ShowTopAsync(token);
        ThrowIfGone(self);
        if (!top)
            throw ScreenError(AutomationWindowsDifferKey, {first});
        // The member is this write's: its lines stand in order, their sequence numbers rising.
        qint32 index = -1;
        QString lastSequence;
        bool bottom = false;
        for (int page = 0; page < EditorPageLimit && !bottom; ++page) {
            token.ThrowIfCancellationRequested();
            QList<std::pair<ScreenFieldPtr, QString>> typing;
            {
                TerminalEmulator* emulator = Emulator();
                if (emulator == nullptr || !ScreenHolds(emulator, &SourceScreenReader::IsSourceEditScreen))
                    throw ScreenError(AutomationEditorClosedKey, {index + 2, total});
                const ScreenBuffer& screen = emulator->Screen();
                const std::lock_guard lock(screen.Lock());
                // Read from the same screen as the rows and before anything is typed, since the
                // Enter below may bring up a different one.
                bottom = SourceScreenReader::CaptureSourceLines(screen, 0).BottomMarkerSeen();
                const QStringList rows = screen.RowTexts();
                const QList<ScreenFieldPtr> fields = screen.Fields();
                for (qsizetype r = 0; r < rows.size(); ++r) {
                    const std::optional<SourceLine> shownLine = SourceScreenReader::TryParseSourceLine(rows[r]);
                    // Pages may overlap, and a row seen before must not count twice. If the last
                    // number was 0014.00 and the new page starts with it, that row is skipped and
                    // 0015.00 becomes the next line. The numbers have a fixed form, so comparing
                    // them as text keeps their order.
                    if (!shownLine || shownLine->SequenceNumber() <= lastSequence)
                        continue;
                    lastSequence = shownLine->SequenceNumber();
                    // The editor shows more lines than were written. Going on would put text on
                    // the wrong lines, so the pass stops.
                    if (++index >= total)
                        throw ScreenError(AutomationWindowsDifferKey, {first});
                    // The part of the line from this window's first column on. For column 72 that
                    // is everything after the first 71 characters, and empty for a shorter line,
                    // which is then left alone but still counted.
                    const QString rest = lines.at(index).mid(first - 1);
                    if (platform::TrimEnd(rest).isEmpty())
                        continue;
                    ScreenFieldPtr longest;
                    for (const ScreenFieldPtr& field : fields) {
                        if (field->IsInput() && field->Length() >= MinSourceFieldLength
                            && field->DataStart() < screen.Size().CellCount()
                            && screen.Size().ToRowColumn(field->DataStart()).first == int(r + 1)
                            && (!longest || field->Length() > longest->Length()))
                            longest = field;
                    }
                    if (!longest)
                        throw ScreenError(AutomationNoInputLineKey, {index + 1, total, index});
                    // Only collected here; the fields are typed into once the lock on the screen
                    // is released.
                    typing.append({longest, rest});
                }
            }
            for (const auto& [field, text] : std::as_const(typing))
                TypeIntoField(field, text);
            // Enter comes before PageDown so that the typed text is entered while its rows are
            // still shown. A page on which nothing was typed needs no Enter.
            if (!typing.isEmpty()) {
                co_await SendKeyAndWaitAsync(TerminalKey::Enter, token);
                ThrowIfGone(self);
            }
            if (!bottom) {
                co_await SendKeyAndWaitAsync(TerminalKey::PageDown, token);
                ThrowIfGone(self);
            }
        }
        // The opposite case: the editor showed fewer lines than were written, or the page limit
        // came before the end marker. With 3 lines the index must have reached 2.
        if (index + 1 != total)
            throw ScreenError(AutomationWindowsDifferKey, {first});
    }
    co_await EnsureFirstColumnAsync(token);
}

// Reads the whole member once more through the window that starts at the given column. It begins
// at the top so that the result has one entry per member line, blank ones included, which lets the
// caller join the windows by position. The caller puts the window back to column 1.
QCoro::Task<QList<SourceLine>> HostScreenAutomation::ReadWindowAsync(
    qint32 firstColumn, platform::CancellationToken token)
{
    QPointer<HostScreenAutomation> self(this);
    const bool shown = co_await ShowColumnAsync(firstColumn, token);
    ThrowIfGone(self);
    if (!shown) {
        KeepScreenReport();
        const qint32 column = ShownColumn(Emulator());
        const platform::LocalizedMessage message = Message(AutomationWrongColumnKey, {column});
        throw HostScreenException(message, column);
    }
    const bool top = co_await ShowTopAsync(token);
    ThrowIfGone(self);
    if (!top)
        throw ScreenError(AutomationWindowsDifferKey, {firstColumn});
    QList<SourceLine> joined;
    qint32 width = 0;
    for (int page = 0; page < EditorPageLimit; ++page) {
        SourceCapture capture;
        {
            const ScreenBuffer& screen = Emulator()->Screen();
            const std::lock_guard lock(screen.Lock());
            capture = CaptureShownLines(screen, width);
        }
        if (capture.Width() > 0)
            width = capture.Width();
        const QList<SourceLine> added = JoinPage(joined, capture.Lines());
        joined.append(added);
        // A page after the first that adds nothing means PageDown no longer moves, so the loop
        // ends even when no end marker was recognized.
        if (capture.BottomMarkerSeen() || (page > 0 && added.isEmpty()))
            break;
        co_await SendKeyAndWaitAsync(TerminalKey::PageDown, token);
        ThrowIfGone(self);
    }
    co_return joined;
}

// --- Member operations --------------------------------------------------------------------

QCoro::Task<bool> HostScreenAutomation::MemberExistsAsync(
    QString library, QString file, QString member, platform::CancellationToken token)
{
    // The names are taken by value because a coroutine keeps its parameters in its own frame. A
    // reference could be left dangling once the caller goes on after the first wait.
    const QString command = HostCommandText::CheckMember(library, file, member);
    QPointer<HostScreenAutomation> self(this);
    const FieldTextMatch match = co_await RunCommandAsync(command, token);
    ThrowIfGone(self);
    // The match compares the command line after Enter with the command sent. Empty means that the
    // host took the command, Equal that it is still standing there, Different that the line holds
    // something else and proves neither.
    if (match == FieldTextMatch::Empty)
        co_return true;
    if (match == FieldTextMatch::Equal) {
        // The host kept the command: it refused the check, in whatever language it says why.
        // Missing, then: a member that is there after all (a lock, no authority) makes the add
        // that follows fail with the host's own words, and nothing is written.
        ClearStaleCommandLine();
        co_return false;
    }
    // Neither taken nor refused: the editor tells.
    try {
        co_await ReadSourceMemberStepsAsync(library, file, member, {}, token);
    } catch (const HostScreenException&) {
        co_return true; // it opened: the member is there
    } catch (const platform::OperationCanceled&) {
        throw;
    } catch (const platform::InvalidOperationError&) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> HostScreenAutomation::PrepareSourceFileStepsAsync(
    QString library, QString file, QString member, AutomationProgress progress, platform::CancellationToken token)
{
    // Creates the member in a fixed order: check, library, file, member. An existing member is
    // raised as an error before anything is created, which is what lets a write treat the member
    // as its own afterwards.
    if (!m_session || Emulator() == nullptr)
        throw NotConnectedError();
    // Every command is built, and its names checked, before the first is typed.
    const QString createLibrary = HostCommandText::CreateLibrary(library);
    const QString createFile = HostCommandText::CreateSourceFile(library, file);
    const QString addMember = HostCommandText::AddSourceMember(library, file, member);
    QPointer<HostScreenAutomation> self(this);
    Report(progress, Message(MemberCheckingKey));
    if (co_await MemberExistsAsync(library, file, member, token))
        throw ScreenError(MemberExistsKey, {library, file, member});
    ThrowIfGone(self);
    Report(progress, Message(MemberCreatingFileKey));
    // An existing library or file is fine: their refusals do not count. One the host took is
    // new, and said, so that a caller can name what it made.
    if (co_await RunCommandAsync(createLibrary, token) == FieldTextMatch::Empty)
        Report(progress, Message(MemberCreatedLibraryKey, {ObjectNameRules::Normalize(library)}));
    ThrowIfGone(self);
    // A refused command stays on the line, so the line is cleared before the next command is
    // typed.
    ClearStaleCommandLine();
    if (co_await RunCommandAsync(createFile, token) == FieldTextMatch::Empty)
        Report(progress,
            Message(MemberCreatedFileKey, {ObjectNameRules::Normalize(library), ObjectNameRules::Normalize(file)}));
    ThrowIfGone(self);
    ClearStaleCommandLine();
    Report(progress, Message(MemberAddingKey, {member}));
    const FieldTextMatch added = co_await RunCommandAsync(addMember, token);
    ThrowIfGone(self);
    Report(progress, Message(MemberCheckingResultKey));
    if (added == FieldTextMatch::Empty)
        co_return;
    // The line proves nothing here, so the member is looked for once more. Only a check the host
    // refused counts as missing; an unclear second answer passes as success.
    if (added == FieldTextMatch::Different) {
        const FieldTextMatch check
            = co_await RunCommandAsync(HostCommandText::CheckMember(library, file, member), token);
        ThrowIfGone(self);
        if (check != FieldTextMatch::Equal)
            co_return;
        KeepScreenReport();
        const QString hostMessage = MessageLineText();
        ClearStaleCommandLine();
        if (!hostMessage.isNull())
            throw ScreenError(MemberMissingAfterAddKey, {library, file, member, hostMessage});
        throw ScreenError(MemberMissingAfterAddShortKey, {library, file, member});
    }
    // The host kept the add command, so no member was made. The screen report and the host's
    // message are taken before the command line is cleared, while the refusal is still shown.
    KeepScreenReport();
    const QString hostMessage = MessageLineText();
    ClearStaleCommandLine();
    if (!hostMessage.isNull())
        throw ScreenError(MemberAddFailedKey, {library, file, member, hostMessage});
    throw ScreenError(MemberAddFailedShortKey, {library, file, member});
}

// Sets the type and the text of a member that must already exist; it creates none. Both commands
// are built before the first is sent.
QCoro::Task<void> HostScreenAutomation::AddMemberStepsAsync(
    QString library, QString file, QString member, QString sourceType, QString text, platform::CancellationToken token)
{
    const QString typeCommand = HostCommandText::ChangeMemberType(library, file, member, sourceType);
    const QString textCommand = HostCommandText::ChangeMemberText(library, file, member, text);
    QPointer<HostScreenAutomation> self(this);
    if (co_await RunCommandAsync(typeCommand, token) == FieldTextMatch::Equal) {
        const QString hostMessage = CaptureFailureContext();
        throw ScreenErrorWithHostMessage(
            Message(MemberChangeTypeFailedKey, {typeCommand, library, file, member}), hostMessage);
    }
    ThrowIfGone(self);
    // The text is optional: a null command skips it. A refusal of the text raises nothing, unlike
    // one of the type, and the command is merely cleared from the line.
    if (!textCommand.isNull()) {
        co_await RunCommandAsync(textCommand, token);
        ThrowIfGone(self);
        ClearStaleCommandLine();
    }
}

// Opens the member for display, reads it from the first window, joins further windows if asked,
// and leaves the editor before any failure is raised. With joinedColumns at 0 or less, only the
// first window is read and a line that goes on past it is an error; above 0, at least that many
// columns are read.
QCoro::Task<QStringList> HostScreenAutomation::ReadSourceMemberStepsAsync(QString library, QString file, QString member,
    AutomationProgress progress, platform::CancellationToken token, qint32 joinedColumns)
{
    const bool joinWindows = joinedColumns > 0;
    if (!m_session || Emulator() == nullptr)
        throw NotConnectedError();
    const QString open = HostCommandText::OpenSourceEditor(library, file, member, false);
    QPointer<HostScreenAutomation> self(this);
    Report(progress, Message(MemberOpeningKey));
    // A command the host kept on the line was refused: no editor is coming.
    const FieldTextMatch opened = co_await RunCommandAsync(open, token);
    ThrowIfGone(self);
    if (opened == FieldTextMatch::Equal || !co_await WaitForSourceScreenAsync(token))
        throw ScreenErrorWithHostMessage(
            Message(MemberCannotOpenKey, {library, file, member}), CaptureFailureContext());
    ThrowIfGone(self);

    QList<SourceLine> joined;
    QStringList texts;
    // The exception is kept and raised later, because C++ does not allow co_await inside a catch
    // handler and leaving the editor needs one.
    std::exception_ptr failure;
    try {
        co_await EnsureFirstColumnAsync(token);
        ThrowIfGone(self);
        qint32 width = 0;
        // The window's width once a line fills it.
        qint32 filledWindow = 0;
        for (int page = 0; page < EditorPageLimit; ++page) {
            SourceCapture capture;
            {
                const ScreenBuffer& screen = Emulator()->Screen();
                const std::lock_guard lock(screen.Lock());
                capture = CaptureShownLines(screen, width);
            }
            // A last page of the end marker alone has no width: keep the one found.
            if (capture.Width() > 0)
                width = capture.Width();
            // A first page without content ends the reading with nothing joined, which is raised
            // as an error once the editor is left.
            if (page == 0 && !capture.HasContent())
                break;
            // With a width of 79, the text takes 79 - 8 = 71 columns. A line of 71 characters
            // fills them and may go on out of sight, so it either asks for the next window or has
            // the columns behind it checked.
            const qint32 textWidth = width - SequenceAreaWidth;
            if (textWidth > 0
                && std::any_of(capture.Lines().begin(), capture.Lines().end(),
                    [textWidth](const SourceLine& line) { return line.Text().size() >= textWidth; })) {
                if (joinWindows) {
                    filledWindow = textWidth;
                } else {
                    co_await CheckNothingPastWindowAsync(textWidth, token);
                    ThrowIfGone(self);
                }
            }
            const QList<SourceLine> added = JoinPage(joined, capture.Lines());
            joined.append(added);
            Report(progress, Message(MemberLinesReadKey, {qint32(joined.size())}));
            if (capture.BottomMarkerSeen() || (page > 0 && added.isEmpty()))
                break;
            co_await SendKeyAndWaitAsync(TerminalKey::PageDown, token);
            ThrowIfGone(self);
        }
        for (const SourceLine& line : std::as_const(joined))
            texts.append(line.Text());
        // The next windows: as far as the columns asked for, and on while a line fills its
        // window (a line blank in one window may go on in the next, so every line takes each
        // window's text), joined by the line's place once every window shows the same lines.
        const qint32 window = width - SequenceAreaWidth;
        bool goesOn = filledWindow > 0;
        qint32 first = window + 1;
        // With a window of 71 and 100 columns asked for, the window at 72 is read. The next would
        // start at 143, past the 100, and is read only if some line filled the window before it.
        for (; joinWindows && window > 0 && (first <= joinedColumns || goesOn); first += window) {
            const QList<SourceLine> shown = co_await ReadWindowAsync(first, token);
            ThrowIfGone(self);
            // The windows are joined by position, so each must show the same number of lines with
            // the same sequence numbers. A difference would attach text to the wrong line and is
            // raised instead.
            if (shown.size() != joined.size())
                throw ScreenError(AutomationWindowsDifferKey, {first});
            goesOn = false;
            for (qsizetype i = 0; i < shown.size(); ++i) {
                if (shown[i].SequenceNumber() != joined[i].SequenceNumber())
                    throw ScreenError(AutomationWindowsDifferKey, {first});
                const QString& more = shown[i].Text();
                // The text so far is filled with blanks up to the column before this window, so
                // that the new part keeps its place: "ABC" continued at column 72 is padded to 71
                // characters first. A line blank in this window gets no padding.
                if (!more.isEmpty())
                    texts[i] = texts[i].leftJustified(first - 1, u' ') + more;
                goesOn = goesOn || more.size() >= window;
            }
        }
        // True only if at least one further window was read; otherwise the editor still stands at
        // column 1.
        if (first > window + 1) {
            co_await EnsureFirstColumnAsync(token);
            ThrowIfGone(self);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    ThrowIfGone(self);

    Report(progress, Message(MemberClosingKey));
    std::exception_ptr leaving;
    try {
        // Leaving is not cancelled: the user gets the command line back in any case (the
        // keys are bounded by the key wait); a cancel ends the read right after it.
        co_await ReturnToKnownScreenAsync(false, platform::CancellationToken());
    } catch (...) {
        leaving = std::current_exception();
    }
    ThrowIfGone(self);
    // The order decides what the caller learns: the reading failure first, then the failure to
    // leave, then a cancel, and last that the member held nothing.
    if (failure)
        std::rethrow_exception(failure);
    if (leaving)
        std::rethrow_exception(leaving);
    token.ThrowIfCancellationRequested();
    if (joined.isEmpty())
        throw ScreenError(MemberNothingReadKey, {library, file, member});
    co_return texts;
}

QCoro::Task<QStringList> HostScreenAutomation::WriteSourceMemberStepsAsync(QString library, QString file,
    QString member, QString sourceType, QStringList lines, QString text, AutomationProgress progress,
    platform::CancellationToken token)
{
    // Writes in stages: check all input, create the member, type and save, read it back, set its
    // attributes. Anything that goes wrong after the creation leads to the removal at the end.
    if (!m_session || Emulator() == nullptr)
        throw NotConnectedError();
    // Refused before anything is typed: bad names or type, a control character (a tab would
    // move the cursor), a character the host's code page does not have, a line longer than a
    // source record. Nothing is replaced. The editor keeps no trailing blanks: neither do we.
    const QString open = HostCommandText::OpenSourceEditor(library, file, member, true);
    // Called only for its checks on the names and the type; the command it returns is not used
    // here.
    HostCommandText::ChangeMemberType(library, file, member, sourceType);
    {
        const EbcdicCodec& codec = Emulator()->Screen().Codec();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Trimmed before it is measured, so trailing blanks do not make a line too long. The
            // trimmed lines are the ones typed later and measured for the reading back.
            lines[i] = platform::TrimEnd(lines.at(i));
            if (lines.at(i).size() > MaxSourceLineLength)
                throw ScreenError(
                    AutomationLineTooLongKey, {qint32(i + 1), qint32(lines.at(i).size()), MaxSourceLineLength});
            for (const QChar c : lines.at(i)) {
                if (c.unicode() < 32 || (c.unicode() >= 127 && c.unicode() <= 159))
                    throw ScreenError(MemberLineControlCharacterKey, {qint32(i + 1)});
                if (!codec.CanEncode(c))
                    throw ScreenError(MemberLineNotEncodableKey, {qint32(i + 1), QString(c)});
            }
        }
    }
    QPointer<HostScreenAutomation> self(this);
    // Stands outside the try block on purpose of its effect: when the member is found to exist
    // already, the exception leaves from here and the removal below is not reached.
    co_await PrepareSourceFileStepsAsync(library, file, member, progress, token);
    ThrowIfGone(self);

    // From here the member is this run's: a failure removes it again.
    std::exception_ptr failure;
    QStringList readBack;
    try {
        Report(progress, Message(MemberOpeningEditorKey));
        const FieldTextMatch opened = co_await RunCommandAsync(open, token);
        ThrowIfGone(self);
        if (opened == FieldTextMatch::Equal || !co_await WaitForSourceScreenAsync(token))
            throw ScreenErrorWithHostMessage(
                Message(MemberCannotEditKey, {library, file, member}), CaptureFailureContext());
        ThrowIfGone(self);
        // Becomes true only after the last line and its further columns went in. It decides the
        // answer on the exit screen, so a write that stopped halfway is left without saving.
        bool saved = false;
        std::exception_ptr writing;
        try {
            co_await EnsureFirstColumnAsync(token);
            ThrowIfGone(self);
            co_await WriteSourceLinesAsync(lines, progress, token);
            ThrowIfGone(self);
            saved = true;
        } catch (const platform::InvalidOperationError&) {
            // The report has to be kept now, while the screen that caused the failure is still
            // shown; leaving the editor replaces it.
            if (self)
                KeepScreenReport();
            writing = std::current_exception();
        } catch (...) {
            writing = std::current_exception();
        }
        ThrowIfGone(self);
        Report(progress, Message(saved ? MemberSavingKey : MemberDiscardingKey));
        std::exception_ptr leaving;
        try {
            // Not cancelled either: a canceled write still leaves the editor unsaved.
            co_await ReturnToKnownScreenAsync(saved, platform::CancellationToken());
        } catch (...) {
            leaving = std::current_exception();
        }
        ThrowIfGone(self);
        if (writing)
            std::rethrow_exception(writing);
        if (leaving)
            std::rethrow_exception(leaving);
        // A cancel noticed only here comes after the save. It is caught by the outer handler like
        // any other failure, and the saved member is removed.
        token.ThrowIfCancellationRequested();
        Report(progress, Message(MemberVerifyingKey));
        // Every column written is read back, through as many windows as it takes.
        qint32 widest = 1;
        for (const QString& line : std::as_const(lines))
            widest = std::max(widest, qint32(line.size()));
        readBack = co_await ReadSourceMemberStepsAsync(library, file, member, progress, token, widest);
        ThrowIfGone(self);
        Report(progress, Message(MemberSettingAttributesKey, {sourceType}));
        // Comes last and still inside the try block, so a refused type also removes the member,
        // although its text was already saved and read.
        co_await AddMemberStepsAsync(library, file, member, sourceType, text, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return readBack;
    ThrowIfGone(self);

    // Remove what this run created, whatever the token says; name it when that fails too.
    const QString remove = HostCommandText::RemoveMember(library, file, member);
    bool removed = false;
    try {
        // The command can be typed only where there is a command line, so nothing is sent while
        // the editor or its exit screen is still up. The member then counts as not removed.
        if (m_session && Emulator() != nullptr && !ScreenHolds(Emulator(), &SourceScreenReader::IsSupportedScreen))
            removed = co_await RunCommandAsync(remove, platform::CancellationToken()) == FieldTextMatch::Empty;
    } catch (...) {
        removed = false;
    }
    ThrowIfGone(self);
    if (!removed)
        ClearStaleCommandLine();
    // With the member gone, the first failure is passed on unchanged.
    if (removed)
        std::rethrow_exception(failure);
    // Raised again only to sort it by type. The two known types are replaced by one of the same
    // type whose message holds the first message and the remove command, with the reported column
    // kept. An exception of another type goes through as it is.
    try {
        std::rethrow_exception(failure);
    } catch (const HostScreenException& e) {
        const platform::LocalizedMessage message
            = Message(MemberNotRemovedKey, {QVariant::fromValue(e.UserMessage()), remove});
        throw HostScreenException(message, e.ReportedColumn());
    } catch (const SessionAutomationError& e) {
        const platform::LocalizedMessage message
            = Message(MemberNotRemovedKey, {QVariant::fromValue(e.UserMessage()), remove});
        throw SessionAutomationError(message);
    }
}

// --- The interface ------------------------------------------------------------------------

QCoro::Task<void> HostScreenAutomation::PrepareSourceFileAsync(
    QString library, QString file, QString member, AutomationProgress progress, platform::CancellationToken token)
{
    // The scope object lives in the coroutine's frame and so covers the whole operation, waits
    // included. The steps called below take none of their own, which is why they can call each
    // other.
    const AutomationScope running(*this);
    co_await PrepareSourceFileStepsAsync(library, file, member, std::move(progress), token);
}

// Despite its general name it only answers whether the member exists. The check may open and leave
// the editor when the command line gives no clear answer.
QCoro::Task<bool> HostScreenAutomation::RunMemberCommandAsync(
    QString library, QString file, QString member, platform::CancellationToken token)
{
    const AutomationScope running(*this);
    if (!m_session || Emulator() == nullptr)
        throw NotConnectedError();
    co_return co_await MemberExistsAsync(library, file, member, token);
}

QCoro::Task<FieldTextMatch> HostScreenAutomation::RemoveMemberAsync(
    QString library, QString file, QString member, platform::CancellationToken token)
{
    const AutomationScope running(*this);
    if (!m_session || Emulator() == nullptr)
        throw NotConnectedError();
    // The match is handed back as it is: Empty when the host took the removal, Equal when it kept
    // the command. A refusal raises no exception here, so the caller has to look at the result.
    co_return co_await RunCommandAsync(HostCommandText::RemoveMember(library, file, member), token);
}

QCoro::Task<void> HostScreenAutomation::AddMemberAsync(
    QString library, QString file, QString member, QString sourceType, QString text, platform::CancellationToken token)
{
    const AutomationScope running(*this);
    // Tested here because AddMemberStepsAsync does not test the session itself, unlike the steps
    // for preparing, reading and writing.
    if (!m_session || Emulator() == nullptr)
        throw NotConnectedError();
    co_await AddMemberStepsAsync(library, file, member, sourceType, text, token);
}

QCoro::Task<QStringList> HostScreenAutomation::ReadSourceMemberAsync(
    QString library, QString file, QString member, AutomationProgress progress, platform::CancellationToken token)
{
    const AutomationScope running(*this);
    co_return co_await ReadSourceMemberStepsAsync(library, file, member, std::move(progress), token);
}

QCoro::Task<QStringList> HostScreenAutomation::WriteSourceMemberAsync(QString library, QString file, QString member,
    QString sourceType, QStringList lines, QString text, AutomationProgress progress, platform::CancellationToken token)
{
    const AutomationScope running(*this);
    // The result is the text as read back from the host after saving, not the list passed in.
    co_return co_await WriteSourceMemberStepsAsync(
        library, file, member, sourceType, std::move(lines), text, std::move(progress), token);
}

} // namespace keel
