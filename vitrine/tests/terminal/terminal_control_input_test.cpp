// The terminal control's input, driven through a real window as a user drives it: keys that
// type and keys that act, attention keys through the key command, taps on legends and cells,
// drag selection and copy, Control+wheel zoom, panning, the soft keyboard's queries, and the
// control bound from QML.

#include "terminal_control_fixture.h"

#include "vitrine/shell/application.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/view_model_base.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QWheelEvent>

#include <algorithm>

using controltest::BuiltScreen;
using controltest::ControlWindow;
using controltest::CursorOf;
using controltest::FieldLayout;
using controltest::FieldTextAt;
using controltest::KeyRecorder;
using controltest::LoopbackScreen;
using keel::TerminalEmulator;
using keel::TerminalKey;
using vitrine::TerminalControl;
using vitrine::ViewModelBase;

namespace {

// Looks the message up in the language in force at the moment of the call, so a notice can be
// compared without spelling out its wording. A test that switches the language has to call it
// again after the switch.
QString Text(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

namespace layout = host5250::layout;

} // namespace

TEST(TerminalControlKeys, TypedKeysReachTheFieldsAndMappedKeysTypeNothing)
{
    // Declared before the window in these tests: locals are destroyed in reverse order, so the
    // emulator outlives the control that is handed a bare pointer to it.
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("signon"));
    ASSERT_NE(emulator, nullptr);
    ControlWindow w;
    w.control->SetEmulator(emulator.get());
    KeyRecorder recorder;
    w.control->SetKeyCommand(&recorder.command);
    // The spy has to be connected before the first key. The five letters of "alice" must give at
    // least five signals; the check is a lower bound, so further signals for the same key do no
    // harm.
    QSignalSpy edited(w.control, &TerminalControl::screenEdited);

    w.Type("alice");
    EXPECT_EQ(FieldTextAt(*emulator, layout::UserRow, layout::SignOnFieldColumn), QStringLiteral("ALICE"));
    EXPECT_GE(edited.count(), 5);
    w.Key(Qt::Key_Tab);
    EXPECT_EQ(CursorOf(*emulator), std::make_pair(layout::PasswordRow, layout::SignOnFieldColumn));
    w.Type("wonder");
    // What the password field holds is for the host only; the screen shows blanks.
    const keel::ScreenFieldPtr password = emulator->FieldAtCursor();
    ASSERT_NE(password, nullptr);
    // The expected bytes are built with the screen's own codec and in capitals, because the field
    // turns "wonder" into "WONDER" and its data is held in the host's encoding. The same field is
    // then read in two ways: its data has the six bytes, its display text is empty.
    QByteArray typed;
    for (QChar c : QStringLiteral("WONDER")) // a monocase field
        typed.append(char(emulator->Screen().Codec().EncodeChar(c)));
    EXPECT_EQ(emulator->FieldData(*password, true), typed);
    EXPECT_TRUE(emulator->Screen().FieldText(*password).isEmpty());

    // The keypad's plus is Field+: the field is left, and its "+" is not typed.
    w.Key(Qt::Key_Tab);
    // Tab has moved on from the password to the program field. Field+ then carries the cursor to
    // the menu field, where the second plus is pressed; the keypad modifier is all that tells the
    // two presses apart.
    w.Type("QCMD");
    w.Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(FieldTextAt(*emulator, layout::ProgramRow, layout::SignOnFieldColumn), QStringLiteral("QCMD"));
    EXPECT_EQ(CursorOf(*emulator), std::make_pair(layout::MenuRow, layout::SignOnFieldColumn));
    // The plus of the main block types.
    w.Key(Qt::Key_Plus);
    EXPECT_EQ(FieldTextAt(*emulator, layout::MenuRow, layout::SignOnFieldColumn), QStringLiteral("+"));

