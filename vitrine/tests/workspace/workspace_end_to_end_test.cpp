// The workspace against its real peers: ftphost beside the TN5250 host (the session), and the
// SQLite stand-in of the host's catalogue and files through the ODBC connector, behind a data
// source that refuses CALL as the read-only IBM i connection does and speaks FETCH FIRST.
// Over FTP: the library, two tables, the join member imported, the model's counts and rows, the
// operations; over SQL: the same table list, the model's counts and rows, their workbook; a
// connection to another host, names refused before ftphost hears of them, another library's
// catalogue, and a password that stays in memory.

#include "shared_hosts.h"
#include "workspace_fixtures.h"

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/transfer_error_text.h"
#include "keel/settings/profile_store.h"
#include "keel/tests/ftp/document_tools.h"
#include "ledger/data_access_exception.h"
#include "ledger/data_feature_switches.h"
#include "ledger/odbc/odbc_connector.h"
#include "loupe/model/model_checker.h"
#include "loupe/model/workspace_operations.h"
#include "scoped_crash_log.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/settings/memory_secret_store.h"
#include "vitrine/shell/crash_log.h"
#include "vitrine/workspace/host_access_provider.h"

#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <testsupport/sqlite_catalogue.h>
#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using vitrine::DataModelWorkspaceViewModel;
using namespace workspacetest;

namespace {

// The login of the host session's workspace. It differs from the CLERK and db-secret of the data
// connection, so a transcript or a file shows which of the two logins was used.
// ExpectPasswordNowhere searches for this password.
const QString User = QStringLiteral("TESTUSR");
const QString Password = QStringLiteral("TESTPSW");

// The IBM i read-only connection type over SQLite: queries only (a CALL is refused like any
// other statement), and the
// row limit of Db2 written as SQLite reads it.
class ReadOnlyHostSource : public ledger::IDataSource {
public:
    explicit ReadOnlyHostSource(std::shared_ptr<ledger::IDataSource> inner)
        : m_inner(std::move(inner))
    {
    }
    bool IsReadOnly() const override { return true; }
    QCoro::Task<std::shared_ptr<ledger::IQueryResult>> QueryAsync(
        QString statement, qint32 maxRows, platform::CancellationToken token) override
    {
        // The pattern takes the blanks before the clause with it, so the replacement brings its
        // own: "... FETCH FIRST 50 ROWS ONLY" becomes "... LIMIT 50". It matches upper case with
        // single blanks between the words; a statement written otherwise goes to SQLite unchanged.
        static const QRegularExpression fetchFirst(QStringLiteral("\\s+FETCH FIRST (\\d+) ROWS ONLY"));
        statement.replace(fetchFirst, QStringLiteral(" LIMIT \\1"));
        co_return co_await m_inner->QueryAsync(statement, maxRows, token);
    }
    QCoro::Task<qint32> ExecuteAsync(QString statement, platform::CancellationToken) override
    {
        // The count is taken before the refusal, so a CALL that was tried and failed still shows.
        // Leading blanks and letter case make no difference.
        if (statement.trimmed().startsWith(QStringLiteral("CALL"), Qt::CaseInsensitive))
            ++calls;
        throw ledger::DataAccessException(QStringLiteral("[SQL0901] Statement not allowed: read-only connection."),
            QStringLiteral("42987"), -901, QString());
        // Never reached, but without a co_return the body would not be a coroutine. With it the
        // exception is kept in the returned task and comes out at the caller's co_await, as a
        // failure of a real connection would.
        co_return 0;
    }
    QCoro::Task<void> DisposeAsync() override { co_await m_inner->DisposeAsync(); }

