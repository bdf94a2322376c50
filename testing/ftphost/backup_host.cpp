/*
 * Plays the host for a client that backs up libraries: CL commands arrive parsed, are checked, and
 * then read or change state held in memory. A handler returns its first refusal as the reply.
 * Libraries, profiles, pools and settings live in context.state.backup, whereas files live in a
 * HostLibrary, one for QTEMP and one for the rest. The commands meet through that state: CRTSAVF
 * makes the file that SAVLIB fills, SAVLIB can write a listing of what it did not save, and RUNSQL
 * can read that listing into a new table.
 */
#include "testing/ftphost/backup_host.h"

#include "testing/ftphost/ftp_host_state.h"
#include "testing/ftphost/remote_commands.h"

#include <QCoroTimer>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace ftphost {
namespace {

using Reply = RemoteCommandReply;

bool Same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A simple CL name: a letter or $ # @, then up to nine of those, digits, _ and .
bool IsName(const QString& text)
{
    // anchoredPattern makes the whole text count, so a name with a blank or an eleventh character
    // fails, as does an empty one. Lower case fails too, although Same ignores case when names are
    // compared.
    static const QRegularExpression name(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z$#@][A-Z0-9$#@_.]{0,9}")));
    return name.match(text).hasMatch();
}

Reply Refused(const char* id, const QString& text)
{
    return Reply::Failed(QLatin1String(id), text);
}

// The command's parameters as CL checks them: only the given keywords, each once, none
// positional. Nothing when they pass.
std::optional<Reply> CheckKeywords(const ibmi::ClCommand& command, const QStringList& allowed)
{
    // Only the first fault is reported, in the order positional, repeated, unknown. A keyword left
    // out is no fault here.
    if (!command.positional.isEmpty())
        return Refused("CPD0071", QStringLiteral("Positional value %1 not allowed.").arg(command.positional.front()));
    if (!command.repeatedKeywords.isEmpty())
        return Refused(
            "CPD0084", QStringLiteral("Keyword %1 appears more than once.").arg(command.repeatedKeywords.front()));
    for (const QString& keyword : command.keywords.keys()) {
        if (!allowed.contains(keyword))
            return Refused("CPD0043", QStringLiteral("Keyword %1 not valid for this command.").arg(keyword));
    }
    return std::nullopt;
}

std::optional<Reply> CheckChoice(const ibmi::ClCommand& command, const QString& keyword, const QStringList& choices)
{
    const QString value = command.Parameter(keyword);
    // An empty value passes, so a parameter left out is not refused. Otherwise the whole value
    // must equal a choice, case included: for OUTMBR that means '*FIRST *REPLACE' with one blank.
    if (value.isEmpty() || choices.contains(value))
        return std::nullopt;
    return Refused("CPD0085", QStringLiteral("Value %1 for parameter %2 not a valid choice.").arg(value, keyword));
}

struct QualifiedName {
    QString library;
    QString name;
};

// LIB/NAME with two valid names.
std::optional<QualifiedName> Qualified(const QString& text)
{
    const QStringList parts = text.split(u'/');
    // Both parts are required: MYLIB alone gives one part and A/B/C three, and both are refused.
    // /HELLO has an empty library, which IsName turns down.
    if (parts.size() != 2 || !IsName(parts[0]) || !IsName(parts[1]))
        return std::nullopt;
    return QualifiedName{parts[0], parts[1]};
}

Reply NotAName(const QString& keyword, const QString& value)
{
    return Refused("CPD0078", QStringLiteral("Value '%1' for parameter %2 not a valid name.").arg(value, keyword));
}

// The commands the host knows, for CHKOBJ of a *CMD in QSYS.
const QStringList& KnownCommands()
{
    // The same seven names that RegisterBackupCommands registers. A command added there needs its
    // name here too, or CHKOBJ will answer that it does not exist.
    static const QStringList names{QStringLiteral("CHKOBJ"), QStringLiteral("CLRSAVF"), QStringLiteral("CRTSAVF"),
        QStringLiteral("DLTF"), QStringLiteral("RUNSQL"), QStringLiteral("SAVLIB"), QStringLiteral("SNDMSG")};
    return names;
}

bool LibraryExists(RemoteCommandContext& context, const QString& library)
{
    // Two sources count: a library may be described in the backup state or be known only to the
    // file store. QTEMP and QSYS exist without an entry in either.
    return Same(library, QStringLiteral("QTEMP")) || Same(library, QStringLiteral("QSYS"))
        || context.state.backup.FindLibrary(library) != nullptr || context.library.HasLibrary(library);
}

// Picks the store to look in and does not test that the library exists. Callers still pass the
// library name to the store's own lookups.
ibmi::HostLibrary& LibraryOf(RemoteCommandContext& context, const QString& library)
{
    return Same(library, QStringLiteral("QTEMP")) ? context.qtemp : context.library;
}

// --- CHKOBJ -----------------------------------------------------------------------------------

QCoro::Task<Reply> CheckObject(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal = CheckKeywords(
            command, {QStringLiteral("OBJ"), QStringLiteral("OBJTYPE"), QStringLiteral("AUT"), QStringLiteral("MBR")}))
        co_return *refusal;
    const auto object = Qualified(command.Parameter(QStringLiteral("OBJ")));
    if (!object)
        co_return NotAName(QStringLiteral("OBJ"), command.Parameter(QStringLiteral("OBJ")));
    const QString type = command.Parameter(QStringLiteral("OBJTYPE"));
    static const QRegularExpression typeForm(QRegularExpression::anchoredPattern(QStringLiteral("\\*[A-Z]{1,9}")));
    if (!typeForm.match(type).hasMatch())
        co_return Refused("CPD0085", QStringLiteral("Value %1 for parameter OBJTYPE not valid.").arg(type));
    const auto notFound = [&] {
        return Refused(
            "CPF9801", QStringLiteral("Object %1 in library %2 not found.").arg(object->name, object->library));
    };
    const auto denied = [&] {
        return Refused("CPF9802",
            QStringLiteral("Not authorized to object %1 in %2 type %3.").arg(object->name, object->library, type));
    };
    BackupHost& backup = context.state.backup;
    if (Same(object->library, QStringLiteral("QSYS")) && type == QLatin1String("*LIB")) {
        if (!LibraryExists(context, object->name))
            co_return notFound();
        // Null for a library that only the file store knows, and for QTEMP or QSYS without an
        // entry; the denied reply cannot arise for these.
        const BackupLibrary* library = backup.FindLibrary(object->name);
        if (library != nullptr && library->denied)
            co_return denied();
        co_return Reply::Completed(command.name);
    }
    if (Same(object->library, QStringLiteral("QSYS")) && type == QLatin1String("*CMD")) {
        if (!KnownCommands().contains(object->name))
            co_return notFound();
        if (backup.deniedCommands.contains(object->name))
            co_return denied();
        co_return Reply::Completed(command.name);
    }
    // A missing library gets its own message, CPF9810, so a client can tell it from a missing
    // object, CPF9801.
    if (!LibraryExists(context, object->library))
        co_return Refused("CPF9810", QStringLiteral("Library %1 not found.").arg(object->library));
    if (type == QLatin1String("*FILE")) {
        ibmi::HostLibrary& files = LibraryOf(context, object->library);
        // Save files and database files are asked for first, because CRTSAVF, SAVLIB and RUNSQL
        // create them in the store without adding a BackupObject. A hit here completes before any
        // object's denied flag is read.
        if (files.FindSaveFile(object->library, object->name) || files.FindDatabaseFile(object->library, object->name))
            co_return Reply::Completed(command.name);
    }
    if (BackupLibrary* library = backup.FindLibrary(object->library)) {
        for (const BackupObject& each : std::as_const(library->objects)) {
            if (Same(each.name, object->name) && Same(each.type, type))
                co_return each.denied ? denied() : Reply::Completed(command.name);
        }
    }
    // A source file, and with MBR one of its members (the data-model workspace's checks).
    if (type == QLatin1String("*FILE")) {
        const QString member = command.Parameter(QStringLiteral("MBR"));
        if (ibmi::HostSourceFile* source
            = LibraryOf(context, object->library).FindSourceFile(object->library, object->name)) {
            // Without MBR the file alone is enough. With MBR a missing member is CPF9815, distinct
            // from the missing file that falls through to CPF9801.
            if (member.isEmpty() || source->FindMember(member))
                co_return Reply::Completed(command.name);
            co_return Refused("CPF9815",
                QStringLiteral("Member %1 file %2 in library %3 not found.")
                    .arg(member, object->name, object->library));
        }
    }
    co_return notFound();
}

// --- Save files -------------------------------------------------------------------------------

QCoro::Task<Reply> CreateSaveFile(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal = CheckKeywords(command, {QStringLiteral("FILE"), QStringLiteral("TEXT")}))
        co_return *refusal;
    const auto file = Qualified(command.Parameter(QStringLiteral("FILE")));
    if (!file)
        co_return NotAName(QStringLiteral("FILE"), command.Parameter(QStringLiteral("FILE")));
    if (!LibraryExists(context, file->library))
        co_return Refused("CPF9810", QStringLiteral("Library %1 not found.").arg(file->library));
    ibmi::HostLibrary& files = LibraryOf(context, file->library);
    // Save files and database files are both *FILE objects and share one set of names, so either
    // kind blocks the new one. The reply has two messages, the cause first and the failed creation
    // after it.
    if (files.FindSaveFile(file->library, file->name) || files.FindDatabaseFile(file->library, file->name))
        co_return Reply{550,
            {QStringLiteral("CPF5813: File %1 in library %2 already exists.").arg(file->name, file->library),
                QStringLiteral("CPF7302: File %1 not created in library %2.").arg(file->name, file->library)}};
    files.AddSaveFile(file->library, file->name);
    co_return Reply{
        250, {QStringLiteral("CPC9801: Object %1 type *FILE created in library %2.").arg(file->name, file->library)}};
}

