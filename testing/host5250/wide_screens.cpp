/*
 * Builds the screens of a 132-column host session and runs the dialogue that shows them. The
 * screen functions keep no state: each makes a whole screen from its arguments, and the coroutines
 * hold the user, command, page and message between screens. A session negotiates first, turns away
 * a terminal without the wide display, then loops through sign-on and menu, with the list called
 * from the menu. In the three dialogue coroutines false means the connection ended, and it is
 * passed up until the session returns; true means the user left that step in the normal way.
 */
#include "testing/host5250/wide_screens.h"

#include "testing/host5250/host_job.h"
#include "testing/host5250/screen_writer.h"

namespace host5250 {
namespace wide {
namespace {

// Counts the columns from the first input position to the right edge: 132 - 7 + 1 = 126.
constexpr int CommandLength = Columns - CommandColumn + 1;
// With 17 lines a page, 40 lines make three pages of 17, 17 and 6, so there is a first, a middle
// and a part-filled last page.
constexpr int ListLineCount = 40;
constexpr int MoreColumn = 120;

// The list's columns: where each starts (1-based, the attribute of the line in column 1) and
// how wide it is.
struct ListColumn {
    const char* heading;
    // Zero means the text goes in as it is, without padding or cutting. That suits the last column
    // alone, since nothing after it has to line up.
    int width;
    bool right = false;
};
constexpr ListColumn ListColumns[] = {
    {"Opt", 3},
    {"Object", 10},
    {"Type", 8},
    {"Library", 10},
    {"Attribute", 10},
    {"Size", 12, true},
    {"Owner", 10},
    {"Created", 10},
    {"Changed", 10},
    {"Text", 0},
};
constexpr int ColumnGap = 2;

// Cells are matched to columns by index, so there must be no more cells than columns. Cells too
// long for their column are cut, which keeps the later columns in place.
QString ComposeLine(const QStringList& cells)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const ListColumn& column = ListColumns[i];
        if (i > 0)
            line += QString(ColumnGap, u' ');
        if (column.width == 0)
            line += cells[i];
        else if (column.right)
            line += cells[i].rightJustified(column.width, u' ', true);
        else
            line += cells[i].leftJustified(column.width, u' ', true);
    }
    // Pads or cuts to 131 characters. The nine fixed columns take 83 and their gaps 18, so Text
    // starts at offset 101, and the 30 characters of a sample text end exactly at 131. Drawn from
    // column 2, the line reaches column 132.
    return line.leftJustified(Columns - 1, u' ', true);
}

ScreenWriter Writer(const HostOptions& options)
{
    return ScreenWriter(options.ccsid, Columns);
}

void Frame(ScreenWriter& screen, const HostOptions& options, const QString& title, const QString& message)
{
    // Centres the title by its length: "Sign On" has 7 characters, so it starts at (132 - 7) / 2 =
    // 62.
    screen.Highlighted(1, (Columns - int(title.size())) / 2, title);
    screen.Text(2, 112, QStringLiteral("System:   ") + options.systemName);
    if (!message.isEmpty())
        screen.Highlighted(MessageRow, 2, message.left(Columns - 3));
}

} // namespace

bool IsWideTerminalType(const QString& type)
{
    // The names must match exactly, letter case included.
    return type == QLatin1String("IBM-3477-FC") || type == QLatin1String("IBM-3180-2");
}

QString ListHeading()
{
    QStringList headings;
    for (const ListColumn& column : ListColumns)
        headings.append(QString::fromLatin1(column.heading));
    // Trimming drops the padding on the right. The line begins with "Opt", so nothing is lost on
    // the left and the headings stay above their columns.
    return ComposeLine(headings).trimmed();
}

QStringList ListLines()
{
    static const char* const types[] = {"*FILE", "*PGM", "*SRVPGM", "*DTAARA", "*MSGQ"};
    static const char* const attributes[] = {"PF", "RPGLE", "RPGLE", "", ""};
    QStringList lines;
    for (int i = 1; i <= ListLineCount; ++i) {
        const int kind = (i - 1) % 5;
        const QString number = QString::number(i).rightJustified(2, u'0');
        lines.append(ComposeLine(
            {QString(), QStringLiteral("WIDE") + number, QString::fromLatin1(types[kind]), QStringLiteral("WIDELIB"),
                QString::fromLatin1(attributes[kind]), QString::number(4096 * i), QStringLiteral("TESTUSR"),
                QStringLiteral("2024-03-%1").arg(number.right(2).toInt() % 28 + 1, 2, 10, QLatin1Char('0')),
                QStringLiteral("2024-04-01"),
                QStringLiteral("Object %1 of %2: up to col 132").arg(number).arg(ListLineCount)}));
    }
    return lines;
}