    // Editing keys act on the emulator and type nothing; Control+letter types nothing either.
    w.Key(Qt::Key_Backspace);
    // With the plus removed the field is empty again, so anything Control+B typed by mistake would
    // show up in the next check.
    EXPECT_EQ(FieldTextAt(*emulator, layout::MenuRow, layout::SignOnFieldColumn), QString());
    w.Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(FieldTextAt(*emulator, layout::MenuRow, layout::SignOnFieldColumn), QString());
    EXPECT_FALSE(w.control->IsInsertMode());
    w.Key(Qt::Key_Insert);
    EXPECT_TRUE(emulator->InsertMode());
    EXPECT_TRUE(w.control->IsInsertMode());
    w.Key(Qt::Key_Home);
    EXPECT_EQ(CursorOf(*emulator), std::make_pair(layout::UserRow, layout::SignOnFieldColumn));
    // Up moves by one row in the same column and does not jump to an input field, so the cursor
    // ends in the row above the user field.
    w.Key(Qt::Key_Up);
    EXPECT_EQ(CursorOf(*emulator), std::make_pair(layout::UserRow - 1, layout::SignOnFieldColumn));
    EXPECT_TRUE(recorder.keys.isEmpty()) << "no editing key is an attention key";
}

// Attention keys are the ones the host must answer. The test sends them through a runnable
// command, a command that refuses, no command at all and an asynchronous one, then checks who wins
// when the window has a shortcut on the same keys.
TEST(TerminalControlKeys, AttentionKeysGoThroughTheKeyCommandOnly)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("main-menu"));
    ASSERT_NE(emulator, nullptr);
    ControlWindow w;
    w.control->SetEmulator(emulator.get());
    KeyRecorder recorder;
    w.control->SetKeyCommand(&recorder.command);
    // Read before any key is pressed, as the baseline that shows later that none of the keys left
    // a character in the command field.
    const QString command = emulator->Screen().FieldText(*emulator->FieldAtCursor());

    w.control->SetNotice(QStringLiteral("an old notice"));
    // Shift adds twelve to a function key: F3 becomes F15. Return and the keypad's Enter are two
    // different keys to Qt but one to the terminal, which is why Enter is expected twice.
    w.Key(Qt::Key_F3, Qt::ShiftModifier);
    w.Key(Qt::Key_Return);
    w.Key(Qt::Key_Enter, Qt::KeypadModifier);
    w.Key(Qt::Key_PageDown);
    EXPECT_EQ(recorder.keys,
        (QList<TerminalKey>{TerminalKey::F15, TerminalKey::Enter, TerminalKey::Enter, TerminalKey::PageDown}));
    EXPECT_TRUE(w.control->Notice().isEmpty()) << "the notice is cleared before a key goes out";
    // The key goes to the host, not into the field.
    EXPECT_EQ(emulator->Screen().FieldText(*emulator->FieldAtCursor()), command);

    // A command that cannot run sends nothing; without a command nothing happens either.
    recorder.canExecute = false;
    w.Key(Qt::Key_F3);
    // Still the four keys from above: F3 was pressed while the command reported that it cannot
    // run, so it was never recorded.
    EXPECT_EQ(recorder.keys.size(), 4);
    w.control->SetKeyCommand(nullptr);
    w.Key(Qt::Key_F5);

    // An asynchronous command is executed the same way.
    QList<TerminalKey> sent;
    // A coroutine lambda's captures live in the lambda object, while its parameters belong to the
    // coroutine frame. This one therefore captures nothing: it takes the list by reference and the
    // key by value. QCoro tasks start at once and the body never suspends, so the key is in the
    // list when the call returns and no event loop has to run before the check.
    auto send = [](QList<TerminalKey>& keys, QVariant key) -> QCoro::Task<void> {
        keys.append(key.value<TerminalKey>());
        co_return;
    };
    vitrine::AsyncCommand async([&](QVariant key) { return send(sent, std::move(key)); });
    w.control->SetKeyCommand(&async);
    w.Key(Qt::Key_F12);
    EXPECT_EQ(sent, QList<TerminalKey>{TerminalKey::F12});

    // A mapped key is the terminal's even where the window has a shortcut for it.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(w.control, &shortcut);
    EXPECT_TRUE(shortcut.isAccepted());
    QKeyEvent letter(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    // Starts the event as ignored, so that an accepted flag afterwards could only have come from
    // the control.
    letter.ignore();
    QCoreApplication::sendEvent(w.control, &letter);
    EXPECT_FALSE(letter.isAccepted());
}

