// The data access panel in the main view, offscreen, over a real root view model: the user
// opens it from the Session menu, signs in to a SQLite database through a saved profile and
// unixODBC, runs a query, sorts a numeric column by its header (2 < 10 < 100), shows more
// rows, and exports the result through the save picker; a way around the statement check
// typed into the panel is refused, and the table keeps its rows.

#include "overlay_test_support.h"

#include "keel/settings/profile_store.h"
#include "keel/settings/update_checker.h"
#include "ledger/odbc/odbc_connector.h"
#include "ledger/read_only_sql_check.h"
#include "loupe/ai/ai_settings_store.h"
#include "platform/folders.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/data_access/result_column_comparer.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/toolkit/localization_service.h"

#include <testsupport/leak_pause.h>
#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace overlaytest;
using namespace std::chrono_literals;
using vitrine::AppServices;
using vitrine::DataAccessViewModel;
using vitrine::MainViewModel;

namespace {

// Builds the main view over real view models and a SQLite file reached through ODBC, then drives
// it from the menu to the exported file. SetUp prepares the database, the stored profile and the
// connectors; Open creates the root view model, loads the page and joins the two, so helpers that
// use them work after it. Queries and exports finish later on the event loop, which is why the
// tests wait on conditions instead of reading results at once. The data folder and the AppServices
// guard are shared by the process, so SetUp empties the first and TearDown restores the second.
class DataAccessPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default stores write below this folder, so it is emptied to keep one test's profiles
        // and settings out of the next.
        QDir(platform::ApplicationDataFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(platform::ApplicationDataFolder()));
        m_database = std::make_unique<testsupport::SqliteDatabase>(m_folder.filePath(QStringLiteral("shop.db")));
        // The amounts go in as 10, 2, 100, an order that no sort gives: by value they are 2, 10,
        // 100 and as text 10, 100, 2. The 450 numbers fill two pages of 200 rows and leave 50 that
        // are not loaded.
        m_database->Execute(
            QStringLiteral("CREATE TABLE sortme (amount INTEGER, label VARCHAR(10));"
                           "INSERT INTO sortme VALUES (10, 'ten'), (2, 'two'), (100, 'hundred');"
                           "CREATE TABLE numbers (n INTEGER);"
                           "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 450) "
                           "INSERT INTO numbers SELECT x FROM c;"
                           "CREATE TABLE visits (day DATE, at TIMESTAMP);"
                           "INSERT INTO visits VALUES ('2024-03-15', '2024-03-15 10:26:00');"));
        // The connection string travels in the DatabaseExtra field. The profile is stored at the
        // default path before Open, so the panel finds it when the view models are made.
        keel::ProfileStore().SaveAll(
            {keel::ConnectionProfile()
                    .WithName(QStringLiteral("Shop"))
                    .WithHost(QStringLiteral("shop.example"))
                    .WithUserName(QStringLiteral("CLERK"))
                    .WithDatabaseKind(QStringLiteral("OdbcDsn"))
                    .WithDatabaseExtra(testsupport::SqliteOdbcDriver::ConnectionString(m_database->Path()))
                    .Normalize()});
        // What the desktop program sets up at start: the build's switches and the connector.
        auto guard = std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::Current());
        ledger::RegisterOdbcConnectors(*guard);
        // Open passes no guard along, so it is set here, before any view model exists.
        AppServices::SetDataAccessGuard(guard);
    }

    void TearDown() override
    {
        // The root is null when a test failed before Open built it.
        if (m_root)
            testsupport::Run(m_root->DisposeAsync());
        // Objects queued for deletion are destroyed now, while the test's guard is still in place,
        // and before the warnings are collected.
        WindowHarness::RunDeferredDeletes();
        AppServices::SetDataAccessGuard(m_previousGuard);
        // Taken last, so a QML warning raised while the view is being shut down fails the test
        // too.
        EXPECT_EQ(m_harness.TakeWarnings(), QStringList());
    }

    QQuickItem* Open()
    {
        auto settings = std::make_shared<vitrine::SettingsService>();
        auto checker = std::make_shared<keel::UpdateChecker>(keel::UpdateCheckOptions(QUrl(), QString(), 1s));
        auto* update = new vitrine::UpdateCheckViewModel(settings, checker, keel::VersionNumber({1, 0, 0}));
        m_root = std::make_unique<MainViewModel>(settings, nullptr, 0ms, update);
        m_page
            = m_harness.Load(QStringLiteral("import QtQuick\nimport Bridge\nMainView { width: 1100; height: 1000 }\n"));
        // Reports the QML errors and returns null, which callers test before they use the page.
        if (m_page == nullptr) {
            ADD_FAILURE() << "MainView did not load: " << m_harness.TakeWarnings().join(u'\n').toStdString();
            return nullptr;
        }
        // The page is loaded first and given its view model afterwards, so its bindings also have
        // to cope with none.
        EXPECT_TRUE(m_page->setProperty("viewModel", QVariant::fromValue(m_root.get())));
        // Room for the whole panel, the result grid included.
        m_harness.Window().resize(1100, 1000);
        // Key presses and focus need a window that is really exposed.
        EXPECT_TRUE(WindowHarness::Exposed(m_harness.Window()));
        return m_page;
    }

    QQuickItem& Item(const char* name) { return Require(m_harness, name); }
    // Dereferences the root view model, so it may be called only after Open.
    DataAccessViewModel& Vm() { return *m_root->DataAccess(); }

    bool Idle()
    {
        // False means that the wait ran out while the panel was still busy.
        return testsupport::WaitUntil([&] { return !Vm().IsBusy(); });
    }

    // The panel opened from its menu and signed in with the profile, ready for a statement.
    void OpenConnected()
    {
        // An ASSERT in a helper leaves the helper, not the test. Tests that call this one
        // therefore check HasFatalFailure and return themselves.
        ASSERT_NE(Open(), nullptr);
        QObject* menuItem = FindObject(*m_page, QStringLiteral("menuDataAccess"));
        ASSERT_NE(menuItem, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(menuItem, "trigger"));
        m_root->CloseConnectionPanelCommand()->Execute();
        ASSERT_TRUE(Item("dataAccessPanel").isVisible());
        // Set on the view model instead of typed, because the typing is covered by other tests.
        Vm().SetPassword(QStringLiteral("secret"));
        Vm().ConnectCommand()->Execute();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().IsConnected(); })) << Vm().Status().toStdString();
        // The connection can be reported while the command is still finishing, so the end of the
        // busy state is awaited separately.
        ASSERT_TRUE(Idle());
    }

    // The texts of a column of the grid, in the order the grid shows them.
    QStringList Shown(int column)
    {
        // Reads the model the grid displays, so the order includes the header sort, unlike the
        // rows in the view model.
        auto* sorted = qvariant_cast<QAbstractItemModel*>(Item("dataAccessGrid").property("sorted"));
        QStringList texts;
        // When the cast gives null the list stays empty and the caller's comparison fails, without
        // a crash.
        for (int row = 0; sorted && row < sorted->rowCount(); ++row)
            texts.append(sorted->index(row, column).data().toString());
        return texts;
    }

    // Initialized while the fixture is constructed, before SetUp replaces the guard.
    std::shared_ptr<ledger::DataAccessGuard> m_previousGuard = AppServices::DataAccessGuard();
    testsupport::SqliteOdbcDriver m_driver;
    // Declared before the database, so the database object is gone by the time the folder is
    // deleted.
    QTemporaryDir m_folder;
    std::unique_ptr<testsupport::SqliteDatabase> m_database;
    std::unique_ptr<MainViewModel> m_root;
    // Declared after the root view model and so destroyed before it: the window and its bindings
    // go first.
    QmlHarness m_harness;
    QQuickItem* m_page = nullptr;
};

} // namespace

