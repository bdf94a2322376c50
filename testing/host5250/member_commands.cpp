/*
 * Changes the host's in-memory library in answer to commands that create libraries and source
 * files and add, change or remove members. Each command is an ordinary function that checks its
 * parameters and target, changes the library only after those checks pass, and returns a completed
 * or failed result with its message. OnLibrary wraps such a function as a coroutine handler, and
 * RegisterMemberCommands puts the handlers in the registry under their command names. They work
 * directly on the library object of the job's options, so other users of that object see the
 * changes.
 */
#include "testing/host5250/member_commands.h"

#include "testing/host5250/host_job.h"
#include "testing/host5250/host_program.h"

#include <algorithm>

namespace host5250 {
namespace {

struct FileName {
    QString library;
    QString file;
};

// "MYLIB/SRC" gives MYLIB and SRC, and plain "SRC" gives *LIBL and SRC. An absent parameter or one
// ending in the slash leaves the file name empty, which callers test for first.
FileName SplitFile(const QString& qualified)
{
    const qsizetype slash = qualified.indexOf(u'/');
    if (slash < 0)
        return {QStringLiteral("*LIBL"), qualified};
    return {qualified.left(slash), qualified.mid(slash + 1)};
}

QString TextParameter(const ClCommand& command)
{
    const QString text = command.Parameter(QStringLiteral("TEXT"));
    // A special value such as *BLANK counts as no text. The test comes before the quotes are
    // removed, so a quoted text may itself begin with an asterisk.
    return text.startsWith(u'*') ? QString() : ClCommand::Unquote(text);
}

CommandResult CreateLibrary(HostLibrary& library, const ClCommand& command)
{
    const QString name = command.Parameter(QStringLiteral("LIB"), 0);
    if (name.isEmpty())
        return CommandResult::Failed(QStringLiteral("Value required for parameter LIB."));
    if (library.HasLibrary(name))
        return CommandResult::Failed(QStringLiteral("Library %1 already exists.").arg(name));
    // Stored in upper case, while the message repeats the name as the command gave it.
    library.libraries.append(name.toUpper());
    return CommandResult::Completed(QStringLiteral("Library %1 created.").arg(name));
}

CommandResult CreateSourceFile(HostLibrary& library, const ClCommand& command)
{
    const FileName name = SplitFile(command.Parameter(QStringLiteral("FILE"), 0));
    if (name.file.isEmpty())
        return CommandResult::Failed(QStringLiteral("Value required for parameter FILE."));
    // A new file needs a definite library, so an unqualified name is refused here, although the
    // member commands accept one. FILE(SRC) is answered with "Library *LIBL not found."
    if (name.library == QLatin1String("*LIBL") || !library.HasLibrary(name.library))
        return CommandResult::Failed(QStringLiteral("Library %1 not found.").arg(name.library));
    if (library.FindSourceFile(name.library, name.file))
        return CommandResult::Failed(
            QStringLiteral("File %1 in library %2 already exists.").arg(name.file, name.library));
    library.AddSourceFile(name.library, name.file);
    return CommandResult::Completed(QStringLiteral("File %1 created in library %2.").arg(name.file, name.library));
}

// The file of a member command, or the host's message why there is none.
HostSourceFile* FindFile(HostLibrary& library, const ClCommand& command, QString& message)
{
    const FileName name = SplitFile(command.Parameter(QStringLiteral("FILE"), 0));
    if (name.file.isEmpty()) {
        message = QStringLiteral("Value required for parameter FILE.");
        return nullptr;
    }
    // This lookup accepts *LIBL as the library, which is how unqualified names reach a file.
    HostSourceFile* file = library.FindSourceFileInList(name.library, name.file);
    if (!file)
        message = QStringLiteral("File %1 in library %2 not found.").arg(name.file, name.library);
    return file;
}

CommandResult AddMember(HostLibrary& library, const ClCommand& command)
{
    QString message;
    HostSourceFile* file = FindFile(library, command, message);
    if (!file)
        return CommandResult::Failed(message);
    const QString member = command.Parameter(QStringLiteral("MBR"), 1).toUpper();
    if (member.isEmpty())
        return CommandResult::Failed(QStringLiteral("Value required for parameter MBR."));
    if (file->FindMember(member))
        return CommandResult::Failed(
            QStringLiteral("Member %1 already exists in file %2/%3.").arg(member, file->library, file->name));
    // The new member has just its name and text; the two other fields start empty. The messages
    // name the library where the file was found, not the *LIBL that may have been typed.
    file->members.append({member, QString(), TextParameter(command), {}});
    return CommandResult::Completed(
        QStringLiteral("Member %1 added to file %2/%3.").arg(member, file->library, file->name));
}

CommandResult ChangeMember(HostLibrary& library, const ClCommand& command)
{
    QString message;
    HostSourceFile* file = FindFile(library, command, message);
    if (!file)
        return CommandResult::Failed(message);
    const QString name = command.Parameter(QStringLiteral("MBR"), 1).toUpper();
    HostMember* member = file->FindMember(name);
    if (!member)
        return CommandResult::Failed(
            QStringLiteral("Member %1 not found in file %2/%3.").arg(name, file->library, file->name));
    // Without SRCTYPE the member keeps its type.
    const QString type = command.Parameter(QStringLiteral("SRCTYPE"));
    if (!type.isEmpty())
        member->type = type.toUpper();
    // TextParameter returns an empty string both for an absent TEXT and for TEXT(*BLANK). Testing
    // for the keyword keeps them apart: the first leaves the text alone, the second clears it.
    if (command.keywords.contains(QStringLiteral("TEXT")))
        member->text = TextParameter(command);
    return CommandResult::Completed(
        QStringLiteral("Member %1 file %2 in %3 changed.").arg(name, file->name, file->library));
}

CommandResult RemoveMember(HostLibrary& library, const ClCommand& command)
{
    QString message;
    HostSourceFile* file = FindFile(library, command, message);
    if (!file)
        return CommandResult::Failed(message);
    const QString name = command.Parameter(QStringLiteral("MBR"), 1).toUpper();
    // Searches the list directly because erase needs an iterator. The comparison ignores case, so
    // a member stored in lower or mixed case is found too.
    const auto found = std::find_if(file->members.begin(), file->members.end(),
        [&name](const HostMember& m) { return m.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (found == file->members.end())
        return CommandResult::Failed(
            QStringLiteral("Member %1 not found in file %2/%3.").arg(name, file->library, file->name));
    file->members.erase(found);
    return CommandResult::Completed(
        QStringLiteral("Member %1 removed from file %2 in %3.").arg(name, file->name, file->library));
}

// Each function given as the template argument yields a separate handler. The command is taken by
// value so that it lives in the coroutine's own frame.
template <CommandResult (*Run)(HostLibrary&, const ClCommand&)>
QCoro::Task<CommandResult> OnLibrary(HostJob& job, ClCommand command)
{
    // Without a library these commands answer as if they did not exist, though they are
    // registered.
    if (!job.Options().library)
        co_return CommandResult::Failed(CommandNotFoundMessage(command));
    co_return Run(*job.Options().library, command);
}

} // namespace

// These names are the keys the menu looks up, so they must be written as a typed command's name
// arrives there, in upper case to pass its object name check.
void RegisterMemberCommands(CommandRegistry& registry)
{
    registry.Register(QStringLiteral("CRTLIB"), &OnLibrary<&CreateLibrary>);
    registry.Register(QStringLiteral("CRTSRCPF"), &OnLibrary<&CreateSourceFile>);
    registry.Register(QStringLiteral("ADDPFM"), &OnLibrary<&AddMember>);
    registry.Register(QStringLiteral("CHGPFM"), &OnLibrary<&ChangeMember>);
    registry.Register(QStringLiteral("RMVM"), &OnLibrary<&RemoveMember>);
}

} // namespace host5250
