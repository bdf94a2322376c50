#pragma once
// How the scripted IBM i host behaves: its names, the user it signs on, the display devices it
// refuses, and the commands its command line runs.
//
// The command line of the main menu looks each command up in the CommandRegistry. A handler
// takes over the connection (it shows its own screens through HostJob::Show) and, when it
// returns, the main menu comes back with the result's message on its message line:
//
//   options.commands.Register(QStringLiteral("WRKSPLF"),
//       [](HostJob& job, ClCommand command) -> QCoro::Task<CommandResult> {
//           auto answer = co_await job.Show(SpooledFileList(job, command));
//           ...
//           co_return CommandResult::Completed();
//       });
//
// Screens that every host should offer register themselves in StandardCommands().

#include "testing/host5250/cl_command.h"
#include "testing/host5250/host_library.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace host5250 {

class HostJob;

// What the main menu does once a command has run.
struct CommandResult {
    enum class Then {
        ShowMenu,      // the menu again, with `message` on its message line
        SignOff,       // end the job: the sign-on display comes back
        EndConnection, // end the job and close the connection
    };

    QString message;          // for the message line; empty for none
    bool keepCommand = false; // the command stays on the command line, as after an error
    Then then = Then::ShowMenu;

    static CommandResult Completed(QString message = {}) { return {std::move(message), false, Then::ShowMenu}; }
    static CommandResult Failed(QString message) { return {std::move(message), true, Then::ShowMenu}; }
    static CommandResult SignOff() { return {{}, false, Then::SignOff}; }
    static CommandResult EndConnection() { return {{}, false, Then::EndConnection}; }
};

// Runs one command. The handler may show screens and read answers through the job; it returns
// when the menu should come back (or the job end). The registry keeps the handler, and with it
// whatever the handler captured, alive while it runs.
using CommandHandler = std::function<QCoro::Task<CommandResult>(HostJob& job, ClCommand command)>;

class CommandRegistry {
public:
    // Names are folded to upper case; a second handler for a name replaces the first.
    void Register(const QString& name, CommandHandler handler);
    void Remove(const QString& name);
    // The handler of a command name (any case), or null.
    const CommandHandler* Find(const QString& name) const;
    QStringList Names() const;

private:
    std::map<QString, CommandHandler> m_handlers;
};

// The commands every scripted host runs: SIGNOFF [ENDCNN(*YES)], those of the screens added
// beside the main menu: WRKSPLF and STRSEU (program_commands.h), and the library, file and
// member commands CRTLIB, CRTSRCPF, ADDPFM, CHGPFM and RMVM (member_commands.h).
CommandRegistry StandardCommands();

// How the source editor may differ from the usual one, to show what a client does then.
struct EditorQuirks {
    // Window commands (W n) are refused: the editor keeps the first column it shows.
    bool refusesWindowCommands = false;
    // The line of this number (1-based) is stored changed when the member is saved (its last
    // character doubled); 0 for none.
    int changedLineOnSave = 0;
};

struct HostOptions {
    QString systemName = QStringLiteral("TESTSYS");
    QString subsystemName = QStringLiteral("TESTS");
    // The device shown on the sign-on display when the client asks for none.
    QString defaultDeviceName = QStringLiteral("TESTDISPLY");
    // The one user profile that may sign on. Passwords compare without regard to case, as on
    // a system at password level 0 (the sign-on field is monocase anyway).
    QString user = QStringLiteral("TESTUSR");
    QString password = QStringLiteral("TESTPSW");
    // Device names (any case) for which the host closes the connection during NEW-ENVIRON, as
    // a host does for a device that is in use.
    QStringList rejectedDeviceNames = {QStringLiteral("DSPINUSE")};
    int ccsid = 37;
    // After sign-on: send a query and wait for its reply, as the recorded host does.
    bool queryAfterSignOn = true;
    // How long a screen waits for the user before the host ends the connection.
    std::chrono::milliseconds inputWait = std::chrono::hours(1);
    CommandRegistry commands = StandardCommands();
    // The members and spooled files the host's programs show and change; copies of the
    // options share it, so what one connection stores the next one reads.
    std::shared_ptr<HostLibrary> library = std::make_shared<HostLibrary>(HostLibrary::Sample());

    EditorQuirks editor;
    // Every command typed on the main menu's command line, as typed; shared by copies.
    std::shared_ptr<QStringList> commandLog = std::make_shared<QStringList>();

    bool RejectsDevice(const QString& deviceName) const;
};

} // namespace host5250
