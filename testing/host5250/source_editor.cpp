/*
 * Keeps a member as a list of rows between a top and a bottom marker and plays the editor on it
 * one exchange at a time: Screen() writes the rows from m_top on, and Handle() applies what came
 * back to the same rows. Fields are matched to rows by position alone, so m_top and m_firstColumn
 * must stay as they were shown until TakeTypedRows() has read the input. The rows are a copy; the
 * library gets the changes only through Save(), after a Y on the exit screen. m_message waits for
 * the next screen and is shown once.
 */
#include "testing/host5250/source_editor.h"

#include "testing/host5250/screen_line.h"
#include "testing/host5250/screen_writer.h"

#include <QRegularExpression>

#include <utility>

namespace host5250 {
namespace {

constexpr int MaxSequence = 999999; // 9999.99
const QString NewLineArea = QStringLiteral("'''''''");

QString TopMarker()
{
    return QStringLiteral("****************** Beginning of data ") + QString(34, u'*');
}

QString BottomMarker()
{
    return QStringLiteral("********************* End of data ") + QString(37, u'*');
}

// The ruler of the columns shown: "....+....1....+....2".
QString Ruler(int first, int width)
{
    QString ruler;
    for (int column = first; column < first + width; ++column) {
        if (column % 10 == 0)
            ruler.append(QChar(u'0' + (column / 10) % 10));
        else
            ruler.append(column % 5 == 0 ? u'+' : u'.');
    }
    return ruler;
}

// The line with the window's columns replaced by what was typed there.
QString Splice(const QString& line, const QString& typed, int first)
{
    // The padding makes the window's columns exist in a short line, and the typed text is padded
    // too, so that erased characters do not survive. Text beyond the window stays. With first 5,
    // the line "ABC" and a typed "X" become "ABC X".
    QString text = line.leftJustified(first - 1 + SourceEditor::WindowWidth, u' ');
    text.replace(first - 1, SourceEditor::WindowWidth, typed.leftJustified(SourceEditor::WindowWidth, u' '));
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

// A prompt label with its leader dots, to just before the value column.
QString Prompt(int indent, const QString& label)
{
    QString text = label + u' ';
    // Dots and blanks alternate up to column 36, which keeps column 39 free for the attribute byte
    // of an answer field.
    while (indent + text.size() < SourceEditor::AnswerColumn - 3)
        text.append(text.endsWith(u' ') ? u'.' : u' ');
    return text;
}

// What the user typed into the field starting there; none when it was not changed.
std::optional<QString> Typed(const ReadResponse& response, int row, int column)
{
    const ReadResponse::Field* field = response.FieldAt(row, column);
    if (!field)
        return std::nullopt;
    return field->text;
}

bool IsYesOrNo(const QString& answer)
{
    return answer == QLatin1String("Y") || answer == QLatin1String("N");
}

} // namespace

SourceEditor::SourceEditor(std::shared_ptr<HostLibrary> library, QString libraryName, QString file, QString member,
    SourceEditorOptions options)
    : m_library(std::move(library))
    , m_libraryName(libraryName.toUpper())
    , m_file(file.toUpper())
    , m_member(member.toUpper())
    , m_options(std::move(options))
    , m_firstColumn(std::clamp(m_options.firstColumn, 1, 80))
{
    // The two markers stay first and last, also in an empty or new member. BottomIndex() and the
    // loops that stop at a row that is not a line rely on it.
    m_rows.append({Row::Kind::Top, {}, {}});
    if (const HostMember* found = m_library->FindMember(m_libraryName, m_file, m_member)) {
        m_exists = true;
        m_description = found->text;
        for (const HostSourceLine& line : found->lines)
            m_rows.append({Row::Kind::Line, line, {}});
    }
    m_rows.append({Row::Kind::Bottom, {}, {}});
}

QString SourceEditor::MemberText() const
{
    return QStringLiteral("Member %1 in file %2/%3").arg(m_member, m_libraryName, m_file);
}

int SourceEditor::BottomIndex() const
{
    return int(m_rows.size()) - 1;
}

QByteArray SourceEditor::Screen()
{
    return m_exitScreen ? ExitScreen() : EditScreen();
}

QByteArray SourceEditor::EditScreen()
{
    const bool edit = m_options.mode == EditorMode::Edit;
    ScreenWriter w(m_options.ccsid);
    ScreenLine header;
    header.At(2, QStringLiteral("Columns . . . :"))
        .Right(21, QString::number(m_firstColumn))
        .Right(26, QString::number(m_firstColumn + WindowWidth - 1))
        .At(38, edit ? QStringLiteral("Edit") : QStringLiteral("Browse"))
        .Right(79, m_libraryName + u'/' + m_file);
    w.Text(1, 1, header.Text());
    w.Text(CommandRow, 2, QStringLiteral("SEU==>"));
    w.Input(CommandRow, CommandColumn, 59);
    w.Text(CommandRow, 71, m_member);
    w.Text(3, 2, QStringLiteral("FMT **"));
    w.Text(3, 9, Ruler(m_firstColumn, WindowWidth));

    for (int i = 0; i < DataRows && m_top + i < m_rows.size(); ++i) {
        const int r = FirstDataRow + i;
        const Row& row = m_rows[m_top + i];
        switch (row.kind) {
        case Row::Kind::Top:
            // The top marker has a command area so that lines can be opened before the first one.
            if (edit)
                w.Input(r, 1, 7, QString(), attribute::Normal);
            w.Text(r, 9, TopMarker());
            break;
        case Row::Kind::Bottom:
            w.Text(r, 9, BottomMarker());
            break;
        case Row::Kind::New:
            w.Input(r, 1, 7, NewLineArea, attribute::Normal);
            w.Input(r, 9, WindowWidth, QString(), attribute::Normal);
            break;
        case Row::Kind::Line: {
            const QString window = row.line.text.mid(m_firstColumn - 1, WindowWidth);
            if (edit) {
                w.Input(r, 1, 7, row.line.SequenceText(), attribute::Normal);
                w.Input(r, 9, WindowWidth, window, attribute::Normal);
            } else {
                w.Text(r, 1, row.line.SequenceText()).AttributeAt(r, 8, attribute::Normal).Text(r, 9, window);
                w.AttributeAt(r, 9 + WindowWidth, attribute::Normal);
            }
            // The date starts at column 74, after the attribute at 73. Six characters leave column
            // 80 to the attribute of the next row's first field.
            w.Text(r, 10 + WindowWidth, row.line.date);
            break;
        }
        }
    }
    if (edit) {
        w.Text(22, 2, QStringLiteral("F3=Exit   F4=Prompt   F5=Refresh   F9=Retrieve   F10=Cursor   F11=Toggle"));
        w.Text(23, 2, QStringLiteral("F16=Repeat find       F17=Repeat change          F24=More keys"));
    } else {
        w.Text(22, 2, QStringLiteral("F3=Exit   F5=Refresh   F9=Retrieve   F10=Cursor   F12=Cancel"));
        w.Text(23, 2, QStringLiteral("F16=Repeat find       F24=More keys"));
    }
    // Taken out as it is shown, so the message does not return on the next screen.
    const QString message = std::exchange(m_message, QString());
    if (!message.isEmpty())
        w.Highlighted(24, 2, message);
    w.Cursor(CommandRow, CommandColumn);
    return w.Build();
}

QByteArray SourceEditor::ExitScreen()
{
    ScreenWriter w(m_options.ccsid);
    w.Highlighted(1, 38, QStringLiteral("Exit"));
    w.Text(3, 2, QStringLiteral("Type choices, press Enter."));
    const QString yesNo = QStringLiteral("Y=Yes, N=No");
    const QString name = QStringLiteral("Name, F4 for list");
    // These are plain text. Only the answers of the save and return rows are input fields, written
    // after the loop, and HandleExit() reads no others.
    const struct {
        int row;
        int indent;
        const char* label;
        QString value;
        QString choices;
    } prompts[] = {
        {SaveRow, 4, "Change/create member", QString(), yesNo},
        {6, 6, "Member", m_member, name},
        {7, 6, "File", m_file, name},
        {8, 8, "Library", QStringLiteral("  ") + m_libraryName, QStringLiteral("Name")},
        {9, 6, "Text", m_description.left(40), QString()},
        {10, 6, "Resequence member", QStringLiteral("Y"), yesNo},
        {11, 8, "Start", QStringLiteral("0001.00"), QStringLiteral("0000.01-9999.99")},
        {12, 8, "Increment", QStringLiteral("01.00"), QStringLiteral("00.01-99.99")},
        {13, 4, "Print member", QStringLiteral("N"), yesNo},
        {ReturnRow, 4, "Return to editing", QString(), yesNo},
        {15, 4, "Go to member list", QStringLiteral("N"), yesNo},
    };
    for (const auto& p : prompts) {
        w.Text(p.row, p.indent, Prompt(p.indent, QString::fromLatin1(p.label)));
        if (!p.value.isEmpty())
            w.Text(p.row, AnswerColumn, p.value);
        if (!p.choices.isEmpty())
            w.Text(p.row, 54, p.choices);
    }
    // HandleExit() assumes this same default when the field comes back unchanged, so the two must
    // agree.
    w.Input(SaveRow, AnswerColumn, 1, m_changed ? QStringLiteral("Y") : QStringLiteral("N"));
    w.Input(ReturnRow, AnswerColumn, 1, QStringLiteral("N"));
    w.Text(23, 2, QStringLiteral("F3=Exit   F4=Prompt   F5=Refresh   F12=Cancel"));
    const QString message = std::exchange(m_message, QString());
    if (!message.isEmpty())
        w.Highlighted(24, 2, message);
    w.Cursor(SaveRow, AnswerColumn);
    return w.Build();
}

ProgramStep SourceEditor::Handle(const ReadResponse& input)
{
    return m_exitScreen ? HandleExit(input) : HandleEdit(input);
}

ProgramStep SourceEditor::HandleEdit(const ReadResponse& input)
{
    const bool edit = m_options.mode == EditorMode::Edit;
    switch (input.aid) {
    case aid::F(3):
    case aid::F(12):
        if (!edit)
            return ProgramStep::End(QString());
        // Taken over before the exit screen shows, so that m_changed and the default answer there
        // count this last input.
        TakeTypedRows(input);
        for (Row& row : m_rows)
            row.lineCommand.clear();
        m_exitScreen = true;
        return ProgramStep::Show();
    case aid::Enter:
    case aid::RollUp:
    case aid::RollDown:
        // The typed rows come before the command line and paging: both of these can move the
        // window, and the typed text would then land in other rows or columns.
        if (edit)
            TakeTypedRows(input);
        RunCommandLine(input);
        // Paging forward stops with the bottom marker as the first row shown. With 20 lines the
        // marker has index 21, so m_top goes from 0 to 18 and then to 21.
        if (input.aid == aid::RollUp)
            m_top = std::min(m_top + DataRows, BottomIndex());
        else if (input.aid == aid::RollDown)
            m_top = std::max(0, m_top - DataRows);
        return ProgramStep::Show();
    case aid::F(5):
        // What was typed along with F5 is ignored and opened new lines go away, but changes taken
        // over earlier stay; nothing is read again from the library.
        m_rows.removeIf([](const Row& row) { return row.kind == Row::Kind::New; });
        m_top = std::min(m_top, BottomIndex());
        return ProgramStep::Show();
    default:
        m_message = QStringLiteral("Function key not allowed.");
        return ProgramStep::Show();
    }
}

// The order of the passes matters: read the fields of the rows shown, remove new lines left
// untouched, number the ones that were typed, then carry out the line commands. Reading must come
// first, while the rows still stand where they were shown and have the numbers that were shown.
void SourceEditor::TakeTypedRows(const ReadResponse& input)
{
    bool anyNew = false, allNewTyped = true;
    QList<bool> typedNew(m_rows.size(), false);
    for (int i = 0; i < DataRows && m_top + i < m_rows.size(); ++i) {
        const int r = FirstDataRow + i;
        Row& row = m_rows[m_top + i];
        if (row.kind == Row::Kind::Bottom)
            continue;
        if (const auto command = Typed(input, r, 1)) {
            const QString typed = command->trimmed().toUpper();
            // A sequence number sent back as it was shown is not a command. Blanks give an empty
            // command, which is skipped later.
            if (row.kind != Row::Kind::Line || typed != row.line.SequenceText())
                row.lineCommand = typed;
        }
        const std::optional<QString> data = Typed(input, r, 9);
        if (row.kind == Row::Kind::Line && data) {
            const QString text = Splice(row.line.text, *data, m_firstColumn);
            // A field that came back is not enough: only different text dates the line and marks
            // the member changed.
            if (text != row.line.text) {
                row.line.text = text;
                row.line.date = m_library->today;
                m_changed = true;
            }
        } else if (row.kind == Row::Kind::New) {
            anyNew = true;
            if (data) {
                // Typed, even if only blanks: the line is kept (empty).
                row.kind = Row::Kind::Line;
                // Sequence 0 marks the line as not numbered yet, which is what Number() looks for.
                row.line = {0, m_library->today, Splice(QString(), *data, m_firstColumn)};
                typedNew[m_top + i] = true;
                m_changed = true;
            } else {
                allNewTyped = false;
            }
        }
    }
    // New lines nobody typed into go away.
    QList<Row> kept;
    int lastTyped = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == Row::Kind::New)
            continue;
        kept.append(m_rows[i]);
        if (typedNew[i])
            lastTyped = int(kept.size()) - 1;
    }
    m_rows = kept;
    m_top = std::min(m_top, BottomIndex());
    Number();

