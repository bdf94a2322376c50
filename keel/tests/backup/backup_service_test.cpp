// The backup's operations and the whole run against the loopback IBM i FTP host: what stays on
// the host and what lands locally on every way out, the download's size check, cancellation,
// the save's retry and partial saves, and names that never reach the host.

#include "backup_test_support.h"
#include "keel/backup/backup_command_text.h"
#include "keel/backup/library_backup_service.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/file.h>

#include <gtest/gtest.h>

#include <functional>

namespace keel {
namespace {

using backuptest::Await;
using backuptest::Msg;
using ftphost::FtpHostFault;
using platform::CancellationToken;

// The bare command, as the results hand it to the user to run by hand. The host's log shows the
// same command with "RCMD " in front.
const QString SaveFileCommand = QStringLiteral("DLTF FILE(QGPL/BMYLIB)");

class BackupService : public ::testing::Test {
protected:
    BackupOptions Options() const { return backuptest::Options(m_host.Port(), m_folder.path()); }
    // Hidden files are listed as well, so that a leftover with a leading dot can't go unnoticed.
    QStringList LocalFiles() const { return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden); }
    QByteArray LocalFile(const QString& path) const
    {
        // A file that can't be opened reads as empty, which fails a comparison with real content
        // without a separate check.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    backuptest::Host m_host;
    QTemporaryDir m_folder;
    LibraryBackupService m_service;
    backuptest::ProgressLog m_progress;
};

// The state of the save file on the host after a run: not there, there without content, holding
// the whole save, or still with the content it had before the run.
enum class HostFile { Absent, Empty, Filled, AsBefore };

// One way out of a run. The setup may change the host and replace the options; the other members
// are what the result, the host and the local folder must show afterwards. A manual command of
// nullopt means that the user is offered none.
struct ExitCase {
    const char* name;
    std::function<void(backuptest::Host&, BackupOptions&)> setup;
    bool succeeded;
    const char* key;
    bool saveFileKept;
    std::optional<QString> manualCommand;
    HostFile hostFile;
    bool localFile;
};

// Every way out of a run: what the result says, what stays on the host, what lands locally
// (the complete save file or nothing).
TEST_F(BackupService, EveryExitOfTheRunLeavesWhatItSays)
{
    const QString otherCommand = QStringLiteral("DLTF FILE(QGPL/BNOLIB)");
    // The options are rebuilt with a library the host doesn't have and a save file name to match,
    // while host, port and folder are carried over, so the preparation succeeds and the save
    // itself is what fails.
    const auto missingLibrary = [](backuptest::Host&, BackupOptions& options) {
        options = BackupOptions(options.Host(), options.User(), options.Password(), QStringLiteral("NOLIB"),
            options.SaveFileLibrary(), QStringLiteral("BNOLIB"), options.LocalFolder(), options.Timestamp(),
            options.SaveOptions(), options.Port(), true, true, 300, std::nullopt, 0);
    };
    // The content "earlier" makes it possible to tell a save file that was left alone from one
    // that the run cleared.
    const auto existing = [](backuptest::Host& host, const QString& name) {
        host.State().library.AddSaveFile(QStringLiteral("QGPL"), name).content = "earlier";
    };
    // A kept save file and a manual command are separate answers. A save file that stays because
    // no deletion was asked, or because its size could not be verified, comes without a command;
    // one left behind by a failed save, download or deletion comes with it. When the preparation
    // refuses, the old file remains but doesn't count as kept by the run.
    const ExitCase cases[] = {
        {"the platform refuses", [](backuptest::Host&, BackupOptions&) {}, false, "Backup.RunUnsupported", false,
            std::nullopt, HostFile::Absent, false},
        {"the options are invalid",
            [](backuptest::Host&, BackupOptions& options) { options = options.WithPassword(QString()); }, false,
            "Backup.PasswordRequired", false, std::nullopt, HostFile::Absent, false},
        {"the preparation fails",
            [&](backuptest::Host& host, BackupOptions& options) {
                // The save file exists and clearing it is not allowed, so the run must stop before
                // it touches the content.
                existing(host, QStringLiteral("BMYLIB"));
                options = options.WithClearExistingSaveFile(false);
            },
            false, "Backup.SaveFileExists", false, std::nullopt, HostFile::AsBefore, false},
        {"the save fails, the run's save file is deleted", missingLibrary, false, "Backup.HostLibraryNotFound", false,
            std::nullopt, HostFile::Absent, false},
        {"the save fails, the run's save file cannot be deleted",
            [&](backuptest::Host& host, BackupOptions& options) {
                missingLibrary(host, options);
                // The lock makes the deletion fail after the failed save. The save file that the
                // run has just created stays behind, empty, and the user gets the command to
                // remove it.
                host.Backup().lockedFiles = {QStringLiteral("QGPL/BNOLIB")};
            },
            false, "Backup.HostLibraryNotFound", true, otherCommand, HostFile::Empty, false},
        {"the save fails, the save file existed and was cleared",
            [&](backuptest::Host& host, BackupOptions& options) {
                // The save file was there before the run, so the run doesn't delete it. Its
                // content was already cleared for the save, which is why Empty is expected and not
                // AsBefore.
                missingLibrary(host, options);
                existing(host, QStringLiteral("BNOLIB"));
            },
            false, "Backup.HostLibraryNotFound", true, otherCommand, HostFile::Empty, false},
        {"the download fails",
            [](backuptest::Host& host, BackupOptions&) { host.State().faults.insert(FtpHostFault::RetrieveRefused); },
            false, "Backup.HostActionRefused", true, SaveFileCommand, HostFile::Filled, false},
        {"complete, no deletion asked",
            [](backuptest::Host&, BackupOptions& options) { options = options.WithDeleteSaveFileAfterDownload(false); },
            true, "Backup.Completed", true, std::nullopt, HostFile::Filled, true},
        {"complete, the size not verified",
            [](backuptest::Host& host, BackupOptions&) { host.State().faults.insert(FtpHostFault::SizeRefused); }, true,
            "Backup.CompletedSaveFileKept", true, std::nullopt, HostFile::Filled, true},
        {"complete, the save file deleted", [](backuptest::Host&, BackupOptions&) {}, true, "Backup.Completed", false,
            std::nullopt, HostFile::Absent, true},
        {"complete, the deletion fails",
            [](backuptest::Host& host, BackupOptions&) { host.Backup().lockedFiles = {QStringLiteral("QGPL/BMYLIB")}; },
            true, "Backup.CompletedDeleteFailed", true, SaveFileCommand, HostFile::Filled, true},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own host and folder, so faults, save files and sessions of one case
        // can't reach the next.
        backuptest::Host host;
        QTemporaryDir folder;
        BackupOptions options = backuptest::Options(host.Port(), folder.path());
        // Runs before the options are used. What follows must read names from the options and not
        // assume BMYLIB, since a setup may have changed them.
        c.setup(host, options);
        const bool refusedPlatform = QLatin1String(c.key) == QLatin1String("Backup.RunUnsupported");
        // The override is needed for one case only. The optional holds it until the end of that
        // pass through the loop and then lifts it.
        std::optional<LibraryBackupService::ScopedPlatformSupport> platform;
        if (refusedPlatform)
            platform.emplace(false);
        backuptest::ProgressLog progress;
        const BackupRunResult result = Await(m_service.RunBackupAsync(options, progress.Sink(), CancellationToken()));

        EXPECT_EQ(result.Succeeded(), c.succeeded);
        // A run that fails is not a cancelled one; the two are reported apart.
        EXPECT_FALSE(result.Cancelled());
        EXPECT_EQ(result.Message().Key(), QLatin1String(c.key)) << qPrintable(result.Message().ToString());
        EXPECT_EQ(result.SaveFileKept(), c.saveFileKept);
        EXPECT_EQ(result.ManualCommand(), c.manualCommand);
        // Holds on every way out, also for the cases that never connected and so have no session
        // to end.
        EXPECT_TRUE(host.EverySessionQuit());
        // Looked up under the name in the options, because the cases with the missing library use
        // BNOLIB.
        const ibmi::HostSaveFile* saveFile = host.SaveFile(QStringLiteral("QGPL"), options.SaveFileName());
        switch (c.hostFile) {
        case HostFile::Absent:
            EXPECT_EQ(saveFile, nullptr);
            break;
        case HostFile::Empty:
            // Asserted, not just expected, because the next line reads through the pointer.
            ASSERT_NE(saveFile, nullptr);
            EXPECT_TRUE(saveFile->content.isEmpty());
            break;
        case HostFile::AsBefore:
            ASSERT_NE(saveFile, nullptr);
            EXPECT_EQ(saveFile->content, "earlier");
            break;
        case HostFile::Filled:
            ASSERT_NE(saveFile, nullptr);
            EXPECT_EQ(saveFile->content.size(), host.Backup().saveBytes);
            break;
        }
        const QStringList local = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        if (c.localFile) {
            // Comparing the whole listing shows two things at once: the finished file has its
            // final name, and no partial file is left beside it.
            ASSERT_EQ(local, QStringList{QFileInfo(options.LocalFilePath()).fileName()});
            EXPECT_EQ(result.LocalPath(), options.LocalFilePath());
            EXPECT_TRUE(LocalFile(options.LocalFilePath())
                == ftphost::SaveFileContent(QStringLiteral("MYLIB"), host.Backup().saveBytes));
            EXPECT_EQ(result.LocalBytes(), host.Backup().saveBytes);
            // The deletion stage is reported when the deletion was asked for and the host gave a
            // size to verify against. It also appears where the deletion then fails; with the size
            // refused, the run doesn't try to delete.
            EXPECT_EQ(progress.Has(BackupStage::DeleteSaveFile),
                options.DeleteSaveFileAfterDownload() && !host.State().faults.contains(FtpHostFault::SizeRefused));
        } else {
            EXPECT_TRUE(local.isEmpty()) << qPrintable(local.join(u' '));
            EXPECT_EQ(result.LocalPath(), std::nullopt);
        }
        // These two refusals come before the run connects, so there is no session and no elapsed
        // time. The other failures happen on the host.
        if (refusedPlatform || result.Message().Key() == QLatin1String("Backup.PasswordRequired")) {
            EXPECT_EQ(host.Sessions(), 0);
            EXPECT_EQ(result.Elapsed().count(), 0);
        }
    }
}

// A user or password the client would refuse at the login, once connected, ends each
// operation with the transfer service's message before any connection.
TEST_F(BackupService, RefusesALineBreakInTheCredentialsBeforeConnecting)
{
    const platform::LocalizedMessage refused = Msg("Transfer.CredentialsLineBreak", {});
    // FTP ends a command at the line break, so the rest of such a password would reach the host as
    // a command of its own. The last text holds a NUL character; it needs the explicit length of
    // 2, because the literal would otherwise end after the T.
    for (const QString& smuggled :
        {QStringLiteral("TESTPSW\r\nRCMD DLTLIB MYLIB"), QStringLiteral("TESTPSW\n"), QString::fromLatin1("T\0", 2)}) {
        const BackupOptions options = Options().WithPassword(smuggled);
        const PrerequisiteCheckResult check
            = Await(m_service.CheckPrerequisitesAsync(options, m_progress.Sink(), CancellationToken()));
        // The diagnostics are asserted to be there before the first one is read.
        ASSERT_FALSE(check.Diagnostics().isEmpty());
        EXPECT_EQ(check.Diagnostics().front().Message(), refused);
        // Here the text stands in place of the user and the password is an ordinary one, so both
        // fields are covered.
        EXPECT_EQ(Await(m_service.ListLibrariesAsync(QStringLiteral("127.0.0.1"), m_host.Port(), smuggled,
                            QStringLiteral("TESTPSW"), CancellationToken()))
                      .Message(),
            refused);
        EXPECT_EQ(
            Await(m_service.SaveLibraryAsync(options, m_progress.Sink(), CancellationToken())).Message(), refused);
        EXPECT_EQ(
            Await(m_service.DownloadSaveFileAsync(options, m_progress.Sink(), CancellationToken())).Message(), refused);
        const BackupRunResult run = Await(m_service.RunBackupAsync(options, m_progress.Sink(), CancellationToken()));
        EXPECT_FALSE(run.Succeeded());
        EXPECT_EQ(run.Message(), refused);
    }
    // Counted after the loop: three texts with five operations each, and not one of the fifteen
    // calls may have opened a session.
    EXPECT_EQ(m_host.Sessions(), 0);
    EXPECT_EQ(LocalFiles(), QStringList());
}

TEST_F(BackupService, DownloadsFiveMegabytesVerifiedBySize)
{
    backuptest::EnglishNumbers english;
    const QByteArray content = ftphost::SaveFileContent(QStringLiteral("MYLIB"), 5 * 1024 * 1024);
    // The save file is put on the host directly, because the download alone neither creates nor
    // fills it.
    m_host.State().library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")).content = content;
    const SaveFileDownloadResult result
        = Await(m_service.DownloadSaveFileAsync(Options(), m_progress.Sink(), CancellationToken()));
    ASSERT_TRUE(result.Succeeded()) << qPrintable(result.Message().ToString());
    EXPECT_TRUE(result.SizeVerified());
    // 5 * 1024 * 1024 bytes, grouped as 5,242,880 by the fixed number format.
    EXPECT_EQ(result.Message(), Msg("Backup.Downloaded", {Options().LocalFilePath(), QStringLiteral("5,242,880")}));
    EXPECT_TRUE(LocalFile(Options().LocalFilePath()) == content);
    EXPECT_EQ(LocalFiles().size(), 1);
    // Progress per chunk, against the host's size, ending at the whole file, then the check.
    qint64 last = -1;
    int downloads = 0;
    for (const BackupProgress& report : m_progress.reports) {
        // Reports of other stages, such as the connection or the check at the end, carry no
        // download figures and are passed over.
        if (report.Stage() != BackupStage::Download)
            continue;
        ++downloads;
        EXPECT_EQ(report.BytesTotal(), content.size());
        // The count may repeat but never go back. The start value of -1 lets a first report of 0
        // bytes through.
        EXPECT_GE(report.BytesDone(), last);
        last = report.BytesDone();
    }
    // More than ten reports show that progress is given while the data comes in, and not just at
    // the start and the end.
    EXPECT_GT(downloads, 10);
    EXPECT_EQ(last, content.size());
    // The size check is the last stage, after the final chunk has been reported.
    EXPECT_EQ(m_progress.Stages().back(), BackupStage::Verify);
    EXPECT_TRUE(m_host.Commands().contains(QStringLiteral("SIZE /QSYS.LIB/QGPL.LIB/BMYLIB.FILE")));
}

TEST_F(BackupService, ADownloadShortOfTheHostsSizeLeavesNothing)
{
    backuptest::EnglishNumbers english;
    m_host.State().library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")).content
        = ftphost::SaveFileContent(QStringLiteral("MYLIB"), 100000);
    m_host.State().faults.insert(FtpHostFault::SizeWrong);
    // The host claims 1000 bytes more than it sends: 100,000 arrive and 101,000 are announced.
    m_host.State().sizeSurplus = 1000;
    const SaveFileDownloadResult result
        = Await(m_service.DownloadSaveFileAsync(Options(), m_progress.Sink(), CancellationToken()));
    EXPECT_FALSE(result.Succeeded());
    // The first figure is what was received, the second what the host claimed.
    EXPECT_EQ(result.Message(), Msg("Backup.SizeMismatch", {QStringLiteral("100,000"), QStringLiteral("101,000")}));
    // The result still tells how many bytes arrived, although the local file has been removed.
    EXPECT_EQ(result.LocalBytes(), 100000);
    EXPECT_EQ(result.RemoteBytes(), 101000);
    EXPECT_TRUE(LocalFiles().isEmpty());
}

// A run killed halfway leaves its partial download under a name of its own moment: the next
// run of that library removes it, unless a running download still holds it.
TEST_F(BackupService, PartialDownloadsThatNoRunHoldsAreRemoved)
{
    m_host.State().library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")).content
        = ftphost::SaveFileContent(QStringLiteral("MYLIB"), 100000);
    const QDir folder(m_folder.path());
    // Only the first of these may be removed. The second is held by a running download, the third
    // belongs to another library, and the fourth has no time stamp after the library's name, so it
    // isn't taken for a download of a run.
    const QStringList names{QStringLiteral("MYLIB_240101-000000.savf.~part"),
        QStringLiteral("MYLIB_240101-000001.savf.~part"), QStringLiteral("OTHER_240101-000000.savf.~part"),
        QStringLiteral("MYLIB_notes.savf.~part")};
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
    }
    // A download of another run, alive: it holds its file.
    QFile running(folder.filePath(names[1]));
    // This file stays open to the end of the test, since closing it would release the lock. The
    // lock belongs to this opening of the file, so it also holds against another opening within
    // the same process.
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    // The lock is requested without waiting, so a lock that can't be had fails the test instead of
    // hanging it.
    ASSERT_EQ(::flock(running.handle(), LOCK_EX | LOCK_NB), 0);

