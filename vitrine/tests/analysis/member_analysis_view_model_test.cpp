// The member analysis panel over a session signed on to the loopback TN5250 host, the loopback
// FTP host serving the same library, and the fake command-line AI tool: reading a member
// (through the editor, over FTP when the editor cannot show it whole), the members it copies,
// the analysis, and sending the generated source back by each way with its read-back check.

#include "vitrine/analysis/member_analysis_view_model.h"

#include "keel/settings/settings_store.h"
#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/command_line_analysis_backend.h"
#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_vault.h"
#include "shared_hosts.h"
#include "testing/aitool/fake_tool.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/toolkit/localization_service.h"

#include <testsupport/refused_port.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace vitrine {
namespace {

using sharedhosts::SharedHosts;
using VM = MemberAnalysisViewModel;

const QString Lib = QStringLiteral("MYLIB");
const QString Src = QStringLiteral("QRPGLESRC");

// Formats a text in the language that is set at the moment of the call, so an expectation written
// with it has to be evaluated again after a switch of the language.
QString Text(const char* key, QVariantList arguments = {})
{
    return ViewModelBase::FormatText(QString::fromLatin1(key), arguments);
}

// Numbers the lines in steps of 100: index 0 gets 100 and index 3 gets 400. Each line carries the
// same change date.
ibmi::HostMember Member(const QString& name, const QStringList& lines)
{
    ibmi::HostMember member{name, QStringLiteral("RPGLE"), QString(), {}};
    for (int i = 0; i < lines.size(); ++i)
        member.lines.append({(i + 1) * 100, QStringLiteral("240101"), lines.at(i)});
    return member;
}

// ORDERS copies CPYA (there) and NOCPY (missing), and calls a program.
ibmi::HostLibrary LibraryWithCopies()
{
    ibmi::HostLibrary library = ibmi::HostLibrary::Sample();
    // The reference must reach the library's own list, so that the appends below change the
    // library that is returned. The pointer is not checked: the sample has to hold
    // MYLIB/QRPGLESRC.
    auto& members = library.FindSourceFile(Lib, Src)->members;
    // Neither /COPY names a library, yet the panel is expected to list both under MYLIB, the
    // library ORDERS was read from. With the quoted program of the CALL that makes three items
    // from four lines.
    members.append(Member(QStringLiteral("ORDERS"),
        {QStringLiteral("      /COPY QRPGLESRC,CPYA"), QStringLiteral("      /COPY QRPGLESRC,NOCPY"),
            QStringLiteral("     C                   CALL      'ORDPGM'"),
            QStringLiteral("     C                   SETON                                        LR")}));
    members.append(Member(QStringLiteral("CPYA"), {QStringLiteral("     D ORDNO           S              7P 0")}));
    return library;
}

// Pads each line with dots to the width and never cuts a longer one: the first text has 24
// characters, so a width of 40 adds 16 dots. The number in the text makes the lines differ, so a
// lost or swapped line shows in a comparison.
QStringList Generated(int lines, int width = 40)
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out.append(QStringLiteral("     C* generated line %1").arg(i).leftJustified(width, QLatin1Char('.')));
    return out;
}

