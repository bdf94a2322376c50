// The member analysis' host work against one IBM i of two loopback hosts sharing a library: a
// session signed on to the TN5250 host, the FTP host beside it. Members read through the editor
// and over FTP, generated source sent back both ways and read back, a refused upload leaving its
// prepared member for removal, and a read-back over FTP where the editor cannot show the lines.

#include "loupe/analysis/member_source_transfer.h"

#include "automation_hosts.h"

#include "keel/automation/host_screen_exception.h"
#include "testing/ftphost/ftp_host_server.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

const QString Lib = QStringLiteral("MYLIB");
const QString Src = QStringLiteral("QRPGLESRC");
const QString MemberText = QStringLiteral("Generated");

QStringList Generated(int lines, int width)
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out.append(QStringLiteral("     C* generated line %1").arg(i).leftJustified(width, QLatin1Char('.')));
    return out;
}

// Two servers stand for one machine: the terminal host works on the library inside the FTP host's
// state. A member prepared in the session is therefore there for an upload, and an upload can be
// read back in the editor.
class MemberSourceTransferPeer : public ::testing::Test {
protected:
    MemberSourceTransferPeer()
        : m_ftp(ftphost::FtpHostState::Sample())
        , m_terminal([this] {
            // The shared pointer is built with an empty owner and so never deletes the library,
            // which is part of the FTP host's state. It stays valid because that host is declared
            // before the terminal host and is destroyed after it.
            host5250::HostOptions options;
            // The FTP host's library, not a copy: what one host writes, the other reads.
            options.library = std::shared_ptr<ibmi::HostLibrary>(std::shared_ptr<void>(), &m_ftp.State().library);
            return host5250::BuiltInScenario(QStringLiteral("main-menu"), options);
        })
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_ftp.Listen());
        ASSERT_TRUE(m_terminal.Listen());
        testsupport::Run(m_session.ConnectAsync(keel::ConnectionOptions()
                                                    .WithHost(QStringLiteral("127.0.0.1"))
                                                    .WithPort(m_terminal.Port())
                                                    .WithTerminalType(QStringLiteral("IBM-3477-FC"))));
        // Connecting returns before the screen is known to be ready. The transfers enter commands,
        // so a test may start only when a command line is there.
        ASSERT_TRUE(testsupport::WaitUntil([this] { return m_session.HasCommandLine(); }));
    }

    FtpSignIn SignIn(const char* password = "TESTPSW") const
    {
        return FtpSignIn(
            QStringLiteral("127.0.0.1"), QStringLiteral("TESTUSR"), QString::fromLatin1(password), m_ftp.Port());
    }

    // Looks straight into the host's library, past both transports. The result is null when the
    // file or the member is missing, and it points into live data, so it is fetched anew after
    // each operation.
    const ibmi::HostMember* HostMember(const QString& member)
    {
        ibmi::HostSourceFile* file = m_ftp.State().library.FindSourceFile(Lib, Src);
        return file ? file->FindMember(member) : nullptr;
    }

    // A missing member gives an empty list, just like a member without lines; tests that need the
    // difference ask HostMember.
    QStringList HostLines(const QString& member)
    {
        QStringList lines;
        if (const ibmi::HostMember* found = HostMember(member))
            for (const auto& line : found->lines)
                lines.append(line.text);
        return lines;
    }

    QualifiedObjectName Name(const char* member) const
    {
        return QualifiedObjectName(Lib, Src, QString::fromLatin1(member), QStringLiteral("RPGLE"));
    }

    // The order matters: the terminal host takes its library from the FTP host, and the session
    // connects to the terminal host.
    ftphost::FtpHostServer m_ftp;
    host5250::Host5250Server m_terminal;
    automationhosts::AutomatedTerminal m_session;
};

} // namespace

TEST_F(MemberSourceTransferPeer, AWideMemberIsReadOverFtpWhereTheEditorCannotShowItWhole)
{
    MemberSourceTransfer transfer(&m_session);
    // Lines that do not fit the editor raise an exception instead of coming back shortened, so a
    // caller can't mistake a clipped member for the whole and can turn to FTP.
    EXPECT_THROW(testsupport::Run(transfer.ReadThroughSessionAsync(Name("WIDE"), {}, {})), keel::HostScreenException);
    const keel::HostTextReadResult read = testsupport::Run(transfer.ReadOverFtpAsync(SignIn(), Name("WIDE"), {}, {}));
    ASSERT_TRUE(read.Success()) << read.Detail().toStdString();
    EXPECT_EQ(read.Lines(), HostLines(QStringLiteral("WIDE")));

    // Over FTP a refused login is a result without success, not an exception, unlike the read
    // through the session above.
    const keel::HostTextReadResult refused
        = testsupport::Run(transfer.ReadOverFtpAsync(SignIn("wrong"), Name("WIDE"), {}, {}));
    EXPECT_FALSE(refused.Success());
}