    bool commands = false;
    static const QRegularExpression lineCommand(QStringLiteral("^([A-Z]+)([0-9]*)"));
    for (int index = 0; index < m_rows.size(); ++index) {
        const QString typed = std::exchange(m_rows[index].lineCommand, QString());
        if (typed.isEmpty())
            continue;
        commands = true;
        const auto match = lineCommand.match(typed);
        const QString verb = match.captured(1);
        // No digits mean 1. A count of 0, or one too large for an int, which toInt() turns into 0,
        // ends in the message below.
        const int count = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        if (verb == QLatin1String("I") && count > 0) {
            // At most 17, so that the line and its new lines fit in the 18 rows. With m_top 0, a
            // command at index 10 opens 7 lines without scrolling, while 8 would run past the
            // window and move m_top to 10.
            const int n = std::min(count, DataRows - 1);
            for (int k = 0; k < n; ++k)
                m_rows.insert(index + 1, Row{Row::Kind::New, {}, {}});
            // The line and its new lines all in the window.
            if (index < m_top || index - m_top + n >= DataRows)
                m_top = index;
            index += n;
        } else if (verb == QLatin1String("D") && count > 0 && m_rows[index].kind == Row::Kind::Line) {
            int removed = 0;
            // Stops at the bottom marker when fewer lines are left than asked for. Commands typed
            // on the removed lines go with them.
            while (removed < count && m_rows[index].kind == Row::Kind::Line) {
                m_rows.removeAt(index);
                ++removed;
            }
            m_changed = true;
            m_top = std::min(m_top, BottomIndex());
            // The next row has moved into this place; stepping back keeps the loop from passing
            // over its command.
            --index;
        } else {
            m_message = QStringLiteral("Line command %1 not valid.").arg(typed);
        }
    }
    // Every new line typed and nothing else asked: the next new line opens after them.
    if (!commands && anyNew && allNewTyped && lastTyped >= 0) {
        // lastTyped is an index into the cleaned list and still holds here, because no line
        // command has run that could shift the rows.
        m_rows.insert(lastTyped + 1, Row{Row::Kind::New, {}, {}});
        ShowRow(lastTyped + 1);
    }
}