TEST_F(DataAccessPanelTest, SignsInRunsSortsShowsMoreAndExportsThroughThePicker)
{
    ASSERT_TRUE(ledger::DataFeatureSwitches::Current().DataAccess()) << "a desktop build offers data access";
    ASSERT_NE(Open(), nullptr);
    // From the Session menu.
    QObject* menuItem = FindObject(*m_page, QStringLiteral("menuDataAccess"));
    ASSERT_NE(menuItem, nullptr);
    EXPECT_TRUE(m_root->IsDataAccessAvailable());
    ASSERT_TRUE(QMetaObject::invokeMethod(menuItem, "trigger"));
    QQuickItem& panel = Item("dataAccessPanel");
    ASSERT_TRUE(panel.isVisible());
    // Closed only now, so some panel stays open all along and the keyboard is not sent back
    // to the terminal meanwhile.
    m_root->CloseConnectionPanelCommand()->Execute();
    // The keyboard goes to the panel the user sees.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        // Focus moves through the event loop, and there may be no focused item until it arrives.
        QQuickItem* focused = m_harness.Window().activeFocusItem();
        return focused && focused->objectName() == QStringLiteral("dataAccessProfile");
    }));
    EXPECT_TRUE(Item("dataAccessBadge").isVisible()) << "a read-only build";
    EXPECT_EQ(TextOf(Item("dataAccessStatus")), Text(DataAccessViewModel::ReadyKey));
    EXPECT_FALSE(Item("dataAccessExportWorkbook").isEnabled()) << "no result yet";

    // Sign in: the profile gave the user; the password is typed.
    EXPECT_EQ(TextOf(Item("dataAccessUser")), QStringLiteral("CLERK"));
    EXPECT_FALSE(Item("dataAccessConnect").isEnabled()) << "no password yet";
    // Connect says what it waits for.
    EXPECT_EQ(TextOf(Item("dataAccessConnectWaits")), Text(DataAccessViewModel::ConnectNeedsPasswordKey));
    // With user and password both missing, the hint names the user first.
    Vm().SetUser(QString());
    EXPECT_EQ(TextOf(Item("dataAccessConnectWaits")), Text(DataAccessViewModel::ConnectNeedsUserKey));
    // Typed through the field, which checks the way from the input to the view model as well as
    // the hint.
    TypeInto(Item("dataAccessUser"), QStringLiteral("CLERK"));
    TypeInto(Item("dataAccessPassword"), QStringLiteral("secret"));
    EXPECT_FALSE(Item("dataAccessConnectWaits").isVisible());
    ASSERT_TRUE(Item("dataAccessConnect").isEnabled())
        << Vm().Password().toStdString() << " focus "
        << (m_harness.Window().activeFocusItem() ? m_harness.Window().activeFocusItem()->objectName().toStdString()
                       + " " + m_harness.Window().activeFocusItem()->metaObject()->className()
                                                 : std::string("none"))
        << " text " << TextOf(Item("dataAccessPassword")).toStdString() << " port " << Vm().PortText().toStdString()
        << " user " << Vm().User().toStdString() << " profile " << Vm().SelectedProfileIndex();
    Press(Item("dataAccessConnect"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().IsConnected(); })) << Vm().Status().toStdString();
    ASSERT_TRUE(Idle());
    // The password must not show up in the text displayed after signing in.
    EXPECT_FALSE(TextOf(Item("dataAccessStatus")).contains(QStringLiteral("secret")));

    // Run, and sort the numeric column by its header: by value, then the other way.
    TypeInto(Item("dataAccessSql"), QStringLiteral("SELECT amount, label FROM sortme"));
    EXPECT_EQ(Vm().Sql(), QStringLiteral("SELECT amount, label FROM sortme"));
    ASSERT_TRUE(Item("dataAccessRun").isEnabled()) << Vm().SqlMessage().toStdString();
    Press(Item("dataAccessRun"));
    // The row count may be reached while the command is still busy, so both conditions are awaited
    // before the next press.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().RowCount() == 3 && !Vm().IsBusy(); }))
        << Vm().Status().toStdString();
    // Before any sort the rows keep the order in which they were inserted.
    EXPECT_EQ(Shown(0), (QStringList{QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("100")}));
    // The header item is created by the grid after the result arrives, so it has to be awaited
    // before it can be pressed.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return WindowHarness::Find(m_harness.Window(), QStringLiteral("resultHeader0")); }));
    Press(Item("resultHeader0"));
    EXPECT_EQ(Shown(0), (QStringList{QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("100")}));
    // The labels moved together with their amounts: the sort reorders whole rows, not one column.
    EXPECT_EQ(Shown(1), (QStringList{QStringLiteral("two"), QStringLiteral("ten"), QStringLiteral("hundred")}));
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/data-access-panel.png"));
    // A second press on the same header reverses the order.
    Press(Item("resultHeader0"));
    EXPECT_EQ(Shown(0), (QStringList{QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("2")}));

    // A longer result shows 200 rows, then 200 more.
    TypeInto(Item("dataAccessSql"), QStringLiteral("SELECT n FROM numbers"));
    Press(Item("dataAccessRun"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().RowCount() == 200 && !Vm().IsBusy(); }));
    EXPECT_TRUE(Item("dataAccessLoadMore").isVisible());
    Press(Item("dataAccessLoadMore"));
    // 400 of the 450 rows are loaded now. The other 50 stay out of the grid, which lets the export
    // below show that it does not stop at the loaded rows.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().RowCount() == 400 && !Vm().IsBusy(); }));
    // Two statements were run; sorting and loading more rows add nothing to the history.
    EXPECT_EQ(Vm().History().size(), 2);

    // The export asks for the file, then writes every row of the result into it.
    ASSERT_TRUE(Item("dataAccessExportWorkbook").isEnabled());
    // Works through its lifetime: created before the file dialog opens and held until the test
    // ends.
    const testsupport::ForeignLeaksPause dialog;
    Press(Item("dataAccessExportWorkbook"));
    QObject* picker = FindObject(*m_page, QStringLiteral("dataAccessExportPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->property("selectedFile").toUrl().toString().endsWith(QStringLiteral("SqlResult.xlsx")));
    const QString target = m_folder.filePath(QStringLiteral("numbers.xlsx"));
    // The user picks the file: the picker's choice and its accepted signal, as its own file
    // list would set and emit them.
    picker->setProperty("selectedFile", QUrl::fromLocalFile(target));
    // The choice has to be set before this signal, because the handler reads it when the signal
    // arrives.
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "accepted"));
    QMetaObject::invokeMethod(picker, "close");
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        // The expected count is 450, all rows of the query and not the 400 on screen. The duration
        // differs from run to run, so it is taken from the view model.
        return Vm().Status()
            == Vm().FormatText(
                QString::fromLatin1(DataAccessViewModel::ExportDoneKey), QStringLiteral("450"), Vm().LastDuration());
    })) << Vm().Status().toStdString();
    // The file takes the place of the chosen one once the export is complete.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Vm().IsBusy() && QFile::exists(target); }));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An .xlsx workbook is a ZIP archive, and those start with the letters PK.
    EXPECT_TRUE(file.read(2) == "PK");

    Press(Item("dataAccessDisconnect"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Vm().IsConnected(); }));
}