// Joins the hosts, the AI tool, the settings and one signed-on session. A test usually calls
// Analysed, which makes a panel, reads ORDERS and runs the analysis, then sends the answer and
// looks straight into the host's library for the outcome. The panel gets raw pointers to the
// session and the form, so it has to go before them.
class MemberAnalysisPanel : public ::testing::Test {
protected:
    // The library and the editor's quirks are parameters so that a derived fixture can run the
    // same steps against a host that behaves differently.
    explicit MemberAnalysisPanel(ibmi::HostLibrary library = LibraryWithCopies(), host5250::EditorQuirks editor = {})
        : m_hosts(QStringLiteral("main-menu"), std::move(library), editor)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_tool.Ok());
        loupe::SecretVault::Options options;
        options.folder = m_dir.path();
        // Keeps the test off the platform's key store: the vault works in the temporary folder
        // alone.
        options.usePlatformKeyStore = false;
        auto keys = testsupport::Run(loupe::SecretVault::OpenAsync(options));
        m_form = std::make_unique<AiSettingsViewModel>(
            std::make_shared<loupe::AiSettingsStore>(m_dir.filePath(QStringLiteral("ai.json"))),
            std::make_shared<loupe::ProtectedSecretStore>(m_dir.filePath(QStringLiteral("secrets.json")), keys));
        m_settings = NewSettings();
        // Every test body therefore starts with a signed-on session; a test that wants none
        // disconnects first.
        m_hosts.Connect(m_session);
        // The path has to be set before the connection test, which runs against this tool and
        // leaves the configuration verified.
        m_form->SetToolPath(m_tool.Path());
        testsupport::Run(m_form->TestConnectionAsync());
        ASSERT_TRUE(m_form->IsConfigurationVerified());
    }
    void TearDown() override
    {
        // The panel holds a pointer to the session, so it is destroyed before the session is
        // disposed of. The dispose is run to its end here, while the hosts still exist.
        m_panel.reset();
        testsupport::Run(m_session.DisposeAsync());
    }

    // Makes a new store over the same file on each call. A test that calls it after a send
    // therefore sees what reached the disk, not what m_settings holds in memory.
    std::shared_ptr<SettingsService> NewSettings() const
    {
        return std::make_shared<SettingsService>(
            std::make_shared<keel::SettingsStore>(m_dir.filePath(QStringLiteral("settings.json"))));
    }
    // Replaces the fixture's panel, so a reference from an earlier call is no longer valid. Port 0
    // stands for the loopback FTP host's own port; another value, such as a closed port, is passed
    // on as it is.
    VM& Panel(qint32 ftpPort = 0)
    {
        m_panel = std::make_unique<VM>(&m_session, m_form.get(), std::make_shared<loupe::CommandLineAnalysisBackend>(),
            m_dir.filePath(QStringLiteral("out")), m_settings, nullptr, nullptr, nullptr,
            ftpPort ? ftpPort : m_hosts.Ftp().Port());
        // Records each status as it changes, since a run passes through several and the panel
        // itself shows just the last.
        QObject::connect(m_panel.get(), &VM::statusChanged, [this] { m_statuses.append(m_panel->Status()); });
        return *m_panel;
    }
    void Read(VM& panel, const QString& member)
    {
        // The lower case and the trailing blank are deliberate: the member still has to be found,
        // and is then named MYLIB/QRPGLESRC.
        panel.SetSourceLibrary(QStringLiteral("mylib"));
        panel.SetSourceFile(QStringLiteral("qrpglesrc "));
        panel.SetSourceMember(member);
        testsupport::Run(panel.ReadMemberAsync());
    }
    // The tool answers with these generated lines.
    void Answer(const QStringList& lines)
    {
        // The analysis is JSON carried as a string inside the tool's own JSON, so it is serialised
        // twice. The generated source travels in recommendedSteps, joined by line feeds, and comes
        // out as GeneratedSource.
        const QJsonObject answer{{"summary", "Order entry."},
            {"issueList",
                QJsonArray{QJsonObject{{"riskLevel", "serious"}, {"lnNbr", 2}, {"header", "Missing copy member"},
                    {"analysis", "NOCPY is not there."}, {"reasons", "It does not compile."},
                    {"correction", "Add it."}}}},
            {"recommendedSteps", lines.join(QLatin1Char('\n'))}};
        m_tool.Configure(
            QJsonObject{{"result", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}});
    }
    // ORDERS read, analysed, the answer holding `lines`, the target NEWORD.
    VM& Analysed(const QStringList& lines, keel::AnalysisMode mode, qint32 ftpPort = 0)
    {
        VM& panel = Panel(ftpPort);
        Read(panel, QStringLiteral("orders"));
        // The checks here are EXPECT and not ASSERT because a fatal assertion can return only from
        // a void function, and this one returns the panel.
        EXPECT_TRUE(panel.HasLoadedSource()) << panel.Status().toStdString();
        // Set after the read, because a read fills the target member with the name of the source
        // member.
        panel.SetTargetMember(QStringLiteral("neword"));
        panel.SetInstructionText(QStringLiteral("Find faults"));
        Answer(lines);
        EXPECT_TRUE(panel.CanAnalyze()) << panel.AnalyzeBlockedText().toStdString();
        testsupport::Run(panel.AnalyzeAsync());
        EXPECT_EQ(panel.GeneratedSource(), lines.join(QLatin1Char('\n'))) << panel.Status().toStdString();
        // Finds the mode by its value, so the tests do not depend on the order of the list.
        for (int i = 0; i < VM::Modes().size(); ++i)
            if (VM::Modes().at(i).Value() == mode)
                panel.SetSelectedModeIndex(i);
        // Drops the statuses of the read and the analysis, so that afterwards m_statuses holds
        // just what the test itself sets off.
        m_statuses.clear();
        return panel;
    }
    // Looks directly into the host's library, past the panel. A missing member gives an empty
    // list, the same as a member without lines; the source file itself must exist.
    QStringList HostLines(const QString& member)
    {
        QStringList lines;
        if (const ibmi::HostMember* found = m_hosts.Library().FindSourceFile(Lib, Src)->FindMember(member))
            for (const auto& line : found->lines)
                lines.append(line.text);
        return lines;
    }
    bool HostHas(const QString& member) { return m_hosts.Library().FindSourceFile(Lib, Src)->FindMember(member); }
    QStringList OutputFiles() const
    {
        // A folder that was never made gives an empty list, just like an empty one.
        return QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name);
    }

    // Declared first and so destroyed last: the hosts outlive the session and the panel that talk
    // to them.
    SharedHosts m_hosts;
    QTemporaryDir m_dir;
    aitool::FakeTool m_tool;
    std::unique_ptr<AiSettingsViewModel> m_form;
    std::shared_ptr<SettingsService> m_settings;
    TerminalSessionViewModel m_session;
    std::unique_ptr<VM> m_panel;
    // The statuses in the order they appeared, so a test can check that one came before another.
    QStringList m_statuses;
};