QCoro::Task<Reply> ClearSaveFile(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal = CheckKeywords(command, {QStringLiteral("FILE")}))
        co_return *refusal;
    const auto file = Qualified(command.Parameter(QStringLiteral("FILE")));
    if (!file)
        co_return NotAName(QStringLiteral("FILE"), command.Parameter(QStringLiteral("FILE")));
    ibmi::HostSaveFile* save = LibraryOf(context, file->library).FindSaveFile(file->library, file->name);
    if (save == nullptr)
        co_return Refused("CPF9812", QStringLiteral("File %1 in library %2 not found.").arg(file->name, file->library));
    // Only the data goes; the save file itself stays and can be saved into again.
    save->content.clear();
    co_return Reply::Completed(command.name);
}

QCoro::Task<Reply> DeleteFile(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal = CheckKeywords(command, {QStringLiteral("FILE")}))
        co_return *refusal;
    const auto file = Qualified(command.Parameter(QStringLiteral("FILE")));
    if (!file)
        co_return NotAName(QStringLiteral("FILE"), command.Parameter(QStringLiteral("FILE")));
    // Entries are written LIB/NAME. The lock is tested before the file is looked for, so a locked
    // name answers CPF3202 even if no such file exists.
    if (context.state.backup.lockedFiles.contains(file->library + u'/' + file->name, Qt::CaseInsensitive))
        co_return Refused("CPF3202", QStringLiteral("File %1 in library %2 in use.").arg(file->name, file->library));
    ibmi::HostLibrary& files = LibraryOf(context, file->library);
    const auto named
        = [&](const auto& each) { return Same(each.library, file->library) && Same(each.name, file->name); };
    // Removes from both lists and adds the counts, so zero means that neither held the file.
    const qsizetype removed = files.saveFiles.removeIf(named) + files.databaseFiles.removeIf(named);
    if (removed == 0)
        co_return Refused(
            "CPF2105", QStringLiteral("Object %1 in %2 type *FILE not found.").arg(file->name, file->library));
    co_return Reply{
        250, {QStringLiteral("CPC2191: Object %1 in %2 type *FILE deleted.").arg(file->name, file->library)}};
}