// The control's own notices are messages: a language switch says them again, whether the control
// keeps its notice itself or in its session's view model.
TEST(TerminalControlKeys, NoticesFollowALanguageSwitch)
{
    for (const bool withSession : {false, true}) {
        SCOPED_TRACE(withSession ? "with a session" : "without a session");
        // A field of two cells: "a" and "b" fill it, and "c" is refused, which raises the
        // field-full notice the test then follows through the languages.
        std::unique_ptr<TerminalEmulator> emulator = BuiltScreen({{5, 10, 2}});
        ControlWindow w;
        TerminalControl& control = *w.control;
        vitrine::TerminalSessionViewModel session;
        if (withSession)
            control.SetSession(&session);
        control.SetEmulator(emulator.get());
        control.OnTextInput(QStringLiteral("abc"));
        const QString english = Text(TerminalControl::FieldFullKey);
        ASSERT_EQ(control.Notice(), english);
        vitrine::LocalizationService::Instance()->SetLanguage(1);
        const QString spanish = Text(TerminalControl::FieldFullKey);
        // Guards the next check: if both languages gave the same text, a notice that was never
        // said again would pass unnoticed.
        EXPECT_NE(spanish, english);
        EXPECT_EQ(control.Notice(), spanish);
        // The language belongs to a shared service and not to this window, so it has to be put
        // back for the second pass and for the tests that run afterwards.
        vitrine::LocalizationService::Instance()->SetLanguage(0);
        EXPECT_EQ(control.Notice(), english);
        // The session is declared after the window and so is destroyed first. Detaching it before
        // it is disposed keeps the control from holding on to a session that is gone.
        control.SetSession(nullptr);
        testsupport::Run(session.DisposeAsync());
    }
}