TEST_F(MemberAnalysisPanel, AStaleSourceBlocksAnalyzeNamingTheLoadedMember)
{
    VM& panel = Panel();
    Read(panel, QStringLiteral("hello"));
    ASSERT_EQ(panel.LoadedSourceLines().size(), 12) << panel.Status().toStdString();
    // The read copies member and file into the target just as typed, trailing blank included, but
    // not the library. The target library stays at the default, so a send does not go back over
    // the member that was read.
    EXPECT_EQ(panel.TargetMember(), QStringLiteral("hello"));
    EXPECT_EQ(panel.TargetFile(), QStringLiteral("qrpglesrc "));
    EXPECT_EQ(panel.TargetLibrary(), QLatin1String(VM::DefaultLibrary));
    panel.SetInstructionText(QStringLiteral("Find faults"));
    EXPECT_TRUE(panel.CanAnalyze()) << panel.AnalyzeBlockedText().toStdString();

    // The loaded lines stay, but they no longer belong to the member named in the input, so an
    // analysis would run on the wrong source.
    panel.SetSourceMember(QStringLiteral("other"));
    EXPECT_TRUE(panel.IsLoadedSourceStale());
    EXPECT_FALSE(panel.CanAnalyze());
    EXPECT_EQ(
        panel.AnalyzeBlockedText(), Text("MemberAnalysis.SourceStale", {QStringLiteral("MYLIB/QRPGLESRC(HELLO)")}));
    // The preview is held back by the same rule as the analysis, and says so in a failure banner
    // that names the loaded member.
    testsupport::Run(panel.PreviewPromptAsync());
    EXPECT_FALSE(panel.IsPromptPreviewVisible());
    EXPECT_FALSE(panel.IsResultSuccess());
    EXPECT_TRUE(panel.ResultBannerText().contains(QStringLiteral("MYLIB/QRPGLESRC(HELLO)")));

    // Loaded as "hello" and now typed as " HELLO": the names are compared without outer blanks and
    // case, so the source counts as current again without another read.
    panel.SetSourceMember(QStringLiteral(" HELLO"));
    EXPECT_FALSE(panel.IsLoadedSourceStale());
    EXPECT_TRUE(panel.CanAnalyze());

    // The preview shows the prompt; an input change closes it.
    testsupport::Run(panel.PreviewPromptAsync());
    EXPECT_TRUE(panel.IsPromptPreviewVisible());
    EXPECT_TRUE(panel.PromptPreviewText().contains(QStringLiteral("Find faults")));
    panel.SetInstructionText(QStringLiteral("Find more faults"));
    EXPECT_FALSE(panel.IsPromptPreviewVisible());
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.InputsChanged"));
    // The command-line tool cannot count: nothing is busy, no count is kept.
    testsupport::Run(panel.CountTokensAsync());
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.CountNotAvailable"));
    EXPECT_FALSE(panel.IsBusy());
}

TEST_F(MemberAnalysisPanel, WithoutAConnectionTheReadOnlyShowsTheHint)
{
    // Undoes the sign-on made in SetUp, so the read finds no connection to work over.
    testsupport::Run(m_session.DisconnectAsync());
    VM& panel = Panel();
    Read(panel, QStringLiteral("hello"));
    EXPECT_TRUE(panel.IsConnectHintVisible());
    EXPECT_EQ(panel.Status(), panel.HintText());
    EXPECT_FALSE(panel.HasLoadedSource());
    panel.HideConnectHint();
    EXPECT_FALSE(panel.IsConnectHintVisible());
}

