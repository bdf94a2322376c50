// The file analysis panel in the main view, offscreen, over the real root view model with the
// fake command-line AI tool: opened from the Tools menu, the analysis library's fixtures
// scanned through a picker put in place of the folder dialog, a main file chosen, the prompt
// previewed and sent, and the answer exported, which python3-docx reads back.

#include "main_view_fixture.h"

#include "loupe/tests/analysis/fixture_files.h"
#include "testing/aitool/fake_tool.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/file_analysis_view_model.h"
#include "vitrine/toolkit/command.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QUrl>

using namespace overlaytest;
using mainviewtest::MainViewTest;
using vitrine::FileAnalysisViewModel;

namespace {

// The documents folder of this run, where the panel puts what it writes.
class DocumentsFolder {
public:
    DocumentsFolder()
        : m_file(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"))
    {
        QFile file(m_file);
        if (file.open(QIODevice::WriteOnly))
            file.write("XDG_DOCUMENTS_DIR=\"" + m_dir.path().toUtf8() + "\"\n");
    }
    ~DocumentsFolder() { QFile::remove(m_file); }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

class FileAnalysisPanelTest : public MainViewTest {
protected:
    FileAnalysisViewModel& Analysis() { return *m_root->FileAnalysis(); }
    // An item of this panel: the member analysis panel has cards of the same names.
    QQuickItem& In(const char* name)
    {
        QQuickItem* found = FindBelow(Item("fileAnalysisPanel"), QString::fromLatin1(name));
        if (!found) {
            ADD_FAILURE() << "no " << name << " in the file analysis panel";
            return Item("fileAnalysisPanel");
        }
        return *found;
    }

    // The AI service verified: the fake tool answers with one finding.
    void VerifyTool()
    {
        const QJsonObject answer{{"summary", "Order entry with an unchecked customer."},
            {"issueList",
                QJsonArray{QJsonObject{{"riskLevel", "serious"}, {"lnNbr", 12}, {"header", "Unchecked customer number"},
                    {"analysis", "The customer is not looked up."}, {"reasons", "Orders go astray."},
                    {"correction", "Chain to CUSTMAST first."}}}},
            {"recommendedSteps", "     C     CUSNO         CHAIN     CUSTMAST"}};
        m_tool.Configure(
            QJsonObject{{"result", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}});
        m_root->AiSettings()->SetToolPath(m_tool.Path());
        testsupport::Run(m_root->AiSettings()->TestConnectionAsync());
        ASSERT_TRUE(m_root->AiSettings()->IsConfigurationVerified());
    }

    // A picker in place of the folder dialog: open() hands the folder straight to the panel.
    QObject* ReplacePicker(QQuickItem& panel, const QString& folder)
    {
        QQmlComponent component(&m_harness.Engine());
        component.setData("import QtQuick\nQtObject { property var panel; property url folder; property int opened: 0\n"
                          "function open() { opened++; panel.takeFolder(folder) } }\n",
            QUrl());
        QObject* picker = component.create();
        if (!picker)
            return nullptr;
        picker->setParent(&panel);
        picker->setProperty("panel", QVariant::fromValue<QObject*>(&panel));
        picker->setProperty("folder", QUrl::fromLocalFile(folder));
        panel.setProperty("folderPicker", QVariant::fromValue(picker));
        return picker;
    }

    bool Idle()
    {
        return testsupport::WaitUntil([&] { return !Analysis().IsBusy(); }, std::chrono::seconds(20));
    }

    aitool::FakeTool m_tool;
};

} // namespace

TEST_F(FileAnalysisPanelTest, ScansTheFixturesAnalysesTheChosenMainFileAndExports)
{
    ASSERT_TRUE(m_tool.Ok());
    DocumentsFolder documents;
    ASSERT_NE(Open(true), nullptr);
    // Room for the whole panel, so every control can be clicked where it is drawn.
    m_harness.Window().resize(1100, 3000);
    m_page->setSize(QSizeF(1100, 3000));
    VerifyTool();
    m_root->CloseConnectionPanelCommand()->Execute();

    Trigger("menuFileAnalysis");
    QQuickItem& panel = Item("fileAnalysisPanel");
    ASSERT_TRUE(panel.isVisible());
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        QQuickItem* focused = m_harness.Window().activeFocusItem();
        return focused && focused->objectName() == QStringLiteral("fileAnalysisFolder");
    }));
    EXPECT_FALSE(In("fileAnalysisFiles").isVisible()) << "no files yet";
    EXPECT_FALSE(In("fileAnalysisResults").isVisible()) << "no answer yet";

    // The browse button asks the picker; its folder is scanned.
    const QString folder = QFileInfo(fixtures::Path(QStringLiteral("cusinq.rpg"))).path();
    QObject* picker = ReplacePicker(panel, folder);
    ASSERT_NE(picker, nullptr);
    Press(In("fileAnalysisBrowse"));
    EXPECT_EQ(picker->property("opened").toInt(), 1);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Analysis().HasFiles()) << Analysis().Status().toStdString();
    EXPECT_EQ(TextOf(In("fileAnalysisFolder")), folder);
    EXPECT_EQ(m_root->Settings().FileAnalysisFolder(), folder);
    EXPECT_TRUE(In("fileAnalysisFiles").isVisible());
    EXPECT_EQ(TextOf(In("fileAnalysisStatus")),
        vitrine::ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FilesLoaded"), Analysis().Files().Count()));

    // The main file chosen from its list, as the user picks it.
    const QList<vitrine::SourceFileItemViewModel*> choices = Analysis().MainFileChoices();
    int chosen = -1;
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i]->FileName() == QStringLiteral("ordent_fixed.rpgle"))
            chosen = i;
    ASSERT_GE(chosen, 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(&In("fileAnalysisMainFile"), "activated", Q_ARG(int, chosen)));
    ASSERT_NE(Analysis().SelectedFile(), nullptr);
    EXPECT_EQ(Analysis().SelectedFile()->FileName(), QStringLiteral("ordent_fixed.rpgle"));
    EXPECT_TRUE(
        In("fileAnalysisMainFile").property("displayText").toString().startsWith(QStringLiteral("ordent_fixed.rpgle")));

    // Nothing to ask yet: the preview says why and stays shut.
    EXPECT_FALSE(In("analysisPreview").isEnabled());
    EXPECT_EQ(TextOf(In("analysisPreviewWarning")), Text("FileAnalysis.BlockedNoInstruction"));
    TypeInto(In("analysisInstruction"), QStringLiteral("Find the faults"));
    EXPECT_EQ(Analysis().InstructionText(), QStringLiteral("Find the faults"));
    EXPECT_FALSE(In("analysisPreviewWarning").isVisible());
    EXPECT_TRUE(In("analysisEstimate").isVisible());
    EXPECT_FALSE(In("analysisRaiseLimit").isVisible()) << "the tool sets its own limit";

    Press(In("analysisPreview"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Analysis().IsPromptPreviewVisible(); }));
    EXPECT_TRUE(TextOf(In("analysisPromptText")).contains(QStringLiteral("Find the faults")));

    Press(In("analysisSend"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Analysis().Findings().isEmpty(); }, std::chrono::seconds(20)))
        << Analysis().Status().toStdString();
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(In("analysisPromptPreview").isVisible());
    EXPECT_FALSE(In("fileAnalysisVeil").isVisible());
    ASSERT_TRUE(In("fileAnalysisResults").isVisible());
    EXPECT_TRUE(TextOf(In("fileAnalysisFindingTitle0")).contains(QStringLiteral("Unchecked customer number")));
    EXPECT_TRUE(In("fileAnalysisMessage").isVisible());

    // The Word document, in the documents folder, holds the finding's title.
    Press(In("fileAnalysisExport"));
    const QString document = Analysis().LastDocumentPath();
    ASSERT_FALSE(document.isEmpty()) << Analysis().Status().toStdString();
    EXPECT_TRUE(document.startsWith(documents.Path())) << document.toStdString();
    QProcess python;
    python.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                   : QStringLiteral("python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import docx,sys; print('\\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))"),
            document});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(python.readAllStandardOutput()).contains(QStringLiteral("Unchecked customer number")));

    // Saved beside it; then closed by its own button, the keyboard goes back to the terminal.
    Press(In("fileAnalysisSave"));
    EXPECT_FALSE(Analysis().LastSaveMessage().isEmpty()) << Analysis().Status().toStdString();
    Press(In("fileAnalysisClose"));
    EXPECT_FALSE(m_root->IsFileAnalysisOpen());
    EXPECT_TRUE(TerminalHasFocus());
}