// Goes through the reasons for which a character can be refused, each with its own notice, and
// shows that the notice describes only the last character of the input. Most text goes straight to
// OnTextInput, because a single call can then carry several characters, or one that has no ASCII
// key.
TEST(TerminalControlKeys, TypingShowsTheResultOfTheLastCharacter)
{
    // Row 5 has a field of five cells that takes any character, row 6 one of three cells that
    // takes digits only. The steps below count on these lengths.
    std::unique_ptr<TerminalEmulator> emulator = BuiltScreen({{5, 10, 5}, {6, 10, 3, controltest::NumericOnly}});
    ControlWindow w;
    TerminalControl& control = *w.control;
    control.SetEmulator(emulator.get());

    emulator->SetKeyboardLocked(true);
    w.Type("abc");
    EXPECT_EQ(control.Notice(), Text(TerminalControl::KeyboardLockedKey));
    EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QString());
    // BuiltScreen hands over an unlocked keyboard; the lock was set by hand and has to go before
    // the remaining input can be typed.
    emulator->SetKeyboardLocked(false);

    // Control characters in text input are skipped; a refusal does not stop the rest.
    EXPECT_TRUE(control.OnTextInput(QStringLiteral("a\tb\nc")));
    EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QStringLiteral("abc"));
    EXPECT_TRUE(control.Notice().isEmpty());
    control.OnTextInput(QStringLiteral("\u20AC")); // no euro sign in CCSID 37
    EXPECT_EQ(control.Notice(), Text(TerminalControl::NotInCodePageKey));
    EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QStringLiteral("abc"));
    // "abc" took three of the five cells, so "de" fits exactly and clears the notice of the
    // refused euro sign. The "f" that follows is the first character without a cell.
    control.OnTextInput(QStringLiteral("de"));
    EXPECT_TRUE(control.Notice().isEmpty());
    control.OnTextInput(QStringLiteral("f"));
    EXPECT_EQ(control.Notice(), Text(TerminalControl::FieldFullKey));

    w.Key(Qt::Key_Tab);
    control.OnTextInput(QStringLiteral("x"));
    EXPECT_EQ(control.Notice(), Text(TerminalControl::CharacterRejectedKey));
    control.OnTextInput(QStringLiteral("x7"));
    EXPECT_TRUE(control.Notice().isEmpty()) << "the last character was typed";
    EXPECT_EQ(FieldTextAt(*emulator, 6, 10), QStringLiteral("7"));
    // The "7" already typed and "12" fill all three cells. Left and Insert put the cursor back
    // among the digits in insert mode, where "3" would have to push one out; that gives a notice
    // of its own, different from the one for typing past the end.
    control.OnTextInput(QStringLiteral("12"));
    w.Key(Qt::Key_Left);
    w.Key(Qt::Key_Insert);
    control.OnTextInput(QStringLiteral("3"));
    EXPECT_EQ(control.Notice(), Text(TerminalControl::InsertFullKey));

    // This cell lies outside both fields, so the refusal is about the position and not about the
    // character.
    w.Tap(10, 40);
    control.OnTextInput(QStringLiteral("q"));
    EXPECT_EQ(control.Notice(), Text(TerminalControl::NotInputFieldKey));

    // Without an emulator the control takes no input.
    control.SetEmulator(nullptr);
    // The return value says whether the control took the input. With no emulator both entry points
    // decline, even for F3, which is a mapped key.
    EXPECT_FALSE(control.OnTextInput(QStringLiteral("a")));
    EXPECT_FALSE(control.OnKeyDown(Qt::Key_F3, Qt::NoModifier));
}

TEST(TerminalControlPointer, TapsPressLegendsOrMoveTheCursor)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("main-menu"));
    ASSERT_NE(emulator, nullptr);
    ControlWindow w;
    w.control->SetEmulator(emulator.get());
    KeyRecorder recorder;
    w.control->SetKeyCommand(&recorder.command);
    const auto cursor = CursorOf(*emulator);

    w.Tap(22, 3); // the 3 of F3=Exit
    EXPECT_EQ(recorder.keys, QList<TerminalKey>{TerminalKey::F3});
    EXPECT_EQ(CursorOf(*emulator), cursor) << "a legend tap leaves the cursor";
    // The position of F9 is taken from the emulator's own list of legends, so the test does not
    // depend on where the host draws it. The result must be checked against the end before it is
    // used.
    const QList<keel::ScreenToken> legends = emulator->FindScreenTokens();
    const auto f9 = std::find_if(
        legends.begin(), legends.end(), [](const keel::ScreenToken& t) { return t.Key() == TerminalKey::F9; });
    ASSERT_NE(f9, legends.end());
    w.Tap(f9->Row(), f9->Column() + 1);
    EXPECT_EQ(recorder.keys.back(), TerminalKey::F9);
    w.Tap(22, 5); // "Exit": the caption is no part of the legend
    // Only F3 and F9 have been recorded; a tap on the caption falls through to moving the cursor.
    EXPECT_EQ(recorder.keys.size(), 2);
    EXPECT_EQ(CursorOf(*emulator), std::make_pair(22, 5));

    // Any other cell takes the cursor, field or not; a tap selects nothing.
    w.Tap(11, 40);
    EXPECT_EQ(CursorOf(*emulator), std::make_pair(11, 40));
    EXPECT_FALSE(w.control->HasSelection());
    // Points off the grid give no cell at all instead of the nearest one: first just outside the
    // top left corner, then one pixel past the corner of the last cell, row 24, column 80.
    EXPECT_EQ(w.control->HitTest(QPointF(-1, -1)), std::nullopt);
    EXPECT_EQ(w.control->HitTest(w.control->CellRect(24, 80).bottomRight() + QPointF(1, 1)), std::nullopt);
}

