// The screen side of the terminal session view model: taking a screen change in, the host
// command line, the screen report and the cursor text.

#include "keel/automation/host_screen.h"
#include "platform/errors.h"
#include "vitrine/terminal/terminal_session_view_model.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace vitrine {
namespace {

constexpr const char* CursorSeparator = " / ";

// Pads on the left with the locale's own zero digit, so the padding matches the digits beside it:
// 7 at width 3 becomes 007 in Latin digits. A number already as wide as asked is left whole, not
// cut.
QString CultureDigits(const QLocale& culture, int value, int width)
{
    QString text = culture.toString(value);
    const QString zero = culture.zeroDigit();
    while (text.size() < width)
        text.prepend(zero);
    return text;
}

} // namespace

void TerminalSessionViewModel::RefreshStatus()
{
    if (keel::TerminalEmulator* emulator = Terminal()) {
        SetIsKeyboardLocked(emulator->KeyboardLocked());
        SetIsMessageWaiting(emulator->MessageWaiting());
        SetIsInsertMode(emulator->InsertMode());
        const CursorTextSource source{emulator->CursorRow(), emulator->CursorColumn(), QLocale()};
        // The locale is part of the comparison, so a change of default locale rewrites the text
        // even when the cursor has not moved.
        if (source != m_cursorTextSource) {
            SetCursorPositionText(FormatCursorPosition(source.row, source.column));
            m_cursorTextSource = source;
        }
        // Taken whether or not it sounds, so that one request rings once.
        if (emulator->TakeAlarm() && IsAlarmEnabled())
            m_alarm->Sound();
    }
    // The field search runs only when the screen's change count differs from the one last
    // searched. Dropping the remembered count here makes the first refresh after a reconnect
    // search again, even if the new screen happens to have the same count.
    if (!IsConnected() || Terminal() == nullptr) {
        SetHasCommandLine(false);
        m_commandLineChanges.reset();
    } else if (const uint64_t changes = Terminal()->Screen().ChangeCount(); changes != m_commandLineChanges) {
        SetHasCommandLine(FindCommandLineField() != nullptr);
        m_commandLineChanges = changes;
    }
    // Raised on every call, changed or not, and after the properties above, so that whoever reacts
    // to the version reads the new state.
    SetScreenVersion(ScreenVersion() + 1);
    m_automation->NoteScreenChanged();
}

keel::ScreenFieldPtr TerminalSessionViewModel::FindCommandLineField() const
{
    const keel::TerminalEmulator* emulator = Terminal();
    return emulator == nullptr ? nullptr : keel::HostScreen::FindCommandLineField(emulator->Screen());
}

QString TerminalSessionViewModel::BuildScreenReport() const
{
    const keel::TerminalEmulator* emulator = Terminal();
    if (emulator == nullptr)
        return Text(QString::fromLatin1(NotConnectedKey));
    return keel::HostScreen::Report(emulator->Screen());
}

QString TerminalSessionViewModel::FormatCursorPosition(int row, int column)
{
    const QLocale culture;
    return CultureDigits(culture, row, 2) + QString::fromLatin1(CursorSeparator) + CultureDigits(culture, column, 3);
}

} // namespace vitrine
