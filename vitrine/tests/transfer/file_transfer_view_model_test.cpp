// The file transfer form against the loopback IBM i FTP host, with a scripted session
// automation: its checks in order, the port rule, the local file description, member
// creation before an upload, the password that serves one transfer, and the settings kept
// after a success only.

#include "keel/settings/settings_store.h"
#include "platform/errors.h"
#include "testing/ftphost/ftp_host_server.h"
#include "testsupport/tasks.h"
#include "vitrine/transfer/file_transfer_view_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace vitrine {
namespace {

using namespace std::chrono_literals;
using keel::HostFileKind;
using keel::TransferMode;

// Records PrepareSourceFileAsync and answers as told; the other operations are never asked for.
class FakeAutomation : public keel::ISessionAutomation {
public:
    // One entry for each call, as LIBRARY/FILE.MEMBER, so its size also counts the calls.
    QStringList prepared;
    // What the preparation does when asked: nothing by default, or an exception that a test puts
    // in to play a failing session.
    std::function<void()> prepare = [] {};

    QCoro::Task<void> PrepareSourceFileAsync(QString library, QString file, QString member,
        keel::AutomationProgress progress, platform::CancellationToken) override
    {
        // Recorded before prepare can throw, so a failed attempt counts too. This is why one
        // failure followed by one success gives two entries.
        prepared.append(library + u'/' + file + u'.' + member);
        // The progress callback may be empty, and calling an empty std::function throws.
        if (progress)
            progress(platform::LocalizedMessage::Create(QStringLiteral("FileTransferRunningUpload"), {member}));
        prepare();
        co_return;
    }
    // This and the operations below contain no co_await or co_return, so they are plain functions:
    // the exception leaves at the call itself, not when the task is awaited.
    QCoro::Task<bool> RunMemberCommandAsync(QString, QString, QString, platform::CancellationToken) override
    {
        throw platform::InvalidOperationError(QStringLiteral("not expected"));
    }
    QCoro::Task<keel::FieldTextMatch> RemoveMemberAsync(QString, QString, QString, platform::CancellationToken) override
    {
        throw platform::InvalidOperationError(QStringLiteral("not expected"));
    }
    QCoro::Task<void> AddMemberAsync(QString, QString, QString, QString, QString, platform::CancellationToken) override
    {
        throw platform::InvalidOperationError(QStringLiteral("not expected"));
    }
    QCoro::Task<QStringList> ReadSourceMemberAsync(
        QString, QString, QString, keel::AutomationProgress, platform::CancellationToken) override
    {
        throw platform::InvalidOperationError(QStringLiteral("not expected"));
    }
    QCoro::Task<QStringList> WriteSourceMemberAsync(QString, QString, QString, QString, QStringList, QString,
        keel::AutomationProgress, platform::CancellationToken) override
    {
        throw platform::InvalidOperationError(QStringLiteral("not expected"));
    }
};

// Gives each test a form over its own folder, settings file and host. The form is declared last
// and so destroyed first, before the session and the automation whose addresses it was given.
class FileTransferViewModelTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ftphost::FtpHostServer host{ftphost::FtpHostState::Sample()};
    TerminalSessionViewModel session;
    FakeAutomation automation;
    std::shared_ptr<SettingsService> settings;
    std::unique_ptr<FileTransferViewModel> vm;

    void SetUp() override
    {
        // The host has to listen before its port is read below.
        ASSERT_TRUE(host.Listen());
        settings = std::make_shared<SettingsService>(std::make_shared<keel::SettingsStore>(SettingsPath()));
        // The fake is handed over in place of the session, so member creation can be watched and
        // made to fail without a terminal connection.
        vm = std::make_unique<FileTransferViewModel>(&session, settings, nullptr, &automation);
        vm->SetHost(QStringLiteral("127.0.0.1"));
        vm->SetPortText(QString::number(host.Port()));
    }

    QString SettingsPath() const { return folder.filePath(QStringLiteral("app-settings.json")); }
    // Opens a second store on the same file, so a test sees what was really written and not what
    // the service holds in memory.
    keel::AppSettings Stored() const { return keel::SettingsStore(SettingsPath()).Load(); }
    QString Local(const QString& name) const { return folder.filePath(name); }

