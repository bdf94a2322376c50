/*
 * Runs full-screen programs as a stack on one display. ProgramStack does no input or output: each
 * call returns a ProgramNext saying whether to show a screen, run a command or finish, and
 * RunProgram carries that out on the job and feeds the outcome back through Answer or CommandDone.
 * Only the top program is shown and receives answers.
 */
#include "testing/host5250/host_program.h"

#include <QRegularExpression>

namespace host5250 {

ProgramNext ProgramStack::Start(std::shared_ptr<HostProgram> program)
{
    // The first program has an empty startedBy, since no program below it waits for a result; its
    // closing message leaves through Ended instead.
    m_programs.push_back({std::move(program), {}});
    return Follow(ProgramStep::Show());
}

ProgramNext ProgramStack::Answer(const ReadResponse& response)
{
    if (m_programs.empty())
        return {};
    return Follow(m_programs.back().program->Handle(response));
}

ProgramNext ProgramStack::Call(std::shared_ptr<HostProgram> program, ClCommand command)
{
    m_programs.push_back({std::move(program), std::move(command)});
    return Follow(ProgramStep::Show());
}

ProgramNext ProgramStack::CommandDone(const ClCommand& command, const CommandResult& result)
{
    if (m_programs.empty())
        return {};
    // The program hears the result before its screen is built, so that screen can already carry
    // the message.
    m_programs.back().program->CommandDone(command, result);
    return Follow(ProgramStep::Show());
}

ProgramNext ProgramStack::Follow(ProgramStep step)
{
    for (;;) {
        switch (step.kind) {
        case ProgramStep::Kind::Show:
            return {ProgramNext::Kind::Screen, m_programs.back().program->Screen(), {}, {}};
        case ProgramStep::Kind::Command:
            return {ProgramNext::Kind::Command, {}, std::move(step.command), {}};
        case ProgramStep::Kind::End: {
            // Copied before pop_back destroys the entry. With A below B, B's End removes B, tells
            // A that the command that started B completed with B's message, and the next turn of
            // the loop shows A.
            const ClCommand startedBy = m_programs.back().startedBy;
            m_programs.pop_back();
            if (m_programs.empty())
                return {ProgramNext::Kind::Ended, {}, {}, step.message};
            m_programs.back().program->CommandDone(startedBy, CommandResult::Completed(step.message));
            step = ProgramStep::Show();
            break;
        }
        }
    }
}

QString CommandNotFoundMessage(const ClCommand& command)
{
    return QStringLiteral("Command %1 in library %2 not found.").arg(command.name, command.LibraryForMessage());
}

QCoro::Task<CommandResult> RunProgram(HostJob& job, std::shared_ptr<HostProgram> program)
{
    // One leading character and up to nine more, so ten at most. A name that does not match is
    // answered as not found without a lookup.
    static const QRegularExpression objectName(QStringLiteral("^[A-Z$#@][A-Z0-9$#@_.]{0,9}$"));
    ProgramStack stack;
    ProgramNext next = stack.Start(std::move(program));
    for (;;) {
        switch (next.kind) {
        case ProgramNext::Kind::Ended:
            co_return CommandResult::Completed(next.message);
        case ProgramNext::Kind::Command: {
            const ClCommand command = next.command;
            const CommandHandler* handler
                = objectName.match(command.name).hasMatch() ? job.Options().commands.Find(command.name) : nullptr;
            CommandResult result = CommandResult::Failed(CommandNotFoundMessage(command));
            if (handler) {
                // Copied: the handler may be replaced while it runs.
                const CommandHandler run = *handler;
                // The copy lives in this coroutine's frame, so the handler's captures last across
                // its suspensions. A handler that calls RunProgram itself gets a stack of its own;
                // this one stays as it is until the handler returns.
                CommandResult ran = co_await run(job, command);
                result = std::move(ran);
            }
            // Checked ahead of the result, because a handler may return an ordinary one after the
            // client has gone, and no further screen could then be answered.
            if (!job.Connection().IsOpen())
                co_return CommandResult::EndConnection();
            if (result.then != CommandResult::Then::ShowMenu)
                co_return result;
            next = stack.CommandDone(command, result);
            break;
        }
        case ProgramNext::Kind::Screen: {
            const std::optional<ReadResponse> response = co_await job.Show(next.screen);
            if (!response)
                co_return CommandResult::EndConnection();
            next = stack.Answer(*response);
            break;
        }
        }
    }
}

} // namespace host5250
