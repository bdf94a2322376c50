#pragma once
// Full-screen programs of the host (the spooled-file list, the source editor): a program shows
// a screen, reads the user's answer, and then shows its next screen, ends with a message for
// the screen it was started from, or asks for a command typed on its command line to be run.
//
// A command handler of the main menu runs a program with RunProgram (program_commands.h
// registers WRKSPLF and STRSEU so); commands typed on a program's own command line run
// through the same registry, and the program shows their message. Tests drive programs
// without a connection through ProgramStack and ProgramDriver (program_driver.h).

#include "testing/host5250/cl_command.h"
#include "testing/host5250/host_job.h"
#include "testing/host5250/host_options.h"
#include "testing/host5250/read_response.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <vector>

namespace host5250 {

struct ProgramStep {
    enum class Kind { Show, End, Command };
    Kind kind = Kind::Show;
    // End: for the message line of the screen the program was started from (empty for none).
    QString message;
    // Command: the command to run; the program hears how it went through CommandDone.
    ClCommand command;

    static ProgramStep Show() { return {}; }
    static ProgramStep End(QString message) { return {Kind::End, std::move(message), {}}; }
    static ProgramStep Command(ClCommand command) { return {Kind::Command, {}, std::move(command)}; }
};

class HostProgram {
public:
    virtual ~HostProgram() = default;
    // The record that shows the current screen; it ends with a read command.
    virtual QByteArray Screen() = 0;
    // One answer of the user.
    virtual ProgramStep Handle(const ReadResponse& response) = 0;
    // The command it asked for has run (or was refused: the result keeps the command then).
    virtual void CommandDone(const ClCommand& command, const CommandResult& result)
    {
        (void)command;
        (void)result;
    }
};

// The programs on one display: the running one on top, those whose command started it
// below. What to do next after each step:
struct ProgramNext {
    enum class Kind { Screen, Command, Ended };
    Kind kind = Kind::Ended;
    QByteArray screen; // Screen: the record to show
    ClCommand command; // Command: to run, then CommandDone or Call
    QString message;   // Ended: the last program's message
};

class ProgramStack {
public:
    ProgramNext Start(std::shared_ptr<HostProgram> program);
    ProgramNext Answer(const ReadResponse& response);
    // The command of the last Command step started this program: it runs on top until it
    // ends, and its message goes back to the program below as the command's result.
    ProgramNext Call(std::shared_ptr<HostProgram> program, ClCommand command);
    // The command of the last Command step has run.
    ProgramNext CommandDone(const ClCommand& command, const CommandResult& result);
    bool Ended() const { return m_programs.empty(); }

private:
    ProgramNext Follow(ProgramStep step);

    struct Entry {
        std::shared_ptr<HostProgram> program;
        ClCommand startedBy;
    };
    std::vector<Entry> m_programs;
};

// Runs the program on the job's display until it ends: Completed with its message; the
// result of a command run from its command line when that signs off or ends the connection;
// EndConnection when the client went away.
QCoro::Task<CommandResult> RunProgram(HostJob& job, std::shared_ptr<HostProgram> program);

// The host's answer to a command nobody runs.
QString CommandNotFoundMessage(const ClCommand& command);

} // namespace host5250
