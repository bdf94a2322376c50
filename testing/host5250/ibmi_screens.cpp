/*
 * Plays a display session as the host side of a 5250 connection. Two builders turn plain values
 * into complete screen records, and two coroutines loop over them: show a screen, wait for the
 * reply, update local state, and show the screen again from that state. PlayDisplaySession
 * negotiates first and then alternates between sign-on and menu. The job's user is the switch
 * between them: sign-on sets it, a sign-off empties it, and an empty user brings the sign-on
 * display back. A missing reply means the connection is gone and ends whichever loop was waiting.
 */
#include "testing/host5250/ibmi_screens.h"

#include <QRegularExpression>

namespace host5250 {
namespace {

using namespace layout;

// Blue, as IBM i shows menu titles' names and function-key legends.
constexpr quint8 Blue = 0x3A;
// Control character 2 of Write To Display: set the blinking cursor and unlock the keyboard.
constexpr quint8 UnlockKeyboard = 0x18;

const QString Copyright = QStringLiteral("(C) COPYRIGHT IBM CORP. 1980, 2013.");

// A zero or negative count gives an empty array, so callers can pass a computed difference as it
// is.
QByteArray Nulls(int count)
{
    return QByteArray(std::max(count, 0), char(0x00));
}

// The text cut to the width, then nulls up to it.
void Padded(RecordBuilder& record, const QString& text, int width)
{
    // With width 8, a four-letter name becomes its four characters and four nulls, while a longer
    // text loses its tail. Either way the next order written lands at the same column, provided
    // each character takes one screen position.
    const QString cut = text.left(width);
    record.Text(cut).Bytes(Nulls(width - int(cut.size())));
}

void Label(RecordBuilder& record, int row, int column, const QString& text)
{
    // The attribute byte takes a screen position itself, so the text begins at column + 1 and the
    // whole label covers the text's length plus two positions. A label at column 16 therefore
    // shows its first character in column 17.
    record.SetBufferAddress(row, column).Attribute(attribute::Normal).Text(text).Attribute(attribute::Normal);
}

void InputField(RecordBuilder& record, int row, quint8 formatWord2, quint8 fieldAttribute, const QString* value)
{
    // The field's attribute occupies the position before its data, hence the minus one: the
    // attribute sits in column 52 and the input starts in column 53, where SignOnAsync later looks
    // the field up.
    record.SetBufferAddress(row, SignOnFieldColumn - 1)
        .StartField({0x40, formatWord2}, fieldAttribute, SignOnFieldLength);
    // A null value leaves the contents out altogether; the password field uses this. An empty
    // string still writes ten nulls.
    if (value)
        Padded(record, *value, SignOnFieldLength);
}

// A valid IBM i object name: a letter or $ # @ first, then also digits, _ and ., up to 10.
bool IsObjectName(const QString& name)
{
    // Only upper case matches, so names must be folded before they get here. It serves both the
    // device name sent during negotiation and the command name typed on the menu.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z$#@][A-Z0-9$#@_.]{0,9}$"));
    return pattern.match(name).hasMatch();
}

// The library a command was looked up in, as IBM i names it in the not-found message.
QString CommandNotFound(const ClCommand& command)
{
    return QStringLiteral("Command %1 in library %2 not found.").arg(command.name, command.LibraryForMessage());
}

// Menu options that run a command.
QString CommandOfSelection(const QString& selection)
{
    if (selection == QLatin1String("90"))
        return QStringLiteral("SIGNOFF");
    return {};
}

} // namespace

QByteArray SignOnScreen(const HostOptions& options, const QString& deviceName, const SignOnValues& values,
    const QString& message, int cursorRow)
{
    RecordBuilder record(opcode::PutGet, options.ccsid);
    record.ClearUnit().WriteToDisplay(0x00, UnlockKeyboard);
    // Start Of Header: no flags, the error line at the bottom, no function keys masked.
    record.Bytes(QByteArray::fromHex("010700000019000000"));
    record.SetBufferAddress(1, 22)
        .Attribute(attribute::High)
        .Text(QStringLiteral("             Sign On"))
        .RepeatToAddress(1, 55, 0x40)
        .Attribute(attribute::Normal);
    // The value is cut and blank-filled so that its closing attribute has a fixed column. With the
    // value's attribute in column 69, ten characters fill 70 to 79 and the closing attribute takes
    // column 80, the last of the row; a wider value would run into the next row.
    const auto info = [&record](int row, const QString& label, const QString& value, int width) {
        Label(record, row, 47, label);
        Label(record, row, 69, value.left(width).leftJustified(width));
    };
    info(2, QStringLiteral("System  . . . . . :"), options.systemName, 8);
    info(3, QStringLiteral("Subsystem . . . . :"), options.subsystemName, 10);
    info(4, QStringLiteral("Display . . . . . :"), deviceName, 10);

    // The order of the recorded display: the password's label and contents come last.
    Label(record, UserRow, 16, QStringLiteral("User  . . . . . . . . . . . . . ."));
    InputField(record, UserRow, 0x20, attribute::Underline, &values.user);
    InputField(record, PasswordRow, 0x20, attribute::NonDisplay, nullptr);
    Label(record, ProgramRow, 16, QStringLiteral("Program/procedure . . . . . . . ."));
    InputField(record, ProgramRow, 0x00, attribute::Underline, &values.program);
    Label(record, MenuRow, 16, QStringLiteral("Menu  . . . . . . . . . . . . . ."));
    InputField(record, MenuRow, 0x00, attribute::Underline, &values.menu);
    Label(record, LibraryRow, 16, QStringLiteral("Current library . . . . . . . . ."));
    InputField(record, LibraryRow, 0x00, attribute::Underline, &values.library);
    Label(record, PasswordRow, 16, QStringLiteral("Password  . . . . . . . . . . . ."));
    // Nulls run from column 53 through 53 + 10 - 1 = 62, exactly the field's ten positions. No
    // password is ever sent back to the display.
    record.SetBufferAddress(PasswordRow, SignOnFieldColumn - 1)
        .Attribute(attribute::NonDisplay)
        .RepeatToAddress(PasswordRow, SignOnFieldColumn + SignOnFieldLength - 1, 0x00);

    if (message.isEmpty()) {
        record.SetBufferAddress(MessageRow, 39)
            .Attribute(attribute::High)
            .Text(QLatin1Char(' ') + Copyright + QStringLiteral("    "))
            .Attribute(attribute::Normal);
    } else {
        record.SetBufferAddress(MessageRow, 1).Attribute(attribute::High);
        // Column 1 holds the attribute, 78 characters fill columns 2 to 79, and the closing
        // attribute takes column 80. Longer messages are cut.
        Padded(record, message, 78);
        record.Attribute(attribute::Normal);
    }
    if (cursorRow > 0)
        record.InsertCursor(cursorRow, SignOnFieldColumn);
    return record.ReadMdtFields().Build();
}

QByteArray MainMenuScreen(const HostOptions& options, const QString& command, const QString& message)
{
    RecordBuilder record(opcode::PutGet, options.ccsid);
    // The keyboard is not unlocked here. That comes with the second Write To Display at the end,
    // after the screen is filled and the cursor position is set.
    record.ClearUnit().WriteToDisplay(0x00, 0x00);
    // The field starts in column 7 and wraps: 74 positions in row 20 and 79 in row 21 make the 153
    // of CommandLength. That ends it in column 79 of row 21.
    record.SetBufferAddress(CommandRow, CommandColumn - 1).StartField({0x50, 0x00}, attribute::Normal, CommandLength);
    record.Text(command.left(CommandLength));

    record.SetBufferAddress(1, 1).Attribute(Blue).Text(QStringLiteral("MAIN")).Bytes(Nulls(6));
    record.Attribute(attribute::Normal).Bytes(Nulls(19));
    record.Attribute(attribute::High).Text(QStringLiteral("IBM i Main Menu")).Attribute(attribute::Normal);
    // Row 2 as recorded: hidden output positions, then the system name.
    record.SetBufferAddress(2, 2)
        .Attribute(attribute::NonDisplay)
        .Text(QStringLiteral(" "))
        .Attribute(attribute::Normal)
        .Text(QStringLiteral(" "))
        .Bytes(Nulls(2))
        .Text(QStringLiteral(" "))
        .Bytes(Nulls(2))
        .Attribute(attribute::NonDisplay)
        .Text(QStringLiteral(" "))
        .Attribute(attribute::Normal)
        .Bytes(Nulls(47))
        .Attribute(attribute::Normal)
        .Text(QStringLiteral("System:"))
        .Attribute(attribute::Normal)
        .Bytes(Nulls(1))
        .Attribute(attribute::Normal);
    // The name starts in column 72 after the orders above, so eight characters reach column 79 and
    // the attribute that follows closes the row in column 80.
    Padded(record, options.systemName, 8);
    record.Attribute(attribute::Normal);
    record.SetBufferAddress(3, 1)
        .Attribute(Blue)
        .Text(QStringLiteral("Select one of the following:"))
        .Attribute(attribute::Normal);

    struct Option {
        int row;
        const char* number;
        const char* text;
    };
    static const Option menuOptions[] = {
        {5, "1.", "User tasks"},
        {6, "2.", "Office tasks"},
        {8, "4.", "Files, libraries, and folders"},
        {10, "6.", "Communications"},
        {12, "8.", "Problem handling"},
        {13, "9.", "Display a menu"},
        {14, "10.", "Information Assistant options"},
        {15, "11.", "IBM i Access tasks"},
        {17, "90.", "Sign off"},
    };
    for (const Option& option : menuOptions) {
        const QString number = QString::fromLatin1(option.number);
        // Right-aligns the numbers so that their periods stand in column 8. For "1." the attribute
        // goes to column 6 and the text to 7 and 8; for "10." the attribute goes to column 5 and
        // the text to 6 through 8.
        record.SetBufferAddress(option.row, 8 - int(number.size()))
            .Attribute(attribute::Normal)
            .Text(number)
            .Bytes(Nulls(1))
            .Text(QString::fromLatin1(option.text))
            .Attribute(attribute::Normal);
    }
    Label(record, 19, 1, QStringLiteral("Selection or command"));
    // The prompt takes columns 2 to 5, and the underline attribute then falls on column 6, the
    // position of the command field's own attribute. It replaces the normal one given to
    // StartField, so this must come after the field is defined.
    record.SetBufferAddress(CommandRow, 1)
        .Attribute(attribute::Normal)
        .Text(QStringLiteral("===>"))
        .Attribute(attribute::Underline);
    // The position right after the command field's last one; the normal attribute stops the
    // underline there.
    record.SetBufferAddress(CommandRow + 1, 80).Attribute(attribute::Normal);

    // Two attributes and a null separate neighbouring legends. On row 22 "F3=Exit" fills columns 2
    // to 8, and "F4=Prompt" starts in column 12.
    const auto legends = [&record](int row, QStringList keys) {
        record.SetBufferAddress(row, 1);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0)
                record.Bytes(Nulls(1));
            record.Attribute(Blue).Text(keys[i]).Attribute(attribute::Normal);
        }
    };
    legends(22,
        {QStringLiteral("F3=Exit"), QStringLiteral("F4=Prompt"), QStringLiteral("F9=Retrieve"),
            QStringLiteral("F12=Cancel"), QStringLiteral("F13=Information Assistant")});
    legends(23, {QStringLiteral("F23=Set initial menu")});

    // The message line; the copyright stands there until a message takes its place.
    record.SetBufferAddress(MessageRow, 1).Attribute(attribute::High);
    // The text fills columns 2 to 77, so the two attributes and the null after it end exactly in
    // column 80.
    Padded(record, message.isEmpty() ? Copyright : message, 76);
    record.Attribute(attribute::High).Bytes(Nulls(1)).Attribute(attribute::Normal);
    record.InsertCursor(CommandRow, CommandColumn).WriteToDisplay(0x00, UnlockKeyboard);
    return record.ReadMdtFields().Build();
}

