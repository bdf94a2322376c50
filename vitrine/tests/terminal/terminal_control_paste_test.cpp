// Pasting into the terminal: each clipboard line into the next input field, every line
// ending the clipboard may hold, and what does not reach the screen (too long, refused by
// the field, not in the code page, control characters, more lines than fields) counted in
// the notice instead of dropped or changed silently.

#include "terminal_control_fixture.h"

#include "vitrine/toolkit/view_model_base.h"

#include <QClipboard>
#include <QGuiApplication>

using controltest::BuiltScreen;
using controltest::ControlWindow;
using controltest::CursorOf;
using controltest::FieldLayout;
using controltest::FieldTextAt;
using keel::TerminalEmulator;
using vitrine::TerminalControl;
using vitrine::ViewModelBase;

namespace {

QString Text(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

QString Rejected(int count)
{
    return ViewModelBase::FormatText(QString::fromLatin1(TerminalControl::PasteRejectedKey), qint32(count));
}

// Puts the text on the clipboard and pastes it with the keyboard, as a user does.
void Paste(ControlWindow& w, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    w.Key(Qt::Key_V, Qt::ControlModifier);
}

} // namespace

TEST(TerminalControlPaste, FiveHundredCharactersFillWhatFitsAndCountTheRest)
{
    struct Case {
        const char* name;
        QString text;
        QString first;
        QString second;
        int rejected;
    };
    QString lines;
    for (int i = 0; i < 100; ++i)
        lines += QStringLiteral("L%1\n").arg(i, 3, 10, QLatin1Char('0')); // five characters a line
    const Case cases[] = {
        {"one long line", QString(500, QLatin1Char('A')), QStringLiteral("AAAAAA"), QString(), 494},
        // Two fields take two lines; the third line would come round to the first field.
        {"a hundred lines", lines, QStringLiteral("L000"), QStringLiteral("L001"), 98 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.text.size(), 500);
        std::unique_ptr<TerminalEmulator> emulator = BuiltScreen({{5, 10, 6}, {6, 10, 4}});
        const QString around = emulator->Screen().RowText(5);
        ControlWindow w;
        w.control->SetEmulator(emulator.get());
        Paste(w, c.text);
        EXPECT_EQ(FieldTextAt(*emulator, 5, 10), c.first);
        EXPECT_EQ(FieldTextAt(*emulator, 6, 10), c.second);
        EXPECT_EQ(w.control->Notice(), Rejected(c.rejected));
        EXPECT_EQ(emulator->Screen().RowText(5).mid(0, 9), around.mid(0, 9)) << "nothing before the field changed";
        EXPECT_EQ(emulator->Screen().RowText(5).mid(15), around.mid(15)) << "nothing after the field changed";
    }
}

TEST(TerminalControlPaste, EachLineGoesIntoTheNextFieldWhateverItsLineEnding)
{
    const QString endings[] = {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n"),
        QStringLiteral("\u0085"), QStringLiteral("\u2028"), QStringLiteral("\u2029"), QStringLiteral("\f")};
    for (const QString& ending : endings) {
        SCOPED_TRACE(testing::Message() << "line ending U+" << std::hex << int(ending.back().unicode()));
        std::unique_ptr<TerminalEmulator> emulator = BuiltScreen({{5, 10, 5}, {6, 10, 5}, {7, 10, 5}});
        ControlWindow w;
        w.control->SetEmulator(emulator.get());
        Paste(w, QStringLiteral("AB") + ending + QStringLiteral("CD"));
        EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QStringLiteral("AB"));
        EXPECT_EQ(FieldTextAt(*emulator, 6, 10), QStringLiteral("CD"));
        EXPECT_EQ(FieldTextAt(*emulator, 7, 10), QString());
        EXPECT_EQ(CursorOf(*emulator), std::make_pair(7, 10));
        EXPECT_EQ(w.control->Notice(), Text(TerminalControl::PastedKey));

        // A line break at the end is one more, empty, line: one more tab.
        w.control->SetNotice({});
        emulator->MoveToFirstInputField();
        Paste(w, QStringLiteral("EF") + ending + QStringLiteral("GH") + ending);
        EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QStringLiteral("EF"));
        EXPECT_EQ(FieldTextAt(*emulator, 6, 10), QStringLiteral("GH"));
        EXPECT_EQ(CursorOf(*emulator), std::make_pair(5, 10)) << "three tabs from the first of three fields";
        EXPECT_EQ(w.control->Notice(), Text(TerminalControl::PastedKey));
    }
}

TEST(TerminalControlPaste, WhatTheFieldsRefuseIsCountedNotReplaced)
{
    std::unique_ptr<TerminalEmulator> emulator
        = BuiltScreen({{5, 10, 8}, {6, 10, 5, controltest::NumericOnly}, {7, 10, 3, controltest::FieldExitRequired}});
    ControlWindow w;
    w.control->SetEmulator(emulator.get());

    // No euro sign in CCSID 37, a tab inside a line, a letter in a numeric field.
    Paste(w, QStringLiteral("A\u20ACB\tC\n12x3\nXYZ"));
    EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QStringLiteral("ABC"));
    EXPECT_EQ(FieldTextAt(*emulator, 6, 10), QStringLiteral("123"));
    // The last position of a field that needs field exit takes its character: it is pasted.
    EXPECT_EQ(FieldTextAt(*emulator, 7, 10), QStringLiteral("XYZ"));
    EXPECT_EQ(w.control->Notice(), Rejected(3));

    emulator->MoveToFirstInputField();
    Paste(w, QStringLiteral("\n\nXYZW"));
    EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QStringLiteral("ABC")) << "an empty line only tabs";
    EXPECT_EQ(FieldTextAt(*emulator, 7, 10), QStringLiteral("XYZ"));
    EXPECT_EQ(w.control->Notice(), Rejected(1));

    // More lines than fields: the paste stops before it overwrites its own first line. Each
    // line replaces its field's value: 45 over 123 leaves 45.
    emulator->MoveToFirstInputField();
    Paste(w, QStringLiteral("ONE\n45\nTWO\nTHREE\nFOUR"));
    EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QStringLiteral("ONE"));
    EXPECT_EQ(FieldTextAt(*emulator, 6, 10), QStringLiteral("45"));
    EXPECT_EQ(FieldTextAt(*emulator, 7, 10), QStringLiteral("TWO"));
    EXPECT_EQ(w.control->Notice(), Rejected(9));
}

TEST(TerminalControlPaste, ALockedKeyboardOrAnEmptyClipboardPastesNothing)
{
    std::unique_ptr<TerminalEmulator> emulator = BuiltScreen({{5, 10, 5}});
    ControlWindow w;
    TerminalControl& control = *w.control;
    control.SetEmulator(emulator.get());

    emulator->SetKeyboardLocked(true);
    Paste(w, QStringLiteral("ABC"));
    EXPECT_EQ(control.Notice(), Text(TerminalControl::KeyboardLockedKey));
    emulator->SetKeyboardLocked(false);
    EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QString());

    Paste(w, QString());
    EXPECT_EQ(control.Notice(), Text(TerminalControl::ClipboardEmptyKey));
    EXPECT_EQ(CursorOf(*emulator), std::make_pair(5, 10));

    // Outside any field every character is refused, and said so.
    w.Tap(12, 40);
    Paste(w, QStringLiteral("ABC"));
    EXPECT_EQ(control.Notice(), Rejected(3));
    EXPECT_EQ(FieldTextAt(*emulator, 5, 10), QString());
}