// A DATE column shows its date alone: no midnight it does not hold; a timestamp its time.
TEST_F(DataAccessPanelTest, ADateColumnShowsTheDateAlone)
{
    OpenConnected();
    // Stops here if the helper failed, since the rest needs a connected panel.
    if (HasFatalFailure())
        return;
    Vm().SetSql(QStringLiteral("SELECT day, at FROM visits"));
    // The button becomes available once the statement has been checked, which may take a turn of
    // the event loop.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Item("dataAccessRun").isEnabled(); }));
    Press(Item("dataAccessRun"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().RowCount() == 1 && !Vm().IsBusy(); }))
        << Vm().Status().toStdString();
    // Both columns were filled from plain text, one with a date and one with a date and time; each
    // has to come back just as it was written.
    EXPECT_EQ(Shown(0), QStringList{QStringLiteral("2024-03-15")});
    EXPECT_EQ(Shown(1), QStringList{QStringLiteral("2024-03-15 10:26:00")});
}

TEST_F(DataAccessPanelTest, TypingAWayAroundTheCheckShowsTheRefusalAndTheTableKeepsItsRows)
{
    ASSERT_NE(Open(), nullptr);
    QObject* menuItem = m_page->findChild<QObject*>(QStringLiteral("menuDataAccess"));
    ASSERT_NE(menuItem, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(menuItem, "trigger"));
    m_root->CloseConnectionPanelCommand()->Execute();
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        QQuickItem* focused = m_harness.Window().activeFocusItem();
        return focused && focused->objectName() == QStringLiteral("dataAccessProfile");
    }));
    // This test goes through the fields and buttons from the start, to meet the refusal the way a
    // user would.
    TypeInto(Item("dataAccessPassword"), QStringLiteral("secret"));
    ASSERT_TRUE(Item("dataAccessConnect").isEnabled());
    Press(Item("dataAccessConnect"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().IsConnected() && !Vm().IsBusy(); }))
        << Vm().Status().toStdString();
    EXPECT_FALSE(Item("dataAccessReadOnlyNotice").isVisible()) << "the SQLite driver keeps to read-only";
    TypeInto(Item("dataAccessSql"), QStringLiteral("SELECT amount, label FROM sortme"));
    Press(Item("dataAccessRun"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().RowCount() == 3 && !Vm().IsBusy(); }));
    // Taken after connecting and after one query, so neither of them can explain a difference in
    // the bytes at the end.
    const QByteArray before = [&] {
        QFile file(m_database->Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // The first way around the check that was found: a quote inside a bracket name.
    TypeInto(
        Item("dataAccessSql"), QStringLiteral("WITH a AS (SELECT 1 AS [']) DELETE FROM sortme RETURNING amount --'"));
    // In SQLite the apostrophe in brackets is a column name and opens no string, so DELETE is a
    // real keyword here and not quoted text. The expected message is built by the check itself for
    // that word.
    const QString refusal = ledger::ReadOnlySqlCheck::ForbiddenWordMessage(QStringLiteral("DELETE"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Item("dataAccessSqlMessage").isVisible(); }));
    EXPECT_EQ(TextOf(Item("dataAccessSqlMessage")), refusal);
    EXPECT_FALSE(Item("dataAccessRun").isEnabled());
    // A press on the disabled button must start nothing; the call to RunAsync below then skips the
    // button altogether.
    Press(Item("dataAccessRun"));
    // Run anyway, past the button: the wrapper refuses it as well.
    testsupport::Run(Vm().RunAsync());
    // Compared by its beginning, so the status may go on after the refusal.
    EXPECT_TRUE(Vm().Status().startsWith(refusal)) << Vm().Status().toStdString();
    // Counted through the test's own database object, not through the panel that refused the
    // statement.
    EXPECT_EQ(m_database->QueryNumber(QStringLiteral("SELECT COUNT(*) FROM sortme")), std::optional<qint64>(3));

    // And the table shows all its rows again.
    TypeInto(Item("dataAccessSql"), QStringLiteral("SELECT amount FROM sortme"));
    Press(Item("dataAccessRun"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().RowCount() == 3 && !Vm().IsBusy(); }))
        << Vm().Status().toStdString();
    QFile file(m_database->Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Stricter than the row count: a change that left three rows in place would still alter the
    // file.
    EXPECT_EQ(file.readAll(), before) << "the database file changed";
    Press(Item("dataAccessDisconnect"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Vm().IsConnected(); }));
}