// --- SAVLIB -----------------------------------------------------------------------------------

QCoro::Task<Reply> SaveLibrary(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    BackupHost& backup = context.state.backup;
    // Acts as a host whose SAVLIB does not know OUTPUT. Presence decides, so OUTPUT(*NONE) is
    // refused too. This stands before CheckKeywords, which would accept the keyword.
    if (backup.refuseOutputListing && command.keywords.contains(QStringLiteral("OUTPUT")))
        co_return Reply{550,
            {QStringLiteral("CPD0043: Keyword OUTPUT not valid for this command."),
                QStringLiteral("CPF0001: Error found on SAVLIB command.")}};
    if (auto refusal = CheckKeywords(command,
            {QStringLiteral("LIB"), QStringLiteral("DEV"), QStringLiteral("SAVF"), QStringLiteral("SAVACT"),
                QStringLiteral("DTACPR"), QStringLiteral("TGTRLS"), QStringLiteral("SPLFDTA"), QStringLiteral("OUTPUT"),
                QStringLiteral("OUTFILE"), QStringLiteral("OUTMBR"), QStringLiteral("INFTYPE")}))
        co_return *refusal;
    for (const auto& [keyword, choices] :
        std::initializer_list<std::pair<QString, QStringList>>{{QStringLiteral("DEV"), {QStringLiteral("*SAVF")}},
            {QStringLiteral("SAVACT"), {QStringLiteral("*SYNCLIB"), QStringLiteral("*LIB"), QStringLiteral("*NO")}},
            {QStringLiteral("DTACPR"),
                {QStringLiteral("*HIGH"), QStringLiteral("*MEDIUM"), QStringLiteral("*LOW"), QStringLiteral("*NO")}},
            {QStringLiteral("SPLFDTA"), {QStringLiteral("*ALL"), QStringLiteral("*NONE")}},
            {QStringLiteral("OUTPUT"), {QStringLiteral("*OUTFILE"), QStringLiteral("*NONE")}},
            {QStringLiteral("OUTMBR"), {QStringLiteral("*FIRST *REPLACE"), QStringLiteral("*FIRST *ADD")}},
            {QStringLiteral("INFTYPE"), {QStringLiteral("*ERR"), QStringLiteral("*ALL")}}}) {
        if (auto refusal = CheckChoice(command, keyword, choices))
            co_return *refusal;
    }
    // anchoredPattern groups the alternatives, so each one is held to the whole text: V7R4M0 and
    // *PRV pass, V7R4 and V7R4M0X do not.
    static const QRegularExpression release(
        QRegularExpression::anchoredPattern(QStringLiteral("V[0-9]{1,2}R[0-9]M[0-9]|\\*CURRENT|\\*PRV")));
    const QString target = command.Parameter(QStringLiteral("TGTRLS"));
    if (!target.isEmpty() && !release.match(target).hasMatch())
        co_return Refused("CPD0085", QStringLiteral("Value %1 for parameter TGTRLS not valid.").arg(target));
    const QString libraryName = command.Parameter(QStringLiteral("LIB"));
    if (!IsName(libraryName))
        co_return NotAName(QStringLiteral("LIB"), libraryName);
    const auto saveFileName = Qualified(command.Parameter(QStringLiteral("SAVF")));
    if (!saveFileName)
        co_return NotAName(QStringLiteral("SAVF"), command.Parameter(QStringLiteral("SAVF")));
    if (!LibraryExists(context, libraryName))
        co_return Refused("CPF9810", QStringLiteral("Library %1 not found.").arg(libraryName));
    // Waiting hands control back to the event loop, so other commands may run before the save goes
    // on. With no delay the coroutine does not suspend here.
    if (backup.saveDelay.count() > 0)
        co_await QCoro::sleepFor(backup.saveDelay);
    // Looked up only after the wait: a DLTF in the meantime may have removed the file, and a
    // pointer taken earlier would then dangle.
    ibmi::HostSaveFile* save
        = LibraryOf(context, saveFileName->library).FindSaveFile(saveFileName->library, saveFileName->name);
    if (save == nullptr)
        co_return Refused("CPF9812",
            QStringLiteral("File %1 in library %2 not found.").arg(saveFileName->name, saveFileName->library));
    // Replaces what the file held before. The bytes depend on library name and size alone, so a
    // test can compute the expected content with the same call.
    save->content = SaveFileContent(libraryName, backup.saveBytes);

    if (command.Parameter(QStringLiteral("OUTPUT")) == QLatin1String("*OUTFILE")) {
        const auto listing = Qualified(command.Parameter(QStringLiteral("OUTFILE")));
        if (!listing)
            co_return NotAName(QStringLiteral("OUTFILE"), command.Parameter(QStringLiteral("OUTFILE")));
        // Twenty characters a record: object name and type with ten each. SourceRows cuts the
        // records at the same places, so the two must change together.
        ibmi::HostDatabaseFile& file
            = LibraryOf(context, listing->library).AddDatabaseFile(listing->library, listing->name, 20);
        file.members.clear();
        ibmi::HostDataMember member{listing->name, {}};
        // An entry reads 'HELLO *PGM' and becomes the two words, each padded to ten. value(1)
        // gives an empty text, and so ten blanks, when no type is written. With nothing in
        // notSaved the member is added without records.
        for (const QString& entry : std::as_const(backup.notSaved)) {
            const QStringList parts = entry.split(u' ');
            member.records.append(parts.value(0).leftJustified(10, u' ') + parts.value(1).leftJustified(10, u' '));
        }
        file.members.append(member);
    }
    const BackupLibrary* library = backup.FindLibrary(libraryName);
    const qsizetype objects = library ? library->objects.size() : 0;
    // A partial save: the reply is a refusal, yet the save file and any listing written above
    // stay. With 3 objects in MYLIB and one entry in notSaved it reads 2 saved, 1 not saved.
    // notSaved belongs to the host rather than to one library, so it can outnumber the objects,
    // and max keeps the count from going below zero.
    if (!backup.notSaved.isEmpty())
        co_return Refused("CPF3771",
            QStringLiteral("%1 objects saved from %2. %3 not saved.")
                .arg(std::max<qsizetype>(0, objects - backup.notSaved.size()))
                .arg(libraryName)
                .arg(backup.notSaved.size()));
    co_return Reply{250, {QStringLiteral("CPC3722: %1 objects saved from library %2.").arg(objects).arg(libraryName)}};
}