TEST_F(MemberAnalysisPanel, AWideMemberOpensTheFtpPromptAndComesFromTheFtpHost)
{
    VM& panel = Panel();
    Read(panel, QStringLiteral("wide"));
    // The editor read gives up as a whole: no part of the member is loaded, and the prompt offers
    // the other way with its reason.
    EXPECT_FALSE(panel.HasLoadedSource());
    ASSERT_TRUE(panel.IsFtpReadPromptOpen()) << panel.Status().toStdString();
    EXPECT_EQ(panel.FtpPromptReason(), Text("MemberAnalysis.FtpReason", {65}));
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.FtpSignIn", {QStringLiteral("127.0.0.1")}));

    // Without a password it only asks for one.
    panel.SetFtpUser(QStringLiteral("  testusr "));
    testsupport::Run(panel.ReadMemberOverFtpAsync());
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.PasswordRequired"));
    // The attempt closes the prompt even though no sign-in took place, which is why it is opened
    // again below. The empty transcript list shows that the FTP host was not contacted.
    EXPECT_FALSE(panel.IsFtpReadPromptOpen());
    EXPECT_EQ(m_hosts.Ftp().State().transcripts.size(), 0);

    panel.OpenFtpRead();
    // The reason belonged to the editor read that failed. A prompt the user opens has none.
    EXPECT_FALSE(panel.HasFtpPromptReason());
    EXPECT_EQ(panel.FtpUser(), QStringLiteral("  testusr ")) << "the user stays as typed";
    panel.SetFtpPassword(QStringLiteral("TESTPSW"));
    testsupport::Run(panel.ReadMemberOverFtpAsync());
    // The password is forgotten once used, so each further read needs it typed again.
    EXPECT_TRUE(panel.FtpPassword().isEmpty());
    EXPECT_EQ(panel.LoadedSourceLines(), HostLines(QStringLiteral("WIDE"))) << panel.Status().toStdString();
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.ReadDone", {HostLines(QStringLiteral("WIDE")).size()}));

    // A wrong password: the FTP host's refusal as a banner, nothing loaded.
    panel.SetFtpPassword(QStringLiteral("wrong"));
    testsupport::Run(panel.ReadMemberOverFtpAsync());
    // WIDE was loaded just before, so this also shows that a failed read drops the earlier lines
    // instead of leaving them under a failure banner.
    EXPECT_FALSE(panel.HasLoadedSource());
    EXPECT_FALSE(panel.IsResultSuccess());
    EXPECT_TRUE(panel.HasResultBanner());
}

TEST_F(MemberAnalysisPanel, CopiedMembersAreListedSelectedAndReadOneFailingAlone)
{
    VM& panel = Panel();
    Read(panel, QStringLiteral("orders"));
    ASSERT_EQ(panel.LoadedSourceLines().size(), 4) << panel.Status().toStdString();
    QStringList names;
    // Puts the selection mark into the name, so that one comparison checks the order, the names
    // and the selection together.
    for (MemberItemViewModel* item : panel.MemberItems().ToList())
        names.append(item->DisplayName() + (item->IsSelected() ? QStringLiteral(" +") : QString()));
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("MYLIB/QRPGLESRC(CPYA) +"), QStringLiteral("MYLIB/QRPGLESRC(NOCPY) +"),
            QStringLiteral("MYLIB/QRPGLESRC(ORDPGM)")}));
    // Four source lines and three references: the two copies and the call.
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.ReadDoneWithMembers", {4, 3}));

    testsupport::Run(panel.ReadSelectedMembersAsync());
    MemberItemViewModel* cpya = panel.MemberItems().At(0);
    MemberItemViewModel* nocpy = panel.MemberItems().At(1);
    // The lines are optional until a read succeeds, so the test must stop here before it looks
    // inside them.
    ASSERT_TRUE(cpya->SourceLines());
    EXPECT_EQ(cpya->SourceLines()->size(), 1);
    EXPECT_EQ(cpya->Status(), Text("MemberAnalysis.MemberLoaded", {1}));
    EXPECT_FALSE(nocpy->HasLines());
    // Formatted with an empty argument, the text gives just its fixed beginning; the detail that
    // follows is not compared.
    EXPECT_TRUE(nocpy->Status().startsWith(Text("MemberAnalysis.MemberFailed", {QString()})));
    // One read out of two selected. ORDPGM is not selected and does not count.
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.MembersRead", {1, 2}));
    // A selected member goes into the request with its lines if it was read; otherwise only its
    // name goes in, as a remark. Here CPYA is the first kind and NOCPY the second.
    EXPECT_EQ(panel.BuildRequest().RelatedMembers().size(), 1);
    EXPECT_EQ(panel.BuildRequest().Remarks(), QStringList{QStringLiteral("MYLIB/QRPGLESRC(NOCPY)")});
    // The failed read of NOCPY must leave the session at a command line, or the next command would
    // have nowhere to go.
    EXPECT_TRUE(m_hosts.Terminal().Port() > 0 && m_session.HasCommandLine());

    // Editing a read item's name drops its lines; the request names it instead.
    cpya->SetLibrary(QStringLiteral("MYLIB"));
    EXPECT_TRUE(cpya->HasLines()) << "the same name keeps the lines";
    // The lines belong to CPYA, so they may not stay under the name CPYB. The leading blank and
    // the lower case are normalised away in the display name.
    cpya->SetMember(QStringLiteral(" cpyb"));
    EXPECT_FALSE(cpya->HasLines());
    EXPECT_EQ(cpya->Status(), Text("MemberAnalysis.MemberNotLoaded"));
    EXPECT_EQ(cpya->DisplayName(), QStringLiteral("MYLIB/QRPGLESRC(CPYB)"));
    EXPECT_TRUE(panel.BuildRequest().RelatedMembers().isEmpty());
    panel.SelectAllMembers(false);
    // A member that is not selected is left out altogether, even from the remarks.
    EXPECT_TRUE(panel.BuildRequest().Remarks().isEmpty());
    testsupport::Run(panel.ReadSelectedMembersAsync());
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.NothingToRead"));
}

