// The host export panel: its list read through a session on the loopback TN5250 host, the
// filters, sorting and selection, the export's request and results (from a stand-in exporter),
// and the whole road with the real exporter against the FTP host of the same host library.

#include "shared_hosts.h"

#include "keel/automation/host_command_text.h"
#include "keel/ftp/spool_command_text.h"
#include "keel/ftp/spooled_file_exporter.h"
#include "keel/terminal/source_screen_reader.h"
#include "testing/ftphost/ftp_host_faults.h"
#include "vitrine/spool_export/host_export_view_model.h"

#include <QDir>
#include <QTemporaryDir>

namespace vitrine {
namespace {

using platform::LocalizedMessage;
using sharedhosts::SharedHosts;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Expected texts are looked up by key in the current language, so the tests do not repeat the
// wording.
QString Text(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

// Answers with the result it is given (or throws), and keeps the request it got.
class StandInExporter : public keel::ISpooledFileExporter {
public:
    // The request is stored before anything can throw, so a failing run can still be inspected.
    // Progress is reported once, as file 1 of the number requested, and only when a receiver was
    // passed.
    QCoro::Task<keel::SpooledFileExportResult> ExportAsync(keel::SpooledFileExportRequest request,
        keel::SpoolExportProgressReceiver progress, platform::CancellationToken) override
    {
        requests.append(request);
        if (progress)
            progress(keel::SpooledFileExportProgress(1, int(request.SpooledFiles().size()),
                LocalizedMessage::Create(QStringLiteral("SpoolExport.Starting"), {QStringLiteral("QPRINT")})));
        // Thrown inside the coroutine, the exception reaches whoever awaits the task. The pointer
        // stays set, so later runs fail too until a test changes it.
        if (failure)
            std::rethrow_exception(failure);
        co_return result;
    }

    // One entry per call, in call order; the size tells how often the panel started an export.
    QList<keel::SpooledFileExportRequest> requests;
    keel::SpooledFileExportResult result;
    std::exception_ptr failure;
};

// Name, number and job name together tell rows apart, and the list keeps the order of the items,
// so two results can be compared as sort orders.
QStringList Names(const QList<HostExportItemViewModel*>& items)
{
    QStringList names;
    for (const HostExportItemViewModel* item : items)
        names.append(item->Name() + u'/' + QString::number(item->Number()) + u'/' + item->JobName());
    return names;
}

class HostExportViewModelTest : public ::testing::Test {
protected:
    // The panel holds a pointer to the session, so it is destroyed before the session is disposed.
    // A test's local SharedHosts is already gone by then, as the test body ends before TearDown.
    void TearDown() override
    {
        m_panel.reset();
        testsupport::Run(m_session.DisposeAsync());
    }

    // Replaces the panel of an earlier call, whose reference then dangles. With a null exporter
    // the panel uses the real one, which connects to the given port.
    HostExportViewModel& Panel(std::shared_ptr<keel::ISpooledFileExporter> exporter, int port = 21)
    {
        m_panel = std::make_unique<HostExportViewModel>(&m_session, std::move(exporter), port);
        return *m_panel;
    }

    // A failed ASSERT leaves this helper alone; the calling test goes on, which is why a test that
    // indexes the rows may check the counts again.
    void Load(HostExportViewModel& panel)
    {
        testsupport::Run(panel.LoadListAsync(), std::chrono::seconds(60));
        ASSERT_TRUE(panel.ResultSucceeded()) << panel.ResultText().toStdString();
    }

    // Declared before m_panel, so that it is also destroyed after it.
    TerminalSessionViewModel m_session;
    std::unique_ptr<HostExportViewModel> m_panel;
};

TEST_F(HostExportViewModelTest, ListsFiltersSortsAndSelectsTheHostsSpooledFiles)
{
    SharedHosts hosts;
    HostExportViewModel& panel = Panel(std::make_shared<StandInExporter>());
    panel.Open();
    // Opened without a connection, the panel says so and does not offer to read the list.
    EXPECT_EQ(panel.Status(), Text(HostExportViewModel::NotConnectedKey));
    EXPECT_FALSE(panel.CanLoadList());
    // With nothing selected the preview is made from a placeholder file name and number, with the
    // extension of the initial format, PDF.
    EXPECT_EQ(panel.OutputNamePreview(),
        ViewModelBase::FormatText(
            QString::fromLatin1(HostExportViewModel::OutputNameKey), QStringLiteral("SPOOLFILE_000000_1.pdf")));
    hosts.Connect(m_session);
    EXPECT_TRUE(panel.CanLoadList());
    panel.Open();
    EXPECT_EQ(panel.Status(),
        ViewModelBase::FormatText(QString::fromLatin1(HostExportViewModel::ReadyKey), QStringLiteral("*CURRENT")));

    Load(panel);
    // AllItems holds the whole list whatever the filters say, while Items holds the rows shown.
    EXPECT_EQ(panel.AllItems().size(), 25);
    EXPECT_EQ(panel.ResultText(),
        ViewModelBase::FormatText(
            QString::fromLatin1(HostExportViewModel::ListSummaryKey), QStringLiteral("*CURRENT"), 25, 1));
    // By default neither the open file nor the two job logs.
    EXPECT_EQ(panel.Items()->Count(), 22);
    for (const HostExportItemViewModel* item : panel.VisibleItems()) {
        EXPECT_FALSE(item->IsSpecialType());
        EXPECT_FALSE(item->HasReservedName());
    }
    // The two switches act separately: 22 rows plus the two job logs give 24, and the open file
    // makes 25. Both are then set back, so the steps below start from 22 again.
    panel.SetShowReservedNameEntries(true);
    EXPECT_EQ(panel.Items()->Count(), 24);
    panel.SetHideSpecialEntries(false);
    EXPECT_EQ(panel.Items()->Count(), 25);
    panel.SetHideSpecialEntries(true);
    panel.SetShowReservedNameEntries(false);

    // The filter looks at the device or queue, ignoring case.
    panel.SetTextFilter(QStringLiteral(" prt01 "));
    // The filter was typed in lower case with a space at each end; the spaces must not count as
    // part of the text.
    EXPECT_EQ(panel.Items()->Count(), 5) << "QPADEV0001's five printed files, its open one hidden";
    panel.SetTextFilter(QString());

    // Sorting: the same column twice reverses; another starts ascending.
    panel.SortCommand()->Execute(6);
    QList<int> pages;
    for (const HostExportItemViewModel* item : panel.VisibleItems())
        pages.append(item->View2Count60());
    EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
    // Sort columns are numbered from 1 and captions from 0, so column 6 has caption 5.
    EXPECT_TRUE(panel.SortCaptions()[5].endsWith(QString::fromUtf8(HostExportViewModel::AscendingMark)));
    const QStringList ascending = Names(panel.VisibleItems());
    panel.SortCommand()->Execute(6);
    EXPECT_TRUE(panel.SortDescending());
    // Descending must be the exact mirror of ascending, ties included. A second stable sort with
    // the comparison turned round would keep tied rows in their old order and fail here.
    QStringList reversed = Names(panel.VisibleItems());
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, ascending);
    EXPECT_TRUE(panel.SortCaptions()[5].endsWith(QString::fromUtf8(HostExportViewModel::DescendingMark)));
    // The list is descending at this point, so a new column has to reset the direction and not
    // just the key.
    panel.SortCommand()->Execute(4);
    EXPECT_FALSE(panel.SortDescending());
    EXPECT_EQ(panel.VisibleItems().front()->JobName(), QStringLiteral("NIGHTLY"));

    // Select all takes only what is shown.
    EXPECT_TRUE(panel.SelectAllCommand()->Execute());
    // Counted over AllItems and not the visible rows, so a hidden file selected by mistake would
    // raise the sum above 22, up to 25.
    int selected = 0;
    for (const HostExportItemViewModel* item : panel.AllItems())
        selected += item->IsSelected() ? 1 : 0;
    EXPECT_EQ(selected, 22);
    // With all the shown rows selected there is nothing left to add, so the command is off
    // although three hidden files are unselected.
    EXPECT_FALSE(panel.CanSelectAll());
    EXPECT_TRUE(panel.SelectionSummary().startsWith(
        ViewModelBase::FormatText(QString::fromLatin1(HostExportViewModel::SelectedCountKey), 22, 22)));
    EXPECT_TRUE(panel.SelectNoneCommand()->Execute());
    EXPECT_FALSE(panel.CanSelectNone());
    // The FTP user is missing here as well, but the empty selection is named first. Once a row is
    // selected below, the message moves on to the user.
    EXPECT_EQ(panel.ValidationMessage().Key(), QLatin1String(HostExportViewModel::NothingSelectedKey));
    panel.VisibleItems()[2]->SetIsSelected(true);
    panel.SetFormat(keel::SpoolExportFormat::Workbook);
    // The preview now follows the selected file: its entry's key with the extension of the chosen
    // format.
    EXPECT_TRUE(panel.OutputNamePreview().contains(panel.VisibleItems()[2]->Entry().Key() + QStringLiteral(".xlsx")));
    EXPECT_EQ(panel.ValidationMessage().Key(), QLatin1String(HostExportViewModel::NoFtpUserKey));
}

// The limit is 10 characters and the user name has 11. The refusal comes back as an ordinary
// result with the limit in its text, and not as an exception.
TEST_F(HostExportViewModelTest, RefusesAnElevenCharacterSelectionBeforeAnythingIsTyped)
{
    SharedHosts hosts;
    HostExportViewModel& panel = Panel(std::make_shared<StandInExporter>());
    hosts.Connect(m_session);
    // Taken after connecting, so the traffic of signing on is not counted; a single record more
    // would show that the panel had sent something.
    const int before = m_session.TraceBuffer()->TotalCount();
    panel.SetUser(QStringLiteral("ABCDEFGHIJK"));
    testsupport::Run(panel.LoadListAsync());
    EXPECT_FALSE(panel.ResultSucceeded());
    EXPECT_EQ(panel.ResultText(),
        ViewModelBase::FormatText(QString::fromLatin1(keel::HostCommandText::SelectionTooLongKey), 10));
    EXPECT_EQ(m_session.TraceBuffer()->TotalCount(), before) << "nothing went to the host";
    EXPECT_FALSE(panel.IsBusy());
}

// The password has to reach the exporter's request and be gone from the panel afterwards, so both
// ends are checked.
TEST_F(HostExportViewModelTest, StartsAnExportWithThePasswordTakenOutAndShowsTheFirstFailure)
{
    SharedHosts hosts;
    auto exporter = std::make_shared<StandInExporter>();
    HostExportViewModel& panel = Panel(exporter, 2121);
    hosts.Connect(m_session);
    Load(panel);
    panel.VisibleItems()[0]->SetIsSelected(true);
    panel.VisibleItems()[1]->SetIsSelected(true);
    // Folder and user are given with spaces around them; the request below must carry them
    // trimmed, with the user's lower case kept.
    panel.SetTargetFolder(QStringLiteral("  /tmp/out  "));
    panel.SetFtpUser(QStringLiteral(" testusr "));
    panel.SetFtpPassword(QStringLiteral("TESTPSW"));
    panel.SetFormat(keel::SpoolExportFormat::Workbook);
    panel.SetSecondOptionOff(false);
    panel.SetExportFlag2(true);
    panel.SetExportFlag4(true);
    ASSERT_TRUE(panel.CanExport());

    // Copies taken before the run, in the order shown, which is also the order the request must
    // list them in.
    const keel::HostObjectListEntry first = panel.VisibleItems()[0]->Entry();
    const keel::HostObjectListEntry second = panel.VisibleItems()[1]->Entry();
    // One file of each outcome: the first has a path and no message, the second no path but a
    // message, a detail and a command. A single failure is enough to make the whole result
    // unsuccessful.
    exporter->result = keel::SpooledFileExportResult(
        {keel::SpooledFileExportItem(first, QStringLiteral("/tmp/out/A.xlsx"), std::nullopt, QString(), std::nullopt),
            keel::SpooledFileExportItem(second, std::nullopt,
                LocalizedMessage::Create(QStringLiteral("SpoolExport.FileExists"), {QStringLiteral("B.xlsx")}),
                QStringLiteral("detail"), QStringLiteral("RMVLNK OBJLNK('/tmp/spool_B.txt')"))});
    testsupport::Run(panel.RunExportAsync());

    ASSERT_EQ(exporter->requests.size(), 1);
    const keel::SpooledFileExportRequest& request = exporter->requests.front();
    // The test gives the panel no host name, so this address comes from the session's connection;
    // the port is the one passed to Panel.
    EXPECT_EQ(request.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(request.Port(), 2121);
    EXPECT_EQ(request.User(), QStringLiteral("testusr"));
    EXPECT_EQ(request.Password(), QStringLiteral("TESTPSW"));
    EXPECT_EQ(request.OutputFolder(), QStringLiteral("/tmp/out"));
    EXPECT_EQ(request.SpooledFiles(), (QList<keel::HostObjectListEntry>{first, second}));
    // WholeLines is what SetSecondOptionOff(false) stands for. Whatever the test did not set comes
    // from the panel's defaults, so a changed default shows up here too.
    EXPECT_EQ(request.Options(),
        keel::SpooledFileExportOptions(keel::SpoolExportFormat::Workbook, keel::SpoolPdfSource::Local,
            keel::SpoolTableLayout::WholeLines, true, true, true, true));

    EXPECT_EQ(panel.FtpPassword(), QString()) << "the password is not kept";
    EXPECT_FALSE(panel.ResultSucceeded());
    // The failure leads the text, ahead of the count of exported files, so the user reads first
    // what went wrong.
    EXPECT_TRUE(panel.ResultText().startsWith(
        ViewModelBase::FormatText(QStringLiteral("SpoolExport.FileExists"), QStringLiteral("B.xlsx"))));
    EXPECT_TRUE(panel.ResultText().contains(
        ViewModelBase::FormatText(QString::fromLatin1(HostExportViewModel::ExportedCountKey), 1)));
    // The command that came with the failed item must be in the result's text, while its detail is
    // kept apart in ResultDetail.
    EXPECT_TRUE(panel.ResultText().contains(QStringLiteral("RMVLNK OBJLNK('/tmp/spool_B.txt')")));
    EXPECT_EQ(panel.ResultDetail(), QStringLiteral("detail"));
    EXPECT_FALSE(panel.IsBusy());
    EXPECT_EQ(panel.ProgressText(), QString());
}

// An exception from the exporter must end up in the panel's result and not escape RunExportAsync.
// Two kinds are tried: one with plain text and one that carries a localized message.
TEST_F(HostExportViewModelTest, ShowsARunThatEndsWithAFailureAsItsResult)
{
    SharedHosts hosts;
    auto exporter = std::make_shared<StandInExporter>();
    HostExportViewModel& panel = Panel(exporter);
    hosts.Connect(m_session);
    Load(panel);
    panel.VisibleItems()[0]->SetIsSelected(true);
    panel.SetFtpUser(QStringLiteral("TESTUSR"));
    panel.SetFtpPassword(QStringLiteral("TESTPSW"));
    // One row over the limit named in the text. This text is not localized, so it appears
    // unchanged inside the panel's own failure message.
    exporter->failure = std::make_exception_ptr(
        platform::ArgumentError(QStringLiteral("'Listing' holds 1048577 rows; the grid holds 1048576.")));
    testsupport::Run(panel.RunExportAsync());
    EXPECT_FALSE(panel.ResultSucceeded());
    EXPECT_EQ(panel.ResultText(),
        ViewModelBase::FormatText(QString::fromLatin1(HostExportViewModel::ExportFailedKey),
            QStringLiteral("'Listing' holds 1048577 rows; the grid holds 1048576.")));
    // The detail opens with the exception's type name, without its namespace.
    EXPECT_TRUE(panel.ResultDetail().startsWith(QStringLiteral("ArgumentError")));
    // A run that throws clears the password as well, so it is set again before the second run.
    EXPECT_EQ(panel.FtpPassword(), QString());

    // A report beyond a worksheet is told in the user's language, with its name and counts.
    const platform::LocalizedMessage tooLong
        = platform::LocalizedMessage::Create(QString::fromLatin1(keel::SpooledFileExporter::TooManyRowsKey),
            {QStringLiteral("QPRINT"), QStringLiteral("1,048,577"), QStringLiteral("1,048,576")});
    exporter->failure = std::make_exception_ptr(keel::SpoolWorkbookLimitError(tooLong));
    panel.SetFtpPassword(QStringLiteral("TESTPSW"));
    testsupport::Run(panel.RunExportAsync());
    const QString told = ViewModelBase::MessageText(tooLong);
    // Checks the expected text itself: if the translation dropped an argument, the comparison
    // below would still pass, as both sides would lack it.
    EXPECT_TRUE(told.contains(QStringLiteral("QPRINT")) && told.contains(QStringLiteral("1,048,577"))
        && told.contains(QStringLiteral("1,048,576")))
        << qPrintable(told);
    EXPECT_EQ(
        panel.ResultText(), ViewModelBase::FormatText(QString::fromLatin1(HostExportViewModel::ExportFailedKey), told));
}

// The whole road: the list through the session, the export through the FTP host, both over
// one host library; the host keeps none of its copies.
TEST_F(HostExportViewModelTest, ExportsTheListedFilesThroughTheFtpHostOfTheSameLibrary)
{
    SharedHosts hosts;
    // No exporter is passed, so the real one runs against the FTP host's port.
    HostExportViewModel& panel = Panel(nullptr, hosts.Ftp().Port());
    hosts.Connect(m_session);
    Load(panel);
    // The rows picked below go up to index 15, so the counts are asserted before they are indexed.
    ASSERT_EQ(panel.AllItems().size(), 25);
    ASSERT_EQ(panel.Items()->Count(), 22);
    const QTemporaryDir folder;
    panel.SetTargetFolder(folder.path());
    panel.SetFtpUser(QStringLiteral("TESTUSR"));
    QStringList expected;
    for (int i : {0, 7, 15})
        panel.VisibleItems()[i]->SetIsSelected(true);
    // The three files are selected once, before the loop, and must stay selected through each run.
    // The password is given again every time, because a run clears it. Three files in three
    // formats make nine expected names.
    for (const keel::SpoolExportFormat format :
        {keel::SpoolExportFormat::Pdf, keel::SpoolExportFormat::Workbook, keel::SpoolExportFormat::Text}) {
        panel.SetFormat(format);
        panel.SetFtpPassword(QStringLiteral("TESTPSW"));
        testsupport::Run(panel.RunExportAsync(), std::chrono::seconds(60));
        EXPECT_TRUE(panel.ResultSucceeded())
            << panel.ResultText().toStdString() << " " << panel.ResultDetail().toStdString();
        EXPECT_TRUE(panel.ResultText().startsWith(
            ViewModelBase::FormatText(QString::fromLatin1(HostExportViewModel::ExportedKey), 3,
                Text(format == keel::SpoolExportFormat::Pdf           ? HostExportViewModel::FormatPdfKey
                        : format == keel::SpoolExportFormat::Workbook ? HostExportViewModel::FormatWorkbookKey
                                                                      : HostExportViewModel::FormatTextKey))));
        for (int i : {0, 7, 15})
            expected.append(keel::SpooledFileExporter::FileName(panel.VisibleItems()[i]->Entry(), format));
    }
    // entryList returns the names sorted, while expected was filled format by format, so it is
    // sorted before comparing. Equality also rules out surplus files in the folder.
    QStringList written = QDir(folder.path()).entryList(QDir::Files);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(hosts.Library().streamFiles.isEmpty()) << "the FTP host keeps no copy";

    // A refused copy: the first failure is shown and the password is gone all the same.
    hosts.Ftp().State().faults.insert(ftphost::FtpHostFault::CopySpooledFileRefused);
    // The format is still Text from the loop's last round, and the same three files are still
    // selected.
    panel.SetFtpPassword(QStringLiteral("TESTPSW"));
    panel.SetExportFlag4(true);
    testsupport::Run(panel.RunExportAsync(), std::chrono::seconds(60));
    EXPECT_FALSE(panel.ResultSucceeded());
    // Row 0 is the first of the three selected files, so the result must open with its name and
    // the host's reply for it.
    const HostExportItemViewModel* firstSelected = panel.VisibleItems()[0];
    EXPECT_TRUE(panel.ResultText().startsWith(
        ViewModelBase::FormatText(QStringLiteral("SpoolExport.CopyRefused"), firstSelected->Name(),
            QStringLiteral("550 CPF3309: No files named %1 are active.").arg(firstSelected->Name()))))
        << panel.ResultText().toStdString();
    EXPECT_EQ(panel.FtpPassword(), QString());
}

// Typing a command to read the list would disturb an editor in use, so LoadListAsync must refuse
// there and leave the screen as it is.
TEST_F(HostExportViewModelTest, LeavesAnOpenEditorAndItsLinesAlone)
{
    SharedHosts hosts(QStringLiteral("seu"));
    HostExportViewModel& panel = Panel(nullptr);
    hosts.Connect(m_session);
    keel::TerminalEmulator* emulator = m_session.Terminal();
    // Checked first, since on another screen the refusal below would prove nothing about the
    // editor.
    ASSERT_TRUE(keel::SourceScreenReader::IsSourceEditScreen(emulator->Screen()));
    // Takes the first field of 40 or more characters, which leaves ample room for the 16 typed
    // below.
    const QList<keel::ScreenFieldPtr> fields = emulator->Screen().Fields();
    const auto line
        = std::find_if(fields.begin(), fields.end(), [](const keel::ScreenFieldPtr& f) { return f->Length() >= 40; });
    ASSERT_NE(line, fields.end());
    emulator->SetCursorPosition((*line)->DataStart());
    // Emptied first, so that the field holds the typed text alone and can be compared as a whole
    // at the end.
    emulator->EraseToEndOfField();
    ASSERT_EQ(emulator->TypeText(QStringLiteral("// not saved yet")), keel::EditResult::Ok);
    // The text went straight into the emulator, so the session is refreshed before its state is
    // read.
    m_session.RefreshStatus();
    // The precondition that matters: a command line alone would make this screen look ready for a
    // command, so the refusal has to come from recognising the editor.
    ASSERT_TRUE(m_session.HasCommandLine()) << "the editor's screen has a command line too";

    testsupport::Run(panel.LoadListAsync());
    EXPECT_FALSE(panel.ResultSucceeded());
    EXPECT_EQ(panel.ResultText(), Text(TerminalSessionViewModel::AutomationEditorOpenKey));
    // Both the screen and the unsaved text are compared, as a command sent and then backed out of
    // could return to the editor with the line lost.
    EXPECT_TRUE(keel::SourceScreenReader::IsSourceEditScreen(emulator->Screen()));
    EXPECT_EQ(emulator->Screen().FieldText(**line).trimmed(), QStringLiteral("// not saved yet"));
}

} // namespace
} // namespace vitrine