    const SaveFileDownloadResult result
        = Await(m_service.DownloadSaveFileAsync(Options(), m_progress.Sink(), CancellationToken()));
    ASSERT_TRUE(result.Succeeded()) << qPrintable(result.Message().ToString());
    // The folder is listed by name, so the expected names are sorted before the comparison.
    QStringList expected{names[1], names[2], names[3], QFileInfo(Options().LocalFilePath()).fileName()};
    expected.sort();
    EXPECT_EQ(LocalFiles(), expected);
}

// A data connection reset halfway, or one that moves nothing for the idle limit, fails the
// download with the data connection's own message (not the local disk's), and leaves nothing.
TEST_F(BackupService, ABrokenOrStalledDataConnectionFailsWithItsOwnMessage)
{
    m_host.State().library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")).content
        = ftphost::SaveFileContent(QStringLiteral("MYLIB"), 1024 * 1024);
    // Shortens the idle limit for this test. The connection that never closes would otherwise hold
    // the test up for the regular limit.
    const FtpClient::ScopedDataIdleTimeout shortIdle(std::chrono::milliseconds(300));
    for (const auto& [fault, key] : {std::pair{FtpHostFault::DataResetThenComplete, "Transfer.DataBrokenOff"},
             std::pair{FtpHostFault::DataNeverCloses, "Transfer.DataStalled"}}) {
        SCOPED_TRACE(key);
        // Assigning replaces the whole set, so the fault of the first pass doesn't carry over into
        // the second.
        m_host.State().faults = {fault};
        const SaveFileDownloadResult result
            = Await(m_service.DownloadSaveFileAsync(Options(), m_progress.Sink(), CancellationToken()));
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(result.Message().Key(), QLatin1String(key)) << qPrintable(result.Message().ToString());
        EXPECT_TRUE(LocalFiles().isEmpty());
    }
}

TEST_F(BackupService, AnExistingBackupIsNeverOverwritten)
{
    // The file is created at the very path the download would use, which depends on the options'
    // fixed time stamp.
    QFile earlier(Options().LocalFilePath());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier backup");
    // Closed before the download starts, so that the content is on disk when it is compared at the
    // end.
    earlier.close();
    const SaveFileDownloadResult result
        = Await(m_service.DownloadSaveFileAsync(Options(), m_progress.Sink(), CancellationToken()));
    EXPECT_EQ(result.Message(), Msg("Backup.LocalFileExists", {Options().LocalFilePath()}));
    // The local name is checked before connecting: a download that has nowhere to go doesn't
    // bother the host.
    EXPECT_EQ(m_host.Sessions(), 0);
    EXPECT_EQ(LocalFile(Options().LocalFilePath()), "an earlier backup");
}

// A cancellation during the download leaves nothing locally; the save file is deleted only
// when this run made it.
TEST_F(BackupService, ACancelledDownloadRemovesWhatTheRunMade)
{
    for (const bool existedBefore : {false, true}) {
        SCOPED_TRACE(existedBefore ? "the save file existed" : "the run created the save file");
        backuptest::Host host;
        QTemporaryDir folder;
        // Slow data keeps the transfer going long enough for the cancellation to arrive while it
        // is still incomplete.
        host.State().faults.insert(FtpHostFault::SlowData);
        BackupOptions options = backuptest::Options(host.Port(), folder.path());
        if (existedBefore) {
            host.State().library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB"));
            // Without this permission the run would end at the preparation, because the save file
            // exists, and would never reach the download.
            options = options.WithClearExistingSaveFile(true);
        }
        platform::CancellationSource cancel;
        bool partialSeen = false;
        // Cancels at the first download report that has bytes. The check for an earlier request
        // keeps later reports from looking for the partial file again, when the cleanup may
        // already have removed it, and overwriting what was seen.
        const auto sink = [&](const BackupProgress& report) {
            if (report.Stage() == BackupStage::Download && report.BytesDone() > 0
                && !cancel.IsCancellationRequested()) {
                // Shows that there was a partial file to clean up. Without it, the empty folder
                // checked below would prove nothing.
                partialSeen
                    = QFile::exists(options.LocalFilePath() + QLatin1String(LibraryBackupService::PartialFileSuffix));
                cancel.Cancel();
            }
        };
        const BackupRunResult result = Await(m_service.RunBackupAsync(options, sink, cancel.Token()));
        EXPECT_TRUE(partialSeen);
        EXPECT_TRUE(result.Cancelled());
        EXPECT_FALSE(result.Succeeded());
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // The host logs the command with its FTP prefix, so the prefix is added here to match it
        // exactly.
        const bool deleted
            = host.RemoteCommands(QStringLiteral("DLTF")).contains(QStringLiteral("RCMD ") + SaveFileCommand);
        EXPECT_EQ(deleted, !existedBefore);
        // A save file from before the run stays on the host, and the user is given the command to
        // delete it. One that the run made is gone, so there is nothing left to suggest.
        if (existedBefore) {
            EXPECT_EQ(result.Message(), Msg("Backup.CancelledSaveFileKept", {QStringLiteral("QGPL/BMYLIB")}));
            EXPECT_EQ(result.ManualCommand(), SaveFileCommand);
            EXPECT_TRUE(result.SaveFileKept());
            EXPECT_NE(host.SaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")), nullptr);
        } else {
            EXPECT_EQ(result.Message(), Msg("Backup.Cancelled"));
            EXPECT_EQ(result.ManualCommand(), std::nullopt);
            EXPECT_EQ(host.SaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")), nullptr);
        }
        EXPECT_TRUE(host.EverySessionQuit());
    }
}

TEST_F(BackupService, TheSaveRetriesOnceWithoutTheListing)
{
    // Only the save is run here, without the preparation, so the save file is put in place first.
    m_host.State().library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB"));
    m_host.Backup().refuseOutputListing = true;
    const LibrarySaveResult result
        = Await(m_service.SaveLibraryAsync(Options(), m_progress.Sink(), CancellationToken()));
    EXPECT_TRUE(result.Succeeded());
    // The second attempt saves the whole library, so having needed it doesn't count as a warning.
    EXPECT_FALSE(result.HasWarnings());
    EXPECT_EQ(result.Message(), Msg("Backup.Saved", {QStringLiteral("MYLIB")}));
    // Without the listing nobody knows how many objects were left out. The count is therefore
    // missing and not 0, which would claim that the save was complete.
    EXPECT_EQ(result.NotSavedCount(), std::nullopt);
    const QStringList saves = m_host.RemoteCommands(QStringLiteral("SAVLIB"));
    ASSERT_EQ(saves.size(), 2);
    // The first attempt asks for the listing in an output file; the second drops the OUTPUT
    // parameter altogether.
    EXPECT_TRUE(saves[0].contains(QStringLiteral("OUTPUT(*OUTFILE)")));
    EXPECT_FALSE(saves[1].contains(QStringLiteral("OUTPUT")));
    EXPECT_TRUE(m_progress.HasKey("Backup.RetryingSave"));
    // No listing was written, so the step that reads it must not appear.
    EXPECT_FALSE(m_progress.HasKey("Backup.ReadingSaveList"));
}

TEST_F(BackupService, APartialSaveListsWhatWasNotSaved)
{
    m_host.State().library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB"));
    // The third entry has no type. It still has to be counted and listed as it is, and not be
    // dropped because it doesn't have the usual two parts.
    m_host.Backup().notSaved = {QStringLiteral("HELLO *PGM"), QStringLiteral("QCLSRC *FILE"), QStringLiteral("NOTYPE")};
    const LibrarySaveResult result
        = Await(m_service.SaveLibraryAsync(Options(), m_progress.Sink(), CancellationToken()));
    // A partial save is a success with warnings. The omissions show in the message, the count and
    // the list, and the host's message id stays in the detail.
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(result.HasWarnings());
    EXPECT_EQ(result.Message(), Msg("Backup.SavedWithOmissions", {QStringLiteral("MYLIB"), 3}));
    EXPECT_EQ(result.NotSavedCount(), 3);
    EXPECT_EQ(result.NotSavedObjectList(), (QStringList{"HELLO *PGM", "QCLSRC *FILE", "NOTYPE"}));
    EXPECT_TRUE(result.Detail().contains(QStringLiteral("CPF3771")));
    EXPECT_TRUE(m_progress.HasKey("Backup.ReadingSaveList"));

    // Nothing left out: the count reads 0 and the list statement is not run.
    m_host.Backup().notSaved.clear();
    // Marks the end of the first save in the host's log, which did read the list and would
    // otherwise be found by the search below.
    const qsizetype before = m_host.Commands().size();
    const LibrarySaveResult complete = Await(m_service.SaveLibraryAsync(Options(), {}, CancellationToken()));
    EXPECT_EQ(complete.Message(), Msg("Backup.Saved", {QStringLiteral("MYLIB")}));
    EXPECT_EQ(complete.NotSavedCount(), 0);
    EXPECT_FALSE(m_host.Commands().mid(before).join(u'\n').contains(QStringLiteral("BKNSLST")));
}

// Names that would change a host command never leave: the operation fails before it connects.
TEST_F(BackupService, NamesThatWouldChangeACommandAreNeverSent)
{
    // The parenthesis after X would close the recipient's parameter, and the rest would be read as
    // another parameter of the same command.
    const BackupCommandResult message = Await(m_service.SendUserMessageAsync(
        Options(), QStringLiteral("X) TOMSGQ(Y"), QStringLiteral("hello"), CancellationToken()));
    EXPECT_EQ(message.Message(), Msg("Backup.RecipientInvalid", {QStringLiteral("X) TOMSGQ(Y")}));

    // The target release goes into the save command as it is, so it is checked like a name. Both
    // the save alone and the whole run have to refuse it.
    const BackupOptions release = Options().WithSaveOptions(LibrarySaveOptions(
        SaveActiveMode::SynchronizedLibraries, SaveCompression::High, QStringLiteral("V7R4M0) X("), false, true));
    EXPECT_EQ(Await(m_service.SaveLibraryAsync(release, {}, CancellationToken())).Message().Key(),
        QLatin1String("Backup.TargetReleaseInvalid"));
    EXPECT_EQ(Await(m_service.RunBackupAsync(release, {}, CancellationToken())).Message().Key(),
        QLatin1String("Backup.TargetReleaseInvalid"));

    // A blank in the library's name would split it into two values in a command. The three
    // operations below refuse it with the same key from the name rules.
    const BackupOptions library(QStringLiteral("127.0.0.1"), QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"),
        QStringLiteral("A B"), QStringLiteral("QGPL"), QStringLiteral("BMYLIB"), m_folder.path(), backuptest::Moment(),
        {}, m_host.Port(), true, false, 300, std::nullopt, 0);
    EXPECT_EQ(Await(m_service.PrepareSaveFileAsync(library, CancellationToken())).Message().Key(),
        QLatin1String("Names.BadCharacter"));
    EXPECT_EQ(Await(m_service.SaveLibraryAsync(library, {}, CancellationToken())).Message().Key(),
        QLatin1String("Names.BadCharacter"));
    // The check has no single message, so its refusal is read from the first diagnostic.
    EXPECT_EQ(Await(m_service.CheckPrerequisitesAsync(library, {}, CancellationToken()))
                  .Diagnostics()
                  .front()
                  .Message()
                  .Key(),
        QLatin1String("Names.BadCharacter"));
    // Covers the whole test: none of the refused operations may have opened a session.
    EXPECT_EQ(m_host.Sessions(), 0);
}

TEST_F(BackupService, MessagesToHostUsers)
{
    // The recipient is trimmed and upper-cased and the text is trimmed. The quotes in the text
    // have to survive the quoted MSG parameter and arrive unchanged.
    const BackupCommandResult sent = Await(m_service.SendUserMessageAsync(
        Options(), QStringLiteral(" qsysopr "), QStringLiteral("  Backup of 'MYLIB' done  "), CancellationToken()));
    EXPECT_EQ(sent.Message(), Msg("Backup.MessageSent", {QStringLiteral("QSYSOPR")}));
    // A blank recipient is not an error; the message goes to *SYSOPR instead.
    const BackupCommandResult blank = Await(
        m_service.SendUserMessageAsync(Options(), QStringLiteral("  "), QStringLiteral("x"), CancellationToken()));
    EXPECT_EQ(blank.Message(), Msg("Backup.MessageSent", {QStringLiteral("*SYSOPR")}));
    // Asserted before the two messages are read by index.
    ASSERT_EQ(m_host.Backup().messages.size(), 2);
    EXPECT_EQ(m_host.Backup().messages[0].user, QStringLiteral("QSYSOPR"));
    EXPECT_EQ(m_host.Backup().messages[0].text, QStringLiteral("Backup of 'MYLIB' done"));
    EXPECT_EQ(m_host.Backup().messages[1].user, QStringLiteral("*SYSOPR"));

    const BackupCommandResult unknown = Await(
        m_service.SendUserMessageAsync(Options(), QStringLiteral("NOBODY"), QStringLiteral("x"), CancellationToken()));
    EXPECT_FALSE(unknown.Succeeded());
    EXPECT_EQ(unknown.Message(), Msg("Backup.HostUserNotFound", {QStringLiteral("CPF2204")}));
    // The detail starts with the command that failed, so the user can see what the host was asked
    // to do.
    EXPECT_TRUE(unknown.Detail().startsWith(QStringLiteral("> SNDMSG MSG('x') TOUSR(NOBODY)")));
    EXPECT_TRUE(m_host.EverySessionQuit());
}

TEST_F(BackupService, RefusedConnectionsAndTimeOutsAreResults)
{
    {
        // Each block has its own host, so the fault of one doesn't affect the others.
        backuptest::Host host;
        host.State().faults.insert(FtpHostFault::GreetingRefused);
        const BackupCommandResult result = Await(
            m_service.DeleteSaveFileAsync(backuptest::Options(host.Port(), m_folder.path()), CancellationToken()));
        EXPECT_EQ(result.Message(), Msg("Backup.GreetingRefused", {QStringLiteral("127.0.0.1")}));
        // The deletion didn't take place, so the result gives the command to run by hand.
        EXPECT_EQ(result.ManualCommand(), SaveFileCommand);
        // After a refused greeting the client must not go on to send the user.
        EXPECT_FALSE(host.Commands().contains(QStringLiteral("USER TESTUSR")));
    }
    {
        backuptest::Host host;
        host.State().faults.insert(FtpHostFault::LoginRefused);
        const SaveFilePrepareResult result = Await(
            m_service.PrepareSaveFileAsync(backuptest::Options(host.Port(), m_folder.path()), CancellationToken()));
        EXPECT_EQ(result.Message(), Msg("Backup.LoginRefused"));
        // The host's reply, with its code 530 in front, goes into the detail, while the message
        // stays in the program's own words.
        EXPECT_TRUE(result.Detail().startsWith(QStringLiteral("530")));
        EXPECT_TRUE(host.EverySessionQuit());
    }
    {
        // The save's reply does not come within its time-out: a result, and the connection closed.
        backuptest::Host host;
        host.State().library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB"));
        // The host takes 1000 milliseconds for the save and the client waits 200, so the limit is
        // reached well before the reply.
        host.Backup().saveDelay = std::chrono::milliseconds(1000);
        const BackupOptions options
            = backuptest::Options(host.Port(), m_folder.path()).WithCommandTimeout(std::chrono::milliseconds(200));
        // The empty sink is deliberate: progress is optional, and the time-out has to come back as
        // a result, not as an exception.
        const LibrarySaveResult result = Await(m_service.SaveLibraryAsync(options, {}, CancellationToken()));
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(result.Message().Key(), QLatin1String("Transfer.TimedOut"));
        EXPECT_TRUE(host.EverySessionQuit());
    }
}

} // namespace
} // namespace keel
