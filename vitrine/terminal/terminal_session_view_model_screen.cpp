// The screen side of the terminal session view model: taking a screen change in, the host
// command line, the screen report and the cursor text; and the session-automation operations,
// which this version does not carry out.

#include "keel/terminal/source_screen_reader.h"
#include "platform/errors.h"
#include "vitrine/terminal/terminal_session_view_model.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace vitrine {
namespace {

// A command line is at least this long; without a prompt row it is looked for in the rows
// this far above the last one and below.
constexpr int CommandLineMinimumLength = 20;
constexpr int CommandLineRowsFromBottom = 6;

// The fixed texts of the screen report (not translated: the report is for files and support).
constexpr const char* ReportLineEnd = "\n";
constexpr const char* ReportSizeLabel = "Screen: "; // then "24x80"
constexpr char16_t ReportSizeSeparator = u'x';
constexpr const char* ReportRowsTitle = "Display:";
constexpr char16_t ReportRowSeparator = u'|';
constexpr const char* ReportFieldsTitle = "Input fields list";
constexpr const char* ReportFieldRowLabel = "Row: ";
constexpr const char* ReportFieldColumnLabel = " Col:";
constexpr const char* ReportFieldLengthLabel = " Width:";
constexpr char16_t ReportFieldOpen = u'[';
constexpr char16_t ReportFieldClose = u']';
constexpr const char* ReportInsertedTitle = "Source editor inserted lines:";
constexpr const char* ReportInsertedSeparator = ", ";
constexpr const char* ReportNone = "(empty)";

constexpr const char* CursorSeparator = " / ";

QString Digits(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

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
        if (source != m_cursorTextSource) {
            SetCursorPositionText(FormatCursorPosition(source.row, source.column));
            m_cursorTextSource = source;
        }
        // Taken whether or not it sounds, so that one request rings once.
        if (emulator->TakeAlarm() && IsAlarmEnabled())
            m_alarm->Sound();
    }
    if (!IsConnected() || Terminal() == nullptr) {
        SetHasCommandLine(false);
        m_commandLineChanges.reset();
    } else if (const uint64_t changes = Terminal()->Screen().ChangeCount(); changes != m_commandLineChanges) {
        SetHasCommandLine(FindCommandLineField() != nullptr);
        m_commandLineChanges = changes;
    }
    SetScreenVersion(ScreenVersion() + 1);
}

keel::ScreenFieldPtr TerminalSessionViewModel::FindCommandLineField() const
{
    const keel::TerminalEmulator* emulator = Terminal();
    if (emulator == nullptr)
        return nullptr;
    const keel::ScreenBuffer& screen = emulator->Screen();
    const std::lock_guard lock(screen.Lock());
    struct Candidate {
        keel::ScreenFieldPtr field;
        int row;
        int column;
    };
    QList<Candidate> candidates;
    for (const keel::ScreenFieldPtr& field : screen.Fields()) {
        if (field->Length() < CommandLineMinimumLength)
            continue;
        const auto [row, column] = screen.Size().ToRowColumn(field->DataStart());
        candidates.append({field, row, column});
    }
    // Most screens have no field that long; then the rows need not be read at all.
    if (candidates.isEmpty())
        return nullptr;

    // Only the candidates' rows are read, each on its own: this runs after every host record.
    const Candidate* best = nullptr;
    for (const Candidate& c : std::as_const(candidates)) {
        if (!keel::SourceScreenReader::IsMarkedRow(screen.RowText(c.row)))
            continue;
        if (best == nullptr || c.row < best->row || (c.row == best->row && c.column < best->column))
            best = &c;
    }
    if (best != nullptr)
        return best->field;

    const int lowestRow = std::max(1, screen.Size().Rows() - CommandLineRowsFromBottom);
    for (const Candidate& c : std::as_const(candidates)) {
        if (c.row >= lowestRow && (best == nullptr || c.row > best->row))
            best = &c;
    }
    return best != nullptr ? best->field : nullptr;
}

QString TerminalSessionViewModel::BuildScreenReport() const
{
    const keel::TerminalEmulator* emulator = Terminal();
    if (emulator == nullptr)
        return Text(QString::fromLatin1(NotConnectedKey));
    const keel::ScreenBuffer& screen = emulator->Screen();
    // One consistent screen, even should a record be applied elsewhere meanwhile.
    const std::lock_guard lock(screen.Lock());
    const keel::ScreenSize size = screen.Size();
    const QString end = QString::fromLatin1(ReportLineEnd);

    QString report;
    report += QString::fromLatin1(ReportSizeLabel) + QString::number(size.Rows()) + ReportSizeSeparator
        + QString::number(size.Columns()) + end;
    report += end + QString::fromLatin1(ReportRowsTitle) + end + end;
    const QStringList rows = screen.RowTexts();
    for (int row = 1; row <= size.Rows(); ++row)
        report += Digits(row, 2) + ReportRowSeparator + rows[row - 1] + end;

    report += end + QString::fromLatin1(ReportFieldsTitle) + end + end;
    for (const keel::ScreenFieldPtr& field : screen.Fields()) {
        const auto [row, column] = size.ToRowColumn(field->DataStart());
        report += QString::fromLatin1(ReportFieldRowLabel) + Digits(row, 2)
            + QString::fromLatin1(ReportFieldColumnLabel) + Digits(column, 3)
            + QString::fromLatin1(ReportFieldLengthLabel) + Digits(field->Length(), 3) + u' ' + ReportFieldOpen
            + screen.FieldText(*field) + ReportFieldClose + end;
    }

    report += end + QString::fromLatin1(ReportInsertedTitle) + end + end;
    QStringList inserted;
    for (int row : keel::SourceScreenReader::InsertedLineRows(screen))
        inserted.append(QString::number(row));
    report += (inserted.isEmpty() ? QString::fromLatin1(ReportNone)
                                  : inserted.join(QString::fromLatin1(ReportInsertedSeparator)))
        + end;
    return report;
}

QString TerminalSessionViewModel::FormatCursorPosition(int row, int column)
{
    const QLocale culture;
    return CultureDigits(culture, row, 2) + QString::fromLatin1(CursorSeparator) + CultureDigits(culture, column, 3);
}

} // namespace vitrine
