// The file analysis panel over real files: the analysis library's fixtures copied into a
// folder, the fake command-line AI tool as the backend, python3-docx reading the export.

#include "vitrine/analysis/file_analysis_view_model.h"

#include "keel/settings/settings_store.h"
#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/anthropic_analysis_backend.h"
#include "loupe/ai/anthropic_client_factory.h"
#include "loupe/ai/command_line_analysis_backend.h"
#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_vault.h"
#include "loupe/tests/analysis/fixture_files.h"
#include "testing/aihost/ai_host.h"
#include "testing/aitool/fake_tool.h"
#include "testsupport/test_pki.h"
#include "vitrine/ai_settings/ai_connection_checks.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/localization_service.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using vitrine::FileAnalysisViewModel;
using vitrine::SourceFileItemViewModel;
using vitrine::ViewModelBase;

namespace {

// Six files chosen for the counts the tests rely on: three programs that can be the main file
// (cusinq.rpg, ORDCLOSE.clle and ordent_fixed.rpgle), two that can only be included, and
// notes.txt, which the scan counts as unknown. Adding or dropping a name here changes the expected
// 6 loaded, 1 unknown and 5 related.
const char* const CoreFixtures[]
    = {"ORDCLOSE.clle", "ORDDSPF.dspf", "CUSTMAST.pf", "cusinq.rpg", "ordent_fixed.rpgle", "notes.txt"};

// Gives each test its own temporary folder holding the scanned "src", the output folder "out" and
// the settings files. A test usually writes sources, calls Verify, builds a panel, sets the folder
// and scans it, sets an instruction and runs the analysis. The panel reads its AI configuration
// from m_form, so Verify may come before or after the panel is built, but it must come before the
// analysis.
class FileAnalysisViewModelTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use m_form and
    // m_settings without checking them.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_tool.Ok());
        QDir(m_dir.path()).mkpath(QStringLiteral("src"));
        loupe::SecretVault::Options options;
        options.folder = m_dir.path();
        // With the platform key store off, the vault works from the test's folder and the run
        // doesn't depend on a key store of the machine.
        options.usePlatformKeyStore = false;
        auto keys = testsupport::Run(loupe::SecretVault::OpenAsync(options));
        m_form = std::make_unique<vitrine::AiSettingsViewModel>(
            std::make_shared<loupe::AiSettingsStore>(m_dir.filePath(QStringLiteral("ai.json"))),
            std::make_shared<loupe::ProtectedSecretStore>(m_dir.filePath(QStringLiteral("secrets.json")), keys));
        m_settings = NewSettings();
    }

    // Each call opens a new store on the same settings.json. Tests read through a fresh one to
    // prove that the panel wrote to disk, which m_settings could not show, as it might answer from
    // memory.
    std::shared_ptr<vitrine::SettingsService> NewSettings() const
    {
        return std::make_shared<vitrine::SettingsService>(
            std::make_shared<keel::SettingsStore>(m_dir.filePath(QStringLiteral("settings.json"))));
    }
    // The panel gets a plain pointer to the form, so it must not outlive the fixture; a panel held
    // in a local of the test is gone before the members are. Settings are shared with m_settings,
    // and results go to "out", beside the scanned folder and not in it, so a later scan does not
    // pick them up.
    std::unique_ptr<FileAnalysisViewModel> Panel()
    {
        return std::make_unique<FileAnalysisViewModel>(m_form.get(),
            std::make_shared<loupe::CommandLineAnalysisBackend>(), m_dir.filePath(QStringLiteral("out")), m_settings);
    }
    QString SourceFolder() const { return m_dir.filePath(QStringLiteral("src")); }
    // The ASSERT needs a void function and leaves just this one, so a test goes on after a file
    // that could not be written. The file is closed on return, which puts its bytes on disk before
    // a scan reads them.
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(QDir(SourceFolder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void CopyCoreFixtures() const
    {
        for (const char* name : CoreFixtures) {
            const QString file = QString::fromLatin1(name);
            // A name without a fixture behind it gets a line of plain text, so the folder holds
            // all six files either way.
            Write(file, QFile::exists(fixtures::Path(file)) ? fixtures::Bytes(file) : QByteArray("just some notes\n"));
        }
    }
    // Uses the form's own connection test, so the tool must be in a mode that succeeds when this
    // is called. Tests with a failing or sleeping tool change its mode afterwards, and those that
    // compare the number of runs take their starting count after this call.
    void Verify()
    {
        m_form->SetToolPath(m_tool.Path());
        testsupport::Run(m_form->TestConnectionAsync());
        ASSERT_TRUE(m_form->IsConfigurationVerified());
    }
    // Keeps the order of the list, so a comparison checks the sorting as well as the names.
    static QStringList Names(const QList<SourceFileItemViewModel*>& files)
    {
        QStringList names;
        for (auto* file : files)
            names.append(file->FileName());
        return names;
    }

    // Declared first and so destroyed last: the stores behind the form and the settings have their
    // files in this folder.
    QTemporaryDir m_dir;
    aitool::FakeTool m_tool;
    std::unique_ptr<vitrine::AiSettingsViewModel> m_form;
    std::shared_ptr<vitrine::SettingsService> m_settings;
};

// Follows the main file through a scan, a choice by the user, a change of kind, a removal and a
// reset.
TEST_F(FileAnalysisViewModelTest, ScanClassifiesPicksTheFirstProgramAndRemembersTheFolder)
{
    CopyCoreFixtures();
    auto panel = Panel();
    // Blanks around a typed path must not break the scan, nor reach the settings: the folder
    // remembered below is compared without them.
    panel->SetFolder(QStringLiteral("  ") + SourceFolder() + QStringLiteral(" "));
    testsupport::Run(panel->ScanFolderAsync());

    // Ordered by name, case ignored; the first program is the main file.
    EXPECT_EQ(Names(panel->Files().ToList()),
        (QStringList{"cusinq.rpg", "CUSTMAST.pf", "notes.txt", "ORDCLOSE.clle", "ORDDSPF.dspf", "ordent_fixed.rpgle"}));
    EXPECT_EQ(Names(panel->MainFileChoices()), (QStringList{"cusinq.rpg", "ORDCLOSE.clle", "ordent_fixed.rpgle"}));
    ASSERT_NE(panel->SelectedFile(), nullptr);
    EXPECT_EQ(panel->SelectedFile()->FileName(), QStringLiteral("cusinq.rpg"));
    EXPECT_EQ(panel->Status(), ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FilesLoaded"), 6));
    // The one unknown file is notes.txt; it is loaded and counted but is not offered as a main
    // file.
    EXPECT_TRUE(
        panel->FilesSummaryText().endsWith(ViewModelBase::FormatText(QStringLiteral("FileAnalysis.UnknownFiles"), 1)));
    EXPECT_EQ(NewSettings()->Current().FileAnalysisFolder(), SourceFolder());

    // The main file is never among the related ones; choosing another ticks it.
    auto* clle = panel->MainFileChoices().at(1);
    // Unticked first, so that the tick seen after the choice can come from nothing but the choice.
    clle->SetIsSelected(false);
    panel->SetSelectedFile(clle);
    EXPECT_TRUE(clle->IsSelected());
    // The refs carry member names without the extension, hence ORDCLOSE and not ORDCLOSE.clle.
    for (const auto& related : panel->RelatedFileRefs())
        EXPECT_NE(related.MemberName(), QStringLiteral("ORDCLOSE"));
    // Six files less the main one; cusinq.rpg, the main file until now, has joined the related
    // ones.
    EXPECT_EQ(panel->RelatedFileRefs().size(), 5);

    // An included-only kind moves the main file to the first remaining choice; removing it too.
    clle->SetKind(loupe::SourceMemberKind::DisplayFile);
    // With ORDCLOSE.clle now a display file, the choices are cusinq.rpg and ordent_fixed.rpgle,
    // and the first of them takes over.
    EXPECT_EQ(panel->SelectedFile()->FileName(), QStringLiteral("cusinq.rpg"));
    panel->RemoveFile(panel->SelectedFile());
    // The removal leaves ordent_fixed.rpgle as the single choice.
    EXPECT_EQ(panel->SelectedFile()->FileName(), QStringLiteral("ordent_fixed.rpgle"));

    // A reset keeps the folder.
    panel->Reset();
    EXPECT_FALSE(panel->HasFiles());
    EXPECT_EQ(panel->SelectedFile(), nullptr);
    // Compared trimmed, because the folder was set with blanks around it and this check is about
    // the reset keeping it.
    EXPECT_EQ(panel->Folder().trimmed(), SourceFolder());
}

// Covers the limit on the number of files from both sides: a scan fills the list up to it and
// reports the rest, while adding a single file to a full list is refused.
TEST_F(FileAnalysisViewModelTest, ScanLoadsSixtyOfSeventyFiveAndAddingMoreIsRefused)
{
    // Two digits with a leading zero make the order by name the order by number: m00.txt to
    // m74.txt. The sixty kept are then m00 to m59, and the last, at index 59, is m59.txt.
    for (int i = 0; i < 75; ++i)
        Write(QStringLiteral("m%1.txt").arg(i, 2, 10, QLatin1Char('0')), "hello\n");
    auto panel = Panel();
    panel->SetFolder(SourceFolder());
    testsupport::Run(panel->ScanFolderAsync());
    EXPECT_EQ(panel->Files().Count(), FileAnalysisViewModel::MaxFiles);
    EXPECT_EQ(panel->Files().At(59)->FileName(), QStringLiteral("m59.txt"));
    // 60 loaded and 15 left make the 75 written.
    EXPECT_EQ(panel->Status(), ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FilesLoadedSomeLeft"), 60, 15));

    // Nothing recognised: no main file, and Analyze says why.
    EXPECT_EQ(panel->SelectedFile(), nullptr);
    // A verified service and an instruction settle the other conditions, so the missing main file
    // is the one reason left for Analyze to be blocked.
    Verify();
    panel->SetInstructionText(QStringLiteral("Look for faults"));
    EXPECT_FALSE(panel->CanAnalyze());
    EXPECT_EQ(panel->AnalyzeBlockedText(), ViewModelBase::Text(QStringLiteral("FileAnalysis.BlockedNoMainFile")));

    // A real program, which would have become a main file choice had there been room. The count
    // stays at 60 and the refusal shows both in the status and as a failure in the banner.
    panel->AddSourceFile(QStringLiteral("late.rpgle"), fixtures::Bytes(QStringLiteral("ordent_fixed.rpgle")));
    EXPECT_EQ(panel->Files().Count(), 60);
    EXPECT_EQ(panel->Status(), ViewModelBase::FormatText(QStringLiteral("FileAnalysis.ListFull"), 60));
    EXPECT_FALSE(panel->IsResultSuccess());
    EXPECT_EQ(panel->ResultBannerText(), panel->Status());
}

// A scan that can't start must not cost the user the list already loaded, nor replace the
// remembered folder.
TEST_F(FileAnalysisViewModelTest, BadFoldersFailWithTheirMessageAndKeepTheList)
{
    auto panel = Panel();
    // Added by hand and not through the folder, so "src" stays empty for the last case and the
    // list has one entry to lose.
    panel->AddSourceFile(QStringLiteral("cusinq.rpg"), fixtures::Bytes(QStringLiteral("cusinq.rpg")));
    const struct {
        QString folder;
        QString message;
    } cases[] = {
        {QStringLiteral("   "), ViewModelBase::Text(QStringLiteral("FileAnalysis.FolderMissing"))},
        {m_dir.filePath(QStringLiteral("absent")),
            ViewModelBase::FormatText(
                QStringLiteral("FileAnalysis.FolderNotFound"), m_dir.filePath(QStringLiteral("absent")))},
        {SourceFolder(), ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FolderEmpty"), SourceFolder())},
    };
    // The cases share one panel, so each also shows that the failure before it left the panel
    // usable.
    for (const auto& c : cases) {
        panel->SetFolder(c.folder);
        testsupport::Run(panel->ScanFolderAsync());
        EXPECT_EQ(panel->Status(), c.message) << c.folder.toStdString();
        EXPECT_EQ(panel->Files().Count(), 1);
        EXPECT_FALSE(panel->IsBusy());
    }
    // Read from disk after all three failures: none of the folders was stored, not even the empty
    // one, which does exist.
    EXPECT_TRUE(NewSettings()->Current().FileAnalysisFolder().isEmpty());
}

// A gigabyte among the sources: the window keeps turning while the files before it are read,
// the scan stops at it naming it and its size, and what was read before stays listed.
TEST_F(FileAnalysisViewModelTest, AScanReadsOffTheWindowAndStopsAtAFileBeyondItsBound)
{
    // The names set the order of reading: a and b come before the oversized c, and d after it.
    // That d.clle is missing from the result shows that the scan stopped at c and did not skip it.
    Write(QStringLiteral("a.rpgle"), fixtures::Bytes(QStringLiteral("ordent_fixed.rpgle")));
    // Some megabytes within the bound: reading and classifying them takes a while.
    QByteArray lines;
    // Stops at the first length of at least 8 MiB, so it goes over by less than one line.
    while (lines.size() < 8 * 1024 * 1024)
        lines += "     C                   EVAL      TOTAL = TOTAL + AMOUNT                      \n";
    Write(QStringLiteral("b.txt"), lines);
    QFile huge(QDir(SourceFolder()).filePath(QStringLiteral("c.txt")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(1) << 30)); // sparse: a gigabyte without the disk
    huge.close();
    Write(QStringLiteral("d.clle"), fixtures::Bytes(QStringLiteral("ORDCLOSE.clle")));

    auto panel = Panel();
    panel->SetFolder(SourceFolder());
    int ticks = 0;
    // The timer fires on this thread's event loop, so it counts just while the loop turns. A scan
    // that read the files on this thread would hold it up and leave the count near zero.
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    // Classifying the megabytes takes most of a minute in the sanitizer build on a busy machine.
    const std::chrono::minutes limit(2);
    testsupport::Run(panel->ScanFolderAsync(), limit);
    ticker.stop();

    // A low bar on purpose: how often the timer fires depends on the speed and load of the
    // machine.
    EXPECT_GE(ticks, 2) << "the window turned while the files were read";
    EXPECT_FALSE(panel->IsBusy());
    EXPECT_EQ(Names(panel->Files().ToList()), (QStringList{QStringLiteral("a.rpgle"), QStringLiteral("b.txt")}));
    EXPECT_EQ(panel->Status(), ViewModelBase::FormatText(QStringLiteral("FileAnalysis.ScanFailed"), SourceFolder()));
    EXPECT_FALSE(panel->IsResultSuccess());
    // The message takes the size in bytes, 1 << 30 = 1073741824, but the bound in megabytes, hence
    // the division.
    EXPECT_TRUE(panel->ErrorDetail().contains(ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FileTooLarge"),
        QStringLiteral("c.txt"), qint64(1) << 30, FileAnalysisViewModel::MaxScannedFileSize / (1024 * 1024))))
        << panel->ErrorDetail().toStdString();
    EXPECT_TRUE(NewSettings()->Current().FileAnalysisFolder().isEmpty()) << "a failed scan keeps no folder";

    // Without it the same folder scans whole.
    ASSERT_TRUE(QFile::remove(huge.fileName()));
    testsupport::Run(panel->ScanFolderAsync(), limit);
    // Three names and not five: a new scan replaces the list, so a.rpgle and b.txt from the
    // stopped scan are not listed twice.
    EXPECT_EQ(Names(panel->Files().ToList()),
        (QStringList{QStringLiteral("a.rpgle"), QStringLiteral("b.txt"), QStringLiteral("d.clle")}));
    EXPECT_EQ(panel->Status(), ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FilesLoaded"), 3));
}

// A link in the folder to what is no file is no source: the scan names it and why.
TEST_F(FileAnalysisViewModelTest, AScanStopsAtALinkToADeviceNamingIt)
{
    Write(QStringLiteral("a.rpgle"), fixtures::Bytes(QStringLiteral("ordent_fixed.rpgle")));
    // Reading this device never reaches an end, and it reports no size that a bound could catch,
    // so the scan has to turn it away by its type before it reads. The name z.txt puts it after
    // a.rpgle, which therefore stays listed.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), QDir(SourceFolder()).filePath(QStringLiteral("z.txt"))));
    auto panel = Panel();
    panel->SetFolder(SourceFolder());
    testsupport::Run(panel->ScanFolderAsync());
    EXPECT_EQ(Names(panel->Files().ToList()), QStringList{QStringLiteral("a.rpgle")});
    EXPECT_EQ(panel->Status(), ViewModelBase::FormatText(QStringLiteral("FileAnalysis.ScanFailed"), SourceFolder()));
    // One message inside another: the reason, that it is not a file, is filled into the text that
    // names the link.
    EXPECT_TRUE(panel->ErrorDetail().contains(ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FileNotRead"),
        QStringLiteral("z.txt"), ViewModelBase::Text(QStringLiteral("FileAnalysis.NotAFile")))))
        << panel->ErrorDetail().toStdString();
}

// One run from the folder to the Word document: the same finding must turn up in the panel, in the
// saved report and in the exported document.
TEST_F(FileAnalysisViewModelTest, AnalysisWithTheToolThenResultFilesAndAWordDocument)
{
    CopyCoreFixtures();
    // One issue, so one finding is expected; its "header" becomes the finding's title.
    const QJsonObject answer{{"summary", "Order entry."},
        {"issueList",
            QJsonArray{QJsonObject{{"riskLevel", "serious"}, {"lnNbr", 12}, {"header", "Unchecked customer"},
                {"analysis", "The customer is not checked."}, {"reasons", "Orders go astray."},
                {"correction", "Check it."}}}},
        {"recommendedSteps", "     C                   EVAL      X = 1"}};
    // The answer goes in as a string of JSON inside "result", not as a nested object, so it is
    // parsed a second time after the tool's own output.
    m_tool.Configure(QJsonObject{{"result", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}});
    Verify();
    auto panel = Panel();
    panel->SetFolder(SourceFolder());
    testsupport::Run(panel->ScanFolderAsync());

    // Blanks alone count as no instruction.
    panel->SetInstructionText(QStringLiteral("   "));
    EXPECT_FALSE(panel->CanAnalyze());
    EXPECT_EQ(panel->AnalyzeBlockedText(), ViewModelBase::Text(QStringLiteral("FileAnalysis.BlockedNoInstruction")));
    panel->SetInstructionText(QStringLiteral("Find faults"));
    ASSERT_TRUE(panel->CanAnalyze());

    testsupport::Run(panel->AnalyzeAsync());
    ASSERT_EQ(panel->Findings().size(), 1) << panel->Status().toStdString();
    EXPECT_EQ(panel->Findings().first().Title(), QStringLiteral("Unchecked customer"));
    EXPECT_TRUE(panel->IsResultSuccess());
    EXPECT_FALSE(panel->IsBusy());
    // The tool was given the main file's lines.
    ASSERT_FALSE(m_tool.Runs().isEmpty());

    panel->SaveResult();
    EXPECT_FALSE(panel->LastSaveMessage().isEmpty()) << panel->Status().toStdString();
    // Saving writes two files. The report is picked by its .md ending, so the test doesn't depend
    // on which of the two names sorts first.
    const QStringList written = QDir(panel->OutputFolder()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 2);
    QFile report(QDir(panel->OutputFolder())
                     .filePath(written.at(0).endsWith(QStringLiteral(".md")) ? written.at(0) : written.at(1)));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray reportBytes = report.readAll();
    // The report begins with the UTF-8 byte order mark and then the heading, which has the member
    // name in capitals and without extension: cusinq.rpg gives CUSINQ. The check is made on the
    // raw bytes, before decoding can hide the mark.
    EXPECT_TRUE(reportBytes.startsWith("\xEF\xBB\xBF# CUSINQ"));
    const QString reportText = QString::fromUtf8(reportBytes);
    EXPECT_TRUE(reportText.contains(QStringLiteral("Unchecked customer")));
    // The report also names the included files, not just the main one.
    EXPECT_TRUE(reportText.contains(QStringLiteral("ORDCLOSE.clle")));

    panel->ExportDocument();
    ASSERT_FALSE(panel->LastDocumentPath().isEmpty()) << panel->Status().toStdString();
    QProcess python;
    // The distribution's interpreter has python-docx; a user's own python3 may lack it.
    python.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                   : QStringLiteral("python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import docx,sys; print('\\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))"),
            panel->LastDocumentPath()});
    // Also false when the interpreter could not be started, so a missing python3 fails here and
    // not in the text checks below.
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QString document = QString::fromUtf8(python.readAllStandardOutput());
    EXPECT_TRUE(document.contains(QStringLiteral("Unchecked customer")));
    // The second name: the member's with the ten-character suffix of the corrected source.
    EXPECT_TRUE(document.contains(QStringLiteral(": CUSINQ_CORRECTED\n"))) << document.toStdString();
}

// The texts stored when they are set follow a switch of the language: the finished run's status
// with the findings summary inside, its banner with the elapsed time, the usage.
TEST_F(FileAnalysisViewModelTest, StoredTextsFollowASwitchOfTheLanguage)
{
    vitrine::LocalizationService* service = vitrine::LocalizationService::Instance();
    // The service is one instance shared by the whole process, so a language left switched would
    // change the texts other tests see. The guard below puts it back even when an ASSERT leaves
    // the test early.
    const int before = service->Language();
    service->SetLanguage(0);
    const auto restore = qScopeGuard([service, before] { service->SetLanguage(before); });
    CopyCoreFixtures();
    Verify();
    auto panel = Panel();
    panel->SetFolder(SourceFolder());
    testsupport::Run(panel->ScanFolderAsync());
    panel->SetInstructionText(QStringLiteral("Find faults"));
    testsupport::Run(panel->AnalyzeAsync());
    // A function and not a stored string: each call builds the text in the language of that
    // moment, so the same comparison serves before and after the switch.
    const auto done = [] {
        return ViewModelBase::FormatText(QStringLiteral("FileAnalysis.AnalysisDone"),
            {ViewModelBase::Text(QStringLiteral("Analysis.FindingsNone"))});
    };
    ASSERT_EQ(panel->Status(), done());
    ASSERT_TRUE(panel->ResultBannerText().startsWith(done()));
    // What follows the message in the banner is the elapsed time in brackets. It is cut off here
    // so that the banner after the switch can be checked for the same time behind the translated
    // message.
    const QString elapsed = panel->ResultBannerText().mid(done().size());
    EXPECT_TRUE(elapsed.startsWith(QStringLiteral(" ("))) << elapsed.toStdString();
    const QString englishUsage = panel->UsageText();

    service->SetLanguage(1);
    EXPECT_EQ(panel->Status(), done());
    EXPECT_EQ(panel->ResultBannerText(), done() + elapsed);
    EXPECT_NE(panel->UsageText(), englishUsage);
    // Compares the part of the translated text before its first placeholder: from a pattern such
    // as "Used: {0} in" that would be "Used: ". The numbers after it need not be known.
    EXPECT_TRUE(panel->UsageText().startsWith(
        ViewModelBase::Text(QStringLiteral("FileAnalysis.Usage")).section(QStringLiteral("{0}"), 0, 0)))
        << panel->UsageText().toStdString();
}

TEST_F(FileAnalysisViewModelTest, AFailingToolIsReportedAndLeavesNothingToSave)
{
    CopyCoreFixtures();
    Verify();
    // Set after Verify, because the connection test needs a tool that answers.
    m_tool.SetMode(QStringLiteral("error-flag"));
    auto panel = Panel();
    panel->SetFolder(SourceFolder());
    testsupport::Run(panel->ScanFolderAsync());
    panel->SetInstructionText(QStringLiteral("Find faults"));
    testsupport::Run(panel->AnalyzeAsync());
    EXPECT_FALSE(panel->IsResultSuccess());
    // The tool's own words under the classified message, not the message again.
    EXPECT_TRUE(panel->ErrorDetail().contains(QStringLiteral("error_during_execution")))
        << panel->ErrorDetail().toStdString();
    // The detail belongs beneath the message, so the status must not repeat it.
    EXPECT_FALSE(panel->Status().contains(panel->ErrorDetail()));
    EXPECT_FALSE(panel->IsBusy());
    EXPECT_TRUE(panel->Findings().isEmpty());

    // Nothing generated: nothing to save or export.
    panel->SaveResult();
    // Both commands check for a result first and put the reason in the status, in place of writing
    // an empty file.
    EXPECT_EQ(panel->Status(), ViewModelBase::Text(QStringLiteral("FileAnalysis.NothingToSave")));
    panel->ExportDocument();
    EXPECT_EQ(panel->Status(), ViewModelBase::Text(QStringLiteral("FileAnalysis.NothingToExport")));
}

// The request before it is sent, with the command-line tool: no count, no limit to raise, a
// preview of the prompt that any change of the inputs closes.
TEST_F(FileAnalysisViewModelTest, ThePreviewShowsThePromptAndClosesWhenTheInputsChange)
{
    CopyCoreFixtures();
    Verify();
    // Taken after the connection test, which may have run the tool itself, so that the comparison
    // below is about the preview alone.
    const auto toolRuns = m_tool.Runs().size();
    auto panel = Panel();
    panel->SetFolder(SourceFolder());
    testsupport::Run(panel->ScanFolderAsync());
    EXPECT_EQ(panel->PreviewWarningText(), ViewModelBase::Text(QStringLiteral("FileAnalysis.BlockedNoInstruction")));
    // Asked for without an instruction, the preview stays shut and its reason moves from the
    // warning to the status.
    testsupport::Run(panel->PreviewPromptAsync());
    EXPECT_FALSE(panel->IsPromptPreviewVisible());
    EXPECT_EQ(panel->Status(), ViewModelBase::Text(QStringLiteral("FileAnalysis.BlockedNoInstruction")));

    panel->SetInstructionText(QStringLiteral("Find faults"));
    // The tool sets its own output limit, so there is nothing here to exceed and no warning to
    // show.
    EXPECT_TRUE(panel->IsWithinTokenLimit());
    EXPECT_TRUE(panel->TokenLimitWarningText().isEmpty());
    EXPECT_EQ(panel->EstimateLimitText(), ViewModelBase::Text(QStringLiteral("AnalysisPanel.EstimateLimitTool")));
    testsupport::Run(panel->CountTokensAsync());
    EXPECT_EQ(panel->Status(), ViewModelBase::Text(QStringLiteral("FileAnalysis.CountNotAvailable")));
    // The measured count is optional: empty means not counted, which differs from a count of zero.
    EXPECT_FALSE(panel->MeasuredInputTokens());

    testsupport::Run(panel->PreviewPromptAsync());
    ASSERT_TRUE(panel->IsPromptPreviewVisible());
    EXPECT_EQ(panel->Status(), ViewModelBase::Text(QStringLiteral("FileAnalysis.PreviewShown")));
    // The main file and the included ones are in it; nothing went to the tool.
    EXPECT_TRUE(panel->PromptPreviewText().contains(QStringLiteral("Find faults")));
    EXPECT_TRUE(panel->PromptPreviewText().contains(QStringLiteral("CUSINQ")));
    EXPECT_TRUE(panel->PromptPreviewText().contains(QStringLiteral("ORDCLOSE")));
    // The prompt is put together in the panel, so a preview costs no run of the tool.
    EXPECT_EQ(m_tool.Runs().size(), toolRuns);

    // An open preview would now show a prompt that differs from the one to be sent, so it is
    // closed, its text cleared and the status says why.
    panel->SetExtraText3(QStringLiteral("Keep it short"));
    EXPECT_FALSE(panel->IsPromptPreviewVisible());
    EXPECT_TRUE(panel->PromptPreviewText().isEmpty());
    EXPECT_EQ(panel->Status(), ViewModelBase::Text(QStringLiteral("FileAnalysis.InputsChanged")));
}

// With the Messages API on the loopback service: the exact count replaces the estimate, a short
// output limit is raised into the AI settings and saved, and the configuration stays verified.
TEST_F(FileAnalysisViewModelTest, TheServiceCountsAndAShortLimitIsRaisedAndSaved)
{
    const testsupport::TestPki pki;
    aihost::AiHost host(pki.Issue({QStringLiteral("localhost")}));
    ASSERT_TRUE(host.Listen());
    host.SetCountReply(aihost::Reply::Count(4321));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the list of authorities in this copy of the configuration, so the host's
    // certificate is accepted through the test authority. The copy goes to both the form's checks
    // and the backend's clients; without it in either, that side's connection would fail.
    tls.setCaCertificates(QSslCertificate::fromData(pki.AuthorityPem(), QSsl::Pem));
    loupe::SecretVault::Options options;
    options.folder = m_dir.path();
    options.usePlatformKeyStore = false;
    // Shared by the form and the backend's credential provider: this is how a key typed into the
    // form reaches the requests the panel sends.
    auto secrets = std::make_shared<loupe::ProtectedSecretStore>(
        m_dir.filePath(QStringLiteral("api-secrets.json")), testsupport::Run(loupe::SecretVault::OpenAsync(options)));
    const QString aiPath = m_dir.filePath(QStringLiteral("api.json"));
    // Declared before the panel, which points to it, and so destroyed after it.
    vitrine::AiSettingsViewModel form(
        std::make_shared<loupe::AiSettingsStore>(aiPath), secrets, std::make_shared<vitrine::AiConnectionChecks>(tls));
    form.SetSelectedProviderIndex(1);
    form.SetSelectedProxyModeIndex(2);
    form.SetBaseAddress(host.BaseAddress());
    form.SetApiKey(QStringLiteral("sk-test-panel-0001"));
    form.SetMaxTokensText(QStringLiteral("16000"));
    testsupport::Run(form.TestConnectionAsync());
    ASSERT_TRUE(form.IsConfigurationVerified()) << form.Status().toStdString();

    CopyCoreFixtures();
    // Enough lines that 16000 output tokens look short.
    QByteArray big;
    for (int i = 0; i < 300; ++i)
        big += "     C                   EVAL      X = X + 1\n";
    // Its name sorts before cusinq.rpg, which makes it the first program and so the main file; the
    // estimate then rests on its 300 lines.
    Write(QStringLiteral("BIGCALC.rpgle"), big);
    FileAnalysisViewModel panel(&form,
        std::make_shared<loupe::AnthropicAnalysisBackend>(std::make_shared<loupe::AnthropicClientFactory>(
            std::make_shared<loupe::AiCredentialProvider>(secrets), tls)),
        m_dir.filePath(QStringLiteral("out")), m_settings);
    panel.SetFolder(SourceFolder());
    testsupport::Run(panel.ScanFolderAsync());
    ASSERT_EQ(panel.SelectedFile()->FileName(), QStringLiteral("BIGCALC.rpgle"));
    panel.SetInstructionText(QStringLiteral("Find faults"));

    EXPECT_FALSE(panel.IsWithinTokenLimit());
    EXPECT_FALSE(panel.TokenLimitWarningText().isEmpty());
    EXPECT_EQ(panel.PreviewWarningText(), panel.TokenLimitWarningText());
    // Taken before the raise, to be compared with what the raise writes to the form and to disk.
    const qint32 recommended = panel.PreparedRequest().RecommendedMaxTokens();
    EXPECT_GT(recommended, 16000);

    testsupport::Run(panel.CountTokensAsync());
    EXPECT_FALSE(panel.IsBusy());
    // The host's count, 4321, is kept as the measured value and takes the place of the estimate in
    // the prepared request.
    ASSERT_EQ(panel.MeasuredInputTokens(), std::optional<qint64>(4321));
    EXPECT_EQ(panel.PreparedRequest().InputTokens(), 4321);
    // Formatted by the default locale, as the panel shows it: with US English that is "4,321".
    EXPECT_TRUE(panel.EstimateSizeText().contains(QLocale().toString(4321)));

    panel.ApplyRecommendedMaxTokens();
    EXPECT_EQ(form.MaxTokensText(), QString::number(recommended));
    // A new store on the same path reads the file itself, so this shows the raised limit was saved
    // and not just typed into the form.
    EXPECT_EQ(loupe::AiSettingsStore(aiPath).Load().MaxTokens(), recommended);
    EXPECT_TRUE(panel.IsWithinTokenLimit());
    EXPECT_TRUE(panel.TokenLimitWarningText().isEmpty());
    // The raise changed what the estimate rests on: the count is asked for again.
    EXPECT_FALSE(panel.MeasuredInputTokens());
    // The raised limit does not undo the verification, so the analysis can start without another
    // connection test.
    EXPECT_TRUE(panel.CanAnalyze());
}

// The form as the user sees it, saved or not, is what both the estimate and the run rest on:
// an output limit typed but not saved reaches the estimate and the service's request alike.
TEST_F(FileAnalysisViewModelTest, TheEstimateAndTheRunUseTheFormsUnsavedSettings)
{
    const testsupport::TestPki pki;
    aihost::AiHost host(pki.Issue({QStringLiteral("localhost")}));
    ASSERT_TRUE(host.Listen());
    const QJsonObject answer{{"summary", "Fine."}, {"issueList", QJsonArray{}}, {"recommendedSteps", ""}};
    host.SetDefault(aihost::Reply::Answer(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(pki.AuthorityPem(), QSsl::Pem));
    loupe::SecretVault::Options options;
    options.folder = m_dir.path();
    options.usePlatformKeyStore = false;
    auto secrets = std::make_shared<loupe::ProtectedSecretStore>(
        m_dir.filePath(QStringLiteral("api-secrets.json")), testsupport::Run(loupe::SecretVault::OpenAsync(options)));
    const QString aiPath = m_dir.filePath(QStringLiteral("api.json"));
    vitrine::AiSettingsViewModel form(
        std::make_shared<loupe::AiSettingsStore>(aiPath), secrets, std::make_shared<vitrine::AiConnectionChecks>(tls));
    form.SetSelectedProviderIndex(1);
    form.SetSelectedProxyModeIndex(2);
    form.SetBaseAddress(host.BaseAddress());
    form.SetApiKey(QStringLiteral("sk-test-panel-0002"));
    form.SetMaxTokensText(QStringLiteral("16000"));
    testsupport::Run(form.TestConnectionAsync());
    ASSERT_TRUE(form.IsConfigurationVerified()) << form.Status().toStdString();
    // Saving puts 16000 on disk first; without that there would be no stored value for the later
    // 24000 in the form to differ from.
    form.SaveCommand()->Execute();
    ASSERT_EQ(loupe::AiSettingsStore(aiPath).Load().MaxTokens(), 16000);

    CopyCoreFixtures();
    FileAnalysisViewModel panel(&form,
        std::make_shared<loupe::AnthropicAnalysisBackend>(std::make_shared<loupe::AnthropicClientFactory>(
            std::make_shared<loupe::AiCredentialProvider>(secrets), tls)),
        m_dir.filePath(QStringLiteral("out")), m_settings);
    panel.SetFolder(SourceFolder());
    testsupport::Run(panel.ScanFolderAsync());
    panel.SetInstructionText(QStringLiteral("Find faults"));
    ASSERT_EQ(panel.PreparedRequest().ConfiguredMaxTokens(), 16000);

    form.SetMaxTokensText(QStringLiteral("24000"));
    EXPECT_EQ(loupe::AiSettingsStore(aiPath).Load().MaxTokens(), 16000) << "not saved";
    // The panel follows the form without being told: the next request it prepares already has the
    // new limit.
    EXPECT_EQ(panel.PreparedRequest().ConfiguredMaxTokens(), 24000);
    ASSERT_TRUE(panel.CanAnalyze()) << panel.AnalyzeBlockedText().toStdString();
    testsupport::Run(panel.AnalyzeAsync());
    // The host records all requests, those of the connection test included. Counting requests
    // share the start of the path but are left out, and the order of arrival is kept, so the run's
    // own limit is the last.
    QList<int> limits;
    for (const aihost::RecordedRequest& request : host.Requests())
        if (request.path.startsWith("/v1/messages") && !request.path.contains("count_tokens"))
            limits.append(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("max_tokens")).toInt());
    // On an empty list the index is -1 and value() gives 0, so a run that sent nothing fails the
    // comparison with the panel's status and does not crash.
    EXPECT_EQ(limits.value(limits.size() - 1), 24000) << panel.Status().toStdString();
}

// A cancelled run says so with its time, shows no failure banner, frees the panel and keeps
// the answer of the run before.
TEST_F(FileAnalysisViewModelTest, ACancelledRunKeepsTheAnswerBefore)
{
    // No issues but some source: the generated source is what the cancelled run must leave in
    // place.
    const QJsonObject answer{
        {"summary", "Fine."}, {"issueList", QJsonArray{}}, {"recommendedSteps", "     C   RETURN"}};
    m_tool.Configure(QJsonObject{{"result", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}});
    CopyCoreFixtures();
    Verify();
    auto panel = Panel();
    panel->SetFolder(SourceFolder());
    testsupport::Run(panel->ScanFolderAsync());
    panel->SetInstructionText(QStringLiteral("Find faults"));
    testsupport::Run(panel->AnalyzeAsync());
    ASSERT_TRUE(panel->HasGeneratedSource()) << panel->Status().toStdString();
    const QString before = panel->GeneratedSource();
    // Clears the first run's success banner, so that the check for no banner at the end speaks of
    // the cancelled run.
    panel->DismissResult();

    m_tool.SetMode(QStringLiteral("sleep"));
    const auto runs = m_tool.Runs().size();
    // Started through the command, which returns while the tool is still at work; waiting for the
    // run to finish would leave nothing to cancel.
    panel->AnalyzeCommand()->Execute();
    ASSERT_TRUE(panel->IsAnalyzing());
    EXPECT_FALSE(panel->CanAnalyze());
    // Waits until the tool has recorded the new run, so the cancel meets a running process and not
    // the preparation before it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_tool.Runs().size() > runs; }, std::chrono::seconds(20)));
    panel->Cancel();
    // Cancel just asks for the end; the panel stays busy until the run has wound down.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !panel->IsBusy(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(panel->IsAnalyzing());
    EXPECT_FALSE(panel->ElapsedText().isEmpty()) << "the time it ran is kept for what follows";
    EXPECT_EQ(panel->Status(),
        ViewModelBase::FormatText(QStringLiteral("FileAnalysis.AnalysisCanceled"), panel->ElapsedText()));
    EXPECT_FALSE(panel->HasResultBanner());
    // The first answer is replaced when a new one arrives, not when a run starts, so a cancel
    // loses nothing.
    EXPECT_EQ(panel->GeneratedSource(), before);
    EXPECT_TRUE(panel->CanAnalyze());
}

} // namespace