QByteArray SignOnScreen(
    const HostOptions& options, const QString& deviceName, const QString& user, const QString& message)
{
    ScreenWriter screen = Writer(options);
    Frame(screen, options, QStringLiteral("Sign On"), message);
    screen.Text(3, 112, QStringLiteral("Subsystem: ") + options.subsystemName);
    screen.Text(4, 112, QStringLiteral("Display:  ") + deviceName);
    screen.Text(UserRow, 33, QStringLiteral("User  . . . . . . . . . . . . . ."));
    screen.Input(UserRow, SignOnFieldColumn, 10, user);
    screen.Text(PasswordRow, 33, QStringLiteral("Password  . . . . . . . . . . . ."));
    // The password field starts empty each time and does not show what is typed; the user name, in
    // contrast, is filled in again after a refusal.
    screen.Input(PasswordRow, SignOnFieldColumn, 10, QString(), attribute::NonDisplay);
    if (message.isEmpty())
        screen.Text(MessageRow, 48, QStringLiteral("(C) COPYRIGHT IBM CORP. 1980, 2013."));
    // With a user name already filled in, the password is what is left to type, so the cursor
    // starts there.
    screen.Cursor(user.isEmpty() ? UserRow : PasswordRow, SignOnFieldColumn);
    return screen.Build();
}

QByteArray MainMenuScreen(const HostOptions& options, const QString& command, const QString& message)
{
    ScreenWriter screen = Writer(options);
    screen.Highlighted(1, 2, QStringLiteral("MAIN"), 0x3A);
    Frame(screen, options, QStringLiteral("IBM i Main Menu"), message);
    screen.Text(3, 2, QStringLiteral("Select one of the following:"));
    screen.Text(5, 6, QStringLiteral("1. Work with the wide list"));
    screen.Text(7, 5, QStringLiteral("90. Sign off"));
    screen.Text(CommandRow - 1, 2, QStringLiteral("Selection or command"));
    screen.Text(CommandRow, 2, QStringLiteral("===>"));
    // One less than the room to the edge: 125 positions from column 7 end at column 131.
    screen.Input(CommandRow, CommandColumn, CommandLength - 1, command);
    screen.Text(CommandRow + 2, 2, QStringLiteral("F3=Exit   F12=Cancel"));
    screen.Cursor(CommandRow, CommandColumn);
    return screen.Build();
}

QByteArray ListScreen(const HostOptions& options, int page, const QString& message)
{
    ScreenWriter screen = Writer(options);
    Frame(screen, options, QStringLiteral("Work with Objects"), message);
    screen.Text(3, 2, QStringLiteral("Type options, press Enter."));
    screen.Text(4, 4, QStringLiteral("5=Display   8=Display description"));
    screen.Highlighted(ListHeadingRow, 2, ListHeading());
    const QStringList lines = ListLines();
    const int first = page * ListPageSize;
    for (int i = 0; i < ListPageSize && first + i < lines.size(); ++i)
        screen.Text(ListFirstRow + i, 2, lines[first + i]);
    const bool last = first + ListPageSize >= lines.size();
    screen.Text(ListFirstRow + ListPageSize, MoreColumn, last ? QStringLiteral("Bottom") : QStringLiteral("More..."));
    screen.Text(MessageRow - 2, 2, QStringLiteral("F3=Exit   F12=Cancel   Roll Up/Down=Page"));
    screen.Cursor(ListFirstRow, 3);
    return screen.Build();
}

QByteArray NeedsWideDisplayScreen(const HostOptions& options, const QString& terminalType)
{
    // Leaves out the column count that the other screens pass, because this client has no
    // 132-column display.
    ScreenWriter screen(options.ccsid);
    screen.Highlighted(1, 30, QStringLiteral("Wide display needed"));
    screen.Text(3, 2, QStringLiteral("This program shows 27 rows of 132 columns."));
    screen.Text(4, 2, QStringLiteral("Terminal type %1 has a 24x80 display.").arg(terminalType));
    screen.Text(6, 2, QStringLiteral("Connect as IBM-3477-FC or IBM-3180-2."));
    return screen.Build();
}

} // namespace wide