// What an export said is about the statement that gave it: once another statement is typed
// (here one the check refuses) the panel no longer says its rows were exported.
TEST_F(DataAccessPanelTest, AnExportsMessageLeavesOnceAnotherStatementIsTyped)
{
    OpenConnected();
    if (HasFatalFailure())
        return;
    Vm().SetSql(QStringLiteral("SELECT amount FROM sortme"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Item("dataAccessRun").isEnabled(); }));
    Press(Item("dataAccessRun"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Vm().RowCount() == 3 && !Vm().IsBusy(); }));
    const QTemporaryDir folder;
    // Calls the export directly, without the picker, because this test is about the message that
    // follows.
    Vm().exportToFile(QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("rows.xlsx"))),
        QUrl::fromLocalFile(folder.path()), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        // The key is compared and not the text, which also carries the row count and the duration.
        return !Vm().IsBusy() && Vm().StatusMessage().Key() == QString::fromLatin1(DataAccessViewModel::ExportDoneKey);
    })) << Vm().Status().toStdString();
    const QString exported = TextOf(Item("dataAccessStatus"));
    // Confirms that the saved text really speaks of the three exported rows; without that, the
    // inequality below would prove little.
    ASSERT_TRUE(exported.contains(QStringLiteral("3"))) << exported.toStdString();

    TypeInto(Item("dataAccessSql"), QStringLiteral("DELETE FROM sortme"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Item("dataAccessSqlMessage").isVisible(); }));
    EXPECT_NE(TextOf(Item("dataAccessStatus")), exported) << "the export's message stays above the refusal";
    // Run to its end here, so the connection is closed before TearDown disposes the view model.
    testsupport::Run(Vm().DisconnectAsync());
}