TEST(TerminalControlPointer, DragSelectsABlockThatCopyPutsOnTheClipboard)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("main-menu"));
    ASSERT_NE(emulator, nullptr);
    ControlWindow w;
    TerminalControl& control = *w.control;
    control.SetEmulator(emulator.get());
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Nothing selected: a notice, and the clipboard keeps what it had.
    clipboard->setText(QStringLiteral("kept"));
    w.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(control.Notice(), Text(TerminalControl::NothingSelectedKey));
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));

    w.Drag(w.Centre(5, 10), w.Centre(7, 20));
    ASSERT_TRUE(control.HasSelection());
    EXPECT_EQ(control.SelectionAnchor(), (TerminalControl::Cell{5, 10}));
    EXPECT_EQ(control.SelectionEnd(), (TerminalControl::Cell{7, 20}));
    w.Key(Qt::Key_C, Qt::ControlModifier);
    QStringList expected;
    for (int row = 5; row <= 7; ++row) {
        // Rows and columns count from 1 and include both ends, while mid() counts from 0: columns
        // 10 to 20 start at index 9 and are 20 - 10 + 1 = 11 characters. Trailing blanks are cut
        // because copy drops them in each row.
        QString text = emulator->Screen().RowText(row).mid(9, 11);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        expected << text;
    }
    EXPECT_EQ(clipboard->text().split(QLatin1Char('\n')), expected);
    // Pins one row to a literal text, so the comparison above cannot succeed on rows that are all
    // empty.
    EXPECT_EQ(expected[0], QStringLiteral("User tasks")) << "row 5 holds option 1";
    EXPECT_EQ(control.Notice(), ViewModelBase::FormatText(QString::fromLatin1(TerminalControl::RowsCopiedKey), 3));

    // A drag the other way selects the same block; one that ends outside the grid keeps
    // the last cell it crossed.
    w.Drag(w.Centre(7, 20), w.Centre(5, 10));
    // The anchor stays where the button went down, even when that is the lower right corner; copy
    // puts the two corners in order by itself.
    EXPECT_EQ(control.SelectionAnchor(), (TerminalControl::Cell{7, 20}));
    control.copy();
    EXPECT_EQ(clipboard->text().split(QLatin1Char('\n')), expected);
    // Two pixels inside the window's corner, where the grid is expected to leave a margin. The
    // assertion comes first because the drag below means nothing if a cell reaches that far.
    const QPoint besideTheGrid(w.window.width() - 2, w.window.height() - 2);
    ASSERT_EQ(control.HitTest(besideTheGrid), std::nullopt);
    w.Drag(w.Centre(20, 70), besideTheGrid);
    EXPECT_TRUE(control.HasSelection());
    EXPECT_EQ(control.SelectionAnchor(), (TerminalControl::Cell{20, 70}));
    // Which cell was crossed last depends on the size of the cells, so the test asks only that the
    // selection grew beyond its anchor.
    EXPECT_NE(control.SelectionEnd(), control.SelectionAnchor());

    // Press and release on one cell clears it; an editing key does as well.
    w.Tap(12, 12);
    EXPECT_FALSE(control.HasSelection());
    control.SelectAll();
    EXPECT_EQ(control.SelectionEnd(), (TerminalControl::Cell{24, 80}));
    w.Key(Qt::Key_Right);
    EXPECT_FALSE(control.HasSelection());
}