TEST_F(MemberAnalysisPanel, AnAnswerIsSavedAndWrittenThroughTheSessionAndReadBackEqual)
{
    const QStringList lines = Generated(12, 60);
    VM& panel = Analysed(lines, keel::AnalysisMode::TerminalSession);
    ASSERT_EQ(panel.Findings().size(), 1);
    EXPECT_EQ(panel.Findings().first().Title(), QStringLiteral("Missing copy member"));
    EXPECT_FALSE(panel.UsageText().isEmpty());

    testsupport::Run(panel.SaveAndSendAsync());
    EXPECT_TRUE(panel.IsResultSuccess()) << panel.Status().toStdString();
    // The banner ends with the elapsed time after " (", which differs from run to run, so it is
    // cut off there. The parenthesis in QRPGLESRC(NEWORD) has no blank before it and does not end
    // the section early.
    EXPECT_EQ(panel.ResultBannerText().section(QStringLiteral(" ("), 0, 0),
        Text("MemberAnalysis.Sent", {QStringLiteral("BRIDGEAI/QRPGLESRC(NEWORD)"), 12}));
    EXPECT_TRUE(panel.Status().endsWith(panel.LastSaveMessage()));
    EXPECT_EQ(OutputFiles().size(), 2);
    // The library starts without this source file, as the tests that stop before any host work
    // show, so finding it proves that the send made it.
    ibmi::HostSourceFile* target = m_hosts.Library().FindSourceFile(QStringLiteral("BRIDGEAI"), Src);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->FindMember(QStringLiteral("NEWORD")), nullptr);
    EXPECT_EQ(target->FindMember(QStringLiteral("NEWORD"))->type, QStringLiteral("RPGLE"));
    // The target library became the stored default.
    EXPECT_EQ(NewSettings()->Current().AnalysisLibrary(), QLatin1String(VM::DefaultLibrary));
    EXPECT_EQ(NewSettings()->Current().MemberAnalysisMode(), keel::AnalysisMode::TerminalSession);

    // A second send finds the member there and overwrites nothing.
    testsupport::Run(panel.SaveAndSendAsync());
    EXPECT_FALSE(panel.IsResultSuccess());
    // Instead of replacing the member, the panel gives the user the command that would remove it.
    EXPECT_TRUE(panel.Status().contains(QStringLiteral("RMVM FILE(BRIDGEAI/QRPGLESRC) MBR(NEWORD)")))
        << panel.Status().toStdString();

    // The report and the Word document.
    const QString report = panel.BuildReportText();
    EXPECT_TRUE(report.startsWith(QStringLiteral("# MYLIB/QRPGLESRC(ORDERS)")));
    EXPECT_TRUE(report.contains(QStringLiteral("Missing copy member")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("```")));
    panel.ExportDocument();
    EXPECT_TRUE(QFile::exists(panel.LastDocumentPath())) << panel.Status().toStdString();
    EXPECT_TRUE(panel.WriteScreenText(true).startsWith(Text("MemberAnalysis.ScreenSaved", {QString()})));
}

TEST_F(MemberAnalysisPanel, AutomaticModeProbesAClosedPortThenWritesThroughTheSession)
{
    const testsupport::RefusedPort closed;
    const qint32 port = closed.Port();
    // The port reaches Panel in place of the loopback FTP host's own, so the probe meets a refusal
    // while that host is still running.
    VM& panel = Analysed(Generated(3), keel::AnalysisMode::Automatic, port);
    testsupport::Run(panel.SaveAndSendAsync());
    EXPECT_TRUE(panel.IsResultSuccess()) << panel.Status().toStdString();
    const qsizetype probing = m_statuses.indexOf(Text("MemberAnalysis.Probing"));
    const qsizetype notReachable = m_statuses.indexOf(Text("MemberAnalysis.FtpNotReachable"));
    ASSERT_GE(probing, 0) << m_statuses.join(QLatin1Char('\n')).toStdString();
    // indexOf gives -1 for a missing text. As probing is at least 0, this check proves both that
    // the second status appeared and that it came later.
    EXPECT_GT(notReachable, probing);
    EXPECT_GT(m_statuses.size(), notReachable + 1) << "the session write followed";
    ibmi::HostSourceFile* target = m_hosts.Library().FindSourceFile(QStringLiteral("BRIDGEAI"), Src);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->FindMember(QStringLiteral("NEWORD")), nullptr);
    EXPECT_EQ(target->FindMember(QStringLiteral("NEWORD"))->lines.size(), 3);
    // The FTP host that does run saw no connection, so the member can only have come through the
    // session.
    EXPECT_EQ(m_hosts.Ftp().State().transcripts.size(), 0);
}

