// The input side: keys, text, taps and drags, the Control+wheel zoom, copy and paste, and the
// soft keyboard's queries. A key press that the key map knows is consumed whole, so its text
// (the "+" of the keypad's Field+ key) is never typed.

#include "vitrine/terminal/terminal_control.h"

#include "keel/terminal/screen_token_scanner.h"
#include "platform/async.h"
#include "platform/text.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/view_model_base.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace vitrine {

using keel::EditResult;
using keel::TerminalEmulator;

namespace {

bool IsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x1F || (u >= 0x7F && u <= 0x9F);
}

platform::LocalizedMessage NoticeOf(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// The selected block clipped to the screen (which may have shrunk since the selection was
// made): top, left, rows, columns; none when nothing of it is left.
struct Block {
    int top;
    int left;
    int rows;
    int columns;
};

std::optional<Block> NormalisedBlock(
    const TerminalControl::Cell& anchor, const TerminalControl::Cell& end, keel::ScreenSize size)
{
    const int top = std::max(1, std::min(anchor.row, end.row));
    const int left = std::max(1, std::min(anchor.column, end.column));
    const int bottom = std::min(size.Rows(), std::max(anchor.row, end.row));
    const int right = std::min(size.Columns(), std::max(anchor.column, end.column));
    if (bottom < top || right < left)
        return std::nullopt;
    return Block{top, left, bottom - top + 1, right - left + 1};
}

} // namespace

template <typename Handler>
bool TerminalControl::Guarded(const char* what, Handler&& handler)
{
    try {
        return handler();
    } catch (...) {
        platform::ReportUnhandledException(
            QStringLiteral("TerminalControl ") + QLatin1String(what), std::current_exception());
        return true;
    }
}

// ---- notices and commands ----

void TerminalControl::SetNoticeFor(EditResult result)
{
    // clang-format off
    switch (result) {
    case EditResult::Ok:                ShowNotice(platform::LocalizedMessage::Empty()); return;
    case EditResult::KeyboardLocked:    ShowNotice(NoticeOf(KeyboardLockedKey)); return;
    case EditResult::NotInputField:     ShowNotice(NoticeOf(NotInputFieldKey)); return;
    case EditResult::CharacterRejected: ShowNotice(NoticeOf(CharacterRejectedKey)); return;
    case EditResult::FieldFull:         ShowNotice(NoticeOf(FieldFullKey)); return;
    case EditResult::InsertFull:        ShowNotice(NoticeOf(InsertFullKey)); return;
    case EditResult::NotInCodePage:     ShowNotice(NoticeOf(NotInCodePageKey)); return;
    }
    // clang-format on
}

void TerminalControl::SendAid(keel::TerminalKey key)
{
    ShowNotice(platform::LocalizedMessage::Empty());
    const QVariant parameter = QVariant::fromValue(key);
    if (auto* asyncCommand = qobject_cast<AsyncCommand*>(m_keyCommand.data())) {
        if (asyncCommand->CanExecute())
            asyncCommand->Execute(parameter);
    } else if (auto* command = qobject_cast<Command*>(m_keyCommand.data())) {
        if (command->CanExecute())
            command->Execute(parameter);
    }
}

// The cursor may have moved (scrolled into view, the input method told) and the screen
// changed: the changed rows are painted again, and the session takes the new state in.
void TerminalControl::AfterLocalEdit()
{
    ScreenChanged();
    Q_EMIT screenEdited();
    if (m_session)
        m_session->RefreshStatus();
}

// ---- keys and text ----

bool TerminalControl::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_emulator == nullptr)
        return false;
    if (const std::optional<keel::TerminalKey> aid = TerminalKeyMap::TryGetTerminalKey(key, modifiers)) {
        SendAid(*aid);
        return true;
    }
    const TerminalKeyAction action = TerminalKeyMap::GetAction(key, modifiers);
    switch (action) {
    case TerminalKeyAction::None:
        return false;
    case TerminalKeyAction::Copy:
        copy();
        break;
    case TerminalKeyAction::Paste:
        paste();
        break;
    case TerminalKeyAction::SelectAll:
        SelectAll();
        break;
    default:
        ApplyAction(*m_emulator, action);
        ClearSelection();
        AfterLocalEdit();
        break;
    }
    RestartBlink();
    return true;
}