namespace {

using namespace wide;

// Asks until user and password both match (true) or the connection ends (false). The user name is
// kept from round to round, so a refused sign-on comes back with it filled in.
QCoro::Task<bool> WideSignOnAsync(HostJob& job)
{
    const HostOptions& options = job.Options();
    QString user;
    QString message;
    for (;;) {
        const std::optional<ReadResponse> response
            = co_await job.Show(SignOnScreen(options, job.DeviceName(), user, message));
        if (!response)
            co_return false;
        // Cleared after each answer, so a message shows on one screen only.
        message.clear();
        if (const auto* field = response->FieldAt(UserRow, SignOnFieldColumn))
            user = field->text.trimmed().toUpper();
        const auto* password = response->FieldAt(PasswordRow, SignOnFieldColumn);
        // Another key than Enter, or no user name, brings the screen back without a message.
        if (response->aid != aid::Enter || user.isEmpty())
            continue;
        if (user != options.user.toUpper()) {
            message = QStringLiteral("User %1 does not exist.").arg(user);
            continue;
        }
        // A reply without the password field counts as a wrong password. Both sides are
        // upper-cased, so letter case does not matter.
        if (!password || password->text.trimmed().toUpper() != options.password.toUpper()) {
            message = QStringLiteral("Password not correct for user profile.");
            continue;
        }
        job.SetUser(user);
        co_return true;
    }
}

// The list until F3 or F12; false when the connection ends.
QCoro::Task<bool> WideListAsync(HostJob& job)
{
    // Rounds up, so a part-filled page counts: (40 + 16) / 17 = 3. The page number stays between 0
    // and 2.
    const int pages = int((ListLines().size() + ListPageSize - 1) / ListPageSize);
    int page = 0;
    QString message;
    for (;;) {
        const std::optional<ReadResponse> response = co_await job.Show(ListScreen(job.Options(), page, message));
        if (!response)
            co_return false;
        message.clear();
        if (response->aid == aid::F(3) || response->aid == aid::F(12))
            co_return true;
        if (response->aid == aid::RollUp) {
            if (page + 1 < pages)
                ++page;
            else
                message = QStringLiteral("Already at bottom of area.");
        } else if (response->aid == aid::RollDown) {
            if (page > 0)
                --page;
            else
                message = QStringLiteral("Already at top of area.");
        }
    }
}

// The menu until sign-off (true) or the end of the connection (false).
QCoro::Task<bool> WideMenuAsync(HostJob& job)
{
    QString command;
    QString message;
    for (;;) {
        const std::optional<ReadResponse> response = co_await job.Show(MainMenuScreen(job.Options(), command, message));
        if (!response)
            co_return false;
        message.clear();
        // Taken over before the keys are looked at, so text typed before a key the menu does not
        // handle is still on the line afterwards.
        if (const auto* field = response->FieldAt(CommandRow, CommandColumn))
            command = field->text;
        if (response->aid == aid::F(3))
            co_return true;
        if (response->aid == aid::F(12)) {
            command.clear();
            continue;
        }
        if (response->aid != aid::Enter)
            continue;
        const QString text = command.trimmed().toUpper();
        // The line is emptied before the command runs, so the menu comes back blank from the list
        // and after a wrong selection, whose text then appears in the message.
        command.clear();
        if (text == QLatin1String("1") || text == QLatin1String("WRKWIDE")) {
            // False is a lost connection, so the menu must end too and not try to show another
            // screen.
            if (!co_await WideListAsync(job))
                co_return false;
        } else if (text == QLatin1String("90") || text == QLatin1String("SIGNOFF")) {
            co_return true;
        } else if (!text.isEmpty()) {
            message = QStringLiteral("Selection or command %1 not valid.").arg(text);
        }
    }
}

class WideSession : public Scenario {
public:
    explicit WideSession(HostOptions options)
        : m_options(std::move(options))
    {
    }

    QCoro::Task<void> Run(HostConnection& connection) override
    {
        const NegotiationResult negotiation = co_await connection.Negotiate();
        if (!negotiation.completed)
            co_return;
        if (!IsWideTerminalType(negotiation.terminalType)) {
            connection.SendRecord(NeedsWideDisplayScreen(m_options, negotiation.terminalType));
            // Waits up to a minute for the client to close, which leaves it time to read the
            // screen.
            co_await connection.WaitClosed(std::chrono::minutes(1));
            co_return;
        }
        QString device = negotiation.environment.DeviceName();
        if (device.isEmpty())
            device = m_options.defaultDeviceName;
        // The job lives in this coroutine and the steps below take it by reference. That holds
        // because each is awaited to its end before this one goes on.
        HostJob job(connection, m_options, device);
        for (;;) {
            if (!co_await WideSignOnAsync(job))
                co_return;
            if (!co_await WideMenuAsync(job))
                co_return;
            // Signing off takes away the job's user before the next sign-on screen.
            job.SetUser({});
        }
    }

private:
    // The session's own copy, so the caller's options need not outlive it.
    HostOptions m_options;
};

} // namespace

std::unique_ptr<Scenario> WideSessionScenario(const QString& name, const HostOptions& options)
{
    // Must be the same name as the one listed below; another name gives null.
    if (name == QLatin1String("wide"))
        return std::make_unique<WideSession>(options);
    return nullptr;
}

QStringList WideSessionScenarioNames()
{
    return {QStringLiteral("wide")};
}

} // namespace host5250