TEST_F(MemberAnalysisPanel, FtpModeUploadsAfterSignInAndReadsBackThroughTheSession)
{
    const QStringList lines = Generated(5, 70);
    VM& panel = Analysed(lines, keel::AnalysisMode::Ftp);
    // In this mode the first call only opens the sign-in prompt; the upload starts with
    // ConfirmFtpUploadAsync.
    testsupport::Run(panel.SaveAndSendAsync());
    ASSERT_TRUE(panel.IsFtpUploadPromptOpen()) << panel.Status().toStdString();

    // Cancelling keeps the user and forgets the password.
    panel.SetFtpUser(QStringLiteral("TESTUSR"));
    panel.SetFtpPassword(QStringLiteral("TESTPSW"));
    panel.CancelFtpUpload();
    EXPECT_FALSE(panel.IsFtpUploadPromptOpen());
    EXPECT_TRUE(panel.FtpPassword().isEmpty());
    EXPECT_EQ(panel.FtpUser(), QStringLiteral("TESTUSR"));

    // Cancelling ended that send, so it starts again from the top. The user is still filled in,
    // and only the password has to be typed.
    testsupport::Run(panel.SaveAndSendAsync());
    panel.SetFtpPassword(QStringLiteral("TESTPSW"));
    testsupport::Run(panel.ConfirmFtpUploadAsync());
    EXPECT_TRUE(panel.IsResultSuccess()) << panel.Status().toStdString();
    EXPECT_TRUE(panel.FtpPassword().isEmpty());
    ibmi::HostSourceFile* target = m_hosts.Library().FindSourceFile(QStringLiteral("BRIDGEAI"), Src);
    ASSERT_NE(target, nullptr);
    const ibmi::HostMember* written = target->FindMember(QStringLiteral("NEWORD"));
    ASSERT_NE(written, nullptr);
    // The sizes must agree before first() is called, which needs a list that is not empty.
    ASSERT_EQ(written->lines.size(), lines.size());
    EXPECT_EQ(written->lines.first().text, lines.first());
    EXPECT_EQ(written->text, QLatin1String(VM::GeneratedMemberText));
}

// The sign-in card asks for an FTP upload: turning the send method to the terminal session
// closes it and forgets the password typed into it.
TEST_F(MemberAnalysisPanel, TheFtpSignInCardClosesWhenTheSendMethodTurnsToTheSession)
{
    VM& panel = Analysed(Generated(3), keel::AnalysisMode::Ftp);
    testsupport::Run(panel.SaveAndSendAsync());
    ASSERT_TRUE(panel.IsFtpUploadPromptOpen()) << panel.Status().toStdString();
    panel.SetFtpPassword(QStringLiteral("TESTPSW"));
    for (int i = 0; i < VM::Modes().size(); ++i)
        if (VM::Modes().at(i).Value() == keel::AnalysisMode::TerminalSession)
            panel.SetSelectedModeIndex(i);
    // Makes sure the loop found the mode. Without this a missing entry would leave FTP selected,
    // and the checks below would fail for a misleading reason.
    ASSERT_EQ(panel.SelectedMode().Value(), keel::AnalysisMode::TerminalSession);
    EXPECT_FALSE(panel.IsFtpUploadPromptOpen());
    EXPECT_TRUE(panel.FtpPassword().isEmpty());
    // Compares the key and not the text, so the check holds in any language.
    EXPECT_NE(panel.StatusMessage().Key(), QStringLiteral("MemberAnalysis.FtpSignIn"));
}

TEST_F(MemberAnalysisPanel, ALineTooLongForTheMemberContactsNoHost)
{
    QStringList lines = Generated(3);
    lines.append(QString(81, QLatin1Char('X')));
    for (keel::AnalysisMode mode :
        {keel::AnalysisMode::Automatic, keel::AnalysisMode::Ftp, keel::AnalysisMode::TerminalSession}) {
        SCOPED_TRACE(int(mode));
        VM& panel = Analysed(lines, mode);
        // Taken after the analysis, because reading ORDERS sends commands of its own. Only what
        // the send adds would make the two logs differ.
        const QStringList commands = m_hosts.CommandLog();
        testsupport::Run(panel.SaveAndSendAsync());
        EXPECT_FALSE(panel.IsResultSuccess());
        EXPECT_FALSE(panel.IsFtpUploadPromptOpen());
        EXPECT_TRUE(panel.ResultBannerText().contains(QStringLiteral("4"))) << panel.ResultBannerText().toStdString();
        EXPECT_EQ(m_hosts.CommandLog(), commands);
        EXPECT_EQ(m_hosts.Ftp().State().transcripts.size(), 0);
        // The length is checked before the way is chosen: even the automatic mode does not get as
        // far as its probe.
        EXPECT_FALSE(m_statuses.contains(Text("MemberAnalysis.Probing")));
        EXPECT_EQ(m_hosts.Library().FindSourceFile(QStringLiteral("BRIDGEAI"), Src), nullptr);
    }
}

