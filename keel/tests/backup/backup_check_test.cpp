// The prerequisite check and the library list against the loopback IBM i FTP host.

#include "backup_test_support.h"
#include "keel/backup/library_backup_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace keel {
namespace {

using backuptest::Await;
using backuptest::Msg;
using ftphost::FtpHostFault;
using platform::CancellationToken;
using Kind = BackupDiagnosticKind;
using Severity = DiagnosticSeverity;

class PrerequisiteCheck : public ::testing::Test {
protected:
    PrerequisiteCheckResult Check() { return Check(Options()); }
    PrerequisiteCheckResult Check(const BackupOptions& options)
    {
        // Each call runs a complete check on the same service and host, with the same progress
        // log. Tests that check twice therefore have to separate the host's command log
        // themselves.
        return Await(m_service.CheckPrerequisitesAsync(options, m_progress.Sink(), CancellationToken()));
    }
    BackupOptions Options() const { return backuptest::Options(m_host.Port(), m_folder.path()); }
    // Looks a diagnostic up by its kind, so tests don't depend on its position. The function
    // returns a value, which rules out an ASSERT; a missing kind is recorded as a failure and
    // replaced by an empty diagnostic of unknown severity, so the caller goes on without reading
    // an empty optional.
    static BackupDiagnostic Of(const PrerequisiteCheckResult& result, Kind kind)
    {
        const auto found = result.FirstOfKind(kind);
        EXPECT_TRUE(found) << int(kind);
        return found.value_or(BackupDiagnostic(kind, Severity::Unknown, {}));
    }
    // The object checks sent for the library.
    qsizetype ObjectChecks() const
    {
        // CHKOBJ is also sent for other things, such as the authority to an existing save file.
        // Filtering on the library qualifier leaves the checks of objects inside MYLIB.
        return m_host.RemoteCommands(QStringLiteral("CHKOBJ")).filter(QStringLiteral("OBJ(MYLIB/")).size();
    }