QCoro::Task<bool> SignOnAsync(HostJob& job)
{
    const HostOptions& options = job.Options();
    // These live outside the loop, so a refused attempt shows the display again with what was
    // typed, apart from the password.
    SignOnValues values;
    QString message;
    int cursorRow = 0;
    for (;;) {
        const std::optional<ReadResponse> response
            = co_await job.Show(SignOnScreen(options, job.DeviceName(), values, message, cursorRow));
        if (!response)
            co_return false;
        // Cleared after every reply, so a message is shown on one display only unless the checks
        // below set a new one.
        message.clear();
        cursorRow = 0;
        // Fields the user did not change keep what the display showed; the password is never kept.
        const auto take = [&response](int row, QString& value) {
            // Values are folded to upper case here, and the user comparison below relies on that.
            if (const auto* field = response->FieldAt(row, SignOnFieldColumn))
                value = field->text.trimmed().toUpper();
        };
        take(UserRow, values.user);
        take(ProgramRow, values.program);
        take(MenuRow, values.menu);
        take(LibraryRow, values.library);
        const auto* password = response->FieldAt(PasswordRow, SignOnFieldColumn);
        const QString typedPassword = password ? password->text.trimmed() : QString();
        // Other keys, and Enter without a user, just bring the display back with no message.
        if (response->aid != aid::Enter || values.user.isEmpty())
            continue;
        // The user is checked before the password, so a wrong user gives its own message whatever
        // the password was. Both comparisons ignore case.
        if (values.user != options.user.toUpper()) {
            message = QStringLiteral("User %1 does not exist.").arg(values.user);
            cursorRow = UserRow;
            continue;
        }
        if (typedPassword.toUpper() != options.password.toUpper()) {
            message = QStringLiteral("Password not correct for user profile.");
            cursorRow = PasswordRow;
            continue;
        }
        job.SetUser(values.user);
        co_return true;
    }
}