TEST_F(MemberAnalysisPanel, ResultFilesThatCannotBeWrittenStopTheSendBeforeAnyHostWork)
{
    // A file where the output folder should be: the folder cannot be made.
    QFile blocker(m_dir.filePath(QStringLiteral("out")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The analysis succeeds in spite of the blocked folder, because the result files are not
    // written until the send.
    VM& panel = Analysed(Generated(3), keel::AnalysisMode::TerminalSession);
    const QStringList commands = m_hosts.CommandLog();
    testsupport::Run(panel.SaveAndSendAsync());
    // With an empty argument the text may end in a blank, which the real message fills with its
    // detail, so it is trimmed before the comparison.
    EXPECT_TRUE(panel.Status().startsWith(Text("FileAnalysis.SaveFailed", {QString()}).trimmed()))
        << panel.Status().toStdString();
    EXPECT_TRUE(panel.LastSaveMessage().isEmpty());
    EXPECT_EQ(m_hosts.CommandLog(), commands);
    EXPECT_EQ(m_hosts.Library().FindSourceFile(QStringLiteral("BRIDGEAI"), Src), nullptr);
    // The answer stays for another try.
    EXPECT_TRUE(panel.HasGeneratedSource());
}

TEST_F(MemberAnalysisPanel, CancellingAnAnalysisKeepsThePreviousAnswer)
{
    VM& panel = Analysed(Generated(2), keel::AnalysisMode::SaveOnly);
    // Keeps the tool running, so the cancel meets an analysis still under way and not a finished
    // one.
    m_tool.SetMode(QStringLiteral("sleep"));
    auto run = panel.AnalyzeAsync();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return panel.IsAnalyzing(); }));
    // The cancel has to arrive while Run below is waiting for the analysis, so a timer makes the
    // call. With the panel as its context, the timer does nothing once the panel is gone.
    QTimer::singleShot(300, &panel, [&panel] { panel.Cancel(); });
    testsupport::Run(std::move(run));
    EXPECT_FALSE(panel.IsBusy());
    EXPECT_FALSE(panel.ElapsedText().isEmpty());
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.Canceled", {panel.ElapsedText()}));
    EXPECT_EQ(panel.GeneratedSource(), Generated(2).join(QLatin1Char('\n')));

    // A failing tool: its detail and a failure banner.
    m_tool.SetMode(QStringLiteral("error-flag"));
    testsupport::Run(panel.AnalyzeAsync());
    EXPECT_FALSE(panel.IsResultSuccess());
    EXPECT_TRUE(panel.HasResultBanner());

    // Save only writes the two files.
    testsupport::Run(panel.SaveAndSendAsync());
    // The answer saved here is the one from before both the cancelled and the failed run, so a
    // failure keeps it too.
    EXPECT_EQ(OutputFiles().size(), 2) << panel.Status().toStdString();
}

// The texts stored when they are set follow a switch of the language: the finished run's status
// and usage, the send's banner with its elapsed time, the save message inside the status.
TEST_F(MemberAnalysisPanel, StoredTextsFollowASwitchOfTheLanguage)
{
    LocalizationService* service = LocalizationService::Instance();
    const int before = service->Language();
    service->SetLanguage(0);
    // The service is one instance shared by the whole test program. The guard puts the language
    // back even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([service, before] { service->SetLanguage(before); });
    VM& panel = Analysed(Generated(3), keel::AnalysisMode::TerminalSession);
    ASSERT_EQ(panel.Status(), Text("Analysis.FindingsOne"));
    const QString englishUsage = panel.UsageText();

    service->SetLanguage(1);
    // Text is evaluated anew in the second language, so this passes only if the panel keeps the
    // message in a form it can format again.
    EXPECT_EQ(panel.Status(), Text("Analysis.FindingsOne"));
    ASSERT_TRUE(panel.HasMemberItems());
    EXPECT_EQ(panel.MemberItems().At(0)->Status(), Text("MemberAnalysis.MemberNotLoaded"));
    EXPECT_NE(panel.UsageText(), englishUsage);
    // The figures in the usage text are not known here, so just the words before the first
    // placeholder are compared.
    EXPECT_TRUE(panel.UsageText().startsWith(Text("MemberAnalysis.UsageTool").section(QStringLiteral("{0}"), 0, 0)))
        << panel.UsageText().toStdString();

    service->SetLanguage(0);
    EXPECT_EQ(panel.UsageText(), englishUsage);
    testsupport::Run(panel.SaveAndSendAsync());
    ASSERT_TRUE(panel.IsResultSuccess()) << panel.Status().toStdString();
    const QVariantList sent{QStringLiteral("BRIDGEAI/QRPGLESRC(NEWORD)"), 3};
    ASSERT_TRUE(panel.ResultBannerText().startsWith(Text("MemberAnalysis.Sent", sent)));
    // Whatever follows the known text is the elapsed time. It is taken before the switch, so that
    // the check below can show the same time is kept and only the words change.
    const QString elapsed = panel.ResultBannerText().mid(Text("MemberAnalysis.Sent", sent).size());
    EXPECT_TRUE(elapsed.startsWith(QStringLiteral(" ("))) << elapsed.toStdString();

    service->SetLanguage(1);
    EXPECT_EQ(panel.ResultBannerText(), Text("MemberAnalysis.Sent", sent) + elapsed);
    EXPECT_TRUE(
        panel.LastSaveMessage().startsWith(Text("FileAnalysis.SavedFiles").section(QStringLiteral("{0}"), 0, 0)))
        << panel.LastSaveMessage().toStdString();
    // The status is made of the sent text without the elapsed time, a blank and the save message,
    // and each part has to follow the language.
    EXPECT_EQ(panel.Status(), Text("MemberAnalysis.Sent", sent) + QLatin1Char(' ') + panel.LastSaveMessage());
}

