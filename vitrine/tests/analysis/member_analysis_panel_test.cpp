// The member analysis panel in the main view, offscreen, over a real root view model signed on
// to the loopback TN5250 host (with the loopback FTP host serving the same library) and the
// fake command-line AI tool: the user opens the panel from the Tools menu, reads a member
// through the host's editor, analyses it, sees the findings and sends the generated source
// back through the session, which reads it back.

#include "main_view_fixture.h"

#include "shared_hosts.h"
#include "testing/aitool/fake_tool.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/member_analysis_view_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace overlaytest;
using mainviewtest::MainViewTest;
using vitrine::MemberAnalysisViewModel;

namespace {

const QString Lib = QStringLiteral("MYLIB");
const QString Src = QStringLiteral("QRPGLESRC");

QStringList Generated(int lines, int width)
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out.append(QStringLiteral("     C* line %1").arg(i).leftJustified(width, QLatin1Char('-')));
    return out;
}

class MemberAnalysisPanelTest : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        // The panel's output folder follows the home folder: the test's own.
        m_home = qgetenv("HOME");
        qputenv("HOME", m_folder.path().toLocal8Bit());
        ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("Bridge-AI")));
    }
    void TearDown() override
    {
        MainViewTest::TearDown();
        qputenv("HOME", m_home);
    }

    MemberAnalysisViewModel& Panel() { return *m_root->SelectedSession()->MemberAnalysis(); }
    // A part of the member panel: the shared cards' names stand in the file panel too.
    QQuickItem& Part(const char* name)
    {
        QQuickItem* found = FindBelow(Item("memberAnalysisPanel"), QString::fromLatin1(name));
        if (found == nullptr) {
            ADD_FAILURE() << "no item " << name;
            static QQuickItem missing;
            return missing;
        }
        return *found;
    }
    bool Idle()
    {
        return testsupport::WaitUntil([&] { return !Panel().IsBusy(); }, std::chrono::seconds(30));
    }

    // Signed on, the AI tool verified, the panel opened from the menu, HELLO read through the
    // editor and analysed: the tool's answer holds `generated`.
    void ReadAndAnalyse(sharedhosts::SharedHosts& hosts, const QStringList& generated)
    {
        ASSERT_NE(Open(true), nullptr);
        m_harness.Window().resize(1000, 2600);
        m_page->setSize(QSizeF(1000, 2600));
        const QJsonObject answer{{"summary", "Greets the caller."},
            {"issueList",
                QJsonArray{QJsonObject{{"riskLevel", "serious"}, {"lnNbr", 3}, {"header", "Greeting never ends"},
                    {"analysis", "The loop has no exit."}, {"reasons", "The job runs on."},
                    {"correction", "End it."}}}},
            {"recommendedSteps", generated.join(QLatin1Char('\n'))}};
        m_tool.Configure(
            QJsonObject{{"result", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}});
        m_root->AiSettings()->SetToolPath(m_tool.Path());
        testsupport::Run(m_root->AiSettings()->TestConnectionAsync());
        ASSERT_TRUE(m_root->AiSettings()->IsConfigurationVerified());
        hosts.Connect(Session());
        m_root->CloseConnectionPanelCommand()->Execute();

        Trigger("menuMemberAnalysis");
        ASSERT_TRUE(Item("memberAnalysisPanel").isVisible());
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            QQuickItem* focused = m_harness.Window().activeFocusItem();
            return focused && focused->objectName() == QStringLiteral("memberAnalysisMember");
        }));
        TypeInto(Item("memberAnalysisLibrary"), QStringLiteral("mylib"));
        TypeInto(Item("memberAnalysisMember"), QStringLiteral("hello"));
        Press(Item("memberAnalysisRead"));
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Panel().LoadedSourceLines().size(), 12) << Panel().Status().toStdString();

        TypeInto(Part("analysisInstruction"), QStringLiteral("Find faults"));
        Press(Part("analysisPreview"));
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(Part("analysisPromptPreview").isVisible()) << Panel().Status().toStdString();
        Press(Part("analysisSend"));
        ASSERT_TRUE(Idle());
        m_harness.Window().grabWindow();
        ASSERT_TRUE(Item("memberAnalysisResults").isVisible()) << Panel().Status().toStdString();
        EXPECT_TRUE(TextOf(Item("memberAnalysisFinding")).contains(QStringLiteral("Greeting never ends")));
        EXPECT_EQ(TextOf(Item("memberAnalysisGenerated")), generated.join(QLatin1Char('\n')));

        // Through the session, into NEWORD.
        Panel().SetSelectedModeIndex(2);
        TypeInto(Item("memberAnalysisTargetMember"), QStringLiteral("neword"));
    }

    // How many texts the panel shows hold this one.
    int TimesShown(const QString& text)
    {
        int count = 0;
        const std::function<void(QQuickItem&)> visit = [&](QQuickItem& item) {
            if (item.isVisible() && item.property("text").toString().contains(text))
                ++count;
            for (QQuickItem* child : item.childItems())
                visit(*child);
        };
        visit(Item("memberAnalysisPanel"));
        return count;
    }

    QStringList WrittenLines(sharedhosts::SharedHosts& hosts)
    {
        QStringList lines;
        if (const ibmi::HostMember* written = Written(hosts)) {
            for (const auto& line : written->lines)
                lines.append(line.text);
        }
        return lines;
    }

    const ibmi::HostMember* Written(sharedhosts::SharedHosts& hosts)
    {
        ibmi::HostSourceFile* file
            = hosts.Library().FindSourceFile(QLatin1String(MemberAnalysisViewModel::DefaultLibrary), Src);
        return file ? file->FindMember(QStringLiteral("NEWORD")) : nullptr;
    }

    QTemporaryDir m_folder;
    QByteArray m_home;
    aitool::FakeTool m_tool;
};

} // namespace