// --- SNDMSG -----------------------------------------------------------------------------------

QCoro::Task<Reply> SendMessage(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal = CheckKeywords(command, {QStringLiteral("MSG"), QStringLiteral("TOUSR")}))
        co_return *refusal;
    const QString user = command.Parameter(QStringLiteral("TOUSR"));
    static const QStringList special{
        QStringLiteral("*SYSOPR"), QStringLiteral("*REQUESTER"), QStringLiteral("*ALLACT")};
    BackupHost& backup = context.state.backup;
    // The special values must match in case, profile names need not. A message to an unknown user
    // is refused before it is recorded.
    const bool known = special.contains(user)
        || std::any_of(backup.profiles.cbegin(), backup.profiles.cend(),
            [&user](const BackupProfile& p) { return Same(p.name, user); });
    if (!known)
        co_return Refused("CPF2204", QStringLiteral("User profile %1 not found.").arg(user));
    backup.messages.append({user, ibmi::ClCommand::Unquote(command.Parameter(QStringLiteral("MSG")))});
    co_return Reply::Completed(command.name);
}

// --- RUNSQL -----------------------------------------------------------------------------------

using Row = QMap<QString, QString>;

struct Column {
    QString name; // the source column, or COUNT(*)
    QString fallback;
    int width = 0;
};