    // The file is closed when the function returns, so its bytes are on disk before the form looks
    // at it.
    void WriteLocal(const QString& name, const QByteArray& bytes)
    {
        QFile file(Local(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Needed before each transfer, since each one empties the password. The user name has spaces
    // and lower case on purpose, and the sign-on must still succeed.
    void SignOn()
    {
        vm->SetUser(QStringLiteral(" testusr "));
        vm->SetPassword(QStringLiteral("TESTPSW"));
    }
    // Returns only when the transfer has ended, so the outcome can be checked on the next line.
    // Timers still fire meanwhile, which the cancel test relies on.
    void Transfer() { testsupport::Run(vm->TransferAsync()); }
    // Null when the host has no such member; the library and the source file have to exist.
    ibmi::HostMember* Member(const QString& name)
    {
        return host.State()
            .library.FindSourceFile(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"))
            ->FindMember(name);
    }
};

TEST_F(FileTransferViewModelTest, PortTextGivesThePortOr21)
{
    struct Case {
        const char* text;
        qint32 port;
    };
    // Only plain digits from 1 to 65535 count: "65535" is kept, while "65536" and "0" fall back to
    // 21. A sign, a space at either end, a group separator or a number too large for the type does
    // the same.
    const Case cases[] = {{"2121", 2121}, {"1", 1}, {"65535", 65535}, {"0", 21}, {"65536", 21}, {"-1", 21}, {" 21", 21},
        {"2121 ", 21}, {"+2121", 21}, {"ftp", 21}, {"", 21}, {"99999999999", 21}, {"1,000", 21}};
    for (const Case& c : cases) {
        vm->SetPortText(QString::fromLatin1(c.text));
        EXPECT_EQ(vm->ParsePort(), c.port) << c.text;
    }
}

TEST_F(FileTransferViewModelTest, LocalFileDescriptionWarnsBeyondEightyCharacters)
{
    // The three spaces at the end of the first line are not counted, so its width is 80 and not
    // 83. The file has 90 bytes, or 0.088 KB, shown as 0.1.
    WriteLocal(QStringLiteral("80.txt"), QByteArray(80, 'x') + "   \nshort\n");
    // One character over the limit, and in the second line, so the widest line has to be found and
    // not just the first one measured.
    WriteLocal(QStringLiteral("81.txt"), "short\n" + QByteArray(81, 'y') + "\n");
    // Spaces around the path are dropped, as the next check shows.
    vm->setLocalFile(QStringLiteral("  ") + Local(QStringLiteral("80.txt")) + QStringLiteral(" "));
    EXPECT_EQ(vm->LocalPath(), Local(QStringLiteral("80.txt")));
    const QString plain = ViewModelBase::FormatText(
        QString::fromLatin1(FileTransferViewModel::FileInfoKey), qint32(2), 0.1, qint32(80));
    EXPECT_EQ(vm->LocalFileInfo(), plain);
    vm->setLocalFile(Local(QStringLiteral("81.txt")));
    const QString info = ViewModelBase::FormatText(
        QString::fromLatin1(FileTransferViewModel::FileInfoKey), qint32(2), 0.1, qint32(81));
    // The warning wraps the plain description, which is passed to it as its first argument
    // together with the limit of 80.
    EXPECT_EQ(vm->LocalFileInfo(),
        ViewModelBase::FormatText(QString::fromLatin1(FileTransferViewModel::WidthWarningKey), info, qint32(80)));
    EXPECT_TRUE(vm->HasLocalFileInfo());

    // Receiving describes nothing; the direction change clears what was shown.
    vm->SetDirection(false);
    EXPECT_FALSE(vm->HasLocalFileInfo());
    // The same file that gave a warning for sending gives no text now, so it is the direction that
    // decides and not the file.
    vm->setLocalFile(Local(QStringLiteral("81.txt")));
    EXPECT_FALSE(vm->HasLocalFileInfo());
    // A file that is not there gives an empty message, not an exception.
    EXPECT_TRUE(FileTransferViewModel::DescribeLocalFile(Local(QStringLiteral("none.txt"))).IsEmpty());
}

TEST_F(FileTransferViewModelTest, ALineLongerThanTheMeasuredBoundIsCountedWhole)
{
    // Three lines, the middle one past the bound by a piece and a half, CR LF ended.
    const qint64 longLine = FileTransferViewModel::MeasuredLineBytes * 5 / 2;
    // The last line has no line end and must still be counted, which makes three. The carriage
    // return belongs to the line end and must not add to the width.
    WriteLocal(QStringLiteral("long.txt"), "first\r\n" + QByteArray(longLine, 'z') + "\r\nlast");
    // The 13 bytes beside the long line are "first" with its line end (7), the long line's own end
    // (2) and "last" (4). The size is in units of 1024 bytes, rounded to one decimal.
    const QString info = ViewModelBase::FormatText(QString::fromLatin1(FileTransferViewModel::FileInfoKey), qint32(3),
        std::round(double(longLine + 13) / 1024.0 * 10.0) / 10.0, qint32(longLine));
    EXPECT_EQ(ViewModelBase::MessageText(FileTransferViewModel::DescribeLocalFile(Local(QStringLiteral("long.txt")))),
        ViewModelBase::FormatText(QString::fromLatin1(FileTransferViewModel::WidthWarningKey), info, qint32(80)));
}

TEST_F(FileTransferViewModelTest, ChecksComeInOrderAndStartNothing)
{
    // The names are checked first, so this one is reported although the file, the local path and
    // the credentials are missing too.
    vm->SetLibrary(QStringLiteral("1BAD"));
    Transfer();
    EXPECT_EQ(vm->Status(), ViewModelBase::MessageText(keel::HostFileLocation::ForMember("1BAD", "", "").Validate()));
    vm->SetLibrary(QStringLiteral("mylib"));
    // No member has been set, yet the names now pass and the check moves on to the local file.
    vm->SetFile(QStringLiteral("qrpglesrc"));
    EXPECT_EQ(vm->Library(), QStringLiteral("MYLIB"));
    Transfer();
    EXPECT_EQ(vm->Status(), ViewModelBase::Text(QString::fromLatin1(FileTransferViewModel::MissingUploadFileKey)));
    // The same check with the other direction has its own text, as a receive needs a place to
    // write to and not a file to read.
    vm->SetDirection(false);
    Transfer();
    EXPECT_EQ(vm->Status(), ViewModelBase::Text(QString::fromLatin1(FileTransferViewModel::MissingDownloadFileKey)));
    vm->setLocalFile(Local(QStringLiteral("x.txt")));
    // A user name without a password is still not enough to sign on.
    vm->SetUser(QStringLiteral("TESTUSR"));
    Transfer();
    EXPECT_EQ(vm->Status(), ViewModelBase::Text(QString::fromLatin1(FileTransferViewModel::MissingCredentialsKey)));
    // No connection reached the host in any of the four attempts, so each check stopped before the
    // network.
    EXPECT_EQ(host.AcceptedCount(), 0);
    EXPECT_FALSE(vm->IsBusy());
}

TEST_F(FileTransferViewModelTest, MemberIsCreatedFirstWhenAskedAndPossible)
{
    WriteLocal(QStringLiteral("new.txt"), "line one\nline two\n");
    // The spaces and the lower case must be gone by the time the names reach the automation, which
    // is told MYLIB/QRPGLESRC.NEWMBR.
    vm->SetLibrary(QStringLiteral(" mylib"));
    vm->SetFile(QStringLiteral("qrpglesrc "));
    vm->SetMember(QStringLiteral(" newmbr "));
    vm->setLocalFile(Local(QStringLiteral("new.txt")));
    vm->SetCreateMember(true);
    // The wish to create a member can be set at any time; whether it is possible also depends on a
    // connected session.
    EXPECT_FALSE(vm->CanCreateMember()); // not connected
    session.SetIsConnected(true);
    EXPECT_TRUE(vm->CanCreateMember());
    // Replacing a member and creating a new one exclude each other, so ticking either box unticks
    // the other.
    vm->SetOverwrite(true);
    EXPECT_FALSE(vm->CreateMember());
    vm->SetCreateMember(true);
    EXPECT_FALSE(vm->Overwrite());

    // The member cannot be created: its message ends the operation before any connection.
    automation.prepare = [] { throw platform::InvalidOperationError(QStringLiteral("NEWMBR exists already")); };
    SignOn();
    Transfer();
    EXPECT_EQ(automation.prepared, QStringList{QStringLiteral("MYLIB/QRPGLESRC.NEWMBR")});
    EXPECT_EQ(vm->Status(), QStringLiteral("NEWMBR exists already"));
    // This failure came while the member was being prepared, before the transfer itself, and still
    // gets an outcome with its time.
    EXPECT_TRUE(vm->Detail().startsWith(QStringLiteral("NEWMBR exists already (")));
    EXPECT_FALSE(vm->LastSucceeded());
    EXPECT_EQ(host.AcceptedCount(), 0);

    automation.prepare = [] {};
    // The failed attempt used up the password as well, so the user signs on again.
    SignOn();
    Transfer();
    ASSERT_TRUE(vm->LastSucceeded()) << qPrintable(vm->Status());
    EXPECT_EQ(automation.prepared.size(), 2);
    ASSERT_NE(Member(QStringLiteral("NEWMBR")), nullptr);
    EXPECT_EQ(Member(QStringLiteral("NEWMBR"))->lines.size(), 2);
    // After a success the result holds the host's closing reply word for word.
    EXPECT_EQ(vm->Result(), QStringLiteral("226 File transfer completed successfully."));

    // Disconnected, or another kind: the upload goes ahead without creating anything.
    session.SetIsConnected(false);
    SignOn();
    // NEWMBR is on the host by now, so replacing it has to be allowed. The count of two below
    // shows that the automation was not asked again.
    vm->SetOverwrite(true);
    Transfer();
    EXPECT_TRUE(vm->LastSucceeded()) << qPrintable(vm->Status());
    EXPECT_EQ(automation.prepared.size(), 2);
}

TEST_F(FileTransferViewModelTest, SessionThatCannotCreateTheMemberSaysSoAndSendsNothing)
{
    WriteLocal(QStringLiteral("new.txt"), "line\n");
    // Built without the fake, so the request to create a member goes to the real session.
    FileTransferViewModel panel(&session, settings); // the session itself creates members: it has no host
    panel.SetHost(QStringLiteral("127.0.0.1"));
    panel.SetPortText(QString::number(host.Port()));
    panel.SetLibrary(QStringLiteral("MYLIB"));
    panel.SetFile(QStringLiteral("QRPGLESRC"));
    panel.SetMember(QStringLiteral("NEWMBR"));
    panel.setLocalFile(Local(QStringLiteral("new.txt")));
    panel.SetCreateMember(true);
    // Marks the session as connected without giving it a host. The form therefore offers creation,
    // and the session refuses it when asked.
    session.SetIsConnected(true);
    panel.SetUser(QStringLiteral("TESTUSR"));
    panel.SetPassword(QStringLiteral("TESTPSW"));
    testsupport::Run(panel.TransferAsync());
    EXPECT_EQ(panel.Status(), ViewModelBase::Text(QString::fromLatin1(TerminalSessionViewModel::NotConnectedKey)));
    EXPECT_FALSE(panel.LastSucceeded());
    EXPECT_EQ(host.AcceptedCount(), 0);
    session.SetIsConnected(false);
}

TEST_F(FileTransferViewModelTest, PasswordServesOneTransferHoweverItEnds)
{
    WriteLocal(QStringLiteral("up.txt"), "text\n");
    vm->SetLibrary(QStringLiteral("MYLIB"));
    vm->SetFile(QStringLiteral("QRPGLESRC"));
    vm->SetMember(QStringLiteral("HELLO"));
    vm->setLocalFile(Local(QStringLiteral("up.txt")));
    // HELLO is already on the host, and without this the first transfer would be refused.
    vm->SetOverwrite(true);

    SignOn();
    Transfer();
    EXPECT_TRUE(vm->LastSucceeded()) << qPrintable(vm->Status());
    EXPECT_EQ(vm->Password(), QString());
    Transfer(); // no password: stopped by the credentials check
    EXPECT_EQ(vm->Status(), ViewModelBase::Text(QString::fromLatin1(FileTransferViewModel::MissingCredentialsKey)));

    // The host now turns down the store command, so the failure comes after a successful sign-on.
    host.State().faults = {ftphost::FtpHostFault::StoreRefused};
    SignOn();
    Transfer();
    EXPECT_FALSE(vm->LastSucceeded());
    EXPECT_EQ(vm->Status(),
        ViewModelBase::MessageText(
            platform::LocalizedMessage::Create(QString::fromLatin1(keel::HostFileTransferService::RemoteUnavailableKey),
                {QStringLiteral("MYLIB/QRPGLESRC.HELLO")})));
    // After a refusal the result shows the command that was sent, marked with "> ", and the host's
    // reply on the line below it.
    EXPECT_TRUE(vm->Result().startsWith(QStringLiteral("> STOR MYLIB/QRPGLESRC.HELLO\n550 ")));
    EXPECT_EQ(vm->Password(), QString());

    // Cancelled while the host sends slowly.
    host.State().faults = {ftphost::FtpHostFault::SlowData};
    ibmi::HostMember* big = Member(QStringLiteral("BIGPGM"));
    // 2000 lines and a slow host together keep the transfer running well past the moment at which
    // the timer cancels it.
    while (big->lines.size() < 2000)
        big->lines.append(big->lines.front());
    vm->SetDirection(false);
    vm->SetMember(QStringLiteral("BIGPGM"));
    vm->setLocalFile(Local(QStringLiteral("big.txt")));
    SignOn();
    // Must be set before Transfer, which does not return until the transfer ends; the timer fires
    // inside it. The check for busy makes sure the cancel hits a running transfer and not one
    // already over.
    QTimer::singleShot(300ms, vm.get(), [this] {
        EXPECT_TRUE(vm->IsBusy());
        vm->SetDirection(true); // ignored while busy
        vm->CancelCommand()->Execute();
    });
    Transfer();
    // Still receiving, so the attempt to change direction in the middle of the transfer had no
    // effect.
    EXPECT_TRUE(vm->IsDownload());
    EXPECT_EQ(vm->Status(), ViewModelBase::Text(QString::fromLatin1(FileTransferViewModel::CancelledKey)));
    EXPECT_FALSE(vm->LastSucceeded());
    EXPECT_EQ(vm->Password(), QString());
    EXPECT_FALSE(vm->IsBusy());
    // The time taken is told for a cancelled transfer too.
    EXPECT_FALSE(vm->ElapsedText().isEmpty());
    EXPECT_FALSE(QFile::exists(Local(QStringLiteral("big.txt"))));
}

TEST_F(FileTransferViewModelTest, SettingsKeptAfterASuccessOnly)
{
    // Gives the settings known names, so it can be seen later whether a transfer has overwritten
    // them.
    settings->Change([](const keel::AppSettings& s) {
        return s.WithTransferLibrary(QStringLiteral("KEEPLIB")).WithTransferFile(QStringLiteral("KEEPSRC"));
    });
    const QString subfolder = Local(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(subfolder));
    host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/data.bin"), QByteArray("\x01\x02\x03", 3));
    // Kind 2 is the stream file and mode 1 is binary, both different from the stored member and
    // text, so a stored change would show.
    vm->SelectFileKindCommand()->Execute(2);
    vm->SelectTransferModeCommand()->Execute(1);
    vm->SetStreamFilePath(QStringLiteral("/home/TESTUSR/data.bin"));
    // Plays no part in a stream file transfer. It must not be stored either: KEEPLIB is still
    // there after the success.
    vm->SetLibrary(QStringLiteral("OTHERLIB"));
    vm->SetDirection(false);
    // For a stream file the suggestion is the last part of the host path.
    EXPECT_EQ(vm->suggestedFileName(), QStringLiteral("data.bin"));

    // A failure stores nothing.
    vm->setLocalFile(subfolder + QStringLiteral("/missing/data.bin"));
    SignOn();
    Transfer();
    EXPECT_FALSE(vm->LastSucceeded());
    // The form already shows a stream file in binary, but the settings still hold the earlier
    // choice, because the local folder "missing" does not exist and the transfer failed.
    EXPECT_EQ(Stored().TransferHostFileKind(), HostFileKind::Member);
    EXPECT_EQ(Stored().TransferMode(), TransferMode::Text);

    vm->setLocalFile(subfolder + QStringLiteral("/data.bin"));
    SignOn();
    Transfer();
    ASSERT_TRUE(vm->LastSucceeded()) << qPrintable(vm->Status());
    const keel::AppSettings stored = Stored();
    EXPECT_EQ(stored.TransferHostFileKind(), HostFileKind::StreamFile);
    EXPECT_EQ(stored.TransferMode(), TransferMode::Binary);
    // Only the folder is kept, without the name data.bin.
    EXPECT_EQ(stored.TransferLocalFolder(), subfolder);
    EXPECT_EQ(stored.TransferLibrary(), QStringLiteral("KEEPLIB"));
    EXPECT_EQ(stored.TransferFile(), QStringLiteral("KEEPSRC"));

    // A new panel starts from what was kept.
    FileTransferViewModel next(&session, settings, nullptr, &automation);
    EXPECT_TRUE(next.IsStreamFileKind());
    EXPECT_TRUE(next.IsBinaryMode());
    EXPECT_EQ(next.Library(), QStringLiteral("KEEPLIB"));
    // For a member kind with no member name, the source file's name is suggested with .txt added,
    // here KEEPSRC.txt.
    next.SelectFileKindCommand()->Execute(0);
    next.SetMember(QString());
    EXPECT_EQ(next.suggestedFileName(), QStringLiteral("KEEPSRC.txt"));
    next.SelectFileKindCommand()->Execute(2);
    // The host path of the earlier transfer is not carried over to a new panel, so the suggestion
    // falls back to the default name.
    EXPECT_EQ(next.suggestedFileName(), QString::fromLatin1(FileTransferViewModel::DefaultStreamFileName));
}

TEST_F(FileTransferViewModelTest, ClearFormKeepsTheNamesAndTakesTheSessionsHost)
{
    vm->SetLibrary(QStringLiteral("MYLIB"));
    vm->SetStatus(QStringLiteral("old"));
    vm->SetUser(QStringLiteral("TESTUSR"));
    vm->SetPassword(QStringLiteral("secret"));
    // The argument is the direction, false for receiving. The user, the password and the status
    // go; the library stays.
    vm->clearForm(false);
    EXPECT_TRUE(vm->IsDownload());
    EXPECT_EQ(vm->ActionText(), ViewModelBase::Text(QString::fromLatin1(FileTransferViewModel::ActionDownloadKey)));
    EXPECT_TRUE(vm->Status().isEmpty() && vm->User().isEmpty() && vm->Password().isEmpty());
    EXPECT_EQ(vm->Library(), QStringLiteral("MYLIB"));
    EXPECT_EQ(vm->Host(), QStringLiteral("127.0.0.1")); // the session has no host yet
    // A form cannot be built without a session, and the constructor refuses null at once.
    EXPECT_THROW(FileTransferViewModel(nullptr), platform::ArgumentNullError);
}

} // namespace

// A told outcome leaves once the user answers it: the refusal of an existing member, which
// names the box to tick, when the box is ticked; a send's banner when the form turns to
// receiving.
TEST_F(FileTransferViewModelTest, AnOutcomeLeavesWhenTheFormAnswersIt)
{
    WriteLocal(QStringLiteral("hello.txt"), "line one\n");
    vm->SetLibrary(QStringLiteral("MYLIB"));
    vm->SetFile(QStringLiteral("QRPGLESRC"));
    vm->setLocalFile(Local(QStringLiteral("hello.txt")));
    // Each case is a way to an outcome and the user's answer to it. HELLO exists on the host, so
    // without the box the send is refused, and with it the send succeeds.
    const struct Case {
        const char* name;
        bool overwrite;
        bool succeeds;
        std::function<void()> answer;
    } cases[] = {
        {"ticking the box", false, false, [&] { vm->SetOverwrite(true); }},
        {"turning to receive", true, true, [&] { vm->SetDirection(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the box, as a tick belongs to one direction. Both are set in each pass
        // because the answer of the pass before may have changed them.
        vm->SetDirection(true);
        vm->SetOverwrite(c.overwrite);
        vm->SetMember(QStringLiteral("HELLO"));
        SignOn();
        Transfer();
        ASSERT_EQ(vm->LastSucceeded(), c.succeeds) << qPrintable(vm->Status());
        ASSERT_TRUE(vm->HasDetail());
        if (!c.succeeds) {
            // Makes sure the send failed for the expected reason, and that the message quotes the
            // label of the box that would solve it.
            EXPECT_EQ(vm->StatusMessage().Key(), QLatin1String(keel::HostFileTransferService::RemoteExistsKey));
            EXPECT_TRUE(vm->Status().contains(ViewModelBase::Text(QStringLiteral("FileTransferOverwrite"))))
                << qPrintable(vm->Status());
        }
        // The three checks below cover the whole outcome: the status, the detail with its time,
        // and the host's reply must go together.
        c.answer();
        EXPECT_TRUE(vm->Status().isEmpty()) << qPrintable(vm->Status());
        EXPECT_FALSE(vm->HasDetail()) << qPrintable(vm->Detail());
        EXPECT_FALSE(vm->HasResult()) << qPrintable(vm->Result());
    }
}

} // namespace vitrine
