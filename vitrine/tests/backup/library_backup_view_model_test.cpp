// The library backup panel over a session signed on to the loopback TN5250 host and the real
// backup service talking to the loopback IBM i FTP host: names as typed, what blocks a run
// and what a check stays valid for, the run with its log, the library picker, cancellation
// and the settings the panel keeps.

#include "vitrine/backup/library_backup_view_model.h"

#include "keel/ftp/transfer_error_text.h"
#include "keel/settings/settings_store.h"
#include "keel/tests/terminal/telnet_test_support.h"
#include "testing/ftphost/ftp_host_server.h"
#include "testsupport/refused_port.h"
#include "testsupport/tasks.h"
#include "vitrine/settings/settings_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/file.h>

namespace vitrine {
namespace {

using VM = LibraryBackupViewModel;

QString Text(const char* key, QVariantList arguments = {})
{
    return ViewModelBase::FormatText(QString::fromLatin1(key), arguments);
}

class LibraryBackupPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_ftp.Listen());
        testsupport::Run(m_session.ConnectAsync(m_terminalHost.Options()));
        ASSERT_TRUE(m_session.IsConnected());
        m_settings = std::make_shared<SettingsService>(
            std::make_shared<keel::SettingsStore>(QDir(m_folder.path()).filePath(QStringLiteral("settings.json"))));
        m_panel = std::make_unique<VM>(&m_session, nullptr, m_settings, Logs(), m_ftp.Port());
    }
    void TearDown() override
    {
        m_panel.reset();
        testsupport::Run(m_session.DisposeAsync());
    }

    QString Logs() const { return QDir(m_folder.path()).filePath(QStringLiteral("Logs")); }
    QString Backups() const { return QDir(m_folder.path()).filePath(QStringLiteral("backups")); }
    ftphost::BackupHost& Backup() { return m_ftp.State().backup; }

    // The panel filled in for MYLIB of the sample.
    void Fill()
    {
        m_panel->SetLibrary(QStringLiteral("mylib"));
        m_panel->SetUser(QStringLiteral("testusr"));
        m_panel->SetPassword(QStringLiteral("TESTPSW"));
        m_panel->SetFolder(Backups());
    }
    void Check() { testsupport::Run(m_panel->CheckPrerequisitesCommand()->ExecuteAsync()); }
    void Run() { testsupport::Run(m_panel->RunBackupCommand()->ExecuteAsync()); }
    // Filled in and checked, its warnings acknowledged: ready to run.
    void Ready()
    {
        Fill();
        Check();
        ASSERT_TRUE(m_panel->HasCheckResult());
        m_panel->SetWarningsAcknowledged(true);
        ASSERT_TRUE(m_panel->CanRunBackup()) << qPrintable(m_panel->BlockingText());
    }

    telnettest::LoopbackHost m_terminalHost{QStringLiteral("signon")};
    ftphost::FtpHostServer m_ftp{ftphost::FtpHostState::Sample()};
    TerminalSessionViewModel m_session;
    QTemporaryDir m_folder;
    std::shared_ptr<SettingsService> m_settings;
    std::unique_ptr<VM> m_panel;
};