    backuptest::Host m_host;
    QTemporaryDir m_folder;
    LibraryBackupService m_service;
    backuptest::ProgressLog m_progress;
};

TEST_F(PrerequisiteCheck, AFullCheckGivesOneDiagnosticPerKindInOrder)
{
    // Fixes the number format while the test runs, since the expected messages contain grouped
    // figures such as "250,000".
    backuptest::EnglishNumbers english;
    const PrerequisiteCheckResult result = Check();
    ASSERT_EQ(result.Diagnostics().size(), 10);
    // The numeric values of the kinds, 0 to 9, double as the order of the diagnostics, so
    // inserting or moving a kind changes what this loop demands.
    for (int kind = 0; kind < 10; ++kind)
        EXPECT_EQ(int(result.Diagnostics()[kind].Kind()), kind);
    // The table is looked up by kind, so its own order doesn't matter. In the space row, "5" is
    // the size of the library in megabytes, 1 the storage pool and "250,000" the free megabytes.
    const std::pair<Kind, platform::LocalizedMessage> expected[] = {
        {Kind::Library, Msg("Backup.LibraryFound", {QStringLiteral("MYLIB")})},
        // TESTUSR and its group PROGRAMMER: neither holds a save authority.
        {Kind::SpecialAuthority, Msg("Backup.SaveAuthorityMissing", {QStringLiteral("*JOBCTL *SPLCTL")})},
        {Kind::ObjectAuthority, Msg("Backup.ObjectsAuthorized", {3})},
        {Kind::UserCapabilities, Msg("Backup.UserNotLimited")},
        {Kind::SaveFileLibrary, Msg("Backup.SaveFileLibraryFound", {QStringLiteral("QGPL")})},
        {Kind::HostCommands, Msg("Backup.CommandsAuthorized", {QStringLiteral("CRTSAVF / SAVLIB / DLTF")})},
        {Kind::SaveFile, Msg("Backup.SaveFileWillBeCreated", {QStringLiteral("QGPL/BMYLIB")})},
        {Kind::Space, Msg("Backup.SpaceSufficient", {QStringLiteral("5"), 1, QStringLiteral("250,000")})},
        {Kind::Connection, Msg("Backup.Connected", {QStringLiteral("127.0.0.1")})},
        {Kind::FolderAccess, Msg("Backup.LibraryPathReachable", {QStringLiteral("/QSYS.LIB/QGPL.LIB")})},
    };
    for (const auto& [kind, message] : expected)
        EXPECT_EQ(Of(result, kind).Message(), message);
    // The two answers are independent: a check can call for attention, as here, and still let the
    // backup go ahead.
    EXPECT_TRUE(result.NeedsAttention());
    EXPECT_TRUE(result.CanContinue());
    const BackupPrerequisites& facts = result.Prerequisites();
    EXPECT_EQ(facts.HostRelease(), HostRelease(7, 4));
    // The facts hold raw values where the messages hold formatted ones: 5 * 1024 * 1024 =
    // 5,242,880 bytes here against "5" in the space message.
    EXPECT_EQ(facts.LibraryBytes(), 5 * 1024 * 1024);
    EXPECT_EQ(facts.ObjectCount(), 3);
    EXPECT_EQ(facts.CheckedObjectCount(), 3);
    EXPECT_EQ(facts.HostFreeMegabytes(), 250000);
    EXPECT_GT(facts.LocalFreeBytes(), 0);
    EXPECT_FALSE(facts.SaveFileExists());
    EXPECT_EQ(facts.SpecialAuthorityList(), (QStringList{"*JOBCTL", "*SPLCTL"}));
    // One session, closed; the check changed nothing but its work tables.
    EXPECT_EQ(m_host.Sessions(), 1);
    EXPECT_TRUE(m_host.EverySessionQuit());
    // The save file was only announced as one that will be created; the check itself must not
    // create it.
    EXPECT_TRUE(m_host.State().library.saveFiles.isEmpty());
    EXPECT_EQ(m_progress.Stages().front(), BackupStage::Connect);
    EXPECT_TRUE(m_progress.HasKey("Backup.CheckingFolderAccess"));
}

TEST_F(PrerequisiteCheck, AServerWithoutRemoteCommandsEndsTheCheck)
{
    // The fault is set before the check connects. The login still works, so the result holds the
    // failed host commands followed by a connection that passed.
    m_host.State().faults.insert(FtpHostFault::RemoteCommandsUnsupported);
    const PrerequisiteCheckResult result = Check();
    ASSERT_EQ(result.Diagnostics().size(), 2);
    EXPECT_EQ(result.Diagnostics()[0].Kind(), Kind::HostCommands);
    EXPECT_EQ(result.Diagnostics()[0].Message(), Msg("Backup.RemoteCommandUnsupported"));
    EXPECT_EQ(result.Diagnostics()[1].Kind(), Kind::Connection);
    EXPECT_EQ(result.Diagnostics()[1].Severity(), Severity::Passed);
    // Nothing could be asked of the host, so the facts keep their defaults, among them storage
    // pool 1.
    EXPECT_EQ(result.Prerequisites(), BackupPrerequisites());
    EXPECT_EQ(result.Prerequisites().AspNumber(), 1);
}

// The user query runs again for the groups with the same work table, which the host refuses
// to create twice: the table is dropped first, so a group's *SAVSYS counts.
TEST_F(PrerequisiteCheck, ASaveAuthorityThroughAGroupSkipsTheObjectCheck)
{
    // Replaces the authorities of the second profile, the group. *SPLCTL disappears from the
    // result and *SAVSYS takes its place, while *JOBCTL, which comes from the user, stays.
    m_host.Backup().profiles[1].specialAuthorities = QStringLiteral("*SAVSYS");
    const PrerequisiteCheckResult result = Check();
    EXPECT_EQ(Of(result, Kind::SpecialAuthority).Message(),
        Msg("Backup.SaveAuthorityPresent", {QStringLiteral("*JOBCTL *SAVSYS")}));
    EXPECT_EQ(Of(result, Kind::ObjectAuthority).Message(), Msg("Backup.ObjectCheckNotNeeded"));
    EXPECT_EQ(result.Prerequisites().CheckedObjectCount(), 0);
    // With a save authority the objects need no check of their own, so no CHKOBJ may go out for
    // them and the checked count stays 0.
    EXPECT_EQ(ObjectChecks(), 0);
    // One drop for the query on the user and one for the query on the groups.
    EXPECT_EQ(m_host.Commands().filter(QStringLiteral("RCMD DLTF FILE(QTEMP/BKUSRS)")).size(), 2);
}

TEST_F(PrerequisiteCheck, ObjectChecksStopAtTheLimit)
{
    ftphost::BackupLibrary& library = *m_host.Backup().FindLibrary(QStringLiteral("MYLIB"));
    // Fills the library with 500 programs, OBJ000 to OBJ499; the number is padded with zeros to
    // three digits.
    library.objects.clear();
    for (int i = 0; i < 500; ++i)
        library.objects.append({QStringLiteral("OBJ%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("*PGM")});
    const PrerequisiteCheckResult result = Check();
    // The arguments are the objects checked and those left over: 300 of 500 leaves 200. An
    // incomplete check is a warning and not a failure.
    EXPECT_EQ(Of(result, Kind::ObjectAuthority).Message(), Msg("Backup.ObjectsPartlyChecked", {300, 200}));
    EXPECT_EQ(Of(result, Kind::ObjectAuthority).Severity(), Severity::Warning);
    EXPECT_EQ(ObjectChecks(), 300);
    QList<qint32> steps;
    for (const BackupProgress& report : m_progress.reports) {
        if (report.Message().Key() == QLatin1String("Backup.CheckingObject")) {
            // The total is the number of objects that will be checked, capped at the limit, and
            // not the 500 in the library.
            EXPECT_EQ(report.StepsTotal(), 300);
            steps.append(report.StepsDone());
        }
    }
    ASSERT_EQ(steps.size(), 300);
    // The count includes the object being checked, so the reports run from 1 to 300 and not from 0
    // to 299.
    EXPECT_EQ(steps.front(), 1);
    EXPECT_EQ(steps.back(), 300);

    // A limit of 0 still checks one object.
    const PrerequisiteCheckResult one = Check(Options().WithObjectCheckLimit(0));
    // One object is checked and 500 - 1 = 499 are left over.
    EXPECT_EQ(Of(one, Kind::ObjectAuthority).Message(), Msg("Backup.ObjectsPartlyChecked", {1, 499}));
}

TEST_F(PrerequisiteCheck, DeniedObjectsAndNamesTheHostShouldNotSend)
{
    ftphost::BackupLibrary& library = *m_host.Backup().FindLibrary(QStringLiteral("MYLIB"));
    // With every object denied, the result is a failure with a message of its own, and the denied
    // objects are listed as name and type in the order of the library.
    for (ftphost::BackupObject& object : library.objects)
        object.denied = true;
    const PrerequisiteCheckResult denied = Check();
    EXPECT_EQ(Of(denied, Kind::ObjectAuthority).Message(), Msg("Backup.ObjectsAllDenied", {QStringLiteral("MYLIB")}));
    EXPECT_TRUE(denied.HasFailures());
    EXPECT_EQ(denied.DeniedObjects(), (QStringList{"HELLO *PGM", "QRPGLESRC *FILE", "QCLSRC *FILE"}));

    // A quoted name with a blank, and a type that is not one, are never put into a command.
    library.objects = {{QStringLiteral("HELLO"), QStringLiteral("*PGM")},
        {QStringLiteral("\"A B\""), QStringLiteral("*PGM")}, {QStringLiteral("ODD"), QStringLiteral("PGM)")}};
    // The host's command log keeps growing over both checks, so this mark separates the commands
    // of the second one.
    const qsizetype before = m_host.Commands().size();
    const PrerequisiteCheckResult partly = Check();
    // The two entries that can't go into a command count as not checked, so the user sees that the
    // check was incomplete: one checked, two left over.
    EXPECT_EQ(Of(partly, Kind::ObjectAuthority).Message(), Msg("Backup.ObjectsPartlyChecked", {1, 2}));
    const QStringList sent = m_host.Commands().mid(before).filter(QStringLiteral("OBJ(MYLIB/"));
    EXPECT_EQ(sent, QStringList{"RCMD CHKOBJ OBJ(MYLIB/HELLO) OBJTYPE(*PGM) AUT(*OBJEXIST)"});
}

TEST_F(PrerequisiteCheck, AMissingLibraryAndAnExistingSaveFile)
{
    backuptest::EnglishNumbers english;
    // The save file exists although the library to be saved does not, so one check covers both
    // findings.
    m_host.State().library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BNOLIB"));
    const BackupOptions options = BackupOptions(QStringLiteral("127.0.0.1"), QStringLiteral("TESTUSR"),
        QStringLiteral("TESTPSW"), QStringLiteral("NOLIB"), QStringLiteral("QGPL"), QStringLiteral("BNOLIB"),
        m_folder.path(), backuptest::Moment(), {}, m_host.Port(), true, false, 300, std::nullopt, 0);
    const PrerequisiteCheckResult result = Check(options);
    // A missing library fails its own diagnostic but doesn't end the check: the object check is
    // reported as skipped, the size as unknown, and the save file is still looked up.
    EXPECT_EQ(Of(result, Kind::Library).Severity(), Severity::Failed);
    EXPECT_EQ(Of(result, Kind::Library).Message(),
        Msg("Backup.LibraryNotAvailable",
            {QStringLiteral("NOLIB"), QStringLiteral("550 CPF9801: Object NOLIB in library QSYS not found.")}));
    EXPECT_EQ(Of(result, Kind::ObjectAuthority).Message(), Msg("Backup.ObjectCheckSkipped"));
    EXPECT_EQ(Of(result, Kind::Space).Severity(), Severity::Unknown);
    // The host's message for the list; the statement, with the reply, for the log only.
    const BackupDiagnostic space = Of(result, Kind::Space);
    const QString refusal = QStringLiteral("550 SQL0443: LIBRARY_INFO failed: library NOLIB not found.");
    EXPECT_EQ(space.Message(), Msg("Backup.LibrarySizeUnknown", {refusal}));
    EXPECT_EQ(space.Detail(), QString());
    EXPECT_TRUE(space.LogDetail().startsWith(QStringLiteral("> RUNSQL SQL('CREATE TABLE ")))
        << space.LogDetail().toStdString();
    // The log detail starts with the statement as it was sent and ends with the host's reply on a
    // line of its own.
    EXPECT_TRUE(space.LogDetail().endsWith(u'\n' + refusal)) << space.LogDetail().toStdString();
    EXPECT_EQ(
        Of(result, Kind::SaveFile).Message(), Msg("Backup.SaveFileAlreadyExists", {QStringLiteral("QGPL/BNOLIB")}));
    EXPECT_TRUE(result.Prerequisites().SaveFileExists());
    // With a save file the folder step also asks for the authority to it.
    EXPECT_EQ(m_host.RemoteCommands(QStringLiteral("CHKOBJ")).filter(QStringLiteral("AUT(*ALL)")).size(), 1);
}

TEST_F(PrerequisiteCheck, SpaceLimitsAndLimitedUsers)
{
    backuptest::EnglishNumbers english;
    // The last figure of the pool is its free megabytes: 2 are free in pool 1 and the library
    // needs 5, which is what the message's arguments say.
    m_host.Backup().pools = {{1, 1000, 2}};
    m_host.Backup().profiles[0].limitCapabilities = QStringLiteral("*PARTIAL");
    // The underscore is there because short is a keyword.
    const PrerequisiteCheckResult short_ = Check();
    EXPECT_EQ(
        Of(short_, Kind::Space).Message(), Msg("Backup.HostSpaceShort", {1, QStringLiteral("2"), QStringLiteral("5")}));
    EXPECT_EQ(Of(short_, Kind::UserCapabilities).Message(), Msg("Backup.UserLimited", {QStringLiteral("*PARTIAL")}));
    EXPECT_TRUE(short_.HasFailures());

    // Without a pool to read, the free space is unknown and the message gives only the size
    // needed. The second check asks the host again, so the changed data shows.
    m_host.Backup().pools.clear();
    EXPECT_EQ(Of(Check(), Kind::Space).Message(), Msg("Backup.HostSpaceUnknown", {QStringLiteral("5")}));
}

TEST_F(PrerequisiteCheck, FolderAccessRefused)
{
    // Only the change of directory is refused. The check still yields its folder diagnostic, with
    // the command that was refused at the start of the detail.
    m_host.State().faults.insert(FtpHostFault::DirectoryRefused);
    const BackupDiagnostic access = Of(Check(), Kind::FolderAccess);
    EXPECT_EQ(access.Severity(), Severity::Failed);
    EXPECT_EQ(access.Message().Key(), QLatin1String("Backup.LibraryPathRefused"));
    EXPECT_TRUE(access.Detail().startsWith(QStringLiteral("> CWD /QSYS.LIB/QGPL.LIB")));
}

TEST_F(PrerequisiteCheck, RefusalsBeforeTheChecksGiveOneConnectionDiagnostic)
{
    {
        // The braces end the override before the login case below. This case also has to come
        // first, because it expects that the host has seen no session at all, and the login case
        // opens one.
        LibraryBackupService::ScopedPlatformSupport android(false);
        const PrerequisiteCheckResult result = Check();
        ASSERT_EQ(result.Diagnostics().size(), 1);
        EXPECT_EQ(result.Diagnostics()[0].Message(), Msg("Backup.RunUnsupported"));
        EXPECT_EQ(m_host.Sessions(), 0);
    }
    m_host.State().faults.insert(FtpHostFault::LoginRefused);
    const PrerequisiteCheckResult result = Check();
    ASSERT_EQ(result.Diagnostics().size(), 1);
    EXPECT_EQ(result.Diagnostics()[0].Kind(), Kind::Connection);
    EXPECT_EQ(result.Diagnostics()[0].Message(), Msg("Backup.LoginRefused"));
    // A refused login still has to end its session with a QUIT instead of just dropping the
    // connection.
    EXPECT_TRUE(m_host.EverySessionQuit());
}

TEST_F(PrerequisiteCheck, TheLibraryListIsSortedAndCut)
{
    // Appended behind the libraries already there, yet expected first, which shows the sorting.
    // The text has 50 characters plus "cut off", and only the first 50 come back.
    m_host.Backup().libraries.append(
        {QStringLiteral("ALIB"), QString(50, u'd') + QStringLiteral("cut off"), 0, 1, {}, false});
    m_host.Backup().libraries.append({QStringLiteral("ZLIB"), QString(), 0, 1, {}, false});
    const LibraryListResult result = Await(m_service.ListLibrariesAsync(QStringLiteral("127.0.0.1"), m_host.Port(),
        QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"), CancellationToken()));
    ASSERT_TRUE(result.Succeeded()) << qPrintable(result.Detail());
    EXPECT_EQ(result.Message(), Msg("Backup.LibrariesListed", {4}));
    // The list is in order of name, and ZLIB keeps its empty text: a library without a description
    // is still listed.
    const QList<LibraryListEntry> expected{LibraryListEntry(QStringLiteral("ALIB"), QString(50, u'd')),
        LibraryListEntry(QStringLiteral("MYLIB"), QStringLiteral("Programs of the test user")),
        LibraryListEntry(QStringLiteral("QGPL"), QStringLiteral("General purpose library")),
        LibraryListEntry(QStringLiteral("ZLIB"), QString())};
    EXPECT_TRUE(result.LibraryList() == expected);

    // A host without libraries is a success with a count of 0. A refusal, as below, has no list at
    // all, so callers can tell "none" from "not known".
    m_host.Backup().libraries.clear();
    const LibraryListResult empty = Await(m_service.ListLibrariesAsync(QStringLiteral("127.0.0.1"), m_host.Port(),
        QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"), CancellationToken()));
    EXPECT_TRUE(empty.Succeeded());
    EXPECT_EQ(empty.Message(), Msg("Backup.LibrariesListed", {0}));

    m_host.State().faults.insert(FtpHostFault::RemoteCommandsUnsupported);
    const LibraryListResult refused = Await(m_service.ListLibrariesAsync(QStringLiteral("127.0.0.1"), m_host.Port(),
        QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"), CancellationToken()));
    EXPECT_FALSE(refused.Succeeded());
    EXPECT_EQ(refused.Libraries(), std::nullopt);
    EXPECT_EQ(refused.Message(), Msg("Backup.RemoteCommandUnsupported"));
    EXPECT_TRUE(m_host.EverySessionQuit());
}

} // namespace
} // namespace keel