// A refusalId that is not empty marks a failed query. An empty row list alone is a valid result,
// as when no profile matches.
struct Rows {
    QList<Row> rows;
    QString refusalId;
    QString refusal;
};

Rows Failure(const char* id, QString text)
{
    return Rows{{}, QLatin1String(id), std::move(text)};
}

QStringList QuotedNames(const QString& list)
{
    // A doubled apostrophe belongs to the name and does not end it: 'A', 'B''C' gives A and B'C.
    static const QRegularExpression quoted(QStringLiteral("'((?:[^']|'')*)'"));
    QStringList names;
    for (auto it = quoted.globalMatch(list); it.hasNext();)
        names.append(it.next().captured(1).replace(QStringLiteral("''"), QStringLiteral("'")));
    return names;
}

// Knows a few query forms by their wording, tried in turn, and fails with SQL0204 on anything
// else. Case and blanks count. The keys of the rows are the column names that RunBackupSql looks
// up, so a key spelt differently there would quietly turn into the fallback.
Rows SourceRows(RemoteCommandContext& context, const QString& source)
{
    BackupHost& backup = context.state.backup;
    static const QRegularExpression users(QRegularExpression::anchoredPattern(
        QStringLiteral("QSYS2\\.USER_INFO WHERE AUTHORIZATION_NAME IN \\((.*)\\)")));
    static const QRegularExpression libraryInfo(
        QRegularExpression::anchoredPattern(QStringLiteral("TABLE\\(QSYS2\\.LIBRARY_INFO\\('([^']*)'\\)\\)")));
    static const QRegularExpression objects(QRegularExpression::anchoredPattern(
        QStringLiteral("TABLE\\(QSYS2\\.OBJECT_STATISTICS\\('([^']*)', ?'([^']*)'\\)\\)")));
    static const QRegularExpression file(QRegularExpression::anchoredPattern(QStringLiteral("(\\w+)/(\\w+)")));
    Rows result;
    if (const auto match = users.match(source); match.hasMatch()) {
        const QStringList names = QuotedNames(match.captured(1));
        for (const BackupProfile& profile : std::as_const(backup.profiles)) {
            // Names that match no profile just give no row, whereas an unknown library fails its
            // query below. Rows come in the order of the profiles, not of the IN list.
            if (names.contains(profile.name, Qt::CaseInsensitive))
                result.rows.append({{QStringLiteral("AUTHORIZATION_NAME"), profile.name},
                    {QStringLiteral("SPECIAL_AUTHORITIES"), profile.specialAuthorities},
                    {QStringLiteral("LIMIT_CAPABILITIES"), profile.limitCapabilities},
                    {QStringLiteral("GROUP_PROFILE_NAME"), profile.groupProfile},
                    {QStringLiteral("SUPPLEMENTAL_GROUP_LIST"), profile.supplementalGroups}});
        }
    } else if (const auto info = libraryInfo.match(source); info.hasMatch()) {
        const BackupLibrary* library = backup.FindLibrary(info.captured(1));
        if (library == nullptr)
            return Failure(
                "SQL0443", QStringLiteral("LIBRARY_INFO failed: library %1 not found.").arg(info.captured(1)));
        result.rows.append({{QStringLiteral("LIBRARY_SIZE"), QString::number(library->sizeBytes)},
            {QStringLiteral("OBJECT_COUNT"), QString::number(library->objects.size())},
            {QStringLiteral("IASP_NUMBER"), QString::number(library->asp)}});
    } else if (source == QLatin1String("QSYS2.ASP_INFO")) {
        for (const BackupPool& pool : std::as_const(backup.pools))
            result.rows.append({{QStringLiteral("ASP_NUMBER"), QString::number(pool.number)},
                {QStringLiteral("TOTAL_CAPACITY"), QString::number(pool.capacityMegabytes)},
                {QStringLiteral("TOTAL_CAPACITY_AVAILABLE"), QString::number(pool.availableMegabytes)}});
    } else if (const auto statistics = objects.match(source); statistics.hasMatch()) {
        // Libraries are themselves objects in QSYS, so this pair lists the libraries of the backup
        // state instead of looking for one named QSYS.
        if (Same(statistics.captured(1), QStringLiteral("QSYS")) && statistics.captured(2) == QLatin1String("*LIB")) {
            for (const BackupLibrary& library : std::as_const(backup.libraries))
                result.rows.append(
                    {{QStringLiteral("OBJNAME"), library.name}, {QStringLiteral("OBJTEXT"), library.description}});
        } else {
            const BackupLibrary* library = backup.FindLibrary(statistics.captured(1));
            if (library == nullptr)
                return Failure("SQL0443",
                    QStringLiteral("OBJECT_STATISTICS failed: library %1 not found.").arg(statistics.captured(1)));
            for (const BackupObject& object : library->objects)
                result.rows.append({{QStringLiteral("OBJNAME"), object.name}, {QStringLiteral("OBJTYPE"), object.type},
                    {QStringLiteral("OBJOWNER"), object.owner}});
        }
    } else if (const auto named = file.match(source); named.hasMatch()) {
        ibmi::HostDatabaseFile* data
            = LibraryOf(context, named.captured(1)).FindDatabaseFile(named.captured(1), named.captured(2));
        if (data == nullptr)
            return Failure(
                "SQL0204", QStringLiteral("%1 in %2 type *FILE not found.").arg(named.captured(2), named.captured(1)));
        // The save's listing: object name and type, ten characters each.
        for (const ibmi::HostDataMember& member : std::as_const(data->members)) {
            for (const QString& record : member.records)
                result.rows.append({{QStringLiteral("SRONAM"), record.mid(0, 10).trimmed()},
                    {QStringLiteral("SROTYP"), record.mid(10, 10).trimmed()}});
        }
    } else {
        return Failure("SQL0204", QStringLiteral("%1 not found.").arg(source));
    }
    return result;
}

} // namespace