TEST_F(LibraryBackupPanel, NamesAreUpperCasedAndTheSaveFileFollowsTheLibrary)
{
    // Nothing stored yet: the panel's defaults.
    EXPECT_EQ(m_panel->SaveFileLibrary(), QStringLiteral("QGPL"));
    EXPECT_EQ(m_panel->Recipient(), QStringLiteral("QSYSOPR"));
    EXPECT_EQ(m_panel->TargetRelease(), QStringLiteral("*CURRENT"));
    EXPECT_TRUE(m_panel->DeleteSaveFileAfterDownload());

    m_panel->SetLibrary(QStringLiteral("mylib"));
    EXPECT_EQ(m_panel->Library(), QStringLiteral("MYLIB"));
    EXPECT_EQ(m_panel->SaveFileName(), QStringLiteral("BMYLIB"));
    EXPECT_EQ(m_panel->QualifiedSaveFileName(), QStringLiteral("QGPL/BMYLIB"));
    m_panel->SetLibrary(QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(m_panel->SaveFileName(), QStringLiteral("BABCDEFGHI"));
    // A name of the user's own stays; emptied, the next library fills it again.
    m_panel->SetSaveFileName(QStringLiteral("mine"));
    EXPECT_EQ(m_panel->SaveFileName(), QStringLiteral("MINE"));
    m_panel->SetLibrary(QStringLiteral("OTHER"));
    EXPECT_EQ(m_panel->SaveFileName(), QStringLiteral("MINE"));
    m_panel->SetSaveFileName(QString());
    m_panel->SetLibrary(QStringLiteral("THIRD"));
    EXPECT_EQ(m_panel->SaveFileName(), QStringLiteral("BTHIRD"));
    m_panel->SetRecipient(QStringLiteral("qsysopr "));
    EXPECT_EQ(m_panel->Recipient(), QStringLiteral("QSYSOPR "));
    m_panel->SetSaveActiveText(QStringLiteral(" *lib"));
    EXPECT_EQ(m_panel->SaveActive(), qint32(keel::SaveActiveMode::PerLibrary));
}

// A check holds for what its fingerprint covers; the folder, the password and the delete
// flag are outside it.
TEST_F(LibraryBackupPanel, AChangeOfWhatTheCheckCoveredBlocksTheRunAgain)
{
    EXPECT_EQ(m_panel->BlockingText(), Text("Backup.UserRequired"));
    Fill();
    EXPECT_EQ(m_panel->BlockingText(), Text(VM::CheckRequiredKey));
    struct ChangeCase {
        const char* name;
        std::function<void(VM&)> change;
        bool blocks;
    };
    const ChangeCase cases[] = {
        {"save-file name", [](VM& p) { p.SetSaveFileName(QStringLiteral("BOTHER")); }, true},
        {"target release", [](VM& p) { p.SetTargetRelease(QStringLiteral("V7R3M0")); }, true},
        {"replace flag", [](VM& p) { p.SetReplaceSaveFile(true); }, true},
        {"library", [](VM& p) { p.SetLibrary(QStringLiteral("QGPL")); }, true},
        {"user", [](VM& p) { p.SetUser(QStringLiteral("qsysopr")); }, true},
        {"folder", [this](VM& p) { p.SetFolder(Backups() + QStringLiteral("2")); }, false},
        {"password", [](VM& p) { p.SetPassword(QStringLiteral("other")); }, false},
        {"delete flag", [](VM& p) { p.SetDeleteSaveFileAfterDownload(false); }, false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ready();
        c.change(*m_panel);
        EXPECT_EQ(m_panel->CanRunBackup(), !c.blocks) << qPrintable(m_panel->BlockingText());
        if (c.blocks) {
            EXPECT_EQ(m_panel->BlockingText(), Text(VM::CheckRequiredKey));
        }
    }
}

TEST_F(LibraryBackupPanel, WarningsBlockUntilAcknowledgedFailuresAlways)
{
    Fill();
    Check();
    // The sample user holds no save authority: a warning.
    EXPECT_TRUE(m_panel->NeedsAttention());
    EXPECT_EQ(m_panel->ResultMessage(), Text(VM::ChecksWithWarningsKey, {9}));
    EXPECT_EQ(m_panel->BlockingText(), Text(VM::AcknowledgeWarningsKey));
    m_panel->SetWarningsAcknowledged(true);
    EXPECT_TRUE(m_panel->CanRunBackup());
    EXPECT_EQ(m_panel->Messages()->Count(), 10);
    EXPECT_EQ(m_panel->ObjectCountText(), QStringLiteral("3"));
    EXPECT_EQ(m_panel->LibrarySizeText(), QStringLiteral("5"));
    EXPECT_EQ(m_panel->HostReleaseText(), QStringLiteral("V7R4M0"));
    EXPECT_EQ(m_panel->TargetReleases(), (QStringList{"*CURRENT", "V7R4M0", "V7R3M0", "V7R2M0"}));

    // A new check clears the acknowledgement; a failure blocks whatever it says.
    for (ftphost::BackupObject& object : Backup().FindLibrary(QStringLiteral("MYLIB"))->objects)
        object.denied = true;
    Check();
    EXPECT_FALSE(m_panel->WarningsAcknowledged());
    EXPECT_TRUE(m_panel->NeedsAttention());
    EXPECT_FALSE(m_panel->CanAcknowledgeWarnings()) << "acknowledging cannot let this run go";
    m_panel->SetWarningsAcknowledged(true);
    EXPECT_EQ(m_panel->BlockingText(), Text(VM::CheckFailedKey));
    EXPECT_EQ(m_panel->PrerequisiteItems(), (QStringList{"HELLO *PGM", "QRPGLESRC *FILE", "QCLSRC *FILE"}));
    EXPECT_EQ(m_panel->PrerequisiteItemsText(), QStringLiteral("HELLO *PGM  |   QRPGLESRC *FILE  |   QCLSRC *FILE"));

    // The save-file library out of reach by path: the banner says why.
    m_ftp.State().faults.insert(ftphost::FtpHostFault::DirectoryRefused);
    Check();
    EXPECT_TRUE(m_panel->BannerVisible());
    EXPECT_EQ(m_panel->BannerDetail().left(24), QStringLiteral("> CWD /QSYS.LIB/QGPL.LIB"));
    m_panel->DismissBannerCommand()->Execute();
    EXPECT_FALSE(m_panel->BannerVisible());
}

// A check that never reached the host checked nothing: it says why in the words of the other
// FTP tools, shows no figures and no warnings to acknowledge, and the library stays unchecked,
// also where an earlier check of it had passed. The port is the one typed, and a check holds
// for its port.
TEST_F(LibraryBackupPanel, ACheckThatCannotReachTheHostSaysSoAndLeavesTheLibraryUnchecked)
{
    Ready();
    const testsupport::RefusedPort closed;
    m_panel->SetFtpPort(closed.Port());
    EXPECT_EQ(m_panel->BlockingText(), Text(VM::CheckRequiredKey)) << "a check holds for its port";
    Check();
    const QString refused
        = Text(keel::TransferErrorText::ConnectionRefusedKey, {QStringLiteral("127.0.0.1"), qint32(closed.Port())});
    EXPECT_EQ(m_panel->ResultMessage(), refused);
    EXPECT_FALSE(m_panel->ResultSucceeded());
    EXPECT_TRUE(m_panel->ResultDetail().contains(QStringLiteral("ConnectionRefused")))
        << qPrintable(m_panel->ResultDetail());
    EXPECT_FALSE(m_panel->HasCheckResult());
    EXPECT_EQ(m_panel->Messages()->Count(), 0);
    EXPECT_EQ(m_panel->ObjectCountText(), QString());
    EXPECT_EQ(m_panel->LibrarySizeText(), QString());
    EXPECT_FALSE(m_panel->NeedsAttention());
    EXPECT_FALSE(m_panel->CanAcknowledgeWarnings());
    m_panel->SetWarningsAcknowledged(true);
    EXPECT_FALSE(m_panel->CanRunBackup());
    EXPECT_EQ(m_panel->BlockingText(), Text(VM::CheckRequiredKey));
    EXPECT_TRUE(m_panel->LogLines().join(u'\n').contains(refused));

    // A port out of range is refused; the right one takes the refusal away and is checked.
    m_panel->SetFtpPort(0);
    EXPECT_EQ(m_panel->FtpPort(), closed.Port());
    m_panel->SetFtpPort(m_ftp.Port());
    EXPECT_FALSE(m_panel->HasResultMessage());
    Check();
    EXPECT_TRUE(m_panel->HasCheckResult());
    EXPECT_EQ(m_panel->ObjectCountText(), QStringLiteral("3"));
}

TEST_F(LibraryBackupPanel, ARunEmptiesThePasswordLogsItMaskedAndNeedsANewCheck)
{
    Ready();
    m_panel->SetRecipient(QStringLiteral("qsysopr"));
    m_panel->SetTargetRelease(QStringLiteral("*CURRENT"));
    Ready(); // the settings of the check are saved
    Run();
    EXPECT_TRUE(m_panel->ResultSucceeded())
        << qPrintable(m_panel->ResultMessage()) << qPrintable(m_panel->ResultDetail());
    const QString downloaded = m_panel->DownloadedFilePath();
    EXPECT_TRUE(QFile::exists(downloaded));
    EXPECT_EQ(QFileInfo(downloaded).dir().path(), Backups());
    EXPECT_EQ(m_panel->Password(), QString());
    EXPECT_EQ(m_panel->SavedObjectCount(), 3);
    EXPECT_FALSE(m_panel->CanRunBackup());
    EXPECT_EQ(m_panel->BlockingText(), Text("Backup.PasswordRequired"));
    m_panel->SetPassword(QStringLiteral("TESTPSW"));
    EXPECT_EQ(m_panel->BlockingText(), Text(VM::CheckRequiredKey));

    // The log: the header, the check, the run, masked.
    ASSERT_FALSE(m_panel->LogFilePath().isEmpty());
    EXPECT_TRUE(m_panel->LogFilePath().startsWith(Logs()));
    QFile log(m_panel->LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("TESTPSW")));
    EXPECT_TRUE(text.contains(Text(VM::LogUserKey, {QStringLiteral("testusr")})));
    EXPECT_TRUE(text.contains(Text("Backup.Completed", {downloaded}))) << qPrintable(text);
    // One line for the download however many chunks it took.
    EXPECT_EQ(text.count(Text("Backup.Downloading", {QStringLiteral("QGPL/BMYLIB")})), 1);

    // The settings of the check, kept for the next start.
    const keel::AppSettings& saved = m_settings->Current();
    EXPECT_EQ(saved.BackupSaveFileLibrary(), QStringLiteral("QGPL"));
    EXPECT_EQ(saved.BackupFolder(), Backups());
    EXPECT_EQ(saved.BackupMessageRecipient(), QStringLiteral("QSYSOPR"));
    EXPECT_EQ(saved.BackupTargetRelease(), QStringLiteral("*CURRENT"));
    EXPECT_EQ(saved.BackupSaveActiveMode(), QStringLiteral("SynchronizedLibraries"));
    const VM again(&m_session, nullptr, m_settings, Logs(), m_ftp.Port());
    EXPECT_EQ(again.Folder(), Backups());
}

// A run killed last time left its partial download in the folder; the panel made at the
// next start removes it, whatever its library, but not one a live run still holds.
TEST_F(LibraryBackupPanel, TheNextStartRemovesThePartialDownloadsOfKilledRuns)
{
    ASSERT_TRUE(QDir().mkpath(Backups()));
    m_settings->Change([this](const keel::AppSettings& s) { return s.WithBackupFolder(Backups()); });
    const QDir folder(Backups());
    const QStringList names{QStringLiteral("MYLIB_240101-000000.savf.~part"),
        QStringLiteral("OTHER_LIB_240101-000001.savf.~part"), QStringLiteral("HELD_240101-000002.savf.~part"),
        QStringLiteral("notes.savf.~part"), QStringLiteral("MYLIB_240101-000000.savf")};
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
    }
    QFile running(folder.filePath(names[2]));
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(running.handle(), LOCK_EX | LOCK_NB), 0);

    const VM next(&m_session, nullptr, m_settings, Logs(), m_ftp.Port());
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), (QStringList{names[2], names[4], names[3]}));
}

