// The prerequisite check: one session that asks the host a fixed series of questions and
// answers with one diagnostic per topic and the facts it gathered. It changes nothing on the
// host but the work tables of its statements in QTEMP.

#include "keel/backup/backup_command_text.h"
#include "keel/backup/backup_naming.h"
#include "keel/backup/library_backup_internal.h"
#include "keel/backup/library_backup_service.h"
#include "keel/ftp/host_object_name_rules.h"
#include "keel/ftp/transfer_error_text.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <algorithm>

namespace keel {

using backup_detail::FailureKind;
using backup_detail::Message;
using backup_detail::Report;
using platform::CancellationToken;
using Kind = BackupDiagnosticKind;
using Severity = DiagnosticSeverity;

namespace {

constexpr const char* RunUnsupportedKey = "Backup.RunUnsupported";
constexpr const char* CheckConnectingKey = "Backup.CheckConnecting";
constexpr const char* ConnectedKey = "Backup.Connected";
constexpr const char* CheckingCommandsKey = "Backup.CheckingCommands";
constexpr const char* RemoteCommandUnsupportedKey = "Backup.RemoteCommandUnsupported";
constexpr const char* CommandNotAuthorizedKey = "Backup.CommandNotAuthorized";
constexpr const char* CommandsAuthorizedKey = "Backup.CommandsAuthorized";
constexpr const char* CheckingLibraryKey = "Backup.CheckingLibrary";
constexpr const char* LibraryFoundKey = "Backup.LibraryFound";
constexpr const char* LibraryNotAvailableKey = "Backup.LibraryNotAvailable";
constexpr const char* CheckingUserKey = "Backup.CheckingUser";
constexpr const char* UserAuthoritiesUnknownKey = "Backup.UserAuthoritiesUnknown";
constexpr const char* UserLimitNotCheckedKey = "Backup.UserLimitNotChecked";
constexpr const char* SaveAuthorityPresentKey = "Backup.SaveAuthorityPresent";
constexpr const char* SaveAuthorityMissingKey = "Backup.SaveAuthorityMissing";
constexpr const char* NoSpecialAuthoritiesKey = "Backup.NoSpecialAuthorities";
constexpr const char* UserLimitedKey = "Backup.UserLimited";
constexpr const char* UserNotLimitedKey = "Backup.UserNotLimited";
constexpr const char* ObjectCheckNotNeededKey = "Backup.ObjectCheckNotNeeded";
constexpr const char* ObjectCheckSkippedKey = "Backup.ObjectCheckSkipped";
constexpr const char* ObjectListUnavailableKey = "Backup.ObjectListUnavailable";
constexpr const char* LibraryEmptyKey = "Backup.LibraryEmpty";
constexpr const char* CheckingObjectKey = "Backup.CheckingObject";
constexpr const char* ObjectsAllDeniedKey = "Backup.ObjectsAllDenied";
constexpr const char* ObjectsPartlyDeniedKey = "Backup.ObjectsPartlyDenied";
constexpr const char* ObjectsAuthorizedKey = "Backup.ObjectsAuthorized";
constexpr const char* ObjectsPartlyCheckedKey = "Backup.ObjectsPartlyChecked";
constexpr const char* SaveFileLibraryFoundKey = "Backup.SaveFileLibraryFound";
constexpr const char* SaveFileLibraryNotAvailableKey = "Backup.SaveFileLibraryNotAvailable";
constexpr const char* SaveFileWillBeCreatedKey = "Backup.SaveFileWillBeCreated";
constexpr const char* SaveFileAlreadyExistsKey = "Backup.SaveFileAlreadyExists";
constexpr const char* CheckingSpaceKey = "Backup.CheckingSpace";
constexpr const char* LibrarySizeUnknownKey = "Backup.LibrarySizeUnknown";
constexpr const char* HostSpaceUnknownKey = "Backup.HostSpaceUnknown";
constexpr const char* HostSpaceShortKey = "Backup.HostSpaceShort";
constexpr const char* LocalSpaceShortKey = "Backup.LocalSpaceShort";
constexpr const char* SpaceSufficientKey = "Backup.SpaceSufficient";
constexpr const char* CheckingFolderAccessKey = "Backup.CheckingFolderAccess";
constexpr const char* NameFormatRefusedKey = "Backup.NameFormatRefused";
constexpr const char* BinaryModeRefusedKey = "Backup.BinaryModeRefused";
constexpr const char* PathCommandUnsupportedKey = "Backup.PathCommandUnsupported";
constexpr const char* LibraryPathRefusedKey = "Backup.LibraryPathRefused";
constexpr const char* SaveFileNotUsableKey = "Backup.SaveFileNotUsable";
constexpr const char* LibraryPathReachableKey = "Backup.LibraryPathReachable";

// Between the three command names of the success message.
constexpr const char* CommandNameSeparator = " / ";
// Between an object's name and type in the list of objects the user may not save.
constexpr char16_t DeniedSeparator = u' ';

// Bytes in one megabyte (1024 * 1024). The library's size arrives in bytes and the pool's free
// space in megabytes, so CheckSpaceAsync divides by this before it compares the two.
constexpr qint64 Megabyte = 1048576;

// Keeps the first spelling of each value and the order of first appearance: QPGMR, QSYSOPR, qpgmr
// becomes QPGMR, QSYSOPR.
QStringList DistinctIgnoringCase(const QStringList& values)
{
    QStringList distinct;
    for (const QString& value : values) {
        const bool known = std::any_of(distinct.cbegin(), distinct.cend(),
            [&value](const QString& seen) { return platform::EqualsOrdinalIgnoreCase(seen, value); });
        if (!known)
            distinct.append(value);
    }
    return distinct;
}

// Shorthand for steps without a counter. The object loop builds its BackupProgress itself because
// it also reports a position and a total.
void Report(const BackupProgressSink& sink, BackupStage stage, platform::LocalizedMessage message)
{
    backup_detail::Report(sink, BackupProgress(stage, std::move(message)));
}

} // namespace

// Outer layer of the check. It turns bad options and transfer failures into an ordinary result
// with a single failed diagnostic, so a caller sees an exception only for the other kinds of
// failure. The work on the host is done by RunChecksAsync.
QCoro::Task<PrerequisiteCheckResult> LibraryBackupService::CheckPrerequisitesAsync(
    BackupOptions options, BackupProgressSink progress, CancellationToken token)
{
    // Both this test and the validation of the options come before any connection is opened. Their
    // failures are filed under Connection, since no later topic was reached.
    if (!IsRunSupported())
        co_return FailedCheckResult(BackupDiagnostic(Kind::Connection, Severity::Failed, Message(RunUnsupportedKey)));
    const platform::LocalizedMessage problem = options.Validate();
    if (!problem.IsEmpty())
        co_return FailedCheckResult(BackupDiagnostic(Kind::Connection, Severity::Failed, problem));
    std::exception_ptr error;
    try {
        co_return co_await RunChecksAsync(options, progress, token);
    } catch (...) {
        error = std::current_exception();
    }
    // Classify also looks at the token, so the state of the cancellation request takes part in the
    // decision. Whatever is not a transfer failure goes on to the caller unchanged and must not be
    // shown as a connection problem.
    if (backup_detail::Classify(error, token) != FailureKind::Transfer)
        std::rethrow_exception(error);
    // The message is built from the error with the host and port; the description of the same
    // error goes along as detail.
    co_return FailedCheckResult(BackupDiagnostic(Kind::Connection, Severity::Failed,
        TransferErrorText::ToMessage(error, options.Host(), options.Port()), TransferErrorText::Describe(error)));
}

// Opens the session, asks the questions one after the other and closes it again. A refused check
// normally adds a diagnostic and the run goes on, so the user sees all topics at once. Only a
// failed sign-in, a server without remote commands, or an exception ends it early.
QCoro::Task<PrerequisiteCheckResult> LibraryBackupService::RunChecksAsync(
    BackupOptions options, BackupProgressSink progress, CancellationToken token)
{
    Report(progress, BackupStage::Connect, Message(CheckConnectingKey, {options.Host()}));
    Session session
        = co_await OpenSessionAsync(options.Host(), options.Port(), options.User(), options.Password(), token);
    // A session that could not be opened comes back without a client but with its own message and
    // detail, so nothing has to be closed here.
    if (!session.client)
        co_return FailedCheckResult(
            BackupDiagnostic(Kind::Connection, Severity::Failed, session.message, session.detail));
    std::unique_ptr<FtpClient> client = std::move(session.client);
    std::optional<PrerequisiteCheckResult> result;
    // C++ does not allow co_await inside a catch handler, yet the client has to be closed with an
    // awaited call. The exception is therefore parked here and thrown again after DisposeAsync.
    std::exception_ptr error;
    try {
        QList<BackupDiagnostic> diagnostics{
            BackupDiagnostic(Kind::Connection, Severity::Passed, Message(ConnectedKey, {options.Host()}))};
        Report(progress, BackupStage::Checks, Message(CheckingCommandsKey));
        // This first question has two uses: it shows whether the server runs remote commands at
        // all, and its answer is handed to CheckCommandAuthoritiesAsync as the result for this
        // command. The index must stay the same as the one used there for the message.
        const Exchange first = co_await RunCommandAsync(
            *client, BackupCommandText::CheckCommand(BackupCommandText::CommandNames()[1]), token);
        // In FTP, 500 stands for an unrecognized command and 502 for one that is not implemented.
        // Any other negative code means the server knows remote commands and refused this one,
        // which is a matter for the authority check below.
        if (first.reply.Code() == 500 || first.reply.Code() == 502) {
            // The server runs no remote commands: nothing else can be asked.
            diagnostics.append(BackupDiagnostic(
                Kind::HostCommands, Severity::Failed, Message(RemoteCommandUnsupportedKey), DescribeExchange(first)));
            result = PrerequisiteCheckResult(SortDiagnostics(diagnostics), BackupPrerequisites());
        } else {
            diagnostics.append(co_await CheckCommandAuthoritiesAsync(*client, first, token));
            // The release produces no diagnostic. It stays empty when the host does not tell it,
            // and goes into the gathered facts either way.
            const std::optional<HostRelease> release = co_await QueryHostReleaseAsync(*client, token);

            const QString library = platform::ToUpperInvariant(options.Library());
            Report(progress, BackupStage::Checks, Message(CheckingLibraryKey, {options.Library()}));
            const Exchange libraryCheck
                = co_await RunCommandAsync(*client, BackupCommandText::CheckLibrary(options.Library()), token);
            // Kept for later: without a reachable library the check of its objects is skipped.
            const bool libraryReachable = libraryCheck.reply.IsPositive();
            if (libraryReachable)
                diagnostics.append(
                    BackupDiagnostic(Kind::Library, Severity::Passed, Message(LibraryFoundKey, {library})));
            else
                diagnostics.append(BackupDiagnostic(Kind::Library, Severity::Failed,
                    Message(LibraryNotAvailableKey, {library, LastLine(libraryCheck.reply)}),
                    DescribeExchange(libraryCheck)));

            Report(progress, BackupStage::Checks, Message(CheckingUserKey, {options.User()}));
            // Gives two diagnostics and a set of facts that already holds the user's part. That
            // set decides below whether objects must be checked one by one, and is completed at
            // the end.
            const UserAuthorities user = co_await CheckUserAuthoritiesAsync(*client, options, token);
            diagnostics.append(user.special);
            diagnostics.append(user.capabilities);

            // Stays 0 when the objects are not asked about, whether that is because it is
            // unnecessary or impossible.
            qint32 checkedObjects = 0;
            // Save authority covers the objects, so asking about each would add nothing. An
            // unreachable library also ends up here, and it takes precedence: a user with save
            // authority and an unreachable library gets Unknown, not Passed.
            if (user.partial.HasSaveAuthority() || !libraryReachable) {
                diagnostics.append(libraryReachable
                        ? BackupDiagnostic(Kind::ObjectAuthority, Severity::Passed, Message(ObjectCheckNotNeededKey))
                        : BackupDiagnostic(Kind::ObjectAuthority, Severity::Unknown, Message(ObjectCheckSkippedKey)));
            } else {
                const ObjectCheck objects = co_await CheckLibraryObjectsAsync(*client, options, progress, token);
                diagnostics.append(objects.diagnostic);
                checkedObjects = objects.checked;
            }

            const QString saveFileLibrary = platform::ToUpperInvariant(options.SaveFileLibrary());
            const Exchange saveLibraryCheck = co_await RunCommandAsync(
                *client, BackupCommandText::CheckSaveFileLibrary(options.SaveFileLibrary()), token);
            if (saveLibraryCheck.reply.IsPositive())
                diagnostics.append(BackupDiagnostic(
                    Kind::SaveFileLibrary, Severity::Passed, Message(SaveFileLibraryFoundKey, {saveFileLibrary})));
            else
                diagnostics.append(BackupDiagnostic(Kind::SaveFileLibrary, Severity::Failed,
                    Message(SaveFileLibraryNotAvailableKey, {saveFileLibrary, LastLine(saveLibraryCheck.reply)}),
                    DescribeExchange(saveLibraryCheck)));

            const QString saveFile = options.QualifiedSaveFileName();
            const Exchange saveFileCheck = co_await RunCommandAsync(
                *client, BackupCommandText::CheckSaveFile(options.SaveFileLibrary(), options.SaveFileName()), token);
            // Here a positive reply is the case to point out: the file is already there, which is
            // a warning and not a failure. The flag is used twice more, for the folder check and
            // for the gathered facts.
            const bool exists = saveFileCheck.reply.IsPositive();
            diagnostics.append(exists ? BackupDiagnostic(Kind::SaveFile, Severity::Warning,
                                   Message(SaveFileAlreadyExistsKey, {saveFile}), DescribeExchange(saveFileCheck))
                                      : BackupDiagnostic(Kind::SaveFile, Severity::Passed,
                                          Message(SaveFileWillBeCreatedKey, {saveFile})));

            Report(progress, BackupStage::Checks, Message(CheckingSpaceKey));
            const SpaceCheck space = co_await CheckSpaceAsync(*client, options, token);
            diagnostics.append(space.diagnostic);

            Report(progress, BackupStage::Checks, Message(CheckingFolderAccessKey));
            // Changes the session's name format, transfer type and current directory. It is the
            // last request before the session closes, so no other check runs under those settings;
            // a new check belongs before it.
            diagnostics.append(co_await CheckFolderAccessAsync(*client, options, exists, token));

            // Builds on the facts from the user check. The units differ within WithSpace: the
            // library's size and the local free space are in bytes, the host's free space is in
            // megabytes.
            const BackupPrerequisites prerequisites
                = user.partial.WithHostRelease(release)
                      .WithSpace(space.libraryBytes, space.objectCount, space.aspNumber, space.hostFreeMegabytes,
                          space.localFreeBytes)
                      .WithSaveFileExists(exists)
                      .WithCheckedObjectCount(checkedObjects);
            result = PrerequisiteCheckResult(SortDiagnostics(diagnostics), prerequisites);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Reached on success and after an exception alike, so the session is closed before the error
    // travels on.
    co_await client->DisposeAsync();
    if (error)
        std::rethrow_exception(error);
    // Both branches of the try block set the result, so it holds a value whenever no error was
    // kept.
    co_return std::move(*result);
}

// Gives one diagnostic for all the commands. It stops at the first refused command and names that
// one; the success message lists all names, joined by the separator.
QCoro::Task<BackupDiagnostic> LibraryBackupService::CheckCommandAuthoritiesAsync(
    FtpClient& client, Exchange first, CancellationToken token)
{
    const QStringList& names = BackupCommandText::CommandNames();
    // The caller has already asked about this command, so its reply is judged first and a refusal
    // costs no further request.
    if (!first.reply.IsPositive())
        co_return BackupDiagnostic(Kind::HostCommands, Severity::Failed,
            Message(CommandNotAuthorizedKey, {names[1], LastLine(first.reply)}), DescribeExchange(first));
    for (const QString& name : CommandsToCheck()) {
        const Exchange check = co_await RunCommandAsync(client, BackupCommandText::CheckCommand(name), token);
        if (!check.reply.IsPositive())
            co_return BackupDiagnostic(Kind::HostCommands, Severity::Failed,
                Message(CommandNotAuthorizedKey, {name, LastLine(check.reply)}), DescribeExchange(check));
    }
    co_return BackupDiagnostic(Kind::HostCommands, Severity::Passed,
        Message(CommandsAuthorizedKey, {names.join(QLatin1String(CommandNameSeparator))}));
}

// Reads the release from the reply to SYST, the FTP command that asks for the server's system. A
// refusal gives no value rather than an error, because the other checks can do without it.
QCoro::Task<std::optional<HostRelease>> LibraryBackupService::QueryHostReleaseAsync(
    FtpClient& client, CancellationToken token)
{
    const FtpReply reply = co_await client.SendCommandAsync(QStringLiteral("SYST"), token);
    if (!reply.IsPositive())
        co_return std::nullopt;
    co_return HostRelease::TryParse(reply.Text());
}

// Collects what the user may do in up to two queries: first the user's own profile, then the
// profiles of the groups named in it. Special authorities are merged from all rows, while the
// limit on capabilities comes from the user's row alone. Groups named in the group rows are not
// followed further.
QCoro::Task<LibraryBackupService::UserAuthorities> LibraryBackupService::CheckUserAuthoritiesAsync(
    FtpClient& client, BackupOptions options, CancellationToken token)
{
    // A named list: g++ 12 cannot keep a braced list alive across the suspension.
    QStringList user;
    user.append(options.User());
    UserProfiles profiles = co_await QueryUserProfilesAsync(client, user, token);
    // Without the profile the check goes on with empty facts. The authorities are reported as
    // Unknown, and the limit as not checked, without holding it against the user.
    if (profiles.failed)
        co_return UserAuthorities{BackupDiagnostic(Kind::SpecialAuthority, Severity::Unknown,
                                      Message(UserAuthoritiesUnknownKey, {platform::ToUpperInvariant(options.User())}),
                                      profiles.failed->Text()),
            BackupDiagnostic(Kind::UserCapabilities, Severity::Passed, Message(UserLimitNotCheckedKey)),
            BackupPrerequisites()};
    QStringList groups;
    for (const UserProfileRow& row : std::as_const(profiles.rows))
        groups.append(row.Groups());
    // A group can appear both as the main and as a supplemental group, or in different case, and
    // should be queried once.
    groups = DistinctIgnoringCase(groups);
    QList<UserProfileRow> rows = profiles.rows;
    if (!groups.isEmpty()) {
        // A failure here leaves the user's own authorities.
        const UserProfiles groupProfiles = co_await QueryUserProfilesAsync(client, groups, token);
        // After a failed group query the list of rows is empty, so this adds nothing and the
        // user's own row remains.
        rows.append(groupProfiles.rows);
    }
    QStringList authorities;
    for (const UserProfileRow& row : std::as_const(rows))
        authorities.append(row.SpecialAuthorities());
    // The user and a group often hold the same authority. A user with *SAVSYS and *JOBCTL in a
    // group with *SAVSYS and *ALLOBJ ends up with *ALLOBJ *JOBCTL *SAVSYS. Sorting keeps the text
    // shown independent of the order in which the host returns the rows.
    authorities = DistinctIgnoringCase(authorities);
    std::sort(authorities.begin(), authorities.end());
    QString limit;
    const QString userName = options.User().trimmed();
    // The rows now include groups, which carry limits of their own, so the user's row is looked up
    // by name. If there is no such row the limit stays empty.
    for (const UserProfileRow& row : std::as_const(rows)) {
        if (platform::EqualsOrdinalIgnoreCase(row.Name(), userName)) {
            limit = row.LimitCapabilities();
            break;
        }
    }
    const BackupPrerequisites partial = BackupPrerequisites().WithUser(authorities, limit);
    co_return UserAuthorities{
        SaveAuthorityDiagnostic(partial, authorities), LimitCapabilityDiagnostic(partial), partial};
}

// Runs a statement that fills a work table, then downloads that table as text lines and cuts each
// into its columns. A refusal at either step is returned in the failed member together with no
// rows, so callers need to look at that member before they take an empty list for an answer.
QCoro::Task<LibraryBackupService::UserProfiles> LibraryBackupService::QueryUserProfilesAsync(
    FtpClient& client, QStringList names, CancellationToken token)
{
    const QString table = QLatin1String(BackupCommandText::UserProfilesTable);
    const Exchange query
        = co_await RunWorkTableSqlAsync(client, table, BackupCommandText::UserProfilesQuery(names), token);
    if (!query.reply.IsPositive())
        co_return UserProfiles{{}, query.reply};
    const TextLines downloaded = co_await DownloadTextLinesAsync(client, table, token);
    if (downloaded.refused)
        co_return UserProfiles{{}, downloaded.refused};
    QList<UserProfileRow> rows;
    for (const QString& line : downloaded.lines) {
        // ReadField moves this position on by the width of the column it reads. The reads must
        // therefore stay in the order of the columns in the query, with none left out.
        qsizetype position = 0;
        const QString name = ReadField(line, position, BackupCommandText::UserNameWidth);
        const QString authorities = ReadField(line, position, BackupCommandText::SpecialAuthoritiesWidth);
        const QString limit = ReadField(line, position, BackupCommandText::LimitCapabilitiesWidth);
        const QString group = ReadField(line, position, BackupCommandText::GroupProfileWidth);
        const QString supplemental = ReadField(line, position, BackupCommandText::SupplementalGroupsWidth);
        // A row without a name cannot be matched to the user, so it is dropped.
        if (name.isEmpty())
            continue;
        rows.append(UserProfileRow(name, SplitWords(authorities), limit, GroupNames(group, supplemental)));
    }
    co_return UserProfiles{rows, std::nullopt};
}

// Lists the objects of the library and asks for each, up to the limit from the options, whether
// the user may save it. All denied is Failed, some denied is a Warning, and none denied is Passed
// only if every listed object was asked about. The second value returned is the number of objects
// asked about.
QCoro::Task<LibraryBackupService::ObjectCheck> LibraryBackupService::CheckLibraryObjectsAsync(
    FtpClient& client, BackupOptions options, BackupProgressSink progress, CancellationToken token)
{
    const QString table = QLatin1String(BackupCommandText::LibraryObjectsTable);
    const Exchange query = co_await RunWorkTableSqlAsync(
        client, table, BackupCommandText::LibraryObjectsQuery(options.Library()), token);
    // No list means no verdict: whether the query or the download is refused, the topic is Unknown
    // with 0 objects checked.
    if (!query.reply.IsPositive())
        co_return ObjectCheck{BackupDiagnostic(Kind::ObjectAuthority, Severity::Unknown,
                                  Message(ObjectListUnavailableKey, {LastLine(query.reply)}), DescribeExchange(query)),
            0};
    const TextLines downloaded = co_await DownloadTextLinesAsync(client, table, token);
    if (downloaded.refused)
        co_return ObjectCheck{
            BackupDiagnostic(Kind::ObjectAuthority, Severity::Unknown,
                Message(ObjectListUnavailableKey, {LastLine(*downloaded.refused)}), downloaded.refused->Text()),
            0};
    struct Object {
        QString name;
        QString type;
    };
    // Two lists on purpose. This one counts everything the host listed; the other holds only the
    // objects whose name and type may be put into a command. The difference later counts as
    // unchecked instead of vanishing from the result.
    QList<Object> objects;
    QList<Object> checkable;
    for (const QString& line : downloaded.lines) {
        qsizetype position = 0;
        const QString name = ReadField(line, position, BackupCommandText::ObjectNameWidth);
        const QString type = ReadField(line, position, BackupCommandText::ObjectTypeWidth);
        if (name.isEmpty() || type.isEmpty())
            continue;
        objects.append({name, type});
        // A name the host sends that could change the command is never sent: not checked.
        if (HostObjectNameRules::Validate(name, HostObjectNameRules::FileLabel()).IsEmpty()
            && BackupNaming::IsObjectType(type))
            checkable.append({name, type});
    }
    const QString library = platform::ToUpperInvariant(options.Library());
    // Tests the full list, not the checkable one: a library whose objects all have unusable names
    // is not empty and ends as partly checked.
    if (objects.isEmpty())
        co_return ObjectCheck{
            BackupDiagnostic(Kind::ObjectAuthority, Severity::Warning, Message(LibraryEmptyKey, {library})), 0};
    // A limit below 1 is raised to 1. With 12 checkable objects, a limit of 50 gives 12, a limit
    // of 5 gives 5 and a limit of 0 gives 1. With no checkable object the count is 0 and the loop
    // does not run.
    const qint32 n = qint32(std::min<qsizetype>(checkable.size(), std::max(1, options.ObjectCheckLimit())));
    QStringList denied;
    for (qint32 i = 0; i < n; ++i) {
        // Lets a cancellation take effect between two objects, before the next command is sent.
        // The exception passes through RunChecksAsync, which closes the session first.
        token.ThrowIfCancellationRequested();
        const Object& object = checkable[i];
        backup_detail::Report(
            progress, BackupProgress(BackupStage::Checks, Message(CheckingObjectKey, {object.name}), 0, 0, i + 1, n));
        const Exchange check = co_await RunCommandAsync(
            client, BackupCommandText::CheckObjectAuthority(options.Library(), object.name, object.type), token);
        // Unlike the check of the commands, this loop does not stop at a refusal: the diagnostic
        // is to list every denied object by name and type.
        if (!check.reply.IsPositive())
            denied.append(object.name + QChar(DeniedSeparator) + object.type);
    }
    // Counts the objects over the limit and those never sent. With 200 listed, 190 of them
    // checkable and a limit of 100, 100 are checked and 100 remain.
    const qint32 remaining = qint32(objects.size()) - n;
    // The test for n > 0 matters: with nothing checkable, 0 denied would equal 0 checked and the
    // library would be reported as fully denied.
    if (n > 0 && denied.size() == n)
        co_return ObjectCheck{BackupDiagnostic(Kind::ObjectAuthority, Severity::Failed,
                                  Message(ObjectsAllDeniedKey, {library}), QString(), denied),
            n};
    // A denial outweighs unchecked objects. The message counts against the checked ones only, for
    // example 3 of 100, and does not mention the rest.
    if (!denied.isEmpty())
        co_return ObjectCheck{BackupDiagnostic(Kind::ObjectAuthority, Severity::Warning,
                                  Message(ObjectsPartlyDeniedKey, {qint32(denied.size()), n}), QString(), denied),
            n};
    if (remaining == 0)
        co_return ObjectCheck{
            BackupDiagnostic(Kind::ObjectAuthority, Severity::Passed, Message(ObjectsAuthorizedKey, {n})), n};
    // No denial was found, but part of the library was not asked about, so this is a Warning
    // rather than Passed.
    co_return ObjectCheck{
        BackupDiagnostic(Kind::ObjectAuthority, Severity::Warning, Message(ObjectsPartlyCheckedKey, {n, remaining})),
        n};
}

// Compares the size of the library with the free space of its storage pool on the host and of the
// local folder. When the size cannot be read, the facts carry 0 for size, count and host space and
// pool 1, and only the local free space is real.
QCoro::Task<LibraryBackupService::SpaceCheck> LibraryBackupService::CheckSpaceAsync(
    FtpClient& client, BackupOptions options, CancellationToken token)
{
    // Here 0 stands for unknown; the comparison further down leaves it out, so an unreadable
    // folder does not look like a full one.
    const qint64 localFree = AvailableFreeSpace(options.LocalFolder()).value_or(0);
    const QString table = QLatin1String(BackupCommandText::LibrarySizeTable);
    const Exchange query
        = co_await RunWorkTableSqlAsync(client, table, BackupCommandText::LibrarySizeQuery(options.Library()), token);
    // The list shows what the host said; the statement, long, goes to the log with the reply.
    if (!query.reply.IsPositive())
        co_return SpaceCheck{SizeUnknownDiagnostic(LastLine(query.reply), ReplyBeforeLastLine(query.reply))
                                 .WithLogDetail(DescribeExchange(query)),
            0, 0, 1, 0, localFree};
    const TextLines downloaded = co_await DownloadTextLinesAsync(client, table, token);
    // A table without a row is treated like a refused download. There is no host text in that
    // case, so the message gets an empty one.
    if (downloaded.refused || downloaded.lines.isEmpty())
        co_return SpaceCheck{SizeUnknownDiagnostic(downloaded.refused ? LastLine(*downloaded.refused) : QString(),
                                 downloaded.refused ? downloaded.refused->Text() : QString()),
            0, 0, 1, 0, localFree};
    // Only the first line is used, as the totals for the whole library stand in one row.
    const QString& line = downloaded.lines.front();
    qsizetype position = 0;
    const qint64 bytes = ParseInt64(ReadField(line, position, BackupCommandText::LibraryBytesWidth));
    const qint32 count = ParseInt32(ReadField(line, position, BackupCommandText::ObjectCountWidth));
    // A pool number below 1 is raised to 1, so the search for the pool's free space starts from a
    // usable number.
    const qint32 pool = std::max(1, ParseInt32(ReadField(line, position, BackupCommandText::AspNumberWidth)));
    const std::optional<qint64> hostFree = co_await QueryAspFreeSpaceAsync(client, pool, token);
    // Whole megabytes, rounded down: 5368709120 bytes become 5120, and anything under one megabyte
    // becomes 0. The exact byte count is kept for the local comparison and for the facts.
    const qint64 size = bytes / Megabyte;
    // The first case that applies wins: host space unknown, host short, local short, enough. Host
    // space is compared in megabytes and local space in bytes. For a size of 5120, a pool with
    // 4096 free gives the host warning, whatever the local folder holds. Space equal to the size
    // counts as enough.
    BackupDiagnostic diagnostic = !hostFree
        ? BackupDiagnostic(Kind::Space, Severity::Unknown, Message(HostSpaceUnknownKey, {FormatByteCount(size)}))
        : *hostFree < size ? BackupDiagnostic(Kind::Space, Severity::Warning,
              Message(HostSpaceShortKey, {pool, FormatByteCount(*hostFree), FormatByteCount(size)}))
        : localFree > 0 && localFree < bytes
        ? BackupDiagnostic(Kind::Space, Severity::Warning,
            Message(LocalSpaceShortKey, {FormatByteCount(localFree / Megabyte), FormatByteCount(size)}))
        : BackupDiagnostic(Kind::Space, Severity::Passed,
            Message(SpaceSufficientKey, {FormatByteCount(size), pool, FormatByteCount(*hostFree)}));
    // In the facts an unknown host space becomes 0; the difference between unknown and full is
    // visible only in the diagnostic.
    co_return SpaceCheck{std::move(diagnostic), bytes, count, pool, hostFree.value_or(0), localFree};
}

// The query covers the pools together and the wanted one is picked out here. A refused query, a
// refused download and a pool that is not listed all give no value, which CheckSpaceAsync reports
// as unknown host space.
QCoro::Task<std::optional<qint64>> LibraryBackupService::QueryAspFreeSpaceAsync(
    FtpClient& client, qint32 aspNumber, CancellationToken token)
{
    const QString table = QLatin1String(BackupCommandText::AspSpaceTable);
    const Exchange query = co_await RunWorkTableSqlAsync(client, table, BackupCommandText::AspSpaceQuery(), token);
    if (!query.reply.IsPositive())
        co_return std::nullopt;
    const TextLines downloaded = co_await DownloadTextLinesAsync(client, table, token);
    if (downloaded.refused)
        co_return std::nullopt;
    for (const QString& line : downloaded.lines) {
        qsizetype position = 0;
        const qint32 pool = ParseInt32(ReadField(line, position, BackupCommandText::AspNumberWidth));
        // The capacity is not needed, but it lies between the two wanted columns; reading it moves
        // the position on to the available space.
        ReadField(line, position, BackupCommandText::AspCapacityWidth);
        const qint64 available = ParseInt64(ReadField(line, position, BackupCommandText::AspAvailableWidth));
        if (pool == aspNumber)
            co_return available;
    }
    co_return std::nullopt;
}

// Tries out the session settings and the directory change, each step relying on the one before,
// and returns at the first refusal with the command that caused it.
QCoro::Task<BackupDiagnostic> LibraryBackupService::CheckFolderAccessAsync(
    FtpClient& client, BackupOptions options, bool saveFileExists, CancellationToken token)
{
    const QString path = BackupNaming::LibraryPath(options.SaveFileLibrary());
    // Name format 1 makes the host accept path-style names. It has to be set before CWD is sent
    // with the library's path.
    const FtpReply format = co_await client.SetNameFormatAsync(1, token);
    if (!format.IsPositive())
        co_return FolderAccessFailure(Message(NameFormatRefusedKey, {LastLine(format)}),
            format.DescribeExchange(QStringLiteral("SITE NAMEFMT 1")));
    const FtpReply binary = co_await client.SetTransferTypeAsync(false, token);
    if (!binary.IsPositive())
        co_return FolderAccessFailure(ReplyMessage(binary, BinaryModeRefusedKey, {LastLine(binary)}),
            binary.DescribeExchange(QStringLiteral("TYPE I")));
    // Kept in a variable because the same text is sent and then quoted in the detail of a refusal.
    const QString change = QStringLiteral("CWD ") + path;
    const FtpReply moved = co_await client.SendCommandAsync(change, token);
    if (!moved.IsPositive()) {
        const QString detail = moved.DescribeExchange(change);
        // As with the first command, 500 and 502 mean the server does not offer the command at
        // all. Other codes mean that this path was refused, and the host's last line then goes
        // into the message.
        if (moved.Code() == 500 || moved.Code() == 502)
            co_return FolderAccessFailure(Message(PathCommandUnsupportedKey, {path}), detail);
        co_return FolderAccessFailure(Message(LibraryPathRefusedKey, {path, LastLine(moved)}), detail);
    }
    // Authority can be asked about only for a file that exists. For one still to be created, a
    // reachable library is enough to pass.
    if (saveFileExists) {
        const Exchange usable = co_await RunCommandAsync(client,
            BackupCommandText::CheckSaveFileAuthority(options.SaveFileLibrary(), options.SaveFileName()), token);
        if (!usable.reply.IsPositive())
            co_return FolderAccessFailure(
                Message(SaveFileNotUsableKey, {options.QualifiedSaveFileName(), LastLine(usable.reply)}),
                DescribeExchange(usable));
    }
    co_return BackupDiagnostic(Kind::FolderAccess, Severity::Passed, Message(LibraryPathReachableKey, {path}));
}

// Puts the topics in the order in which the kinds are declared, whatever order they were asked in.
// The sort is stable, so diagnostics of the same kind keep the order in which they were added.
// Reordering the enumeration changes the order of the result.
QList<BackupDiagnostic> LibraryBackupService::SortDiagnostics(QList<BackupDiagnostic> diagnostics)
{
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
        [](const BackupDiagnostic& a, const BackupDiagnostic& b) { return a.Kind() < b.Kind(); });
    return diagnostics;
}

// For runs that end before any question is answered: one diagnostic and empty facts.
PrerequisiteCheckResult LibraryBackupService::FailedCheckResult(BackupDiagnostic diagnostic)
{
    return PrerequisiteCheckResult({std::move(diagnostic)}, BackupPrerequisites());
}

// The decision comes from the facts; the list is used for the text and to tell some authorities
// from none. Missing save authority is only a Warning, because the user may still be allowed to
// save the single objects, which RunChecksAsync then asks about.
BackupDiagnostic LibraryBackupService::SaveAuthorityDiagnostic(
    const BackupPrerequisites& prerequisites, const QStringList& authorities)
{
    const QString joined = authorities.join(u' ');
    if (prerequisites.HasSaveAuthority())
        return BackupDiagnostic(Kind::SpecialAuthority, Severity::Passed, Message(SaveAuthorityPresentKey, {joined}));
    if (!authorities.isEmpty())
        return BackupDiagnostic(Kind::SpecialAuthority, Severity::Warning, Message(SaveAuthorityMissingKey, {joined}));
    return BackupDiagnostic(Kind::SpecialAuthority, Severity::Warning, Message(NoSpecialAuthoritiesKey));
}

// A limited user is a failure, not a warning. An empty limit, left when the user's row was not
// found, is judged by IsLimitedUser like any other value.
BackupDiagnostic LibraryBackupService::LimitCapabilityDiagnostic(const BackupPrerequisites& prerequisites)
{
    if (prerequisites.IsLimitedUser())
        return BackupDiagnostic(
            Kind::UserCapabilities, Severity::Failed, Message(UserLimitedKey, {prerequisites.LimitCapabilities()}));
    return BackupDiagnostic(Kind::UserCapabilities, Severity::Passed, Message(UserNotLimitedKey));
}

BackupDiagnostic LibraryBackupService::FolderAccessFailure(platform::LocalizedMessage message, QString detail)
{
    return BackupDiagnostic(Kind::FolderAccess, Severity::Failed, std::move(message), std::move(detail));
}

// Splits off the part of a reply that belongs in the detail. From three lines A, B and C with a
// line break at the end, A and B remain; a reply of one line gives an empty text.
QString LibraryBackupService::ReplyBeforeLastLine(const FtpReply& reply)
{
    // The message already carries the last line.
    QStringList lines = reply.Text().split(u'\n');
    // A line break at the end of the reply leaves an empty entry after the split. Without this
    // loop that entry would be removed below and the last real line would be shown twice.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

BackupDiagnostic LibraryBackupService::SizeUnknownDiagnostic(const QString& text, QString detail)
{
    return BackupDiagnostic(Kind::Space, Severity::Unknown, Message(LibrarySizeUnknownKey, {text}), std::move(detail));
}

// Splits a column that holds several words padded with spaces. The split knows only the space, so
// trimming each word also removes other white space, such as a carriage return at the end of a
// line.
QStringList LibraryBackupService::SplitWords(const QString& text)
{
    QStringList words;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString trimmed = word.trimmed();
        if (!trimmed.isEmpty())
            words.append(trimmed);
    }
    return words;
}

// Merges the main group and the supplemental groups into one list. QPGMR with the supplemental
// text QSYSOPR,*NONE,qpgmr gives QPGMR and QSYSOPR.
QStringList LibraryBackupService::GroupNames(const QString& groupProfile, const QString& supplementalGroups)
{
    QString supplemental = supplementalGroups;
    // Turns commas into spaces so that SplitWords handles lists separated by either.
    supplemental.replace(u',', u' ');
    QStringList names = SplitWords(groupProfile) + SplitWords(supplemental);
    // *NONE is the host's word for no group, not a profile name. If nothing else is left the list
    // is empty, and CheckUserAuthoritiesAsync skips its second query when that holds for every
    // row.
    names.removeIf(
        [](const QString& name) { return platform::EqualsOrdinalIgnoreCase(name, QStringLiteral("*NONE")); });
    return DistinctIgnoringCase(names);
}

} // namespace keel