void TerminalControl::ApplyAction(TerminalEmulator& emulator, TerminalKeyAction action)
{
    const int columns = emulator.Screen().Size().Columns();
    // clang-format off
    switch (action) {
    case TerminalKeyAction::Tab:               emulator.Tab(); break;
    case TerminalKeyAction::Backtab:           emulator.Backtab(); break;
    case TerminalKeyAction::Backspace:         emulator.Backspace(); break;
    case TerminalKeyAction::FieldExit:         emulator.FieldExit(); break;
    case TerminalKeyAction::Reset:             emulator.ResetKeyboard(); break;
    case TerminalKeyAction::CursorLeft:        emulator.MoveCursor(-1); break;
    case TerminalKeyAction::CursorRight:       emulator.MoveCursor(+1); break;
    case TerminalKeyAction::CursorUp:          emulator.MoveCursor(-columns); break;
    case TerminalKeyAction::CursorDown:        emulator.MoveCursor(+columns); break;
    case TerminalKeyAction::FirstInputField:   emulator.MoveToFirstInputField(); break;
    case TerminalKeyAction::FieldPlus:         emulator.FieldPlus(); break;
    case TerminalKeyAction::FieldMinus:        emulator.FieldMinus(); break;
    case TerminalKeyAction::Dup:               emulator.Dup(); break;
    case TerminalKeyAction::ToggleInsert:      emulator.ToggleInsertMode(); break;
    case TerminalKeyAction::DeleteChar:        emulator.DeleteChar(); break;
    case TerminalKeyAction::EraseToEndOfField: emulator.EraseToEndOfField(); break;
    default:                                   break;
    }
    // clang-format on
}

bool TerminalControl::OnTextInput(const QString& text)
{
    if (m_emulator == nullptr || text.isEmpty())
        return false;
    bool typed = false;
    for (QChar c : text) {
        if (IsControl(c))
            continue;
        // Typing goes on after a refusal: the notice tells the result of the last character.
        SetNoticeFor(m_emulator->TypeChar(c));
        typed = true;
    }
    if (typed)
        AfterLocalEdit();
    RestartBlink();
    return true;
}

void TerminalControl::keyPressEvent(QKeyEvent* event)
{
    const bool handled = Guarded("key", [&] {
        if (OnKeyDown(event->key(), event->modifiers()))
            return true;
        // Control with a letter is a shortcut, never text (Control with Alt may be AltGr).
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier))
            return false;
        return OnTextInput(event->text());
    });
    event->setAccepted(handled);
}

bool TerminalControl::event(QEvent* event)
{
    // A mapped key belongs to the terminal, not to a shortcut of the window around it.
    if (event->type() == QEvent::ShortcutOverride && m_emulator != nullptr) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (TerminalKeyMap::TryGetTerminalKey(key->key(), key->modifiers())
            || TerminalKeyMap::GetAction(key->key(), key->modifiers()) != TerminalKeyAction::None) {
            event->accept();
            return true;
        }
    }
    return QQuickPaintedItem::event(event);
}

void TerminalControl::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text counts; a composition in progress is not shown.
    Guarded("input method", [&] { return OnTextInput(event->commitString()); });
    event->accept();
}

QVariant TerminalControl::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QVariant answer = m_textInputClient.Query(query, m_emulator != nullptr);
    return answer.isValid() ? answer : QQuickPaintedItem::inputMethodQuery(query);
}

// ---- pointer ----