// Turns one statement form into a file of fixed-width text records. For SELECT CAST(COUNT(*) AS
// CHAR(10)) AS C FROM QSYS2.ASP_INFO, the select list gives one column of width 10 and SourceRows
// one row per pool; with a single pool the table gets one record, '1' and nine blanks. COMMIT and
// NAMING are accepted without effect.
QCoro::Task<Reply> RunBackupSql(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal
        = CheckKeywords(command, {QStringLiteral("SQL"), QStringLiteral("COMMIT"), QStringLiteral("NAMING")}))
        co_return *refusal;
    const QString statement = ibmi::ClCommand::Unquote(command.Parameter(QStringLiteral("SQL")));
    // The select list is matched greedily up to the last AS name FROM that fits. The AS inside a
    // CAST is followed by CHAR( and cannot be taken for it. Group 4, the name of the output
    // column, is not used.
    static const QRegularExpression create(QRegularExpression::anchoredPattern(
        QStringLiteral("CREATE TABLE (\\w+)/(\\w+) AS \\(SELECT (.+) AS (\\w+) FROM (.+)\\) WITH DATA")));
    const auto parts = create.match(statement);
    if (!parts.hasMatch())
        co_return Refused("SQL0104", QStringLiteral("Token not valid in statement: %1").arg(statement.left(60)));
    const QString library = parts.captured(1);
    const QString table = parts.captured(2);
    ibmi::HostLibrary& files = LibraryOf(context, library);
    if (files.FindDatabaseFile(library, table) || files.FindSaveFile(library, table))
        co_return Refused("SQL0601", QStringLiteral("%1 in %2 type *FILE already exists.").arg(table, library));

    // The lazy match stops at the nearest AS CHAR(, so several CASTs in one select list become
    // separate columns. Text between them is skipped.
    static const QRegularExpression cast(QStringLiteral("CAST\\((.+?) AS CHAR\\((\\d+)\\)\\)"));
    static const QRegularExpression valueOf(
        QRegularExpression::anchoredPattern(QStringLiteral("VALUE\\((\\w+), ?(.*)\\)")));
    QList<Column> columns;
    for (auto it = cast.globalMatch(parts.captured(3)); it.hasNext();) {
        const auto match = it.next();
        Column column{match.captured(1), QString(), match.captured(2).toInt()};
        // VALUE(OBJTEXT, '-') is split into the column OBJTEXT and the fallback -. Without VALUE
        // the fallback stays empty, and a missing column becomes blanks.
        if (const auto value = valueOf.match(column.name); value.hasMatch()) {
            column.name = value.captured(1);
            column.fallback = ibmi::ClCommand::Unquote(value.captured(2));
        }
        columns.append(column);
    }
    if (columns.isEmpty())
        co_return Refused("SQL0104", QStringLiteral("No column in statement: %1").arg(statement.left(60)));
    // Read in full before the table is made, so a failing source leaves no empty table behind, and
    // adding a file to the store cannot disturb the rows.
    Rows source = SourceRows(context, parts.captured(5));
    if (!source.refusalId.isEmpty())
        co_return Reply::Failed(source.refusalId, source.refusal);
    // The count is the number of source rows, and it replaces them by a single row. A source
    // without rows thus gives one record with 0, not an empty table.
    if (columns.size() == 1 && columns.front().name == QLatin1String("COUNT(*)"))
        source.rows = {Row{{QStringLiteral("COUNT(*)"), QString::number(source.rows.size())}}};
    int width = 0;
    for (const Column& column : std::as_const(columns))
        width += column.width;
    ibmi::HostDatabaseFile& created = files.AddDatabaseFile(library, table, width);
    ibmi::HostDataMember member{table.toUpper(), {}};
    for (const Row& row : std::as_const(source.rows)) {
        QString record;
        // Cut and then padded, so each column has exactly its width and the record length equals
        // width: MYLIB as CHAR(4) is MYLI, as CHAR(8) it is MYLIB and three blanks. The fallback
        // applies when the row lacks the column, not when its value is empty.
        for (const Column& column : std::as_const(columns))
            record += row.value(column.name, column.fallback).left(column.width).leftJustified(column.width, u' ');
        member.records.append(record);
    }
    created.members = {member};
    co_return Reply{250,
        {QStringLiteral("SQL7985: Table %1 created in %2; %3 rows inserted.")
                .arg(table, library)
                .arg(member.records.size())}};
}