TEST_F(LibraryBackupPanel, AFailedRunSaysWhatIsLeftAndWhereTheLogCouldNotGo)
{
    Ready();
    m_ftp.State().faults.insert(ftphost::FtpHostFault::RetrieveRefused);
    // The log folder cannot be made: a file stands in its place.
    QFile blocker(Logs());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Run();
    EXPECT_FALSE(m_panel->ResultSucceeded());
    EXPECT_TRUE(m_panel->ResultDetail().endsWith(QStringLiteral("CL: DLTF FILE(QGPL/BMYLIB)")));
    EXPECT_EQ(m_panel->LogFilePath(), QString());
    EXPECT_EQ(m_panel->Status(), Text(VM::LogFailedKey));
    EXPECT_EQ(m_panel->Password(), QString());
    EXPECT_FALSE(m_panel->HasDownloadedFile());
}

TEST_F(LibraryBackupPanel, TheLibraryPickerListsFiltersAndPicks)
{
    m_panel->SetUser(QStringLiteral("testusr"));
    testsupport::Run(m_panel->ListLibrariesCommand()->ExecuteAsync());
    EXPECT_EQ(m_panel->ResultMessage(), Text(VM::CredentialsRequiredKey));
    EXPECT_EQ(m_ftp.AcceptedCount(), 0);

    m_panel->SetPassword(QStringLiteral("TESTPSW"));
    testsupport::Run(m_panel->ListLibrariesCommand()->ExecuteAsync());
    EXPECT_TRUE(m_panel->LibraryListOpen());
    EXPECT_EQ(m_panel->Status(), Text("Backup.LibrariesListed", {2}));
    const std::pair<const char*, int> filters[] = {{"   ", 2}, {"my", 1}, {"PURPOSE", 1}, {"lib", 2}, {"none", 0}};
    for (const auto& [filter, count] : filters) {
        m_panel->SetLibraryFilter(QString::fromLatin1(filter));
        EXPECT_EQ(m_panel->VisibleLibraries().size(), count) << filter;
    }
    m_panel->SelectLibraryCommand()->Execute(
        QVariantMap{{QStringLiteral("name"), QStringLiteral("QGPL")}, {QStringLiteral("description"), QString()}});
    EXPECT_EQ(m_panel->Library(), QStringLiteral("QGPL"));
    EXPECT_FALSE(m_panel->LibraryListOpen());
}