std::optional<TerminalControl::Cell> TerminalControl::HitTest(QPointF point) const
{
    if (m_emulator == nullptr || m_cellWidth <= 0 || m_cellHeight <= 0)
        return std::nullopt;
    const keel::ScreenSize size = m_emulator->Screen().Size();
    const double column = std::floor((point.x() - m_originX) / m_cellWidth) + 1;
    const double row = std::floor((point.y() - m_originY) / m_cellHeight) + 1;
    if (row < 1 || row > size.Rows() || column < 1 || column > size.Columns())
        return std::nullopt;
    return Cell{int(row), int(column)};
}

bool TerminalControl::OnPointerPressed(QPointF point)
{
    forceActiveFocus(Qt::MouseFocusReason);
    if (m_emulator == nullptr)
        return false;
    const std::optional<Cell> cell = HitTest(point);
    if (!cell)
        return false;
    const keel::ScreenBuffer& screen = m_emulator->Screen();
    if (const std::optional<keel::ScreenToken> token
        = keel::ScreenTokenScanner::FindAt(screen, cell->row, cell->column)) {
        ClearSelection();
        SendAid(token->Key());
        return true;
    }
    m_emulator->SetCursorPosition(screen.Size().ToOffset(cell->row, cell->column));
    if (m_isPanMode)
        m_panStart = point;
    else
        SetSelection(cell, cell);
    m_pointerPressed = true;
    setKeepMouseGrab(true);
    RestartBlink();
    AfterLocalEdit();
    return true;
}

void TerminalControl::OnPointerMoved(QPointF point)
{
    if (!m_pointerPressed)
        return;
    if (m_panStart) {
        const QPointF delta = point - *m_panStart;
        m_panStart = point;
        PanBy(delta);
        return;
    }
    const std::optional<Cell> cell = HitTest(point);
    if (cell && m_selectionEnd != cell)
        SetSelection(m_selectionAnchor, cell);
}

void TerminalControl::OnPointerReleased()
{
    if (!m_pointerPressed)
        return;
    m_pointerPressed = false;
    m_panStart.reset();
    setKeepMouseGrab(false);
    // A tap leaves no selection; a drag over two or more cells keeps its block.
    if (m_selectionAnchor == m_selectionEnd)
        ClearSelection();
}

bool TerminalControl::OnPointerWheelChanged(double notches, Qt::KeyboardModifiers modifiers)
{
    if (m_emulator == nullptr || !modifiers.testFlag(Qt::ControlModifier))
        return false;
    const double zoom = std::isfinite(m_zoom) ? m_zoom : MinimumZoom;
    SetZoom(std::clamp(zoom + notches * ZoomStep, MinimumZoom, MaximumZoom));
    return true;
}

void TerminalControl::mousePressEvent(QMouseEvent* event)
{
    event->setAccepted(Guarded("press", [&] { return OnPointerPressed(event->position()); }));
}

void TerminalControl::mouseMoveEvent(QMouseEvent* event)
{
    Guarded("move", [&] {
        OnPointerMoved(event->position());
        return true;
    });
    event->accept();
}

void TerminalControl::mouseReleaseEvent(QMouseEvent* event)
{
    Guarded("release", [&] {
        OnPointerReleased();
        return true;
    });
    event->accept();
}

void TerminalControl::mouseUngrabEvent()
{
    // The pointer was taken away mid-gesture: end it as a release would.
    OnPointerReleased();
}

void TerminalControl::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / WheelNotch;
    event->setAccepted(Guarded("wheel", [&] { return OnPointerWheelChanged(notches, event->modifiers()); }));
}

// ---- selection and clipboard ----

void TerminalControl::SetSelection(std::optional<Cell> anchor, std::optional<Cell> end)
{
    if (m_selectionAnchor == anchor && m_selectionEnd == end)
        return;
    m_selectionAnchor = anchor;
    m_selectionEnd = end;
    Q_EMIT selectionChanged();
    update();
}

