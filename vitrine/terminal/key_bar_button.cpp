/*
 * Builds the fixed button lists of the three on-screen key bars and carries out a pressed button
 * on a terminal session. Small factory helpers make the buttons, so a key that stands in two bars
 * is defined once. The lists are built on first use and shared from then on. A press picks its
 * action by the button's kind: kinds that go through the session are handled first, the editing
 * kinds then act on the session's emulator. Buttons hold translation keys and not texts, so a
 * label read after a language switch comes out in the new language.
 */
#include "vitrine/terminal/key_bar_button.h"

#include "platform/errors.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/localization_service.h"

#include <QPointer>

#include <utility>

namespace vitrine {
namespace {

using keel::TerminalKey;
using Kind = KeyBarButtonKind;

// Buttons with the same role share their keys in every bar.
KeyBarButton Button(const QString& labelKey, Kind kind, const QString& tooltipKey = QString())
{
    // TerminalKey(0) only fills the parameter: PressAsync reads the key for AttentionKey buttons
    // alone, and for the kinds made here the kind decides everything.
    return KeyBarButton(labelKey, kind, TerminalKey(0), tooltipKey);
}

KeyBarButton KeyButton(const QString& labelKey, TerminalKey key, const QString& tooltipKey = QString())
{
    return KeyBarButton(labelKey, Kind::AttentionKey, key, tooltipKey);
}

// A function key of the upper bar: the function-key bar's label with a tip of its own.
KeyBarButton FunctionKeyWithTip(int n, const QString& tooltipKey)
{
    // Going through FromFunctionKey keeps the label, the key and the check of the range 1 to 24 in
    // one place; only the tip is added here.
    const KeyBarButton plain = KeyBarButton::FromFunctionKey(n);
    return KeyButton(plain.LabelKey(), plain.Key(), tooltipKey);
}

KeyBarButton Enter()
{
    return KeyButton(TrKey("KeyBarEnter"), TerminalKey::Enter, TrKey("KeyBarEnterTip"));
}
KeyBarButton Reset()
{
    return Button(TrKey("KeyBarReset"), Kind::Reset, TrKey("KeyBarResetTip"));
}
// The 5250 roll keys are named for the way the text moves, the page keys for the way the view
// moves, so Roll Up sends PageDown. RollDown is the mirror case.
KeyBarButton RollUp()
{
    return KeyButton(TrKey("KeyBarRollUp"), TerminalKey::PageDown, TrKey("KeyBarRollUpTip"));
}
KeyBarButton RollDown()
{
    return KeyButton(TrKey("KeyBarRollDown"), TerminalKey::PageUp, TrKey("KeyBarRollDownTip"));
}
KeyBarButton Clear()
{
    return KeyButton(TrKey("KeyBarClear"), TerminalKey::Clear, TrKey("KeyBarClearTip"));
}
KeyBarButton Help()
{
    return KeyButton(TrKey("KeyBarHelp"), TerminalKey::Help);
}
// Attention has a kind of its own and carries no key, so PressAsync routes it to
// SendAttentionAsync and not to SendKeyAsync.
KeyBarButton Attention()
{
    return Button(TrKey("KeyBarAttention"), Kind::Attention, TrKey("KeyBarAttentionTip"));
}
KeyBarButton AidOnly()
{
    return Button(TrKey("KeyBarAidOnly"), Kind::AidOnly, TrKey("KeyBarAidOnlyTip"));
}
KeyBarButton FieldExit()
{
    return Button(TrKey("KeyBarFieldExit"), Kind::FieldExit, TrKey("KeyBarFieldExitTip"));
}
KeyBarButton Dup()
{
    return Button(TrKey("KeyBarDup"), Kind::Dup, TrKey("KeyBarDupTip"));
}

// ToVariants keeps the order of this list, so a change of order here reaches QML. F10 comes
// straight from FromFunctionKey and therefore has no tip, unlike the other function keys of this
// bar.
QList<KeyBarButton> BuildUpper()
{
    return {
        Enter(),
        Reset(),
        FunctionKeyWithTip(3, TrKey("KeyBarF3Tip")),
        FunctionKeyWithTip(4, TrKey("KeyBarF4Tip")),
        FunctionKeyWithTip(12, TrKey("KeyBarF12Tip")),
        FunctionKeyWithTip(1, TrKey("KeyBarF1Tip")),
        FunctionKeyWithTip(9, TrKey("KeyBarF9Tip")),
        KeyBarButton::FromFunctionKey(10),
        RollUp(),
        RollDown(),
        Clear(),
        Help(),
        Attention(),
        AidOnly(),
        FieldExit(),
        Dup(),
    };
}

QList<KeyBarButton> BuildFunctionKeys()
{
    QList<KeyBarButton> buttons;
    // The bounds match the range that FromFunctionKey accepts; a 25th pass would throw while the
    // shared list is being built.
    for (int n = 1; n <= 24; ++n)
        buttons.append(KeyBarButton::FromFunctionKey(n));
    return buttons;
}

// The helpers shared with the upper bar keep labels, tips and actions equal in both. PA1 to PA3
// are plain names and, like the arrows, are given as literals without a tip.
QList<KeyBarButton> BuildLower()
{
    // The cursor keys' labels are arrows, which the table does not hold: they show as
    // themselves in every language.
    return {
        Attention(),
        AidOnly(),
        Reset(),
        Clear(),
        Help(),
        KeyButton(TrKey("KeyBarPrint"), TerminalKey::Print, TrKey("KeyBarPrintTip")),
        KeyButton(QStringLiteral("PA1"), TerminalKey::PA1),
        KeyButton(QStringLiteral("PA2"), TerminalKey::PA2),
        KeyButton(QStringLiteral("PA3"), TerminalKey::PA3),
        Button(TrKey("KeyBarInsert"), Kind::Insert, TrKey("KeyBarInsertTip")),
        Button(TrKey("KeyBarDelete"), Kind::Delete, TrKey("KeyBarDeleteTip")),
        Button(TrKey("KeyBarEraseEof"), Kind::EraseToEndOfField, TrKey("KeyBarEraseEofTip")),
        Dup(),
        FieldExit(),
        Button(TrKey("KeyBarFieldPlus"), Kind::FieldPlus, TrKey("KeyBarFieldPlusTip")),
        Button(TrKey("KeyBarFieldMinus"), Kind::FieldMinus, TrKey("KeyBarFieldMinusTip")),
        Button(TrKey("KeyBarHome"), Kind::Home, TrKey("KeyBarHomeTip")),
        Button(TrKey("KeyBarTab"), Kind::Tab, TrKey("KeyBarTabTip")),
        Button(TrKey("KeyBarBacktab"), Kind::Backtab, TrKey("KeyBarBacktabTip")),
        Button(QStringLiteral("↑"), Kind::CursorUp),
        Button(QStringLiteral("↓"), Kind::CursorDown),
        Button(QStringLiteral("←"), Kind::CursorLeft),
        Button(QStringLiteral("→"), Kind::CursorRight),
        RollDown(),
        RollUp(),
        Enter(),
    };
}

} // namespace

KeyBarButton::KeyBarButton(QString labelKey, KeyBarButtonKind kind, keel::TerminalKey key, QString tooltipKey)
    : m_labelKey(std::move(labelKey))
    , m_kind(kind)
    , m_key(key)
    , m_tooltipKey(std::move(tooltipKey))
{
}

std::optional<KeyBarButton> KeyBarButton::FromVariant(const QVariant& value)
{
    // The type must match exactly. Without this test, value() would turn a foreign or empty
    // variant into a default button, which is an AttentionKey button with key 0, and a press would
    // send that.
    if (value.metaType() != QMetaType::fromType<KeyBarButton>())
        return std::nullopt;
    return value.value<KeyBarButton>();
}

KeyBarButton KeyBarButton::FromFunctionKey(int n)
{
    if (n < 1 || n > 24)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("n"), QString::number(n));
    // For n = 13 the label key is "F13", a plain name that shows as itself. The null tooltip key
    // is what makes HasTooltip false.
    return KeyBarButton(QString::fromLatin1(FunctionKeyPrefix) + QString::number(n), KeyBarButtonKind::AttentionKey,
        keel::AidKeyMap::FunctionKey(n), QString());
}