    // Static because the source is created inside StandInConnector, where a test has no hold on
    // it. All sources add to the same number, so SetUp sets it back to zero.
    static inline int calls = 0;

private:
    std::shared_ptr<ledger::IDataSource> m_inner;
};

// Opens the ODBC connection, attaches the catalogue (QSYS2) and the library's files (SHOPLIB).
class StandInConnector : public ledger::IDataSourceConnector {
public:
    StandInConnector(QString catalogue, QString files)
        : m_catalogue(std::move(catalogue))
        , m_files(std::move(files))
    {
    }
    // Prepares the plain ODBC source first and wraps it last: ReadOnlyHostSource throws on every
    // ExecuteAsync, so none of the statements below could run through it.
    QCoro::Task<std::shared_ptr<ledger::IDataSource>> ConnectAsync(
        ledger::DataAccessRequest request, platform::CancellationToken token) override
    {
        // Attaching needs a connection that may; the stand-in itself then refuses what the host would.
        const ledger::DataAccessRequest attaching(request.Host(), request.Port(), request.User(), request.Password(),
            request.Provider(), request.Libraries(), request.Naming(), request.ExtraProperties(), false);
        ledger::OdbcConnector odbc(ledger::DataProviderKind::OdbcDsn);
        std::shared_ptr<ledger::IDataSource> source = co_await odbc.ConnectAsync(attaching, token);
        // SQLite keeps attached databases per connection, so this is repeated for each connect.
        // The name after AS then works as the library, and SHOPLIB.CUSTOMERS finds its table as it
        // would on the host.
        co_await source->ExecuteAsync(testsupport::AttachCatalogueStatement(m_catalogue), token);
        co_await source->ExecuteAsync(QStringLiteral("ATTACH DATABASE '%1' AS SHOPLIB").arg(m_files), token);
        // The one-row table Db2 selects constants from.
        co_await source->ExecuteAsync(QStringLiteral("ATTACH DATABASE ':memory:' AS SYSIBM"), token);
        co_await source->ExecuteAsync(QStringLiteral("CREATE TABLE SYSIBM.SYSDUMMY1 (IBMREQD CHAR(1))"), token);
        // Exactly one row, so that a SELECT of constants from this table gives one row. The table
        // lives in memory and goes with the connection.
        co_await source->ExecuteAsync(QStringLiteral("INSERT INTO SYSIBM.SYSDUMMY1 VALUES ('Y')"), token);
        // From here on the caller holds only the wrapper; the wrapper shares ownership of the ODBC
        // source and disposes it in DisposeAsync.
        std::shared_ptr<ledger::IDataSource> standIn = std::make_shared<ReadOnlyHostSource>(source);
        co_return standIn;
    }

private:
    QString m_catalogue;
    QString m_files;
};

// Joins the FTP host, the session, the data access panel and the workspace. The session and the
// FTP host are always there; a data connection exists only in tests that call ConnectData, so the
// same workspace steps run over FTP without it. The members are declared so that those which use
// others come later and are destroyed first.
class WorkspaceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test's body, but TearDown still runs. That is why
        // TearDown tests m_dataAccess before it uses it.
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
        m_hosts.Connect(m_session);
        // The profile "Here" below carries this same address. Were the session's host written
        // differently, the data connection would no longer count as one to the session's host.
        ASSERT_EQ(m_session.Host(), QStringLiteral("127.0.0.1"));
        // The connection string opens main.db, and the other two files are attached to it by
        // StandInConnector. SQLite writes a file only when there is something to store, so the
        // placeholder table makes it exist.
        testsupport::SqliteDatabase(Path("main.db")).Execute(QStringLiteral("CREATE TABLE placeholder (x INTEGER);"));
        testsupport::WriteCatalogueDatabase(Path("qsys2.db"), ibmi::HostCatalogue::Sample());
        // Ann has orders 10 and 11, Bob has order 12 and Max has none, so a join on CUSNO gives
        // three rows. Order 11 has the amount 0, which a rule on AMOUNT could drop but a plain
        // join keeps.
        testsupport::SqliteDatabase(Path("shoplib.db"))
            .Execute(QStringLiteral(
                "CREATE TABLE CUSTOMERS (CUSNO INTEGER, NAME TEXT, CITY TEXT);"
                "CREATE TABLE ORDERS (ORDNO INTEGER, CUSNO INTEGER, AMOUNT DECIMAL);"
                "INSERT INTO CUSTOMERS VALUES (1, 'Ann', 'Madrid'), (2, 'Bob', 'Lima'), (3, 'Max', 'Quito');"
                "INSERT INTO ORDERS VALUES (10, 1, 5.5), (11, 1, 0), (12, 2, 7.25);"));
        // Registered under the kind that the profiles below name, so the panel's connect ends in
        // StandInConnector instead of the plain ODBC connector.
        m_guard->RegisterConnector(ledger::DataProviderKind::OdbcDsn,
            std::make_shared<StandInConnector>(Path("qsys2.db"), Path("shoplib.db")));
        // Both profiles open the same main.db and differ only in name and host. Whatever the
        // workspace does differently with them comes from the host alone.
        const auto profile = [this](const char* name, const char* host) {
            return keel::ConnectionProfile()
                .WithName(QString::fromLatin1(name))
                .WithHost(QString::fromLatin1(host))
                .WithUserName(QStringLiteral("CLERK"))
                .WithDatabaseKind(QStringLiteral("OdbcDsn"))
                .WithDatabaseExtra(testsupport::SqliteOdbcDriver::ConnectionString(Path("main.db")))
                .Normalize();
        };
        // The order is what ConnectData's index refers to. The panel gets a ProfileStore of its
        // own on the same file, so the profiles have to be written before it is made.
        keel::ProfileStore(Path("profiles.json"))
            .SaveAll({profile("Here", "127.0.0.1"), profile("There", "other.example")});
        m_dataAccess = std::make_unique<vitrine::DataAccessViewModel>(
            std::make_shared<keel::ProfileStore>(Path("profiles.json")), m_secrets, m_guard);
        // The provider gets plain pointers to the session and the panel, so both have to outlive
        // it; the declaration order of the members sees to that. The port is the test host's own,
        // not the standard FTP port.
        m_provider
            = std::make_shared<vitrine::HostAccessProvider>(&m_session, m_dataAccess.get(), m_hosts.Ftp().Port());
        m_vm = std::make_unique<DataModelWorkspaceViewModel>(&m_session, m_provider,
            std::make_shared<vitrine::SettingsService>(std::make_shared<keel::SettingsStore>(Path("settings.json"))));
        ReadOnlyHostSource::calls = 0;
    }
    void TearDown() override
    {
        // The workspace goes first, so that nothing in it can still ask for the data connection
        // while that is being disposed. The disposal is run to its end here because a destructor
        // cannot await it.
        m_vm.reset();
        if (m_dataAccess)
            testsupport::Run(m_dataAccess->DisposeAsync());
    }

    QString Path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    // The data access panel signed in to the profile of this host (0) or of another (1).
    void ConnectData(int profile)
    {
        // An ASSERT in a helper leaves only the helper. If the connection fails, the test goes on
        // and its own checks report the consequences.
        m_dataAccess->SetSelectedProfileIndex(profile);
        m_dataAccess->SetPassword(QStringLiteral("db-secret"));
        testsupport::Run(m_dataAccess->ConnectAsync());
        ASSERT_TRUE(m_dataAccess->IsConnected()) << m_dataAccess->Status().toStdString();
    }

    // Only fills in the two fields; no connection is made until a command needs one.
    void SignIn()
    {
        m_vm->SetHostUser(User);
        m_vm->SetHostPassword(Password);
    }
    void Open(const QString& library)
    {
        m_vm->SetLibrary(library);
        testsupport::Run(m_vm->OpenLibraryCommand()->ExecuteAsync());
    }
    QStringList HostTableNames() const
    {
        QStringList names;
        for (const vitrine::TableListItem* item : m_vm->HostTables()->ToList())
            names.append(item->TableName());
        return names;
    }
    // The name is compared exactly, so "notes" and "NOTES" are different tables here. An unlisted
    // name gives null. The item belongs to the list model, so it is fetched anew for each use
    // rather than kept across a new read.
    vitrine::TableListItem* HostItem(const QString& name) const
    {
        for (vitrine::TableListItem* item : m_vm->HostTables()->ToList()) {
            if (item->TableName() == name)
                return item;
        }
        return nullptr;
    }
    // Joins the lines of every connection accepted so far, in order of acceptance. A check that
    // some text is absent therefore covers the whole test up to that point, not just the last
    // step.
    QString Transcript()
    {
        QStringList all;
        for (int i = 0; i < m_hosts.Ftp().AcceptedCount(); ++i)
            all += m_hosts.Ftp().Transcript(i);
        return all.join(u'\n');
    }
    // Each row of the operations' result, its cells joined by |.
    static QStringList RowTexts(const vitrine::WorkspaceOperationsViewModel& operations)
    {
        QStringList texts;
        const QAbstractItemModel& rows = *operations.Rows();
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows.columnCount(); ++c)
                cells.append(rows.data(rows.index(r, c)).toString());
            texts.append(cells.join(u'|'));
        }
        return texts;
    }
    void ExpectPasswordNowhere(const QString& folder)
    {
        // The files are read as bytes, so databases are searched as well as the JSON files. The
        // folder holds all that SetUp and the test wrote through Path, including the profiles and
        // the settings.
        const QByteArray secret = Password.toUtf8();
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains(secret)) << file.fileName().toStdString();
        }
        // The crash log lies at its own path and may be missing, which only means that nothing was
        // logged; for the files above a failed open is an error.
        QFile crashLog(vitrine::CrashLog::LogFilePath());
        if (crashLog.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(crashLog.readAll().contains(secret));
        }
        EXPECT_FALSE(m_vm->SerializeModel().contains(Password));
        for (const QString& text : {m_vm->Status(), m_vm->StatusLine(), m_vm->HostLogText(), m_vm->HostReplyText(),
                 m_vm->Operations()->Status(), m_vm->Operations()->ResultDetail()})
            EXPECT_FALSE(text.contains(Password)) << text.toStdString();
    }

    // Declared first and so destroyed last: the session connected to these hosts is gone before
    // they stop. In the same way m_folder is removed only after the view models and the guard
    // declared below it.
    sharedhosts::SharedHosts m_hosts{ftphost::FtpHostState::SampleWithJoinSource()};
    testsupport::SqliteOdbcDriver m_driver;
    testsupport::ScopedCrashLog m_crashLog;
    QTemporaryDir m_folder;
    vitrine::TerminalSessionViewModel m_session;
    std::shared_ptr<vitrine::MemorySecretStore> m_secrets = std::make_shared<vitrine::MemorySecretStore>();
    std::shared_ptr<ledger::DataAccessGuard> m_guard = std::make_shared<ledger::DataAccessGuard>(
        ledger::DataFeatureSwitches(true, false, true, false, false, false));
    std::unique_ptr<vitrine::DataAccessViewModel> m_dataAccess;
    std::shared_ptr<vitrine::HostAccessProvider> m_provider;
    std::unique_ptr<DataModelWorkspaceViewModel> m_vm;
};