void TerminalControl::SelectAll()
{
    if (m_emulator == nullptr)
        return;
    const keel::ScreenSize size = m_emulator->Screen().Size();
    SetSelection(Cell{1, 1}, Cell{size.Rows(), size.Columns()});
}

void TerminalControl::ClearSelection()
{
    if (m_selectionAnchor)
        SetSelection(std::nullopt, std::nullopt);
}

void TerminalControl::copy()
{
    platform::FireAndForget(CopyAsync(), QStringLiteral("TerminalControl copy"));
}

void TerminalControl::paste()
{
    platform::FireAndForget(PasteAsync(), QStringLiteral("TerminalControl paste"));
}

QCoro::Task<void> TerminalControl::CopyAsync()
{
    std::optional<Block> block;
    if (m_emulator != nullptr && HasSelection())
        block = NormalisedBlock(*m_selectionAnchor, *m_selectionEnd, m_emulator->Screen().Size());
    if (!block) {
        ShowNotice(NoticeOf(NothingSelectedKey));
        co_return;
    }
    // Always a rectangle of the screen; hidden fields read as blanks.
    const QString text = m_emulator->ReadScreenBlock(block->top, block->left, block->rows, block->columns);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        co_return;
    clipboard->setText(text);
    ShowNotice(NoticeOf(RowsCopiedKey, {qint32(block->rows)}));
}

QCoro::Task<void> TerminalControl::PasteAsync()
{
    if (m_emulator == nullptr)
        co_return;
    TerminalEmulator& emulator = *m_emulator;
    if (emulator.KeyboardLocked()) {
        ShowNotice(NoticeOf(KeyboardLockedKey));
        co_return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard != nullptr ? clipboard->text() : QString();
    if (text.isEmpty()) {
        ShowNotice(NoticeOf(ClipboardEmptyKey));
        co_return;
    }

    // One line per input field, each ended by a tab to the next. Every character that does
    // not reach the screen is counted, so the notice never reports a partial paste as whole:
    // refusals, what a full field leaves over, and control characters inside a line. Once the
    // tabs come round to a field this paste has filled, the rest is not typed, so that a
    // long clipboard does not overwrite its own first lines. An empty line only tabs.
    const QStringList lines = platform::ReplaceLineEndings(text, QStringLiteral("\n")).split(QLatin1Char('\n'));
    std::unordered_set<int> filled; // attribute positions of the fields typed into
    qint32 rejected = 0;
    bool stopped = false;
    for (const QString& line : lines) {
        if (!stopped && !line.isEmpty()) {
            const keel::ScreenFieldPtr field = emulator.FieldAtCursor();
            stopped = field != nullptr && filled.count(field->AttributePosition()) > 0;
        }
        if (stopped) {
            rejected += qint32(line.size());
            continue;
        }
        const keel::ScreenFieldPtr field = emulator.FieldAtCursor();
        bool typed = false;
        for (QChar c : line) {
            if (IsControl(c)) {
                ++rejected;
                continue;
            }
            const bool wasAtEnd = emulator.AtFieldEnd();
            const EditResult result = emulator.TypeChar(c);
            // FieldFull also answers the character that filled a field needing field exit,
            // and that one is on the screen.
            const bool stored
                = result == EditResult::Ok || (result == EditResult::FieldFull && !wasAtEnd && emulator.AtFieldEnd());
            typed = typed || stored;
            if (!stored)
                ++rejected;
        }
        if (typed && field != nullptr) {
            filled.insert(field->AttributePosition());
            // The line replaces what the field held: an old, longer value must not go on
            // after it ("45" over "123" is 45, not 453). Insert mode keeps what it pushed on.
            if (!emulator.InsertMode() && !emulator.AtFieldEnd() && emulator.FieldAtCursor() == field)
                emulator.EraseToEndOfField();
        }
        emulator.Tab();
    }
    ShowNotice(rejected > 0 ? NoticeOf(PasteRejectedKey, {rejected}) : NoticeOf(PastedKey));
    AfterLocalEdit();
}

} // namespace vitrine