// Scrolls no further than needed: a row above the window becomes its first, a row below it becomes
// its last. With m_top 0, index 18 gives m_top 1.
void SourceEditor::ShowRow(int index)
{
    if (index < m_top)
        m_top = index;
    else if (index - m_top >= DataRows)
        m_top = index - DataRows + 1;
}

void SourceEditor::RunCommandLine(const ReadResponse& input)
{
    const QString command = Typed(input, CommandRow, CommandColumn).value_or(QString()).trimmed().toUpper();
    if (command.isEmpty())
        return;
    static const QRegularExpression window(QStringLiteral("^(?:W|WINDOW) ?([0-9]+)$"));
    const auto match = window.match(command);
    if (match.hasMatch() && m_options.quirks.refusesWindowCommands) {
        m_message = QStringLiteral("Window command not allowed.");
    } else if (match.hasMatch()) {
        // W 0 gives column 1 and W 100 gives column 80. A number too large for an int reads as 0
        // and so gives column 1.
        m_firstColumn = std::clamp(match.captured(1).toInt(), 1, 80);
    } else if (command == QLatin1String("T") || command == QLatin1String("TOP")) {
        m_top = 0;
    } else if (command == QLatin1String("B") || command == QLatin1String("BOTTOM")) {
        // Puts the bottom marker on the last data row, or shows from the top when everything fits.
        m_top = std::max(0, BottomIndex() - DataRows + 1);
    } else {
        m_message = QStringLiteral("SEU command %1 not valid.").arg(command);
    }
}