// Compared as a whole list, so the order counts too: capitals come before small letters, which
// puts "notes" last. The FTP and the SQL route are both held to this one list.
const QStringList SampleTables{QStringLiteral("CUSTOMERS"), QStringLiteral("EMPTYTAB"), QStringLiteral("ITEMS"),
    QStringLiteral("ORDERS"), QStringLiteral("notes")};

TEST_F(WorkspaceEndToEnd, OverFtpTheLibraryTheTablesTheJoinMemberAndTheOperations)
{
    // The tester stays attached for the whole test and ends the run at the first inconsistent
    // signal or index of the model, including during the reads below.
    QAbstractItemModelTester tester(m_vm->HostTables(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Open(QStringLiteral("shoplib"));
    ASSERT_TRUE(m_vm->IsCredentialPromptOpen()) << "no data connection, no user: the prompt";
    EXPECT_EQ(m_hosts.Ftp().AcceptedCount(), 0);
    SignIn();
    // Open is not called again: confirming takes up the library that was named before the prompt
    // and carries the check and the listing through.
    testsupport::Run(m_vm->Host()->ConfirmCredentialsAsync());
    ASSERT_TRUE(m_vm->LibraryVerified()) << m_vm->Status().toStdString() << m_vm->HostReplyText().toStdString();
    EXPECT_EQ(HostTableNames(), SampleTables);

    testsupport::Run(m_vm->AddTableFromHostAsync(HostItem(QStringLiteral("CUSTOMERS"))));
    testsupport::Run(m_vm->AddTableFromHostAsync(HostItem(QStringLiteral("ORDERS"))));
    ASSERT_EQ(m_vm->Tables().size(), 2) << m_vm->Status().toStdString();
    EXPECT_TRUE(m_vm->Relations().isEmpty());

    // The join member replaces the diagram as one step: one undo gives back the two tables.
    m_vm->OpenImportPanel();
    m_vm->SetImportLibrary(QStringLiteral("shoplib"));
    m_vm->SetImportSourceFile(QStringLiteral("QDDSSRC"));
    m_vm->SetImportMember(QStringLiteral("CUSTORDJ"));
    testsupport::Run(m_vm->Host()->ImportFromHostCommand()->ExecuteAsync());
    ASSERT_EQ(m_vm->Relations().size(), 1) << m_vm->Status().toStdString() << m_vm->HostReplyText().toStdString()
                                           << m_vm->MessageLines().join(u'\n').toStdString();
    EXPECT_EQ(m_vm->Tables().size(), 2);
    EXPECT_EQ(m_vm->SourceKind(), loupe::DocumentSourceKind::Join);
    // The serialized model is kept to compare with after undo and redo, so the redo has to bring
    // back the whole document and not merely the one relation.
    const QString imported = m_vm->SerializeModel();
    m_vm->Undo();
    EXPECT_TRUE(m_vm->Relations().isEmpty());
    EXPECT_EQ(m_vm->Tables().size(), 2);
    m_vm->Redo();
    EXPECT_EQ(m_vm->SerializeModel(), imported);

    // The checked model's operations create the logical file from its source.
    m_vm->SetSourceName(QStringLiteral("CUSTLF"));
    // The member's rule tests a field of ORDERS: the checks say so, and their quick fix answers it.
    m_vm->RunChecks();
    ASSERT_EQ(m_vm->ErrorCount(), 1);
    vitrine::CheckFindingItem* finding = m_vm->Findings()->At(0);
    ASSERT_EQ(finding->MessageKey(), QLatin1String(loupe::ModelChecker::RuleOnSecondaryFileKey));
    // The checks are not run again by the test; the count below is already that of the changed
    // model.
    m_vm->ApplyQuickFix(finding);
    ASSERT_EQ(m_vm->ErrorCount(), 0) << m_vm->Checks()->FindingLines(QStringLiteral(": ")).join(u'\n').toStdString();

    // The model's query runs on the host: its counts, then its rows, the join and the rule applied.
    testsupport::Run(m_vm->Host()->ModelQueryCommand()->ExecuteAsync());
    // The expected text is built from the message key, so a new wording does not break the test;
    // only the two numbers are fixed here.
    EXPECT_EQ(m_vm->ModelQueryResultText(),
        Format(DataModelWorkspaceViewModel::ModelQueryResultKey, QStringLiteral("2"), QStringLiteral("4")))
        << m_vm->Status().toStdString() << m_vm->HostReplyText().toStdString();
    m_vm->PrepareOperations();
    vitrine::WorkspaceOperationsViewModel& operations = *m_vm->Operations();
    testsupport::Run(operations.RunQueryAsync());
    ASSERT_TRUE(operations.HasResults()) << operations.Status().toStdString()
                                         << operations.ResultDetail().toStdString();
    // CUSNO occurs once although both tables have it, and CITY is absent: the columns are the
    // entries of the imported member, not all fields of the two tables.
    EXPECT_EQ(operations.Columns().join(u'|'), QStringLiteral("CUSNO|NAME|ORDNO|AMOUNT"));
    EXPECT_EQ(RowTexts(operations), (QStringList{QStringLiteral("1|Ann|10|5.5"), QStringLiteral("2|Bob|12|7.25")}));
    EXPECT_TRUE(Transcript().contains(QStringLiteral("RETR QTEMP/LPMODEL"))) << "the rows came over FTP";

    // The first run stops at the question and must leave the host as it was. Success is false
    // while NeedsConfirmation is true, and only the second run, after SetConfirmed, creates the
    // file.
    testsupport::Run(m_vm->Host()->RunOperationsAsLogicalFile());
    EXPECT_FALSE(operations.ResultSucceeded());
    ASSERT_TRUE(operations.NeedsConfirmation()) << operations.ResultMessage().toStdString();
    EXPECT_FALSE(m_hosts.Ftp().State().library.FindDatabaseFile(QStringLiteral("SHOPLIB"), QStringLiteral("CUSTLF")));
    operations.SetConfirmed(true);
    testsupport::Run(operations.RunOperationsCommand()->ExecuteAsync());
    EXPECT_TRUE(operations.ResultSucceeded()) << operations.ResultMessage().toStdString() << "\n"
                                              << operations.ResultDetail().toStdString();
    EXPECT_EQ(
        operations.ResultMessage(), Format(loupe::WorkspaceOperations::CreatedKey, QStringLiteral("SHOPLIB/CUSTLF")));
    // Looks into the host's own state, so the file has to be there; the panel's success message
    // alone would not prove it.
    EXPECT_TRUE(m_hosts.Ftp().State().library.FindDatabaseFile(QStringLiteral("SHOPLIB"), QStringLiteral("CUSTLF")));
    EXPECT_EQ(ReadOnlyHostSource::calls, 0);

    // Comes last, after login, import, queries and creation have each had their chance to write
    // the password somewhere.
    ExpectPasswordNowhere(m_folder.path());
}

TEST_F(WorkspaceEndToEnd, OverSqlTheSameTablesTheModelsCountsAndItsRowsInAWorkbook)
{
    ConnectData(0);
    EXPECT_TRUE(m_provider->IsDataConnectionAvailable());
    SignIn(); // the library check is a command: a read-only connection runs none
    Open(QStringLiteral("SHOPLIB"));
    ASSERT_TRUE(m_vm->LibraryVerified()) << m_vm->Status().toStdString() << m_vm->HostReplyText().toStdString();
    EXPECT_EQ(HostTableNames(), SampleTables);
    // The library check still goes over FTP, so the transcript is not empty. A catalogue query
    // sent that way would show the name SYSTABLES in it.
    EXPECT_FALSE(Transcript().contains(QStringLiteral("SYSTABLES"))) << "the catalogue came over SQL";
    EXPECT_EQ(ReadOnlyHostSource::calls, 0) << "no command was tried over the read-only connection";

    testsupport::Run(m_vm->AddTableFromHostAsync(HostItem(QStringLiteral("CUSTOMERS"))));
    testsupport::Run(m_vm->AddTableFromHostAsync(HostItem(QStringLiteral("ORDERS"))));
    ASSERT_EQ(m_vm->Tables().size(), 2);
    // Tables and fields count from zero: the drag starts at the first field of CUSTOMERS, CUSNO,
    // and ends at the second of ORDERS, which is CUSNO after ORDNO.
    m_vm->StartLinkDrag(m_vm->Tables().at(0), 0);
    ASSERT_TRUE(m_vm->CompleteLinkDrag(m_vm->Tables().at(1), 1));
    m_vm->SetSourceName(QStringLiteral("CUSTLF"));
    // Both tables bring a CUSNO entry. Leaving out the one of ORDERS keeps the name single in the
    // result; the link made above still joins on it.
    for (const loupe::ModelEntryPtr& entry : m_vm->Entries()) {
        if (entry->TableName() == QLatin1String("ORDERS") && entry->FieldName() == QLatin1String("CUSNO"))
            entry->SetIsIncluded(false); // the join field comes from CUSTOMERS
    }
    // The library check has already made FTP connections, so the number is taken here and compared
    // after the query instead of being expected to be zero.
    const int connections = m_hosts.Ftp().AcceptedCount();
    testsupport::Run(m_vm->Host()->ModelQueryCommand()->ExecuteAsync());
    EXPECT_EQ(m_hosts.Ftp().AcceptedCount(), connections) << "a query needs no FTP login";
    EXPECT_EQ(m_vm->ModelQueryResultText(),
        Format(DataModelWorkspaceViewModel::ModelQueryResultKey, QStringLiteral("3"), QStringLiteral("3")))
        << m_vm->Status().toStdString() << m_vm->HostReplyText().toStdString();

    m_vm->RunChecks();
    ASSERT_EQ(m_vm->ErrorCount(), 0) << m_vm->Checks()->FindingLines(QStringLiteral(": ")).join(u'\n').toStdString();
    m_vm->PrepareOperations();
    vitrine::WorkspaceOperationsViewModel& operations = *m_vm->Operations();
    testsupport::Run(operations.RunQueryAsync());
    ASSERT_TRUE(operations.HasResults()) << operations.Status().toStdString()
                                         << operations.ResultDetail().toStdString();
    // Ann with orders 10 and 11, and Bob with 12. This model was linked by hand and has no rule,
    // so order 11 with its amount of 0 stays.
    EXPECT_EQ(operations.Rows()->RowCount(), 3);
    const QString path = Path("rows.xlsx");
    {
        // The block closes the file before Python opens it; otherwise part of the workbook could
        // still be in the buffer.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        testsupport::Run(operations.ExportResultAsync(&file));
    }
    // The skip leaves the test here, after the export. Failures recorded above still count, so a
    // machine without openpyxl misses only the look inside the workbook.
    if (!doctools::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is installed by scripts/setup";
    const doctools::ToolRun run = doctools::RunOpenpyxl(path, R"py(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print("|".join(str(c.value) for c in sheet[1]))
print(sheet.max_row)
)py");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The first line is the header row, the second the number of used rows: one header and three
    // rows of data make 4. SkipEmptyParts drops the empty piece after the last line break.
    EXPECT_EQ(run.output.split(u'\n', Qt::SkipEmptyParts),
        (QStringList{operations.Columns().join(u'|'), QStringLiteral("4")}));
    EXPECT_EQ(operations.Columns().first(), QStringLiteral("CUSNO"));
}

TEST_F(WorkspaceEndToEnd, ADataConnectionToAnotherHostLeavesTheWorkspaceOnFtp)
{
    // ConnectData itself requires the connection to succeed, so what is refused below is a working
    // connection, for the sole reason that its host is not the session's.
    ConnectData(1);
    EXPECT_FALSE(m_provider->IsDataConnectionAvailable());
    SignIn();
    Open(QStringLiteral("SHOPLIB"));
    ASSERT_TRUE(m_vm->LibraryVerified()) << m_vm->Status().toStdString();
    EXPECT_TRUE(Transcript().contains(QStringLiteral("USER TESTUSR")));
    EXPECT_TRUE(Transcript().contains(QStringLiteral("SYSTABLES"))) << "the catalogue came over FTP";
    EXPECT_EQ(HostTableNames(), SampleTables);
}

TEST_F(WorkspaceEndToEnd, NamesTheHostWouldMisreadNeverReachIt)
{
    // Signing in first rules out the credential prompt as the reason for the missing connections.
    // The first name has a bracket that would end a command's parameter early, the second a line
    // break that ends a line on the FTP control connection.
    SignIn();
    for (const QString& library : {QStringLiteral("A) DLTLIB(X"), QStringLiteral("A\r\nDLTLIB X")}) {
        Open(library);
        EXPECT_FALSE(m_vm->Status().isEmpty());
        EXPECT_FALSE(m_vm->IsBusy());
    }
    EXPECT_EQ(m_hosts.Ftp().AcceptedCount(), 0) << Transcript().toStdString();
}

TEST_F(WorkspaceEndToEnd, AnotherLibrarysCatalogueClearsTheDiagramAsOneUndoStep)
{
    // A reference into the running host's state, so the new row is there for the next read. PARTS
    // is entered twice, in the catalogue and among the library's files.
    ibmi::HostCatalogue& catalogue = m_hosts.Ftp().State().workspace.catalogue;
    catalogue.tables.append({QStringLiteral("STOCKLIB"), QStringLiteral("PARTS"), QStringLiteral("Parts")});
    m_hosts.Ftp().State().library.AddDatabaseFile(QStringLiteral("STOCKLIB"), QStringLiteral("PARTS"), 0);
    SignIn();
    Open(QStringLiteral("SHOPLIB"));
    testsupport::Run(m_vm->AddTableFromHostAsync(HostItem(QStringLiteral("CUSTOMERS"))));
    ASSERT_EQ(m_vm->Tables().size(), 1);
    Open(QStringLiteral("STOCKLIB"));
    ASSERT_TRUE(m_vm->LibraryVerified()) << m_vm->Status().toStdString();
    EXPECT_EQ(HostTableNames(), QStringList{QStringLiteral("PARTS")});
    EXPECT_TRUE(m_vm->Tables().isEmpty());
    // Looks for the message inside the status, which may hold other text as well.
    EXPECT_TRUE(
        m_vm->Status().contains(Format(DataModelWorkspaceViewModel::DiagramClearedKey, QStringLiteral("STOCKLIB"))))
        << m_vm->Status().toStdString();
    m_vm->Undo();
    ASSERT_EQ(m_vm->Tables().size(), 1);
    EXPECT_EQ(m_vm->Tables().first()->Name(), QStringLiteral("CUSTOMERS"));
}

} // namespace

// A host that floods the control connection during the read: the status says how the
// connection failed, as for any broken transfer, and nothing counts as unexpected.
TEST_F(WorkspaceEndToEnd, AFloodedReadSaysHowTheConnectionFailed)
{
    // A log left from before would make the last check fail, so the file is removed first; if it
    // exists at the end, this test wrote it.
    QFile::remove(vitrine::CrashLog::LogFilePath());
    SignIn();
    m_hosts.Ftp().State().faults = {ftphost::FtpHostFault::ControlFlood};
    Open(QStringLiteral("shoplib"));
    EXPECT_FALSE(m_vm->IsBusy());
    // With an empty argument Format gives the fixed part of the message, which serves as its
    // beginning here. The same is done with FailedKey below, so the reason at the end of the text
    // is left open.
    EXPECT_FALSE(m_vm->Status().startsWith(Format(DataModelWorkspaceViewModel::HostUnexpectedKey, QString())))
        << m_vm->Status().toStdString();
    const QString failed
        = Format(keel::TransferErrorText::FailedKey, m_session.Host(), m_hosts.Ftp().Port(), QString());
    EXPECT_TRUE(m_vm->Status().startsWith(failed)) << m_vm->Status().toStdString();
    EXPECT_TRUE(m_vm->HostReplyText().startsWith(QStringLiteral("IoError: "))) << m_vm->HostReplyText().toStdString();
    EXPECT_FALSE(QFile::exists(vitrine::CrashLog::LogFilePath()));
}

// The operations panel reads a broken transfer as the workspace does: the rows' read flooded,
// the result says how the connection failed, and nothing counts as unexpected.
TEST_F(WorkspaceEndToEnd, AFloodedOperationsQuerySaysHowTheConnectionFailed)
{
    QFile::remove(vitrine::CrashLog::LogFilePath());
    SignIn();
    Open(QStringLiteral("shoplib"));
    testsupport::Run(m_vm->AddTableFromHostAsync(HostItem(QStringLiteral("CUSTOMERS"))));
    ASSERT_EQ(m_vm->Tables().size(), 1) << m_vm->Status().toStdString();
    m_vm->SetSourceName(QStringLiteral("CUSTLF"));
    m_vm->SetSourceKind(loupe::DocumentSourceKind::SingleFile);
    m_vm->PrepareOperations();
    ASSERT_EQ(m_vm->ErrorCount(), 0) << m_vm->Checks()->FindingLines(QStringLiteral(": ")).join(u'\n').toStdString();
    vitrine::WorkspaceOperationsViewModel& operations = *m_vm->Operations();
    // Set only now, after the library and the table were read without trouble, so the query is the
    // first step to meet the flood. The previous test sets it before the first connection.
    m_hosts.Ftp().State().faults = {ftphost::FtpHostFault::ControlFlood};
    testsupport::Run(operations.RunQueryAsync());
    EXPECT_FALSE(operations.IsBusy());
    EXPECT_FALSE(operations.HasResults());
    const QString failed
        = Format(keel::TransferErrorText::FailedKey, m_session.Host(), m_hosts.Ftp().Port(), QString());
    EXPECT_TRUE(operations.ResultMessage().startsWith(failed)) << operations.ResultMessage().toStdString();
    EXPECT_TRUE(operations.ResultDetail().startsWith(QStringLiteral("IoError: ")))
        << operations.ResultDetail().toStdString();
    EXPECT_FALSE(QFile::exists(vitrine::CrashLog::LogFilePath()));
}

// A host that never answers QUIT holds a finished read for one goodbye at most (the FTP
// client's QuitTimeout), not one per step of the read.
TEST_F(WorkspaceEndToEnd, AHostThatNeverAnswersQuitHoldsAReadForOneGoodbyeAtMost)
{
    SignIn();
    Open(QStringLiteral("shoplib"));
    // The list as read from a host that still answers QUIT. The second read has to give the same,
    // which shows that the silence costs time but no data.
    const QStringList tables = HostTableNames();
    ASSERT_FALSE(tables.isEmpty()) << m_vm->Status().toStdString();
    m_hosts.Ftp().State().faults = {ftphost::FtpHostFault::QuitSilent};
    QElapsedTimer elapsed;
    elapsed.start();
    Open(QStringLiteral("shoplib"));
    EXPECT_EQ(HostTableNames(), tables) << m_vm->Status().toStdString();
    // One goodbye plus the work of the read has to stay below twice the timeout; two goodbyes
    // waited out in full would reach it. The timer starts after the first Open, so only the second
    // read is measured.
    EXPECT_LT(elapsed.elapsed(), 2 * std::chrono::milliseconds(keel::FtpClient::QuitTimeout).count())
        << "more than one goodbye was awaited";
}