// Each case writes five lines, then compares them with what the transfer read back and with what
// the host really stores. The second comparison matters because a read-back alone could repeat an
// error made while writing.
TEST_F(MemberSourceTransferPeer, SourceSentEitherWayIsReadBackAsWritten)
{
    MemberSourceTransfer transfer(&m_session);
    struct Case {
        const char* member;
        bool overFtp;
        int width;
        // FTP sign-ins: the write, and the read-back of lines the editor cannot show whole.
        qsizetype ftpSessions;
    };
    // The last number tells the routes apart. Through the session no FTP sign-in happens. An
    // upload of width 60 takes one, because the editor can show the lines for the read-back; at
    // width 80 it can't, so the read-back needs a second sign-in.
    const QList<Case> cases{{"BYSESSION", false, 60, 0}, {"BYFTP", true, 60, 1}, {"BYFTPWIDE", true, 80, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // The transcripts pile up over the cases, so each case counts the difference and not the
        // total.
        const qsizetype sessionsBefore = m_ftp.State().transcripts.size();
        const QStringList lines = Generated(5, c.width);
        QStringList readBack;
        if (c.overFtp) {
            QList<platform::LocalizedMessage> steps;
            const MemberUpload upload
                = testsupport::Run(transfer.UploadAsync(SignIn(), Name(c.member), lines, QStringLiteral("RPGLE"),
                    MemberText, {}, [&steps](const platform::LocalizedMessage& step) { steps.append(step); }, {}));
            ASSERT_TRUE(upload.Write().Success()) << upload.Write().Detail().toStdString();
            // Verifying must be the last step reported, so a user sees that the upload is not done
            // until the lines have been read back.
            EXPECT_EQ(steps.last(), platform::LocalizedMessage::Create(MemberSourceTransfer::VerifyingKey));
            readBack = upload.ReadBack();
        } else {
            readBack = testsupport::Run(
                transfer.WriteThroughSessionAsync(Name(c.member), QStringLiteral("RPGLE"), lines, MemberText, {}, {}));
        }
        EXPECT_EQ(readBack, lines);
        EXPECT_EQ(m_ftp.State().transcripts.size() - sessionsBefore, c.ftpSessions);
        EXPECT_EQ(HostLines(QString::fromLatin1(c.member)), lines);
        const ibmi::HostMember* member = HostMember(QString::fromLatin1(c.member));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->type, QStringLiteral("RPGLE"));
        EXPECT_EQ(member->text, MemberText);
    }
}

// An upload has two halves: the session creates the member, then FTP fills it. When the second
// half fails, the member stays behind empty and the caller decides on its removal with a separate
// call.
TEST_F(MemberSourceTransferPeer, ARefusedUploadLeavesThePreparedMemberForItsRemoval)
{
    MemberSourceTransfer transfer(&m_session);
    const MemberUpload upload = testsupport::Run(transfer.UploadAsync(
        SignIn("wrong"), Name("REFUSED"), Generated(3, 40), QStringLiteral("RPGLE"), MemberText, {}, {}, {}));
    EXPECT_FALSE(upload.Write().Success());
    // Nothing is read back after a failed write, so an empty list here means no check took place.
    EXPECT_TRUE(upload.ReadBack().isEmpty());
    ASSERT_NE(HostMember(QStringLiteral("REFUSED")), nullptr) << "the session prepared it";

    testsupport::Run(transfer.RemoveMemberAsync(Name("REFUSED"), {}));
    EXPECT_EQ(HostMember(QStringLiteral("REFUSED")), nullptr);
    EXPECT_EQ(MemberSourceTransfer::RemoveMemberCommandText(Name("REFUSED")),
        QStringLiteral("RMVM FILE(MYLIB/QRPGLESRC) MBR(REFUSED)"));
    // The quote and the parenthesis would end the MBR parameter early. The answer to such a name
    // is an empty text, so callers have to treat empty as no command.
    EXPECT_EQ(MemberSourceTransfer::RemoveMemberCommandText(Name("BAD')")), QString())
        << "no command carries a name that would change it";
    EXPECT_THROW(MemberSourceTransfer(nullptr), platform::ArgumentNullError);
}