class MemberAnalysisChangingEditor : public MemberAnalysisPanel {
protected:
    MemberAnalysisChangingEditor()
        : MemberAnalysisPanel(LibraryWithCopies(), host5250::EditorQuirks{.changedLineOnSave = 2})
    {
    }
};

TEST_F(MemberAnalysisChangingEditor, AReadBackThatDiffersIsAFailureNamingTheLine)
{
    VM& panel = Analysed(Generated(4), keel::AnalysisMode::TerminalSession);
    testsupport::Run(panel.SaveAndSendAsync());
    EXPECT_FALSE(panel.IsResultSuccess());
    EXPECT_TRUE(panel.ResultBannerText().startsWith(
        Text("MemberAnalysis.WriteMismatch", {QStringLiteral("BRIDGEAI/QRPGLESRC(NEWORD)")})))
        << panel.ResultBannerText().toStdString();
    EXPECT_TRUE(panel.ResultBannerText().contains(QStringLiteral("2")));
}

// Uses no fixture: modes, items and name rules work without a host, a session or the AI tool.
TEST(MemberAnalysisItems, ModesItemsAndNames)
{
    // The four ways, their texts following the language.
    ASSERT_EQ(VM::Modes().size(), 4);
    EXPECT_EQ(VM::Modes().at(3).Value(), keel::AnalysisMode::SaveOnly);
    EXPECT_EQ(VM::Modes().at(1),
        AnalysisModeOption(keel::AnalysisMode::Ftp, VM::Modes().at(1).NameKey(), VM::Modes().at(1).DescriptionKey()));
    const QString english = VM::Modes().at(0).Name();
    const int before = LocalizationService::Instance()->Language();
    LocalizationService::Instance()->SetLanguage(1);
    // EXPECT and not ASSERT, so that the language is put back on the next line even when this
    // fails.
    EXPECT_NE(VM::Modes().at(0).Name(), english);
    LocalizationService::Instance()->SetLanguage(before);

    // A copied member starts selected, a call does not; names are normalised.
    const MemberItemViewModel copy(loupe::ObjectNameEntry(loupe::ObjectReferenceKind::CopyMember, QStringLiteral("A"),
        loupe::QualifiedObjectName(QStringLiteral(" mylib"), QStringLiteral("qrpglesrc "), QStringLiteral("a"), {}),
        3));
    const MemberItemViewModel call(loupe::ObjectNameEntry(
        loupe::ObjectReferenceKind::Call, QStringLiteral("P"), loupe::QualifiedObjectName({}, {}, {}, {}), 4));
    // The kind of reference decides the starting selection: a copy is part of the source being
    // analysed, a call only points to another program.
    EXPECT_TRUE(copy.IsSelected());
    EXPECT_FALSE(call.IsSelected());
    EXPECT_EQ(copy.DisplayName(), QStringLiteral("MYLIB/QRPGLESRC(A)"));

    EXPECT_EQ(VM::ValidNameOrDefault(QStringLiteral(" mylib "), QStringLiteral("D")), QStringLiteral("MYLIB"));
    // Text that is not a valid name is replaced by the default as a whole. It is not cut down to
    // its valid beginning, which here would be "A".
    EXPECT_EQ(VM::ValidNameOrDefault(QStringLiteral("A) DLTLIB(X"), QStringLiteral("D")), QStringLiteral("D"));
    // For a member name that is not valid the command text stays empty, so the user is never shown
    // a command with other text inside it.
    EXPECT_EQ(VM::RemoveMemberCommandText(loupe::QualifiedObjectName(
                  QStringLiteral("L"), QStringLiteral("F"), QStringLiteral("A) DLTLIB(X"), {})),
        QString());
}

} // namespace
} // namespace vitrine