// While the tool works the veil covers the panel, every button that starts work is off and
// the status line gives way; the veil's cancel ends the run.
TEST_F(FileAnalysisPanelTest, TheVeilCoversABusyPanelAndItsCancelEndsTheRun)
{
    ASSERT_TRUE(m_tool.Ok());
    ASSERT_NE(Open(true), nullptr);
    m_harness.Window().resize(1100, 2400);
    m_page->setSize(QSizeF(1100, 2400));
    VerifyTool();
    m_tool.SetMode(QStringLiteral("sleep"));
    m_root->CloseConnectionPanelCommand()->Execute();
    m_root->OpenFileAnalysisCommand()->Execute();
    ASSERT_TRUE(Item("fileAnalysisPanel").isVisible());
    Analysis().SetFolder(QFileInfo(fixtures::Path(QStringLiteral("cusinq.rpg"))).path());
    testsupport::Run(Analysis().ScanFolderAsync());
    ASSERT_TRUE(Analysis().HasSelectedFile());
    Analysis().SetInstructionText(QStringLiteral("Find the faults"));
    EXPECT_FALSE(In("fileAnalysisVeil").isVisible());

    const auto runs = m_tool.Runs().size();
    Analysis().AnalyzeCommand()->Execute();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_tool.Runs().size() > runs; }, std::chrono::seconds(20)));
    m_harness.Window().grabWindow();
    EXPECT_TRUE(In("fileAnalysisVeil").isVisible());
    for (const char* button : {"fileAnalysisReset", "fileAnalysisBrowse", "fileAnalysisScan", "analysisPreview",
             "analysisCountTokens", "fileAnalysisFileRemove0"})
        EXPECT_FALSE(In(button).isEnabled()) << button;
    EXPECT_FALSE(In("fileAnalysisStatus").isVisible());
    EXPECT_EQ(TextOf(In("busyVeilProgress")), Analysis().ActivityLabel());

    Press(In("busyVeilCancel"));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(In("fileAnalysisVeil").isVisible());
    EXPECT_TRUE(In("fileAnalysisScan").isEnabled());
    EXPECT_EQ(TextOf(In("fileAnalysisStatus")),
        vitrine::ViewModelBase::FormatText(QStringLiteral("FileAnalysis.AnalysisCanceled"), Analysis().ElapsedText()));
}

// Opening the panel before the AI service was tested says so on the session's status and opens
// the AI settings; a passing test there answers it, and the notice leaves the status.
TEST_F(FileAnalysisPanelTest, APassingTestClearsTheNoticeToTestTheServiceFirst)
{
    ASSERT_TRUE(m_tool.Ok());
    ASSERT_NE(Open(true), nullptr);
    m_root->CloseConnectionPanelCommand()->Execute();
    ASSERT_FALSE(m_root->AiSettings()->IsConfigurationVerified());
    Trigger("menuFileAnalysis");
    EXPECT_FALSE(m_root->IsFileAnalysisOpen());
    const QString notice = vitrine::AiSettingsViewModel::VerificationRequiredNoticeMessage().Key();
    ASSERT_EQ(Session().StatusMessage().Key(), notice);

    VerifyTool();
    EXPECT_NE(Session().StatusMessage().Key(), notice) << Session().Status().toStdString();
    Trigger("menuFileAnalysis");
    EXPECT_TRUE(m_root->IsFileAnalysisOpen());
}