TEST(TerminalControlPointer, CopyLeavesTheContentsOfHiddenFieldsBehind)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("signon"));
    ASSERT_NE(emulator, nullptr);
    ControlWindow w;
    w.control->SetEmulator(emulator.get());
    w.Type("alice");
    w.Key(Qt::Key_Tab);
    w.Type("wonder");

    w.Key(Qt::Key_A, Qt::ControlModifier);
    w.Key(Qt::Key_C, Qt::ControlModifier);
    const QStringList rows = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Every row of the screen gives a line, blank ones included. The count must hold before the
    // list is indexed, with the screen's row numbers less one.
    ASSERT_EQ(rows.size(), 24);
    EXPECT_TRUE(rows[layout::UserRow - 1].endsWith(QStringLiteral("ALICE")));
    // Compared without regard to case because the field changes "wonder" to capitals; neither
    // spelling may reach the clipboard. The two checks below show that the row itself is still
    // copied, with its label, and that nothing follows the label's last dot.
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QStringLiteral("WONDER"), Qt::CaseInsensitive));
    EXPECT_TRUE(rows[layout::PasswordRow - 1].trimmed().startsWith(QStringLiteral("Password")));
    EXPECT_TRUE(rows[layout::PasswordRow - 1].trimmed().endsWith(QLatin1Char('.')));
}

TEST(TerminalControlPointer, ControlWheelZoomsInQuarterSteps)
{
    TerminalEmulator emulator(keel::ScreenSize::Standard(), keel::CodePageCatalog::Get(37));
    ControlWindow w;
    TerminalControl& control = *w.control;
    control.SetEmulator(&emulator);
    // Sends the event to the window, so it reaches the control by Qt Quick's own delivery. Qt
    // counts a wheel in eighths of a degree, and 120 of them make one notch of an ordinary mouse.
    // The result tells whether anyone accepted the event.
    const auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
        const QPointF at(100, 100);
        QWheelEvent event(at, w.window.mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, modifiers,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&w.window, &event);
        return event.isAccepted();
    };

    const double fitted = control.FontSize();
    EXPECT_TRUE(wheel(1, Qt::ControlModifier));
    EXPECT_EQ(control.Zoom(), 1.25);
    EXPECT_GT(control.FontSize(), fitted);
    // Forty more steps from 1.25 would come to 11.25, so the upper limit of 6.0 is what stops
    // them. The single step back then gives 5.75 at once: steps beyond the limit are not saved up.
    // Quarters are exact in binary, so plain equality is enough.
    for (int i = 0; i < 40; ++i)
        wheel(1, Qt::ControlModifier);
    EXPECT_EQ(control.Zoom(), 6.0);
    wheel(-1, Qt::ControlModifier);
    EXPECT_EQ(control.Zoom(), 5.75);
    // Far more steps than the way down needs. Zoom stops at 1.0, where the font has the fitted
    // size it started with.
    for (int i = 0; i < 40; ++i)
        wheel(-1, Qt::ControlModifier);
    EXPECT_EQ(control.Zoom(), 1.0);
    EXPECT_EQ(control.FontSize(), fitted);

    // Without Control the wheel is the host's, and zoom stays.
    QWheelEvent plain(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    // Declining the wheel is what leaves the event unaccepted, so that an item around the control
    // can scroll with it.
    EXPECT_FALSE(control.OnPointerWheelChanged(1, Qt::NoModifier));
    QCoreApplication::sendEvent(&control, &plain);
    EXPECT_FALSE(plain.isAccepted());
    EXPECT_EQ(control.Zoom(), 1.0);
}