void SourceEditor::Number()
{
    // New lines take numbers between their neighbours, by 1.00 after the last line; where
    // there is no room left, every line is numbered anew.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind != Row::Kind::Line || m_rows[i].line.sequence != 0)
            continue;
        int previous = 0;
        for (int k = i - 1; k >= 0; --k) {
            if (m_rows[k].kind == Row::Kind::Line) {
                previous = m_rows[k].line.sequence;
                break;
            }
        }
        // A run of unnumbered lines is handled at once, since its lines share the gap between the
        // same two neighbours.
        int end = i;
        while (end < m_rows.size() && m_rows[end].kind == Row::Kind::Line && m_rows[end].line.sequence == 0)
            ++end;
        const int count = end - i;
        int next = -1;
        for (int k = end; k < m_rows.size(); ++k) {
            if (m_rows[k].kind == Row::Kind::Line) {
                next = m_rows[k].line.sequence;
                break;
            }
        }
        // Three new lines between 1.00 and 2.00 get a step of (200 - 100) / 4 = 25 and become
        // 1.25, 1.50 and 1.75. One line between 1.00 and 1.01 gets 1 / 2 = 0, which means there is
        // no room.
        const int step = next < 0 ? 100 : std::min(100, (next - previous) / (count + 1));
        if (step < 1 || previous + step * count > MaxSequence) {
            int n = 0;
            for (Row& row : m_rows) {
                if (row.kind == Row::Kind::Line)
                    row.line.sequence = ++n * 100;
            }
            return;
        }
        for (int k = 0; k < count; ++k)
            m_rows[i + k].line.sequence = previous + step * (k + 1);
        i = end - 1;
    }
}