TEST_F(LibraryBackupPanel, ACancelledCheckLeavesNoResultAndAMessageGoesToTheOperator)
{
    Fill();
    ASSERT_TRUE(m_panel->CheckPrerequisitesCommand()->Execute());
    EXPECT_TRUE(m_panel->IsBusy());
    EXPECT_EQ(m_panel->BlockingText(), Text(VM::BusyKey));
    m_panel->CancelCommand()->Execute();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_panel->IsIdle(); }));
    EXPECT_EQ(m_panel->Status(), Text(VM::CancelledKey));
    EXPECT_FALSE(m_panel->HasResultMessage());
    EXPECT_FALSE(m_panel->HasCheckResult());

    Check();
    testsupport::Run(m_panel->SendMessageCommand()->ExecuteAsync());
    EXPECT_TRUE(m_panel->MessageCardVisible());
    EXPECT_EQ(m_panel->MessageCardText(), Text("Backup.MessageSent", {QStringLiteral("QSYSOPR")}));
    ASSERT_EQ(Backup().messages.size(), 1);
    EXPECT_TRUE(Backup().messages[0].text.startsWith(
        Text(VM::NoticeKey, {QStringLiteral("TESTUSR"), QStringLiteral("MYLIB"), QString()}).trimmed()));
}

TEST_F(LibraryBackupPanel, AStoredReleaseTheHostDoesNotOfferFallsBackAfterTheCheck)
{
    m_settings->Change([](const keel::AppSettings& s) { return s.WithBackupTargetRelease(QStringLiteral("V5R4M0")); });
    VM panel(&m_session, nullptr, m_settings, Logs(), m_ftp.Port());
    EXPECT_EQ(panel.TargetRelease(), QStringLiteral("V5R4M0"));
    EXPECT_TRUE(panel.TargetReleases().contains(QStringLiteral("V5R4M0")));
    panel.SetLibrary(QStringLiteral("MYLIB"));
    panel.SetUser(QStringLiteral("TESTUSR"));
    panel.SetPassword(QStringLiteral("TESTPSW"));
    panel.SetFolder(Backups());
    testsupport::Run(panel.CheckPrerequisitesCommand()->ExecuteAsync());
    EXPECT_EQ(panel.TargetRelease(), QStringLiteral("*CURRENT"));

    panel.ResetCommand()->Execute();
    EXPECT_FALSE(panel.HasCheckResult());
    EXPECT_EQ(panel.Library(), QString());
    EXPECT_EQ(panel.User(), QStringLiteral("TESTUSR"));
    EXPECT_EQ(panel.Folder(), Backups());
}

} // namespace
} // namespace vitrine