TEST(TerminalControlPointer, DraggingAZoomedScreenPansWithoutLeavingAGap)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("main-menu"));
    ASSERT_NE(emulator, nullptr);
    ControlWindow w;
    TerminalControl& control = *w.control;
    control.SetEmulator(emulator.get());
    control.SetZoom(3.0);
    ASSERT_TRUE(control.IsPanMode());
    const double width = control.width();
    const double height = control.height();
    // The offset is where the grid's corner lies relative to the item, so it runs from item size
    // minus grid size up to 0. With an item 960 wide and a grid of 2400, that is -1440 to 0;
    // outside this range an empty strip would show.
    const double gridWidth = 80 * control.CellWidth();
    const double gridHeight = 24 * control.CellHeight();
    // A cursor that moves is scrolled into view.
    w.Key(Qt::Key_Right);
    const QRectF cursor = control.CursorRect();
    EXPECT_TRUE(QRectF(0, 0, width, height).contains(cursor)) << "cursor at " << cursor.x() << "," << cursor.y();

    // Drags to and fro, each across most of the item, however often: the offset stays where
    // the grid covers the item.
    const QPoint topLeft(10, 10);
    const QPoint bottomRight(int(width) - 10, int(height) - 10);
    const QPoint left(10, int(height) - 10);
    // Each direction is repeated to run into the limit. If the grid just fills a width of 960 at
    // zoom 1, zoom 3 leaves 2880 - 960 = 1920 to travel; a drag covers 940, so two fall short and
    // the third is held back. The last three move sideways only, which leaves the vertical offset
    // at 0.
    const std::pair<QPoint, QPoint> drags[] = {{bottomRight, topLeft}, {bottomRight, topLeft}, {bottomRight, topLeft},
        {topLeft, bottomRight}, {topLeft, bottomRight}, {topLeft, bottomRight}, {bottomRight, left},
        {bottomRight, left}, {bottomRight, left}};
    for (const auto& [from, to] : drags) {
        w.Drag(from, to);
        const QPointF offset = control.Offset();
        EXPECT_GE(offset.x(), width - gridWidth);
        EXPECT_LE(offset.x(), 0.0);
        EXPECT_GE(offset.y(), height - gridHeight);
        EXPECT_LE(offset.y(), 0.0);
        EXPECT_FALSE(control.HasSelection()) << "a drag pans instead of selecting";
    }
    EXPECT_EQ(control.Offset().x(), width - gridWidth) << "dragged to the left edge";
    EXPECT_EQ(control.Offset().y(), 0.0);
    const QPoint middle(int(width / 2), int(height / 2));
    // The screen follows the pointer: a drag to the right shows more of the left side.
    const double before = control.Offset().x();
    // The offset is at its lowest horizontal value here, so there is room for all 40 pixels to the
    // right and the limit does not cut the drag short.
    w.Drag(middle, middle + QPoint(40, 0));
    EXPECT_NEAR(control.Offset().x(), before + 40, 0.5);
}

TEST(TerminalControlSoftKeyboard, AnswersTheInputMethodAndTypesCommittedText)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("signon"));
    ASSERT_NE(emulator, nullptr);
    ControlWindow w;
    TerminalControl& control = *w.control;
    // Qt Quick offers an item to the input method only if it has this flag.
    EXPECT_TRUE(control.flags().testFlag(QQuickItem::ItemAcceptsInputMethod));
    EXPECT_FALSE(control.inputMethodQuery(Qt::ImEnabled).toBool()) << "no screen, no text";
    control.SetEmulator(emulator.get());
    EXPECT_TRUE(control.inputMethodQuery(Qt::ImEnabled).toBool());
    // The host leaves the cursor on the user field, so the rectangle is the one of that field's
    // first cell.
    EXPECT_EQ(control.inputMethodQuery(Qt::ImCursorRectangle).toRectF(),
        control.CellRect(layout::UserRow, layout::SignOnFieldColumn));
    const auto hints = Qt::InputMethodHints(control.inputMethodQuery(Qt::ImHints).toInt());
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoAutoUppercase));
    // The input method is told nothing about the text around the cursor, so what is on the screen
    // does not reach it by this query.
    EXPECT_TRUE(control.inputMethodQuery(Qt::ImSurroundingText).toString().isEmpty());
    // The focus object the platform's input method serves is this control.
    EXPECT_EQ(QGuiApplication::focusObject(), &control);

    // A composition is not typed; committed text is, character by character.
    QInputMethodEvent composing(QStringLiteral("al"), {});
    QCoreApplication::sendEvent(&control, &composing);
    EXPECT_EQ(FieldTextAt(*emulator, layout::UserRow, layout::SignOnFieldColumn), QString());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("alice"));
    QCoreApplication::sendEvent(&control, &commit);
    EXPECT_EQ(FieldTextAt(*emulator, layout::UserRow, layout::SignOnFieldColumn), QStringLiteral("ALICE"));

    // The rectangle follows the cursor.
    w.Key(Qt::Key_Tab);
    EXPECT_EQ(control.inputMethodQuery(Qt::ImCursorRectangle).toRectF(),
        control.CellRect(layout::PasswordRow, layout::SignOnFieldColumn));
    EXPECT_EQ(control.TextInputClient().CursorRect(), control.CursorRect());
}

