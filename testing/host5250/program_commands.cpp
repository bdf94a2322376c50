/*
 * Turns a parsed WRKSPLF or STRSEU command into the program object that shows its screens, or into
 * the message that refuses it. StartProgramCommand picks the program by command name and passes
 * STRSEU on to StartEditor, which checks the parameters and finds the source file before it makes
 * an editor. RunProgramCommand is the registry's handler for both names: it takes library, user
 * and ccsid from the job and runs the program on the job's display. Callers tell success from
 * failure by the program pointer, not by the message.
 */
#include "testing/host5250/program_commands.h"

#include "testing/host5250/source_editor.h"
#include "testing/host5250/spooled_file_list.h"

namespace host5250 {
namespace {

QString DefaultType(const QString& file)
{
    if (file == QLatin1String("QRPGLESRC"))
        return QStringLiteral("RPGLE");
    if (file == QLatin1String("QCLSRC"))
        return QStringLiteral("CLLE");
    return QStringLiteral("TXT");
}

CommandStart StartEditor(
    std::shared_ptr<HostLibrary> library, const ClCommand& command, int ccsid, const EditorQuirks& quirks)
{
    const QString source = command.Parameter(QStringLiteral("SRCFILE"), 0);
    const QString member = command.Parameter(QStringLiteral("SRCMBR"), 1);
    QString option = command.Parameter(QStringLiteral("OPTION"));
    if (option.isEmpty())
        option = QStringLiteral("2");
    if (source.isEmpty())
        return {nullptr, QStringLiteral("Value required for parameter SRCFILE.")};
    if (member.isEmpty())
        return {nullptr, QStringLiteral("Value required for parameter SRCMBR.")};
    if (option != QLatin1String("2") && option != QLatin1String("5"))
        return {nullptr, QStringLiteral("Value '%1' for parameter OPTION not valid.").arg(option)};
    // MYLIB/QRPGLESRC splits at index 5 into MYLIB and QRPGLESRC. Without a slash the whole value
    // is the file and the library is *LIBL.
    const qsizetype slash = source.indexOf(u'/');
    const QString lib = slash < 0 ? QStringLiteral("*LIBL") : source.left(slash);
    const QString file = slash < 0 ? source : source.mid(slash + 1);
    HostSourceFile* found = library->FindSourceFileInList(lib, file);
    if (!found)
        return {nullptr, QStringLiteral("File %1 in library %2 not found.").arg(file, lib)};
    const bool browse = option == QLatin1String("5");
    // Browsing needs an existing member. In edit mode a missing one passes, and newMemberType
    // below gives its type.
    if (!found->FindMember(member) && browse)
        return {nullptr,
            QStringLiteral("Member %1 file %2 in library %3 not found.").arg(member, found->name, found->library)};
    SourceEditorOptions options;
    options.mode = browse ? EditorMode::Browse : EditorMode::Edit;
    const QString type = command.Parameter(QStringLiteral("TYPE"));
    options.newMemberType = type.isEmpty() ? DefaultType(found->name) : type;
    options.ccsid = ccsid;
    options.quirks = quirks;
    // The library comes from the file that was found, because lib may still be *LIBL here.
    return {std::make_shared<SourceEditor>(library, found->library, found->name, member, options), QString()};
}

QCoro::Task<CommandResult> RunProgramCommand(HostJob& job, ClCommand command)
{
    // The result lives in the coroutine frame, so its shared pointer keeps the program alive until
    // RunProgram is done. The job is held by reference and must outlive the coroutine.
    const CommandStart start
        = StartProgramCommand(job.Options().library, command, job.User(), job.Options().ccsid, job.Options().editor);
    if (!start.program)
        co_return CommandResult::Failed(start.message);
    CommandResult result = co_await RunProgram(job, start.program);
    co_return result;
}

} // namespace

CommandStart StartProgramCommand(
    std::shared_ptr<HostLibrary> library, const ClCommand& command, const QString& user, int ccsid, EditorQuirks quirks)
{
    if (!library)
        return {nullptr, CommandNotFoundMessage(command)};
    if (command.name == QLatin1String("WRKSPLF")) {
        // SELECT's first element is the user.
        QString selection
            = command.Parameter(QStringLiteral("SELECT"), 0).section(u' ', 0, 0, QString::SectionSkipEmpty);
        // A SELECT that is left out or blank falls back to the signed-on user.
        if (selection.isEmpty())
            selection = QStringLiteral("*CURRENT");
        return {std::make_shared<SpooledFileList>(library, selection, user, ccsid), QString()};
    }
    if (command.name == QLatin1String("STRSEU"))
        return StartEditor(library, command, ccsid, quirks);
    return {nullptr, CommandNotFoundMessage(command)};
}

void RegisterProgramCommands(CommandRegistry& registry)
{
    registry.Register(QStringLiteral("WRKSPLF"), &RunProgramCommand);
    registry.Register(QStringLiteral("STRSEU"), &RunProgramCommand);
}

} // namespace host5250