TEST_F(MemberAnalysisPanelTest, ReadsAnalysesAndSendsTheGeneratedSourceBackThroughTheSession)
{
    sharedhosts::SharedHosts hosts;
    const QStringList generated = Generated(8, 64);
    ReadAndAnalyse(hosts, generated);
    Press(Item("memberAnalysisSend"));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Panel().IsResultSuccess()) << Panel().Status().toStdString();
    EXPECT_TRUE(Item("memberAnalysisMessage").isVisible());
    const ibmi::HostMember* written = Written(hosts);
    ASSERT_NE(written, nullptr);
    QStringList lines;
    for (const auto& line : written->lines)
        lines.append(line.text);
    EXPECT_EQ(lines, generated);
    // The result files went to the output folder.
    EXPECT_EQ(QDir(m_folder.filePath(QStringLiteral("Bridge-AI"))).entryList(QDir::Files).size(), 2);
}

TEST_F(MemberAnalysisPanelTest, AChangedLineOnTheHostIsAFailureBannerNamingIt)
{
    sharedhosts::SharedHosts hosts(
        QStringLiteral("main-menu"), ibmi::HostLibrary::Sample(), host5250::EditorQuirks{.changedLineOnSave = 3});
    ReadAndAnalyse(hosts, Generated(5, 40));
    Press(Item("memberAnalysisSend"));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Panel().IsResultSuccess());
    const QString banner = Panel().ResultBannerText();
    EXPECT_TRUE(banner.startsWith(vitrine::ViewModelBase::FormatText(
        QStringLiteral("MemberAnalysis.WriteMismatch"), {QStringLiteral("BRIDGEAI/QRPGLESRC(NEWORD)")})))
        << banner.toStdString();
    EXPECT_TRUE(banner.contains(QStringLiteral("3"))) << banner.toStdString();
    m_harness.Window().grabWindow();
    EXPECT_TRUE(Item("memberAnalysisMessage").isVisible());
    // Said once: in the banner, not again in the panel's status lines.
    EXPECT_EQ(TimesShown(vitrine::ViewModelBase::FormatText(
                  QStringLiteral("MemberAnalysis.WriteMismatch"), {QStringLiteral("BRIDGEAI/QRPGLESRC(NEWORD)")})),
        1);
}

// A member of one line reads back by its source columns: the editor's change date after the
// line is not part of it.
TEST_F(MemberAnalysisPanelTest, AOneLineSourceSentThroughTheSessionReadsBackEqual)
{
    sharedhosts::SharedHosts hosts;
    const QStringList generated = Generated(1, 47);
    ReadAndAnalyse(hosts, generated);
    Press(Item("memberAnalysisSend"));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Panel().IsResultSuccess()) << Panel().ResultBannerText().toStdString();
    EXPECT_EQ(WrittenLines(hosts), generated);
}

TEST_F(MemberAnalysisPanelTest, AnEightyOneCharacterLineContactsNoHost)
{
    sharedhosts::SharedHosts hosts;
    QStringList generated = Generated(3, 40);
    generated.append(QString(81, QLatin1Char('X')));
    ReadAndAnalyse(hosts, generated);
    const QStringList commands = hosts.CommandLog();
    Press(Item("memberAnalysisSend"));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Panel().IsResultSuccess());
    EXPECT_TRUE(Panel().ResultBannerText().contains(QStringLiteral("4"))) << Panel().ResultBannerText().toStdString();
    EXPECT_EQ(hosts.CommandLog(), commands);
    EXPECT_EQ(hosts.Ftp().State().transcripts.size(), 0);
    EXPECT_EQ(Written(hosts), nullptr);
}