// The source a view model offers: the emulator and the key command, bound from QML.
class SessionStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(keel::TerminalEmulator* terminal READ Terminal NOTIFY terminalChanged)
    Q_PROPERTY(QObject* sendKeyCommand READ SendKeyCommand CONSTANT)
    Q_PROPERTY(int screenVersion MEMBER screenVersion NOTIFY screenVersionChanged)

public:
    keel::TerminalEmulator* Terminal() const { return terminal; }
    // The command lives inside the recorder, a direct member, so its address stays the same for as
    // long as this object exists. That is what allows the property to be CONSTANT.
    QObject* SendKeyCommand() { return &recorder.command; }

    // Not owned. Assigning to this or to screenVersion from C++ tells nobody; the matching signal
    // has to be emitted afterwards for the QML bindings to be evaluated again.
    keel::TerminalEmulator* terminal = nullptr;
    int screenVersion = 0;
    KeyRecorder recorder;

Q_SIGNALS:
    void terminalChanged();
    void screenVersionChanged();
};

TEST(TerminalControlQml, BindsToAViewModelsEmulatorAndKeyCommand)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("main-menu"));
    ASSERT_NE(emulator, nullptr);
    // Declared before the engine and the created object, so it is still there while their bindings
    // are torn down.
    SessionStandIn session;
    session.terminal = emulator.get();

    QQmlEngine engine;
    // Has to come before the component is loaded, because its source imports the Bridge module.
    vitrine::RegisterQmlModule(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Bridge
        TerminalControl {
            required property QtObject session
            width: 960; height: 480
            emulator: session.terminal
            keyCommand: session.sendKeyCommand
            screenVersion: session.screenVersion
            paletteName: "Paper"
            zoom: 1.5
        })",
        QUrl(QStringLiteral("qrc:/test/TerminalControlBinding.qml")));
    // The session is a required property: without a value at creation the object would not be
    // made. Passing it here also lets the bindings see the emulator and the command from the
    // start.
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue<QObject*>(&session)}}));
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    auto* control = qobject_cast<TerminalControl*>(object.get());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Emulator(), emulator.get());
    EXPECT_EQ(control->KeyCommand(), &session.recorder.command);
    // Compares addresses: the palette name must lead to the shared Paper palette itself, not to a
    // copy with the same colours.
    EXPECT_EQ(&control->Palette(), &vitrine::TerminalPalette::Paper());
    EXPECT_TRUE(control->IsPanMode());

    control->SendAid(TerminalKey::F3);
    EXPECT_EQ(session.recorder.keys, QList<TerminalKey>{TerminalKey::F3});
    session.screenVersion = 7;
    Q_EMIT session.screenVersionChanged();
    EXPECT_EQ(control->ScreenVersion(), 7);
    // The emulator can go away while the control stays. The binding passes the null on, and with
    // no screen to measure the cell width falls back to zero.
    session.terminal = nullptr;
    Q_EMIT session.terminalChanged();
    EXPECT_EQ(control->Emulator(), nullptr);
    EXPECT_EQ(control->CellWidth(), 0.0);
}

#include "terminal_control_input_test.moc"