QCoro::Task<CommandResult::Then> MainMenuAsync(HostJob& job)
{
    // The message is a temporary. The overload takes it by value, so the coroutine owns a copy
    // that stays valid while it is suspended.
    return MainMenuAsync(job, QString());
}

QCoro::Task<CommandResult::Then> MainMenuAsync(HostJob& job, QString message)
{
    // The line as last shown or typed, the commands entered so far with the oldest first, and the
    // position F9 last took from that list. -1 means that no retrieval is under way.
    QString command;
    QStringList history;
    qsizetype retrieved = -1;
    for (;;) {
        const std::optional<ReadResponse> response = co_await job.Show(MainMenuScreen(job.Options(), command, message));
        if (!response)
            co_return CommandResult::Then::EndConnection;
        message.clear();
        if (const auto* field = response->FieldAt(CommandRow, CommandColumn))
            command = field->text;
        if (response->aid == aid::F(9)) {
            // Each press goes one command further back, from the oldest round to the newest.
            if (!history.isEmpty()) {
                // With A, B and C entered in that order, repeated presses give index 2, 1, 0 and
                // then 2 again: C, B, A, C. With no history the line stays as it was.
                retrieved = retrieved <= 0 ? history.size() - 1 : retrieved - 1;
                command = history[retrieved];
            }
            continue;
        }
        // Any key other than F9 ends the retrieval, so the next F9 starts at the newest command
        // again.
        retrieved = -1;
        if (response->aid == aid::F(3))
            co_return CommandResult::Then::SignOff;
        if (response->aid == aid::F(12) || response->aid == aid::Clear) {
            command.clear();
            continue;
        }
        // The typed line is kept, since only the message changes.
        if (response->aid != aid::Enter) {
            message = QStringLiteral("Function key not allowed.");
            continue;
        }

        QString text = command.trimmed();
        if (text.isEmpty())
            continue;
        static const QRegularExpression number(QStringLiteral("^\\d+$"));
        // A line of digits alone is a menu selection. Typing 90 turns it into SIGNOFF, which then
        // takes the same path as a typed command.
        if (number.match(text).hasMatch()) {
            const QString selected = CommandOfSelection(text);
            if (selected.isEmpty()) {
                message = QStringLiteral("Selection %1 not valid.").arg(text);
                continue;
            }
            text = selected;
        } else {
            // Added before the command is looked up, so a mistyped or refused command can be
            // retrieved and corrected. Selections are not added, and repeated commands are kept
            // each time.
            history.append(text);
        }
        const std::optional<ClCommand> parsed = ParseClCommand(text);
        // Logs commands without a handler too. A selection is logged as its command, SIGNOFF for
        // 90, and an invalid selection has already gone back to the menu.
        if (job.Options().commandLog)
            job.Options().commandLog->append(text);
        const CommandHandler* handler
            = IsObjectName(parsed->name) ? job.Options().commands.Find(parsed->name) : nullptr;
        if (!handler) {
            // The command is not cleared, so the next menu still shows it for correction.
            message = CommandNotFound(*parsed);
            continue;
        }
        const CommandResult result = co_await (*handler)(job, *parsed);
        // A handler may have shown screens of its own and lost the connection meanwhile. This is
        // tested before its result, because a closed connection overrides whatever the handler
        // asked for.
        if (!job.Connection().IsOpen())
            co_return CommandResult::Then::EndConnection;
        // Only ShowMenu stays in this loop; any other outcome goes to PlayDisplaySession, which
        // decides between a new sign-on and the end.
        if (result.then != CommandResult::Then::ShowMenu)
            co_return result.then;
        message = result.message;
        if (!result.keepCommand)
            command.clear();
    }
}