// Renumbers the editor's own rows as well, so the screen shows the saved numbers when editing goes
// on.
void SourceEditor::Save()
{
    QList<HostSourceLine> lines;
    int n = 0;
    for (Row& row : m_rows) {
        if (row.kind != Row::Kind::Line)
            continue;
        row.line.sequence = ++n * 100;
        lines.append(row.line);
        // Lines count from 1 here, so a setting of 0 matches none. The last character is doubled
        // in the saved copy only; the editor's row keeps its text.
        if (n == m_options.quirks.changedLineOnSave && !lines.last().text.isEmpty())
            lines.last().text.append(lines.last().text.back());
    }
    HostSourceFile& file = m_library->AddSourceFile(m_libraryName, m_file);
    if (HostMember* member = file.FindMember(m_member)) {
        // An existing member keeps its other data; only its lines are replaced.
        member->lines = lines;
    } else {
        file.members.append({m_member, m_options.newMemberType, QString(), lines});
    }
    m_changed = false;
}

ProgramStep SourceEditor::HandleExit(const ReadResponse& input)
{
    if (input.aid == aid::F(3) || input.aid == aid::F(12)) {
        m_exitScreen = false;
        return ProgramStep::Show();
    }
    // Any other key shows the exit screen again with its default answers; what was typed there is
    // not kept.
    if (input.aid != aid::Enter)
        return ProgramStep::Show();
    const QString save = Typed(input, SaveRow, AnswerColumn)
                             .value_or(m_changed ? QStringLiteral("Y") : QStringLiteral("N"))
                             .trimmed()
                             .toUpper();
    const QString back = Typed(input, ReturnRow, AnswerColumn).value_or(QStringLiteral("N")).trimmed().toUpper();
    if (!IsYesOrNo(save) || !IsYesOrNo(back)) {
        m_message = QStringLiteral("Type Y for yes or N for no.");
        return ProgramStep::Show();
    }
    QString message;
    if (save == QLatin1String("Y")) {
        // Read before m_exists is set below, as the message tells a changed member from a created
        // one.
        const bool existed = m_exists;
        Save();
        m_exists = true;
        // Markers and new lines still open are not counted, which matches what Save() wrote.
        const qsizetype records
            = std::count_if(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.kind == Row::Kind::Line; });
        message = MemberText()
            + (existed ? QStringLiteral(" changed with %1 records.") : QStringLiteral(" created with %1 records."))
                  .arg(records);
    } else {
        message = MemberText() + QStringLiteral(" not changed.");
    }
    // The message then appears on the edit screen. Changes that were not saved stay in the rows
    // and m_changed stays set, so the next exit screen offers Y again.
    if (back == QLatin1String("Y")) {
        m_exitScreen = false;
        m_message = message;
        return ProgramStep::Show();
    }
    return ProgramStep::End(message);
}

} // namespace host5250