static QByteArray FileBytes(const QString& path)
{
    // An unreadable file gives a marker text, which tells it apart from an empty file and is easy
    // to spot in a failure message.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Connected through the other ODBC source that the panel chose (the stored record said IBM i),
// with the AI settings on the Messages API saved, both panels open: a switch of the language
// writes nothing of either panel's settings, and every drop-down still shows what is stored.
TEST_F(DataAccessPanelTest, ALanguageSwitchKeepsBothPanelsFilesAndEveryDropDownOnItsStoredChoice)
{
    // Replaces the profile from SetUp with one of kind Odbc, the provider at index 0, and with
    // language 0. The panel's later choice of index 1 then differs from the stored record.
    keel::ProfileStore().SaveAll(
        {keel::ConnectionProfile()
                .WithName(QStringLiteral("Shop"))
                .WithHost(QStringLiteral("shop.example"))
                .WithUserName(QStringLiteral("CLERK"))
                .WithDatabaseKind(QStringLiteral("Odbc"))
                .WithDatabaseExtra(testsupport::SqliteOdbcDriver::ConnectionString(m_database->Path()))
                .WithLanguage(keel::InterfaceLanguage(0))
                .Normalize()});
    ASSERT_NE(Open(), nullptr);
    vitrine::LocalizationService::Instance()->SetLanguage(0);
    vitrine::AiSettingsViewModel& ai = *m_root->AiSettings();
    // None of these choices is the first entry, so a drop-down that fell back to its first row
    // after a language switch would be noticed.
    ai.SetSelectedProviderIndex(1);
    ai.SetSelectedCliSwitchValueIndex(2);
    ai.SetSelectedModelIndex(int(vitrine::AiSettingsViewModel::ModelOptions().size()) - 1);
    ai.SetSelectedProxyModeIndex(2);
    ASSERT_TRUE(ai.Save()) << ai.Status().toStdString();

    QObject* dataAccess = FindObject(*m_page, QStringLiteral("menuDataAccess"));
    ASSERT_NE(dataAccess, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(dataAccess, "trigger"));
    m_root->CloseConnectionPanelCommand()->Execute();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Item("dataAccessPanel").isVisible(); }));
    EXPECT_EQ(Item("dataAccessProvider").property("currentIndex").toInt(), 0);
    // Changes the source to index 1; after connecting, the profile file is expected to say
    // OdbcDsn.
    Vm().SetProviderIndex(1);
    Vm().SetPassword(QStringLiteral("secret"));
    testsupport::Run(Vm().ConnectAsync());
    ASSERT_TRUE(Vm().IsConnected()) << Vm().Status().toStdString();
    QObject* aiMenu = FindObject(*m_page, QStringLiteral("menuAiSettings"));
    ASSERT_NE(aiMenu, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(aiMenu, "trigger"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Item("aiSettingsPanel").isVisible(); }));
    ASSERT_TRUE(Item("dataAccessPanel").isVisible());

    const QString profilesPath = keel::ProfileStore::DefaultFilePath();
    const QString aiPath = loupe::AiSettingsStore::DefaultPath();
    // Both files are read after the settings were saved and the connection made, so later
    // differences can come only from the language switches.
    const QByteArray profiles = FileBytes(profilesPath);
    const QByteArray aiFile = FileBytes(aiPath);
    // Makes sure that the panel's choice has reached the file before the file serves as the
    // reference.
    ASSERT_TRUE(profiles.contains("OdbcDsn")) << profiles.toStdString();

    struct Choice {
        const char* item;
        // A function, not a number: the view model is asked again after each switch, so a value
        // that both it and the drop-down show is compared at the same moment.
        std::function<int()> stored;
    };
    const Choice choices[] = {
        {"dataAccessProfile", [&] { return Vm().SelectedProfileIndex(); }},
        {"dataAccessProvider", [&] { return Vm().ProviderIndex(); }},
        {"aiProvider", [&] { return ai.SelectedProviderIndex(); }},
        {"aiToolOption", [&] { return ai.SelectedCliSwitchValueIndex(); }},
        {"aiApiVariant", [&] { return ai.SelectedApiVariantIndex(); }},
        {"aiModel", [&] { return ai.SelectedModelIndex(); }},
        {"aiProxyMode", [&] { return ai.SelectedProxyModeIndex(); }},
    };
    // Goes to Spanish and back, because the language names in the drop-downs' lists change both
    // times.
    for (const qint32 language : {1, 0}) {
        SCOPED_TRACE(language == 1 ? "to Spanish" : "back to English");
        m_root->SelectLanguageCommand()->Execute(language);
        // Lets the models and bindings that follow the language settle before the drop-downs are
        // read.
        QCoreApplication::processEvents();
        const std::optional<keel::ConnectionProfile> shop = [] {
            // Returns the first stored profile. An empty list gives an empty optional, which the
            // assertion below reports.
            for (const keel::ConnectionProfile& p : keel::ProfileStore().LoadAll())
                return std::optional(p);
            return std::optional<keel::ConnectionProfile>();
        }();
        ASSERT_TRUE(shop.has_value());
        // Inside the loop the data access fields are compared and not the whole file, since the
        // profile also records its language. The bytes are compared once the language is back at
        // 0.
        EXPECT_EQ(shop->DatabaseKind(), QStringLiteral("OdbcDsn"));
        EXPECT_EQ(shop->DatabaseExtra(), testsupport::SqliteOdbcDriver::ConnectionString(m_database->Path()));
        EXPECT_EQ(FileBytes(aiPath), aiFile);
        for (const Choice& choice : choices) {
            QQuickItem& box = Item(choice.item);
            EXPECT_EQ(box.property("currentIndex").toInt(), choice.stored()) << choice.item;
            // An emptied list would also lose its choice, so each drop-down has to keep at least
            // one entry.
            EXPECT_GE(box.property("count").toInt(), 1) << choice.item;
        }
        EXPECT_EQ(Item("dataAccessProfile").property("displayText").toString(), QStringLiteral("Shop"));
    }
    // Back in the language the profile keeps: the file is as it was, byte for byte.
    EXPECT_EQ(FileBytes(profilesPath), profiles);
    testsupport::Run(Vm().DisconnectAsync());
}