// The coroutine keeps references to the connection and the options, so both must outlive the
// returned task.
QCoro::Task<void> PlayDisplaySession(HostConnection& connection, const HostOptions& options, bool signedOn)
{
    NegotiationPlan plan;
    // A device the host will not give out, or a name no device can have: close during
    // NEW-ENVIRON, as the Telnet server of IBM i does.
    plan.acceptEnvironment = [&options](const EnvironmentVariables& environment) {
        const QString device = environment.DeviceName();
        // A client that names no device is accepted here and gets the default device name below.
        return device.isEmpty() || (IsObjectName(device) && !options.RejectsDevice(device));
    };
    const NegotiationResult negotiation = co_await connection.Negotiate(plan);
    if (!negotiation.completed)
        co_return;
    QString device = negotiation.environment.DeviceName();
    if (device.isEmpty())
        device = options.defaultDeviceName;
    HostJob job(connection, options, device);
    if (signedOn)
        job.SetUser(options.user.toUpper());
    for (;;) {
        // A session started as signed on skips this block the first time, including the query.
        // After a sign-off it goes through it like any other.
        if (job.User().isEmpty()) {
            const bool signedOnNow = co_await SignOnAsync(job);
            if (!signedOnNow)
                co_return;
            if (options.queryAfterSignOn) {
                co_await job.Query(std::chrono::seconds(5));
                connection.SendRecord(RecordBuilder(opcode::MessageLightOff).Build());
            }
        }
        const CommandResult::Then then = co_await MainMenuAsync(job);
        if (then != CommandResult::Then::SignOff)
            co_return;
        // The empty user sends the next round to the sign-on display, on the same connection and
        // with the same job.
        job.SetUser({});
    }
}

namespace {

class DisplaySession : public Scenario {
public:
    DisplaySession(HostOptions options, bool signedOn)
        : m_options(std::move(options))
        , m_signedOn(signedOn)
    {
    }
    QCoro::Task<void> Run(HostConnection& connection) override
    {
        return PlayDisplaySession(connection, m_options, m_signedOn);
    }

private:
    // The session's own copy. The running task refers to it, so the scenario object must live
    // until that task ends.
    HostOptions m_options;
    bool m_signedOn;
};

} // namespace

// Each call creates a new scenario with its own copy of the options, though copies still share the
// one library object. The names compared here must match those that DisplaySessionScenarioNames
// lists.
std::unique_ptr<Scenario> DisplaySessionScenario(const QString& name, const HostOptions& options)
{
    if (name == QLatin1String("signon"))
        return std::make_unique<DisplaySession>(options, false);
    if (name == QLatin1String("main-menu"))
        return std::make_unique<DisplaySession>(options, true);
    return nullptr;
}

QStringList DisplaySessionScenarioNames()
{
    return {QStringLiteral("main-menu"), QStringLiteral("signon")};
}

} // namespace host5250
