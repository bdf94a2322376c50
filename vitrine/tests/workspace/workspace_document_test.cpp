// The workspace's core over a settings file of its own: the undo history of whole-document
// snapshots, loads that fail and loads that leave records out, the layout and the recent files
// as they read back from the settings file, zoom and focus mode.

#include "workspace_fixtures.h"

#include "keel/settings/settings_store.h"
#include "loupe/document/model_document_store.h"
#include "loupe/tests/document/document_fixtures.h"

#include <QSignalSpy>

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using vitrine::DataModelWorkspaceViewModel;
using namespace workspacetest;

namespace {

// Drives the view model through edits, loads and restarts and reads back its state, the settings
// file and the status line. Make builds a workspace over that file; calling it a second time in a
// test stands for a restart, so references from the first call must not be used after it.
// Documents come from ModelDocumentStore::Serialize, which lets a test load exact text and compare
// it with what SerializeModel gives. The recent files are written a little after a load, so a test
// reading the file has to wait for them.
class WorkspaceDocument : public WorkspaceFixture { };

// The history holds at most 25 snapshots, so the 26th edit pushes out the oldest one.
TEST_F(WorkspaceDocument, TwentySixEditsKeepTwentyFiveSnapshotsAndUndoRedoRestoresTheText)
{
    DataModelWorkspaceViewModel& vm = Make();
    const loupe::TableNodePtr node = AddTable(vm, HostTable(QStringLiteral("CUST"), {QStringLiteral("CUSNO")}));
    // Drops the step that adding the table recorded, so that only the loop's edits are counted.
    vm.ClearHistory();
    // The colour differs from the previous one on every pass, so each call is a real edit: 2 for i
    // = 1, 8 for i = 7, 1 for i = 8 and at last 3 for i = 26.
    for (int i = 1; i <= 26; ++i)
        vm.SetTableColor(node, i % 8 + 1);
    EXPECT_EQ(vm.Document()->UndoCount(), 25);
    EXPECT_FALSE(vm.CanRedo());

    const QString before = vm.SerializeModel();
    vm.Undo();
    EXPECT_NE(vm.SerializeModel(), before);
    EXPECT_EQ(vm.Status(), Text(DataModelWorkspaceViewModel::UndoneKey));
    vm.Redo();
    EXPECT_EQ(vm.SerializeModel(), before) << "redo gives back the exact document";
    EXPECT_TRUE(vm.IsModified());

    // A new edit after an undo leaves nothing to redo.
    vm.Undo();
    ASSERT_TRUE(vm.CanRedo());
    // The undo went back to the colour of i = 25, which is 2, so 3 is a change again. The table is
    // fetched anew because an undo puts a whole document back.
    vm.SetTableColor(vm.Tables().first(), 3);
    EXPECT_FALSE(vm.CanRedo());
}

// Opening the outer edit takes the snapshot; everything until its end belongs to that one undo
// step.
TEST_F(WorkspaceDocument, NestedEditsRecordOneSnapshotAndAScopeEndsOnce)
{
    DataModelWorkspaceViewModel& vm = Make();
    {
        vitrine::EditScope outer = vm.BeginEdit();
        vitrine::EditScope inner = vm.BeginEdit();
        inner.Dispose();
        // The second Dispose must do nothing. If it closed the outer edit as well, the next
        // RecordUndoSnapshot would take a snapshot and the count would be 2.
        inner.Dispose();
        vm.RecordUndoSnapshot();
        EXPECT_EQ(vm.Document()->UndoCount(), 1) << "the outer edit is still open";
    }
    // The block has closed the outer edit, so this call records a snapshot of its own.
    vm.RecordUndoSnapshot();
    EXPECT_EQ(vm.Document()->UndoCount(), 2);
}

TEST_F(WorkspaceDocument, AFailedLoadKeepsTablesPathAndHistory)
{
    DataModelWorkspaceViewModel& vm = Make();
    const QString good = loupe::ModelDocumentStore::Serialize(
        fixtures::GoldenModel(), QString(), QStringLiteral("SALES"), loupe::ViewStateDto(), loupe::ReportOptionsDto());
    ASSERT_TRUE(vm.LoadModel(good, m_folder.filePath(QStringLiteral("golden.json"))));
    // One edit after the load gives the history a single step, so the test can tell a kept history
    // from one that was cleared or extended.
    vm.SetTableColor(vm.Tables().first(), 5);
    const QString shown = vm.SerializeModel();

    struct Case {
        const char* name;
        QString text;
        const char* key;
    };
    // The version case edits the serialized text, so it depends on that exact spelling and
    // spacing. If the replacement matched nothing, the text would stay a valid version 3 and the
    // load would succeed.
    const Case cases[] = {
        {"empty", QString(), loupe::ModelDocumentStore::EmptyDocumentKey},
        {"bad JSON", QStringLiteral("{ \"formatVersion\": "), loupe::ModelDocumentStore::UnreadableDocumentKey},
        {"version 4",
            QString(good).replace(QStringLiteral("\"formatVersion\": 3"), QStringLiteral("\"formatVersion\": 4")),
            loupe::ModelDocumentStore::UnsupportedVersionKey},
    };
    for (const Case& c : cases) {
        // The path is a new one, so FilePath below shows that a failed load does not take it over.
        EXPECT_FALSE(vm.LoadModel(c.text, QStringLiteral("/elsewhere.json"))) << c.name;
        EXPECT_EQ(vm.SerializeModel(), shown) << c.name;
        EXPECT_EQ(vm.Tables().size(), 2) << c.name;
        EXPECT_EQ(vm.FilePath(), m_folder.filePath(QStringLiteral("golden.json"))) << c.name;
        EXPECT_EQ(vm.Document()->UndoCount(), 1) << c.name;
        // Only the part of the message before its first placeholder is compared, since the values
        // filled in are not known here.
        EXPECT_TRUE(vm.Status().startsWith(Text(c.key).section(u'{', 0, 0)))
            << c.name << ": " << vm.Status().toStdString();
    }
}

// Opening a document is no edit, its rules included: nothing shows as changed, nothing to
// undo; and the tabs count the entries once they are in step with the tables (a document whose
// entries leave fields out gets entries for them).
TEST_F(WorkspaceDocument, ALoadIsNoEditAndItsTabsCountTheEntriesInStep)
{
    DataModelWorkspaceViewModel& vm = Make();
    const loupe::WorkspaceModel golden = fixtures::GoldenModel();
    // The golden model with all its tables but only its first three entries, so that the load has
    // entries to add.
    const loupe::WorkspaceModel model(
        golden.Source(), golden.Tables(), golden.Relations(), golden.Entries().mid(0, 3), golden.GroupListsOrEmpty());
    const QString text = loupe::ModelDocumentStore::Serialize(
        model, QString(), QStringLiteral("SALES"), loupe::ViewStateDto(), loupe::ReportOptionsDto());
    // Counts every change during the load. IsModified afterwards would not reveal a document that
    // showed as changed for a moment and then went back.
    QSignalSpy modified(vm.Document(), &vitrine::WorkspaceDocument::isModifiedChanged);
    ASSERT_TRUE(vm.LoadModel(text, QStringLiteral("/rules.json")));
    EXPECT_EQ(modified.count(), 0) << "the document never showed as changed";
    EXPECT_FALSE(vm.IsModified());
    EXPECT_FALSE(vm.CanUndo());
    EXPECT_EQ(vm.EntryGroupLists()->Count(), 2);
    // Three entries from the document and four made for the fields it left out. The badge must
    // show this 7, not the 3 that were stored.
    ASSERT_EQ(vm.Entries().size(), 7);
    EXPECT_EQ(vm.BottomPanelTabs()->At(0)->BadgeText(), QStringLiteral("7"));

    // A rule changed afterwards is an edit again.
    vm.AddEntryGroupList(0, QStringLiteral("CUSNO"));
    EXPECT_TRUE(vm.IsModified());
    EXPECT_TRUE(vm.CanUndo());
}

TEST_F(WorkspaceDocument, ALoadTellsWhatItLeftOutAndACaseOnlyLibraryLeavesNoSourceLibrary)
{
    DataModelWorkspaceViewModel& vm = Make();
    // Two nodes over one table: the second is left out, and the status says so.
    const loupe::TableDefinition table = fixtures::Table("CUST", {fixtures::Field("CUSNO")});
    // The source names the library in lower case, while the document is saved under SALES.
    const loupe::WorkspaceModel model(fixtures::Source().WithLibrary(QStringLiteral("sales")),
        {fixtures::Node(table), fixtures::Node(table, 320, 16)}, {}, {});
    const QString text = loupe::ModelDocumentStore::Serialize(
        model, QString(), QStringLiteral("SALES"), loupe::ViewStateDto(), loupe::ReportOptionsDto());
    ASSERT_TRUE(vm.LoadModel(text, QStringLiteral("/doc.json")));
    // The same text is read once more directly, to get the warning the status should end with.
    const loupe::ModelLoadResult loaded = loupe::ModelDocumentStore::Load(text);
    // An empty warning would make the endsWith below true for any status, so it is ruled out
    // first.
    ASSERT_FALSE(loaded.Warning().IsEmpty());
    EXPECT_TRUE(vm.Status().endsWith(vitrine::ViewModelBase::MessageText(loaded.Warning())))
        << vm.Status().toStdString();
    EXPECT_EQ(vm.Library(), QStringLiteral("SALES"));
    EXPECT_EQ(vm.SourceLibrary(), QString()) << "sales and SALES are one library";
    EXPECT_EQ(vm.RecentFiles(), QStringList{QStringLiteral("/doc.json")});

    // A document without a library of its own takes the one its source names.
    vm.NewDocument();
    // The first load left SALES in the box. Emptied here, or the last check would pass without the
    // second load doing anything.
    vm.SetLibrary(QString());
    // With nullopt the document records no library, so the source's own name, sales, is taken and
    // shown in upper case.
    const QString unnamed = loupe::ModelDocumentStore::Serialize(
        model, QString(), std::nullopt, loupe::ViewStateDto(), loupe::ReportOptionsDto());
    ASSERT_TRUE(vm.LoadModel(unnamed, QStringLiteral("/other.json")));
    EXPECT_EQ(vm.Library(), QStringLiteral("SALES")) << "the Library box is not left empty";
}

TEST_F(WorkspaceDocument, PanelSizesZoomAndFocusMode)
{
    struct Size {
        double value, fallback, minimum, expected;
    };
    // Both ends of the range count as valid, up to 900. A size outside is replaced by the default
    // and not moved to the nearest limit: 159 with a minimum of 160 gives 272, and 901 gives 220.
    for (const Size& s : {Size{900, 272, 160, 900}, Size{159, 272, 160, 272}, Size{901, 220, 38, 220}})
        EXPECT_EQ(DataModelWorkspaceViewModel::ValidPanelSize(s.value, s.fallback, s.minimum), s.expected) << s.value;

    DataModelWorkspaceViewModel& vm = Make();
    struct Zoom {
        double set, expected;
    };
    // The zoom is kept between 0.5 and 2.0 and rounded to two decimals, with halves going to the
    // even digit: 1.125 becomes 1.12 and 1.135 becomes 1.14.
    for (const Zoom& z : {Zoom{2.04, 2.0}, Zoom{0.449, 0.5}, Zoom{1.125, 1.12}, Zoom{1.135, 1.14}}) {
        vm.SetZoom(z.set);
        EXPECT_DOUBLE_EQ(vm.ZoomLevel(), z.expected) << z.set;
    }
    vm.ResetZoom();
    // More steps than are needed, to show that zooming in stops at 2.0.
    for (int i = 0; i < 10; ++i)
        vm.ZoomIn();
    EXPECT_DOUBLE_EQ(vm.ZoomLevel(), 2.0);
    EXPECT_EQ(vm.ZoomText(), Format(vitrine::WorkspaceLayout::ZoomTextKey, 200));

    // Focus mode twice with only the right panel shown gives back exactly that panel.
    vm.SetIsLeftPanelVisible(false);
    vm.SetIsBottomPanelVisible(false);
    vm.ToggleFocusMode();
    EXPECT_TRUE(vm.AllPanelsHidden());
    EXPECT_EQ(vm.FocusModeButtonText(), Text(vitrine::WorkspaceLayout::LeaveFocusModeKey));
    vm.ToggleFocusMode();
    EXPECT_FALSE(vm.IsLeftPanelVisible());
    EXPECT_TRUE(vm.IsRightPanelVisible());
    EXPECT_FALSE(vm.IsBottomPanelVisible());
    // From all hidden with nothing remembered, every panel shows.
    vm.SetIsRightPanelVisible(false);
    vm.ToggleFocusMode();
    EXPECT_TRUE(vm.IsLeftPanelVisible() && vm.IsRightPanelVisible() && vm.IsBottomPanelVisible());
}

TEST_F(WorkspaceDocument, LayoutAndRecentFilesReadBackFromTheSettingsFile)
{
    {
        DataModelWorkspaceViewModel& vm = Make();
        vm.SetIsRightPanelVisible(false);
        vm.SetLeftPanelWidth(400);
        vm.SetBottomPanelHeight(500);
        vm.SetIsBottomPanelDetached(true);
        // Twelve new files and one moved to the front make 13 signals, although the list stops
        // growing at ten.
        QSignalSpy recent(&vm, &DataModelWorkspaceViewModel::recentFilesChanged);
        for (int i = 1; i <= 12; ++i)
            vm.AddRecentFile(QStringLiteral("/doc%1.json").arg(i));
        vm.AddRecentFile(QStringLiteral("/doc5.json"));
        EXPECT_EQ(recent.count(), 13) << "HasRecentFiles follows the list";
    }
    // A stored size out of range reads as the default.
    keel::SettingsStore store(SettingsPath());
    // Written before the next workspace is made, because that is when the sizes are read. 901 is
    // one above the limit.
    store.Save(store.Load().WithWorkspaceRightPanelWidth(901));

    DataModelWorkspaceViewModel& vm = Make();
    EXPECT_TRUE(vm.IsLeftPanelVisible());
    EXPECT_FALSE(vm.IsRightPanelVisible());
    EXPECT_EQ(vm.LeftPanelWidth(), 400);
    EXPECT_EQ(vm.RightPanelWidth(), vitrine::WorkspaceLayout::DefaultRightPanelWidth);
    EXPECT_EQ(vm.BottomPanelHeight(), 500);
    EXPECT_TRUE(vm.IsBottomPanelDetached());
    // After twelve files the list runs from doc12 down to doc3. Adding doc5 again moves it to the
    // front instead of listing it twice, so doc12 comes second and the length stays ten.
    ASSERT_EQ(vm.RecentFiles().size(), 10);
    EXPECT_EQ(vm.RecentFiles().first(), QStringLiteral("/doc5.json"));
    EXPECT_EQ(vm.RecentFiles().count(QStringLiteral("/doc5.json")), 1);
    EXPECT_EQ(vm.RecentFiles().at(1), QStringLiteral("/doc12.json"));
    EXPECT_TRUE(vm.HasRecentFiles());
}

// The open does not wait for the settings file: the list is written just after, and kept when
// the program ends before that.
TEST_F(WorkspaceDocument, TheRecentListIsWrittenAfterTheOpenAndStillThereAfterARestart)
{
    // Opens the file anew on each call, so it sees what is really on disk and not what the
    // workspace remembers.
    const auto stored = [this] { return keel::SettingsStore(SettingsPath()).Load().WorkspaceRecentDocuments(); };
    const loupe::TableDefinition table = fixtures::Table("CUST", {fixtures::Field("CUSNO")});
    const QString text = loupe::ModelDocumentStore::Serialize(
        loupe::WorkspaceModel(fixtures::Source(), {fixtures::Node(table)}, {}, {}), QString(),
        QStringLiteral("SHOPLIB"), loupe::ViewStateDto(), loupe::ReportOptionsDto());
    {
        DataModelWorkspaceViewModel& vm = Make();
        ASSERT_TRUE(vm.LoadModel(text, QStringLiteral("/a.json")));
        EXPECT_EQ(stored(), QString()) << "not written inside the open";
        // Waiting gives the postponed write its turn; the check above has shown that it did not
        // happen during the load.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return stored() == QStringLiteral("/a.json"); }));

        // The same file again changes nothing, so the menus keep their items.
        QSignalSpy recent(&vm, &DataModelWorkspaceViewModel::recentFilesChanged);
        ASSERT_TRUE(vm.LoadModel(text, QStringLiteral("/a.json")));
        EXPECT_EQ(recent.count(), 0);

        // The list is now b, a. The rows are watched from here on.
        ASSERT_TRUE(vm.LoadModel(text, QStringLiteral("/b.json")));
        EXPECT_EQ(recent.count(), 1);

        // An older one opened again moves its row alone: the menus over the rows make one item.
        QAbstractItemModel* rows = vm.Document()->RecentFilesList();
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        ASSERT_TRUE(vm.LoadModel(text, QStringLiteral("/c.json")));
        ASSERT_TRUE(vm.LoadModel(text, QStringLiteral("/a.json")));
        // Opening c inserts a row: c, b, a. Opening a removes its row and inserts it at the front:
        // a, c, b. That makes two insertions, one removal and no reset.
        EXPECT_EQ(inserted.count(), 2);
        EXPECT_EQ(removed.count(), 1);
        EXPECT_EQ(reset.count(), 0);
        ASSERT_EQ(rows->rowCount(), 3);
        EXPECT_EQ(rows->index(0, 0).data(vitrine::RecentFilesModel::PathRole).toString(), QStringLiteral("/a.json"));
        EXPECT_EQ(rows->index(2, 0).data(vitrine::RecentFilesModel::PathRole).toString(), QStringLiteral("/b.json"));
    }
    // The program ends before the write was due: it is written as the workspace goes.
    DataModelWorkspaceViewModel& vm = Make();
    // This order existed only in memory when the first workspace was left, since nothing waited
    // for the write after the last load.
    EXPECT_EQ(vm.RecentFiles(),
        (QStringList{QStringLiteral("/a.json"), QStringLiteral("/c.json"), QStringLiteral("/b.json")}));
}

TEST_F(WorkspaceDocument, TextsUpperCaseOnChangeAndANewDocumentKeepsSourceFileAndKind)
{
    DataModelWorkspaceViewModel& vm = Make();
    vm.SetLibrary(QStringLiteral("shoplib"));
    vm.SetSourceName(QStringLiteral("custlf"));
    vm.SetAccessPathReference(QStringLiteral("lib/file"));
    EXPECT_EQ(vm.Library(), QStringLiteral("SHOPLIB"));
    EXPECT_EQ(vm.SourceName(), QStringLiteral("CUSTLF"));
    EXPECT_EQ(vm.AccessPathReference(), QStringLiteral("LIB/FILE"));
    // The title is made of the library and source name as converted, not as typed.
    EXPECT_EQ(vm.DocumentTitle(), Format(DataModelWorkspaceViewModel::TitleKey, QStringLiteral("SHOPLIB/CUSTLF")));
    vm.SetSourceKind(loupe::DocumentSourceKind::SqlView);
    vm.SetSourceFile(QStringLiteral("qsrc"));
    // Starting anew clears what names the document, but keeps where and as what it is written.
    // Although the kind and the file were just changed, the new document counts as unmodified.
    vm.NewDocument();
    EXPECT_EQ(vm.SourceName(), QString());
    EXPECT_EQ(vm.SourceFile(), QStringLiteral("QSRC"));
    EXPECT_EQ(vm.SourceKind(), loupe::DocumentSourceKind::SqlView);
    EXPECT_EQ(vm.FileDisplayName(), Text(DataModelWorkspaceViewModel::UntitledKey));
    EXPECT_FALSE(vm.IsModified());
}

// The options shown in the lists and the values behind them have to follow each other in both
// directions.
TEST_F(WorkspaceDocument, OptionRecordsAndTheirChoices)
{
    DataModelWorkspaceViewModel& vm = Make();
    vm.SetSourceKind(loupe::DocumentSourceKind::SingleFileAlternate);
    EXPECT_EQ(vm.SelectedSourceKindOption(), DataModelWorkspaceViewModel::SourceKindOptions().at(1));
    vm.SetSourceKind(loupe::DocumentSourceKind::Join);
    EXPECT_EQ(vm.SelectedSourceKindOption(), DataModelWorkspaceViewModel::SourceKindOptions().at(2));
    EXPECT_EQ(vm.SourceKindDescription(), Text(vitrine::DocumentSourceKindOption::JoinDescriptionKey));

    vm.SetDuplicateOrder(loupe::DuplicateKeyOrder::Fifo);
    // The two flags share one value, so turning LIFO on replaces FIFO.
    vm.SetIsDuplicateOrderLifo(true);
    EXPECT_EQ(vm.DuplicateOrder(), loupe::DuplicateKeyOrder::Lifo);
    // Turning the FIFO flag off gives no order at all, even though LIFO was the one set.
    vm.SetIsDuplicateOrderFifo(false);
    EXPECT_EQ(vm.DuplicateOrder(), loupe::DuplicateKeyOrder::None);

    const vitrine::FormatKindOption a(loupe::FormatKind::Substring);
    const vitrine::FormatKindOption b(loupe::FormatKind::Substring);
    // Equality goes by the kind an option stands for, not by the object, and equal options must
    // have equal hashes to work as keys in a hash.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(qHash(a), qHash(vitrine::FieldUsageOption(loupe::FieldUsage(2))));
}

} // namespace