// The save picker says Save and starts in the documents folder; what it hands back is written
// where the user meant, or the status says why nothing was.
TEST_F(DataAccessPanelTest, TheExportPickerSavesTheNamedFileOrSaysWhyNot)
{
    ASSERT_NE(Open(), nullptr);
    QObject* menuItem = FindObject(*m_page, QStringLiteral("menuDataAccess"));
    ASSERT_NE(menuItem, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(menuItem, "trigger"));
    m_root->CloseConnectionPanelCommand()->Execute();
    Vm().SetPassword(QStringLiteral("secret"));
    testsupport::Run(Vm().ConnectAsync());
    ASSERT_TRUE(Vm().IsConnected()) << Vm().Status().toStdString();
    Vm().SetSql(QStringLiteral("SELECT n FROM numbers"));
    testsupport::Run(Vm().RunAsync());
    // 200 of 450 rows are loaded, so the label about further rows is shown.
    ASSERT_EQ(Vm().RowCount(), 200);
    // While more rows wait, the label gives the loaded count and what sorting covers.
    for (const qint32 language : {1, 0}) {
        vitrine::LocalizationService::Instance()->SetLanguage(language);
        QCoreApplication::processEvents();
        EXPECT_EQ(TextOf(Item("dataAccessMoreRowsText")), Vm().FormatText(QStringLiteral("DataAccessMoreRows"), 200));
        // Checked apart from the formatted text: if a translation had no place for the number, the
        // comparison above would still hold.
        EXPECT_TRUE(TextOf(Item("dataAccessMoreRowsText")).contains(QStringLiteral("200")));
    }

    const testsupport::ForeignLeaksPause dialog;
    Press(Item("dataAccessExportWorkbook"));
    QObject* picker = FindObject(*m_page, QStringLiteral("dataAccessExportPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->property("acceptLabel").toString(), Text("DataAccessExportSave"));
    EXPECT_EQ(picker->property("currentFolder").toUrl(),
        QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    // Closed without a choice; the cases below hand their files to exportToFile directly.
    QMetaObject::invokeMethod(picker, "close");

    // A folder of its own, so that its files can be counted exactly.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QUrl folder = QUrl::fromLocalFile(other.path());
    // One answer of the picker and its outcome: either the path that must be written, with refusal
    // null, or the key of the message that explains why nothing was.
    struct Case {
        const char* what;
        QUrl file;
        QString written; // empty: nothing is written and the status says so
        const char* refusal;
    };
    // A bare name carries no folder, so typed.xlsx has to land in the folder passed beside it, and
    // bare gains its extension to become bare.xlsx. The three cases that write come first because
    // the refusals count the files they left.
    const Case cases[] = {
        {"a full path", QUrl::fromLocalFile(other.filePath(QStringLiteral("full.xlsx"))),
            other.filePath(QStringLiteral("full.xlsx")), nullptr},
        {"a name typed after changing folder", QUrl(QStringLiteral("typed.xlsx")),
            other.filePath(QStringLiteral("typed.xlsx")), nullptr},
        {"a name without its extension", QUrl(QStringLiteral("bare")), other.filePath(QStringLiteral("bare.xlsx")),
            nullptr},
        {"nothing", QUrl(), QString(), DataAccessViewModel::ExportNoFileKey},
        {"the folder itself", folder, QString(), DataAccessViewModel::ExportIsFolderKey},
        {"a file elsewhere", QUrl(QStringLiteral("https://example.com/x.xlsx")), QString(),
            DataAccessViewModel::ExportNotLocalKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vm().exportToFile(c.file, folder, 0);
        if (c.refusal) {
            // Read without waiting: a refusal is expected to be in the status when the call
            // returns.
            EXPECT_EQ(Vm().StatusMessage().Key(), QString::fromLatin1(c.refusal));
            // The three files are full.xlsx, typed.xlsx and bare.xlsx; a refused case must add
            // none.
            EXPECT_EQ(QDir(other.path()).entryList(QDir::Files).size(), 3);
            continue;
        }
        // The file is awaited before the status, because the done message of the previous case
        // could still be there and would end a wait on the status too early.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !Vm().IsBusy() && QFile::exists(c.written); }))
            << Vm().Status().toStdString();
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return Vm().StatusMessage().Key() == QString::fromLatin1(DataAccessViewModel::ExportDoneKey); }));
        EXPECT_EQ(FileBytes(c.written).left(2), QByteArray("PK"));
    }
    testsupport::Run(Vm().DisconnectAsync());
}

TEST(ResultColumnComparerTest, NumbersInEveryStyleCompareByValueAndTheRestAsText)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto parse = [&](const char* text) {
        // Decoded as UTF-8 because one sample holds the currency sign U+00A4.
        return vitrine::ResultColumnComparer::ParseAnyNumber(QString::fromUtf8(text), english);
    };
    // Each text is paired with its value in plain form. A comma counts as a grouping sign wherever
    // it stands, so " 1,5" is 15; parentheses and a trailing minus both mean a negative number.
    const std::pair<const char*, const char*> numbers[]
        = {{" 1,5", "15"}, {"(2)", "-2"}, {"-3.25", "-3.25"}, {"3.25-", "-3.25"}, {"+7", "7"}, {"1e3", "1000"},
            {"2.5E-1", "0.25"}, {"$12.50", "12.50"}, {"\u00A412", "12"}, {"1,234,567.8", "1234567.8"}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(parse(text), platform::Decimal::Parse(QString::fromLatin1(value))) << text;
    // Not numbers: two decimal points, a minus inside parentheses, a trailing letter, or no digit
    // at all. Such cells are left to the text comparison.
    for (const char* text : {"", "abc", "1.2.3", "(-2)", "12a", ","})
        EXPECT_FALSE(parse(text).has_value()) << text;

    const vitrine::QueryResultRow nine(QStringList{QStringLiteral("9")});
    const vitrine::QueryResultRow ten(QStringList{QStringLiteral("10")});
    const vitrine::QueryResultRow empty(QStringList{QStringLiteral("")});
    // The second argument decides between the two orders: true compares 9 and 10 as numbers, false
    // compares their characters, where 1 comes before 9.
    EXPECT_LT(vitrine::ResultColumnComparer(0, true, english).Compare(&nine, &ten), 0) << "9 < 10 by value";
    EXPECT_GT(vitrine::ResultColumnComparer(0, false, english).Compare(&nine, &ten), 0) << "\"10\" < \"9\" as text";
    EXPECT_LT(vitrine::ResultColumnComparer(0, true, english).Compare(&empty, &nine), 0) << "an empty cell: as text";
    EXPECT_EQ(vitrine::ResultColumnComparer(0, true, english).Compare(nullptr, &empty), 0) << "no row: an empty cell";

    // Cells written in a culture with a decimal comma sort by that culture's numbers.
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    // With the Spanish locale these cells read as 1.5 and 2.25.
    const vitrine::QueryResultRow small(QStringList{QStringLiteral("1,5")});
    const vitrine::QueryResultRow large(QStringList{QStringLiteral("2,25")});
    EXPECT_LT(vitrine::ResultColumnComparer(0, true, spanish).Compare(&small, &large), 0);
}