// A member that calls two others: the shared diagram card draws the three, and the Word
// document carries the same picture at its pixel size.
TEST_F(MemberAnalysisPanelTest, TheDiagramCardShowsTheReferencesAndTheDocumentCarriesThePicture)
{
    sharedhosts::SharedHosts hosts;
    ibmi::HostMember* hello = hosts.Library().FindMember(Lib, Src, QStringLiteral("HELLO"));
    ASSERT_NE(hello, nullptr);
    ASSERT_GE(hello->lines.size(), 3);
    hello->lines[0].text = QStringLiteral("**FREE");
    hello->lines[1].text = QStringLiteral("call SUBA;");
    hello->lines[2].text = QStringLiteral("call SUBB;");
    ReadAndAnalyse(hosts, Generated(4, 40));

    EXPECT_FALSE(Part("analysisDiagramView").isVisible());
    Press(Part("analysisShowDiagram"));
    ASSERT_TRUE(Panel().HasDiagram());
    EXPECT_TRUE(Part("analysisDiagramView").isVisible());
    QQuickItem& diagram = Part("analysisDiagram");
    EXPECT_EQ(diagram.property("boxCount").toInt(), 3);
    EXPECT_EQ(diagram.width(), 300);
    EXPECT_EQ(diagram.height(), 162);
    // The parent's box is drawn in the window: its centre is the accent, not the card.
    const QImage window = m_harness.Window().grabWindow();
    const QPointF centre = diagram.mapToScene(QPointF(150, 35));
    const QColor parent = window.pixelColor(centre.toPoint());
    EXPECT_GT(parent.blue(), parent.red()) << parent.name().toStdString();
    QQuickItem& card = Part("analysisDiagramCard");
    const QRectF area = card.mapRectToScene(QRectF(0, 0, card.width(), card.height()));
    const QString picture = testsupport::ArtifactPath(QStringLiteral("analysis/analysis-diagram-card.png"));
    QDir().mkpath(QFileInfo(picture).path());
    window.copy(area.toAlignedRect()).save(picture);
    Press(Part("analysisHideDiagram"));
    EXPECT_FALSE(Part("analysisDiagramView").isVisible());

    Press(Item("memberAnalysisExport"));
    const QString document = Panel().LastDocumentPath();
    ASSERT_FALSE(document.isEmpty()) << Panel().Status().toStdString();
    QProcess python;
    python.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                   : QStringLiteral("python3"),
        {QStringLiteral("-c"),
            QStringLiteral(
                "import docx,sys,struct\n"
                "d=docx.Document(sys.argv[1])\n"
                "s=d.inline_shapes[0]\n"
                "blob=s._inline.graphic.graphicData.pic.blipFill.blip.embed\n"
                "png=d.part.related_parts[blob].blob\n"
                "print(len(d.inline_shapes), s.width//9525, s.height//9525, *struct.unpack('>II', png[16:24]))"),
            document});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("1 300 162 300 162"));
}

// At the default height the panel scrolls: a send pressed at its foot shows its result banner,
// which stands near the top, where the user is.
TEST_F(MemberAnalysisPanelTest, TheSendResultShowsWhereTheUserIs)
{
    sharedhosts::SharedHosts hosts;
    ReadAndAnalyse(hosts, Generated(8, 64));
    m_harness.Window().resize(1000, 640);
    m_page->setSize(QSizeF(1000, 640));
    QQuickItem& send = Item("memberAnalysisSend");
    QQuickItem& scroller = PanelScroller(send);
    const auto inView = [&](QQuickItem& item) {
        const qreal top = item.mapToItem(&scroller, QPointF(0, 0)).y();
        return item.isVisible() && top + item.height() > 0 && top < scroller.height();
    };
    m_harness.Window().grabWindow();
    scroller.setProperty("contentY", scroller.property("contentHeight").toReal() - scroller.height());
    m_harness.Window().grabWindow();
    ASSERT_TRUE(inView(send));
    ASSERT_FALSE(inView(Item("memberAnalysisMessage")) && Item("memberAnalysisMessage").isVisible());
    Press(send);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Panel().IsResultSuccess()) << Panel().Status().toStdString();
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        m_harness.Window().grabWindow();
        return inView(Item("memberAnalysisMessage"));
    })) << "the banner lies at "
        << Item("memberAnalysisMessage").mapToItem(&scroller, QPointF(0, 0)).y();
}