#include "vitrine/workspace/workspace_window_actions.h"

#include <sys/stat.h>

namespace {

// Only a regular file is read: a named pipe (whose opening alone would wait for a writer for
// good) and a device are refused at once, as a document and as a DDS source; a damaged
// document's status quotes no parser's wording.
TEST_F(WorkspaceDocument, OnlyRegularFilesAreReadAndADamagedOneSaysWhereItBreaks)
{
    DataModelWorkspaceViewModel& vm = Make();
    vitrine::WorkspaceWindowActions actions;
    actions.SetViewModel(&vm);
    const QString pipe = m_folder.filePath(QStringLiteral("pipe.datamodel"));
    // An ASSERT, since without the pipe the loop would only be testing a path that does not exist.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The device has no end, so reading it to the finish would never return. Both ways in must
    // refuse it and name the path in the status.
    for (const QString& path : {pipe, QStringLiteral("/dev/zero")}) {
        EXPECT_FALSE(actions.openRecent(path));
        EXPECT_EQ(vm.Status(), Format(vitrine::WorkspaceWindowActions::NotAFileKey, path));
        EXPECT_FALSE(actions.importDds(QUrl::fromLocalFile(path)));
        EXPECT_EQ(vm.Status(), Format(vitrine::WorkspaceWindowActions::NotAFileKey, path));
    }

    const QString damaged = m_folder.filePath(QStringLiteral("damaged.datamodel"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside the array of tables, which leaves the parser a definite place to
    // report.
    file.write("{\"formatVersion\": 3, \"tables\": [");
    // Closed before it is opened as a document, so that the bytes are in the file by then.
    file.close();
    EXPECT_FALSE(actions.openRecent(damaged));
    // This is the prefix the JSON library puts on its own messages. The status keeps the position
    // in bytes but not that wording.
    EXPECT_FALSE(vm.Status().contains(QStringLiteral("json.exception"))) << vm.Status().toStdString();
    EXPECT_TRUE(vm.Status().contains(QStringLiteral("byte"))) << vm.Status().toStdString();
}

} // namespace
