#pragma once
// The first screens of an IBM i display session, as the recorded host shows them: the sign-on
// display and the IBM i Main Menu with its command line. The command line runs the commands
// of HostOptions::commands; the rest of the menu answers as IBM i does (Enter runs what is on
// the line, F3 signs off, F12 cancels the line, F9 retrieves the previous command, an unknown
// command stays on the line with a message).

#include "testing/host5250/host_job.h"
#include "testing/host5250/scenario.h"

#include <QByteArray>
#include <QString>

namespace host5250 {

// Where things are on these screens (1-based rows and columns of the first data position).
namespace layout {
inline constexpr int SignOnFieldColumn = 53;
inline constexpr int UserRow = 6;
inline constexpr int PasswordRow = 7;
inline constexpr int ProgramRow = 8;
inline constexpr int MenuRow = 9;
inline constexpr int LibraryRow = 10;
inline constexpr int SignOnFieldLength = 10;
inline constexpr int CommandRow = 20;
inline constexpr int CommandColumn = 7;
inline constexpr int CommandLength = 153;
inline constexpr int MessageRow = 24;
} // namespace layout

// What the sign-on display's input fields hold.
struct SignOnValues {
    QString user;
    QString program;
    QString menu;
    QString library;
};

// The sign-on display for a device; with a message, the message takes the last row and the
// cursor goes to `cursorRow` (0: where the display puts it by itself, on the first field).
QByteArray SignOnScreen(const HostOptions& options, const QString& deviceName, const SignOnValues& values,
    const QString& message, int cursorRow);
// The main menu with the command line holding `command` and `message` on the message line.
QByteArray MainMenuScreen(const HostOptions& options, const QString& command, const QString& message);

// Shows the sign-on display until the right user and password come; false when the
// connection ends first. The job's user is set on success.
QCoro::Task<bool> SignOnAsync(HostJob& job);
// Runs the main menu until the user signs off or the connection ends; returns which.
QCoro::Task<CommandResult::Then> MainMenuAsync(HostJob& job);
// The same, the first menu showing the message (of a program that ran before it).
QCoro::Task<CommandResult::Then> MainMenuAsync(HostJob& job, QString message);

// A whole display session: negotiation (closing the connection for a rejected device name),
// sign-on, the query, the main menu, and sign-on again after a sign-off. With `signedOn` it
// starts at the main menu as the options' user.
QCoro::Task<void> PlayDisplaySession(HostConnection& connection, const HostOptions& options, bool signedOn);

// The scenarios of this file by name ("signon", "main-menu"), or null.
std::unique_ptr<Scenario> DisplaySessionScenario(const QString& name, const HostOptions& options);
QStringList DisplaySessionScenarioNames();

} // namespace host5250