QString KeyBarButton::Label() const
{
    return LocalizationService::Instance()->Get(m_labelKey);
}

QString KeyBarButton::Tooltip() const
{
    return HasTooltip() ? LocalizationService::Instance()->Get(m_tooltipKey) : QString();
}

const QList<KeyBarButton>& KeyBarButtons::Upper()
{
    // A local static is initialised once, even when the first calls come from several threads, and
    // the returned reference stays valid afterwards. FunctionKeys and Lower work the same way.
    static const QList<KeyBarButton> buttons = BuildUpper();
    return buttons;
}

const QList<KeyBarButton>& KeyBarButtons::FunctionKeys()
{
    static const QList<KeyBarButton> buttons = BuildFunctionKeys();
    return buttons;
}

const QList<KeyBarButton>& KeyBarButtons::Lower()
{
    static const QList<KeyBarButton> buttons = BuildLower();
    return buttons;
}

QVariantList KeyBarButtons::ToVariants(const QList<KeyBarButton>& buttons)
{
    QVariantList values;
    values.reserve(buttons.size());
    for (const KeyBarButton& button : buttons)
        values.append(QVariant::fromValue(button));
    return values;
}

// The button is taken by value because a coroutine can outlive its caller's argument: the copy
// lives in the coroutine frame. An action either goes through the session and returns, or edits
// the screen and ends with a status refresh.
QCoro::Task<void> KeyBarButtons::PressAsync(TerminalSessionViewModel* session, KeyBarButton button)
{
    if (session == nullptr)
        co_return;
    // The sends report their own refusals and failures on the terminal's status line.
    QPointer<TerminalSessionViewModel> terminal = session;
    // These kinds need only the session, so they come before the emulator is asked for and also
    // reach a session that has no emulator yet.
    switch (button.Kind()) {
    case KeyBarButtonKind::AttentionKey:
        co_await terminal->SendKeyAsync(button.Key());
        co_return;
    case KeyBarButtonKind::Reset:
        terminal->ResetKeyboard();
        co_return;
    case KeyBarButtonKind::Attention:
        co_await terminal->SendAttentionAsync();
        co_return;
    case KeyBarButtonKind::AidOnly:
        co_await terminal->SendAidOnlyAsync();
        co_return;
    // The remaining kinds are editing keys and are sorted out by the second switch.
    default:
        break;
    }

    keel::TerminalEmulator* emulator = terminal->Terminal();
    if (emulator == nullptr)
        co_return; // never connected: there is no screen to edit
    // The editing results (a field that refuses) are not reported: the screen shows them.
    switch (button.Kind()) {
    case KeyBarButtonKind::FieldExit:
        emulator->FieldExit();
        break;
    case KeyBarButtonKind::FieldPlus:
        emulator->FieldPlus();
        break;
    case KeyBarButtonKind::FieldMinus:
        emulator->FieldMinus();
        break;
    case KeyBarButtonKind::Dup:
        emulator->Dup();
        break;
    case KeyBarButtonKind::Insert:
        emulator->ToggleInsertMode();
        break;
    case KeyBarButtonKind::Delete:
        emulator->DeleteChar();
        break;
    case KeyBarButtonKind::EraseToEndOfField:
        emulator->EraseToEndOfField();
        break;
    case KeyBarButtonKind::Tab:
        emulator->Tab();
        break;
    case KeyBarButtonKind::Backtab:
        emulator->Backtab();
        break;
    case KeyBarButtonKind::Home:
        emulator->MoveToFirstInputField();
        break;
    case KeyBarButtonKind::CursorLeft:
        emulator->MoveCursor(-1);
        break;
    case KeyBarButtonKind::CursorRight:
        emulator->MoveCursor(1);
        break;
    case KeyBarButtonKind::CursorUp:
        // MoveCursor takes an offset in screen positions, so one row is a full screen width: with
        // 80 columns, up is -80 and down is 80. Asking for Columns() at each press keeps this
        // right for wider screens.
        emulator->MoveCursor(-emulator->Columns());
        break;
    case KeyBarButtonKind::CursorDown:
        emulator->MoveCursor(emulator->Columns());
        break;
    // Reached by a number outside the enumeration; it leaves without the refresh, since nothing
    // was changed.
    default:
        co_return; // not a kind of button
    }
    // The editing calls go to the emulator directly, past the session view model, so the view
    // model is told here to bring its status up to date.
    terminal->RefreshStatus();
}

} // namespace vitrine