// The pointer leads into the libraries list and holds only until that list is changed. It is null
// when no name matches, and the first match wins if a name occurs twice.
BackupLibrary* BackupHost::FindLibrary(const QString& name)
{
    for (BackupLibrary& library : libraries) {
        if (Same(library.name, name))
            return &library;
    }
    return nullptr;
}

BackupHost BackupHost::Sample()
{
    BackupHost host;
    // The sizes are int products: 200 * 1024 * 1024 is 209,715,200 and fits, but 2048 in place of
    // 200 would overflow and need a 64-bit factor.
    host.libraries = {
        {QStringLiteral("MYLIB"), QStringLiteral("Programs of the test user"), 5 * 1024 * 1024, 1,
            {{QStringLiteral("HELLO"), QStringLiteral("*PGM")}, {QStringLiteral("QRPGLESRC"), QStringLiteral("*FILE")},
                {QStringLiteral("QCLSRC"), QStringLiteral("*FILE")}},
            false},
        {QStringLiteral("QGPL"), QStringLiteral("General purpose library"), 200 * 1024 * 1024, 1, {}, false},
    };
    host.profiles = {
        {QStringLiteral("TESTUSR"), QStringLiteral("*JOBCTL"), QStringLiteral("*NO"), QStringLiteral("PROGRAMMER"),
            QString()},
        {QStringLiteral("PROGRAMMER"), QStringLiteral("*SPLCTL"), QStringLiteral("*NO"), QStringLiteral("*NONE"),
            QString()},
        {QStringLiteral("QSYSOPR"), QStringLiteral("*SAVSYS *JOBCTL"), QStringLiteral("*NO"), QStringLiteral("*NONE"),
            QString()},
    };
    host.pools = {{1, 500000, 250000}};
    return host;
}

// The same library and size give the same bytes on each call, and a smaller size gives the
// beginning of a larger one. The name counts with its case: MYLIB and mylib start from different
// seeds.
QByteArray SaveFileContent(const QString& library, qint64 size)
{
    // Left uninitialized because the loop below writes each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2166136261u;
    for (QChar c : library)
        x = (x ^ c.unicode()) * 16777619u;
    for (qint64 i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps around at 32 bits, which the sequence relies on. The top byte
        // is used because the low bits of such a generator repeat after short cycles.
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

void RegisterBackupCommands(RemoteCommandRegistry& registry)
{
    registry.Register(QStringLiteral("CHKOBJ"), CheckObject);
    registry.Register(QStringLiteral("CRTSAVF"), CreateSaveFile);
    registry.Register(QStringLiteral("CLRSAVF"), ClearSaveFile);
    registry.Register(QStringLiteral("DLTF"), DeleteFile);
    registry.Register(QStringLiteral("SAVLIB"), SaveLibrary);
    registry.Register(QStringLiteral("SNDMSG"), SendMessage);
    registry.Register(QStringLiteral("RUNSQL"), RunBackupSql);
}

} // namespace ftphost
