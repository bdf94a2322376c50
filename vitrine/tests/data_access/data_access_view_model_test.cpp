// The data access panel's view model over a real profile file, a real guard with the ODBC
// connector registered and a SQLite database behind unixODBC: signing in from a profile,
// paging through a result of 450 rows, the cell texts of each value kind, failures and a
// cancel told in the status, the history per profile, the remembered password, and an export
// that holds every row of the shown result.

#include "file_write_counter.h"

#include "keel/settings/profile_store.h"
#include "ledger/data_access_exception.h"
#include "ledger/data_connection.h"
#include "ledger/data_feature_switches.h"
#include "ledger/odbc/odbc_connector.h"
#include "ledger/read_only_sql_check.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/settings/memory_secret_store.h"
#include "vitrine/toolkit/localization_service.h"

#include "platform/decimal.h"

#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using keel::ConnectionProfile;
using vitrine::DataAccessViewModel;
using vitrine::MemorySecretStore;

namespace {

// Keeps what is written and notes every write made on the thread that owns it.
class ThreadNotingBuffer : public QBuffer {
public:
    // Plain ints without a lock: they are counted up during an export and read only after
    // testsupport::Run has returned from it.
    int writesOnOwnThread = 0;
    int writesElsewhere = 0;

protected:
    // QIODevice::write() ends up here, so every write is counted however the exporter makes it.
    // thread() is the thread the buffer was created on, which is the test's own, and a write made
    // anywhere else goes to the other counter. The data still reaches QBuffer, so the tests can
    // parse the output afterwards.
    qint64 writeData(const char* data, qint64 size) override
    {
        if (QThread::currentThread() == thread())
            ++writesOnOwnThread;
        else
            ++writesElsewhere;
        return QBuffer::writeData(data, size);
    }
};

QString Text(const char* key)
{
    return vitrine::ViewModelBase::Text(QString::fromLatin1(key));
}

// Each test gets a fresh folder, database, profile file, secret store and guard. The view model is
// not made in SetUp, so a test can first change the profiles, the secrets or the guard and then
// call Make() or Connected().
class DataAccessViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database has to exist before the profiles are saved below, because Profile() builds
        // its connection string from m_database->Path().
        m_database = std::make_unique<testsupport::SqliteDatabase>(m_folder.filePath(QStringLiteral("shop.db")));
        // The type "DECIMAL TEXT" has text affinity in SQLite, so '1.50' keeps its trailing zero.
        // The single row of kinds holds a NULL, the largest 64-bit integer and a blob of 16 bytes.
        // The recursive query adds x + 1 while x < 450, so numbers holds 1 to 450: two full pages
        // of 200 and a last one of 50.
        m_database->Execute(QStringLiteral(
            "CREATE TABLE kinds (n INTEGER, price DECIMAL TEXT, big INTEGER, stamp TIMESTAMP, photo BLOB);"
            "INSERT INTO kinds VALUES (NULL, '1.50', 9223372036854775807, '2024-01-02 03:04:05', "
            "x'000102030405060708090a0b0c0d0e0f');"
            "CREATE TABLE numbers (n INTEGER);"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 450) "
            "INSERT INTO numbers SELECT x FROM c;"));
        // Shop is index 0 and Stock index 1, and the tests select by these positions. The two
        // differ in name only, so both answer for the same host.
        keel::ProfileStore(ProfilePath()).SaveAll({Profile(QStringLiteral("Shop")), Profile(QStringLiteral("Stock"))});
        // Read-only data access through both providers, as the desktop build offers it.
        m_guard = std::make_shared<ledger::DataAccessGuard>(
            ledger::DataFeatureSwitches(true, false, true, false, false, false));
        ledger::RegisterOdbcConnectors(*m_guard);
    }
    void TearDown() override
    {
        // The view model is disposed of while the guard, database and folder still exist. m_vm is
        // null when a test fails before making one.
        if (m_vm)
            testsupport::Run(m_vm->DisposeAsync());
    }

    QString ProfilePath() const { return m_folder.filePath(QStringLiteral("profiles.json")); }

    // The host is only a name here: the connection string leads to the SQLite file, whatever host
    // the profile gives. Tests also pass the result to SecretKeyFor(), so it has to describe the
    // same profile that SetUp saved.
    ConnectionProfile Profile(const QString& name) const
    {
        return ConnectionProfile()
            .WithName(name)
            .WithHost(QStringLiteral("shop.example"))
            .WithUserName(QStringLiteral("CLERK"))
            .WithDatabaseKind(QStringLiteral("OdbcDsn"))
            .WithDatabaseExtra(testsupport::SqliteOdbcDriver::ConnectionString(m_database->Path()))
            .Normalize();
    }

    // Reads the profile file anew and takes whatever m_guard is at this moment. A second call
    // destroys the earlier view model, so references from an earlier call dangle, and TearDown
    // disposes of the last one only.
    DataAccessViewModel& Make()
    {
        m_vm = std::make_unique<DataAccessViewModel>(
            std::make_shared<keel::ProfileStore>(ProfilePath()), m_secrets, m_guard);
        return *m_vm;
    }

    // Signed in to the first profile with a typed password.
    DataAccessViewModel& Connected()
    {
        DataAccessViewModel& vm = Make();
        vm.SetPassword(QStringLiteral("s3cret"));
        testsupport::Run(vm.ConnectAsync());
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A failed
        // sign-in is therefore reported here, but the calling test goes on.
        EXPECT_TRUE(vm.IsConnected()) << vm.Status().toStdString();
        return vm;
    }

    // For short statements, whose check is finished when SetSql() returns. A statement longer than
    // InlineCheckLength has to be waited for before it can run, as the long statement test does
    // itself.
    void Run(DataAccessViewModel& vm, const QString& statement)
    {
        vm.SetSql(statement);
        testsupport::Run(vm.RunAsync());
    }

    // Members are destroyed in reverse order: the view model goes first, then the guard and the
    // database, then the folder that holds the files, and the driver last. Keep this order when
    // adding members.
    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
    std::unique_ptr<testsupport::SqliteDatabase> m_database;
    // Outlives each single view model, so a secret stored through one can be seen by the next one
    // from Make().
    std::shared_ptr<MemorySecretStore> m_secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<ledger::DataAccessGuard> m_guard;
    std::unique_ptr<DataAccessViewModel> m_vm;
};

TEST_F(DataAccessViewModelTest, AProfileFillsTheSignInAndAnOldOrInvalidPortReadsAsTheDefault)
{
    // 0 and 70000 are no usable ports, as a port is 1 to 65535, while 8076 would be a valid one
    // and is still replaced. The store is written and a new view model made for each value, since
    // the form is filled from the profile when the view model is made.
    for (const qint32 stored : {8076, 0, 70000}) {
        keel::ProfileStore(ProfilePath()).SaveAll({Profile(QStringLiteral("Shop")).WithDatabasePort(stored)});
        DataAccessViewModel& vm = Make();
        EXPECT_EQ(vm.PortText(), QStringLiteral("8471")) << stored;
    }
    // The last pass of the loop left port 70000 in the file, while this key comes from a profile
    // without a port set. Finding "kept" below shows that the key does not hang on the stored
    // port.
    m_secrets->Set(DataAccessViewModel::SecretKeyFor(Profile(QStringLiteral("Shop"))), QStringLiteral("kept"));
    DataAccessViewModel& vm = Make();
    EXPECT_EQ(vm.User(), QStringLiteral("CLERK"));
    EXPECT_EQ(vm.Password(), QStringLiteral("kept"));
    EXPECT_TRUE(vm.RememberPassword());
    EXPECT_EQ(vm.ProviderIndex(), 1);
    EXPECT_TRUE(vm.CanConnect());
    // From here one field is spoiled at a time and put right before the next, so that each refusal
    // has a single cause.
    vm.SetUser(QStringLiteral("  "));
    EXPECT_FALSE(vm.CanConnect()) << "a blank user";
    vm.SetUser(QStringLiteral("CLERK"));
    vm.SetPassword(QString());
    EXPECT_FALSE(vm.CanConnect()) << "no password";
    vm.SetPassword(QStringLiteral("x"));
    vm.SetPortText(QStringLiteral("0"));
    EXPECT_FALSE(vm.CanConnect()) << "a bad port";
}

TEST_F(DataAccessViewModelTest, AResultOf450RowsShowsPagesOf200UntilNoMoreRowsAreLeft)
{
    DataAccessViewModel& vm = Connected();
    EXPECT_TRUE(vm.IsReadOnlySource());
    EXPECT_EQ(vm.Status(),
        vm.FormatText(QString::fromLatin1(DataAccessViewModel::ConnectedReadOnlyKey), QStringLiteral("shop.example")));
    Run(vm, QStringLiteral("SELECT n FROM numbers ORDER BY n"));
    EXPECT_EQ(vm.RowCount(), 200);
    EXPECT_TRUE(vm.HasMoreRows());
    ASSERT_EQ(vm.Columns().size(), 1);
    EXPECT_TRUE(vm.Columns()[0].IsNumeric());
    // The status counts the rows loaded so far, 200 and not 450. The duration differs from run to
    // run, so the expected text takes it from the view model.
    EXPECT_EQ(
        vm.Status(), vm.FormatText(QString::fromLatin1(DataAccessViewModel::QueryDoneKey), 200, vm.LastDuration()));
    EXPECT_TRUE(vm.CanExport());
    testsupport::Run(vm.LoadMoreRowsAsync());
    EXPECT_EQ(vm.RowCount(), 400);
    EXPECT_TRUE(vm.HasMoreRows());
    // Only the 50 rows left over arrive, giving 450. The command is then disabled, so a further
    // page cannot be asked for.
    testsupport::Run(vm.LoadMoreRowsAsync());
    EXPECT_EQ(vm.RowCount(), 450);
    EXPECT_FALSE(vm.HasMoreRows());
    EXPECT_EQ(vm.Rows().last().GetCell(0), QStringLiteral("450"));
    EXPECT_FALSE(vm.LoadMoreRowsCommand()->CanExecute());
}

TEST_F(DataAccessViewModelTest, EachValueKindHasItsCellText)
{
    DataAccessViewModel& vm = Connected();
    Run(vm, QStringLiteral("SELECT n, price, big, stamp, photo FROM kinds"));
    ASSERT_EQ(vm.RowCount(), 1) << vm.Status().toStdString();
    // NULL shows as an empty cell, the decimal keeps its last zero, and the integer shows all 19
    // digits, which it would lose on a way through a double. The blob is told by its size and not
    // its content.
    EXPECT_EQ(vm.Rows()[0].Cells(),
        (QStringList{QStringLiteral(""), QStringLiteral("1.50"), QStringLiteral("9223372036854775807"),
            QStringLiteral("2024-01-02 03:04:05"), QStringLiteral("[16 bytes]")}));
    EXPECT_EQ(vm.Rows()[0].GetCell(9), QString()) << "outside the row";
}

TEST_F(DataAccessViewModelTest, DecimalsAndTheirSumsShowExactly)
{
    // 10,000 amounts of two decimals (SQLite keeps DECIMAL(12,2) as REAL), and decimals kept as
    // text with more digits than a double holds.
    m_database->Execute(QStringLiteral(
        "CREATE TABLE orders (id INTEGER, amount DECIMAL(12,2), exact DECIMAL TEXT);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000) "
        "INSERT INTO orders SELECT x, printf('%d.%02d', ((x * 1664525 + 1013904223) % 2147483648) % 1000000 / 100, "
        "((x * 1664525 + 1013904223) % 2147483648) % 100), '12345678901234567.8' || (x % 10) FROM c;"));
    // The same formula in whole cents, so that the expected sum is free of floating point. It must
    // stay in step with the SQL above. At most 10,000 times 999,999 is added, far within a qint64.
    qint64 cents = 0;
    for (qint64 x = 1; x <= 10000; ++x)
        cents += ((x * 1664525 + 1013904223) % 2147483648) % 1000000;
    DataAccessViewModel& vm = Connected();
    Run(vm, QStringLiteral("SELECT SUM(amount), AVG(amount) FROM orders"));
    ASSERT_EQ(vm.RowCount(), 1) << vm.Status().toStdString();
    // The average is the sum divided by 10,000, which only moves the point by four places. The
    // same cents with six decimals instead of two are therefore the exact average, without
    // rounding.
    EXPECT_EQ(vm.Rows()[0].Cells(),
        (QStringList{platform::Decimal::FromParts(std::uint64_t(cents), 2, false).ToString(),
            platform::Decimal::FromParts(std::uint64_t(cents), 6, false).ToString()}));
    // Row 7 ends in .87. Its 19 digits are more than a double can carry, so any detour through one
    // would change the text.
    Run(vm, QStringLiteral("SELECT amount, exact FROM orders WHERE id = 7"));
    ASSERT_EQ(vm.RowCount(), 1);
    EXPECT_EQ(vm.Rows()[0].GetCell(1), QStringLiteral("12345678901234567.87"));
}

TEST_F(DataAccessViewModelTest, FailuresRefusalsAndACancelAreToldAndTheConnectionStaysUsable)
{
    DataAccessViewModel& vm = Connected();
    Run(vm, QStringLiteral("SELEC 1"));
    EXPECT_TRUE(vm.Status().contains(QStringLiteral("(SQLSTATE "))) << vm.Status().toStdString();
    EXPECT_FALSE(vm.IsBusy());
    // The driver speaks English; its words stand behind a lead in the interface language,
    // which follows a switch.
    Run(vm, QStringLiteral("SELECT * FROM missing"));
    // The driver's own words are the first argument of the message and are not translated. Taking
    // them from there lets the loop below rebuild the whole status in each language.
    const QString words = vm.StatusMessage().Arguments().value(0).toString();
    EXPECT_TRUE(words.contains(QStringLiteral("no such table"))) << vm.Status().toStdString();
    // The status is not set again between the switches, so it has to be formatted anew on reading.
    // The loop ends on 0 because the localization service is shared: the English texts expected
    // below and in other tests need that language.
    for (const int language : {1, 0}) {
        vitrine::LocalizationService::Instance()->SetLanguage(language);
        EXPECT_EQ(vm.Status(),
            vitrine::ViewModelBase::FormatText(
                QString::fromLatin1(ledger::DataAccessException::DriverFailedKey), words));
    }
    EXPECT_EQ(vm.Status(), QStringLiteral("The database driver reported a failure: ") + words);

    // Refused by the check as soon as the text is set. Nothing is sent to the database.
    vm.SetSql(QStringLiteral("DELETE FROM numbers"));
    EXPECT_EQ(vm.SqlMessage(), ledger::ReadOnlySqlCheck::NotAQueryMessage(QStringLiteral("DELETE")));
    EXPECT_FALSE(vm.CanRun());

    // MAX gives no row until all of the 100000000000 steps are done, so the query is surely still
    // running when the cancel comes after 200 ms.
    vm.SetSql(QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000000) SELECT MAX(x) FROM c"));
    EXPECT_TRUE(vm.CanRun());
    // Armed before the run, since testsupport::Run returns only when the run has ended. With vm as
    // its context, the timer does not fire on a destroyed view model.
    QTimer::singleShot(200, &vm, [&vm] { vm.CancelCommand()->Execute(); });
    testsupport::Run(vm.RunAsync());
    EXPECT_EQ(vm.Status(), Text(DataAccessViewModel::CancelledKey));
    // A plain query after the cancel shows that the cancelled statement did not leave the
    // connection blocked.
    Run(vm, QStringLiteral("SELECT COUNT(*) FROM numbers"));
    EXPECT_EQ(vm.Rows().value(0).GetCell(0), QStringLiteral("450"));
}

TEST_F(DataAccessViewModelTest, TheCheckReadsTheStatementAsTheConnectedEngineDoes)
{
    // A bracket name is bare words to an engine not known, a name to SQLite.
    DataAccessViewModel& vm = Make();
    // The check runs before any sign-in, when the engine is unknown. The brackets then do not
    // quote, and "update" counts as a forbidden word.
    vm.SetSql(QStringLiteral("SELECT [n] AS [update] FROM numbers WHERE n < 3"));
    EXPECT_EQ(vm.SqlMessage(), ledger::ReadOnlySqlCheck::ForbiddenWordMessage(QStringLiteral("UPDATE")));
    vm.SetPassword(QStringLiteral("s3cret"));
    testsupport::Run(vm.ConnectAsync());
    ASSERT_TRUE(vm.IsConnected());
    // The text was not set again: connecting alone has the same statement checked anew, now by the
    // rules of SQLite.
    EXPECT_EQ(vm.SqlMessage(), QString());
    EXPECT_TRUE(vm.CanRun());
    testsupport::Run(vm.RunAsync());
    // n < 3 leaves the rows 1 and 2.
    EXPECT_EQ(vm.RowCount(), 2) << vm.Status().toStdString();
    ASSERT_EQ(vm.Columns().size(), 1);
    EXPECT_EQ(vm.Columns()[0].Name(), QStringLiteral("update"));
}

TEST_F(DataAccessViewModelTest, ALongStatementIsCheckedOffTheUiThreadAndTheLatestTextCounts)
{
    DataAccessViewModel& vm = Connected();
    // Repeats ", 1" until the text is longer than InlineCheckLength, so the result is over the
    // limit even with an empty tail. All values are 1, so the list matches one row only, however
    // long it gets.
    const auto longer = [](const QString& tail) {
        QString statement = QStringLiteral("SELECT n FROM numbers WHERE n IN (1");
        while (statement.size() <= DataAccessViewModel::InlineCheckLength)
            statement += QStringLiteral(", 1");
        return statement + QStringLiteral(")") + tail;
    };
    // The forbidden word stands at the far end, so a check that looked only at the beginning would
    // let the statement pass.
    vm.SetSql(longer(QStringLiteral(" OR n = (SELECT 1 FROM numbers FOR UPDATE)")));
    // Has to be read right after SetSql(), before waiting lets the result in. Until then the
    // statement counts as not runnable, not as allowed.
    EXPECT_TRUE(vm.IsCheckingSql());
    EXPECT_FALSE(vm.CanRun()) << "not before its check is in";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.IsCheckingSql(); }));
    EXPECT_EQ(vm.SqlMessage(), ledger::ReadOnlySqlCheck::ForbiddenWordMessage(QStringLiteral("UPDATE")));

    // Typed on while a check runs: the last text's verdict stands.
    vm.SetSql(longer(QStringLiteral(" AND n IN (SELECT DELETE FROM numbers)")));
    vm.SetSql(longer(QStringLiteral(" ORDER BY n")));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.IsCheckingSql(); }));
    EXPECT_EQ(vm.SqlMessage(), QString());
    EXPECT_TRUE(vm.CanRun());
    testsupport::Run(vm.RunAsync());
    EXPECT_EQ(vm.RowCount(), 1) << vm.Status().toStdString();
    // A short text counts at once, whatever a long one's check still says.
    vm.SetSql(longer(QString()));
    vm.SetSql(QStringLiteral("DELETE FROM numbers"));
    EXPECT_FALSE(vm.IsCheckingSql());
    EXPECT_EQ(vm.SqlMessage(), ledger::ReadOnlySqlCheck::NotAQueryMessage(QStringLiteral("DELETE")));
    // Gives a finished check of the long text the chance to deliver its result before the message
    // is read once more.
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.SqlMessage(), ledger::ReadOnlySqlCheck::NotAQueryMessage(QStringLiteral("DELETE")));
}

TEST_F(DataAccessViewModelTest, ADriverReachedByARenamedFileIsKnownByItsEngineAndHeldReadOnly)
{
    // Saved over the profiles from SetUp and before Connected(), which reads the file. The driver
    // is the same under another file name, so the check-only status would appear here if the
    // engine were told by that name.
    keel::ProfileStore(ProfilePath())
        .SaveAll({Profile(QStringLiteral("Shop"))
                      .WithDatabaseExtra(testsupport::SqliteOdbcDriver::ConnectionString(
                          m_database->Path(), testsupport::SqliteOdbcDriver::DisguisedDriverLibrary()))});
    DataAccessViewModel& vm = Connected();
    EXPECT_EQ(vm.Status(),
        vm.FormatText(QString::fromLatin1(DataAccessViewModel::ConnectedReadOnlyKey), QStringLiteral("shop.example")));
    EXPECT_EQ(vm.ReadOnlyNotice(), QString());
}

// A connector whose sources report that only the check holds them, as an engine the program
// does not know does (no driver on this machine reports one).
class CheckOnlyConnector : public ledger::IDataSourceConnector {
public:
    // Wraps a real source and passes everything on to it, except for the two answers about
    // enforcement and dialect. Queries therefore still run against SQLite.
    class Source : public ledger::IDataSource {
    public:
        explicit Source(std::shared_ptr<ledger::IDataSource> inner)
            : m_inner(std::move(inner))
        {
        }
        bool IsReadOnly() const override { return m_inner->IsReadOnly(); }
        ledger::ReadOnlyEnforcement Enforcement() const override { return ledger::ReadOnlyEnforcement::CheckOnly; }
        // Any goes together with CheckOnly: an engine that is not known has no dialect of its own
        // to be read by.
        ledger::SqlDialect Dialect() const override { return ledger::SqlDialect::Any; }
        QCoro::Task<std::shared_ptr<ledger::IQueryResult>> QueryAsync(
            QString statement, qint32 maxRows, platform::CancellationToken token) override
        {
            // Hands on the inner task itself, without a coroutine of its own, so failures and
            // cancellation reach the caller just as the real source gives them.
            return m_inner->QueryAsync(std::move(statement), maxRows, std::move(token));
        }
        QCoro::Task<qint32> ExecuteAsync(QString statement, platform::CancellationToken token) override
        {
            return m_inner->ExecuteAsync(std::move(statement), std::move(token));
        }
        QCoro::Task<void> DisposeAsync() override { return m_inner->DisposeAsync(); }

    private:
        std::shared_ptr<ledger::IDataSource> m_inner;
    };

    QCoro::Task<std::shared_ptr<ledger::IDataSource>> ConnectAsync(
        ledger::DataAccessRequest request, platform::CancellationToken token) override
    {
        // The connector lives in the coroutine's frame and so stays alive until the awaited
        // sign-in is done. If that fails, the exception passes through and no Source is made.
        ledger::OdbcConnector connector(ledger::DataProviderKind::OdbcDsn);
        co_return std::make_shared<Source>(co_await connector.ConnectAsync(std::move(request), std::move(token)));
    }
};

TEST_F(DataAccessViewModelTest, AnEngineHeldByTheCheckAloneIsToldWhileConnected)
{
    // Takes the place of the connector that SetUp registered for the same kind, so it has to come
    // before the sign-in.
    m_guard->RegisterConnector(ledger::DataProviderKind::OdbcDsn, std::make_shared<CheckOnlyConnector>());
    DataAccessViewModel& vm = Connected();
    const QString told = vm.FormatText(
        QString::fromLatin1(DataAccessViewModel::ConnectedCheckOnlyKey), QStringLiteral("shop.example"));
    EXPECT_EQ(vm.Status(), told);
    EXPECT_EQ(vm.ReadOnlyNotice(), told);
    // Comparing two texts from the same key would also succeed if the key had no text, so a piece
    // of the real wording is checked too.
    EXPECT_TRUE(told.contains(QLatin1String("does not know"))) << told.toStdString();
    Run(vm, QStringLiteral("SELECT COUNT(*) FROM numbers"));
    EXPECT_EQ(vm.ReadOnlyNotice(), told) << "for as long as it is connected";
    testsupport::Run(vm.DisconnectAsync());
    EXPECT_EQ(vm.ReadOnlyNotice(), QString());
}

TEST_F(DataAccessViewModelTest, EachProfileKeepsItsOwnShortHistory)
{
    DataAccessViewModel& vm = Connected();
    Run(vm, QStringLiteral("SELECT 1"));
    Run(vm, QStringLiteral("SELECT 2"));
    // A statement run again moves to the front and is not listed twice: the order is newest first,
    // with SELECT 1 before SELECT 2.
    Run(vm, QStringLiteral("SELECT 1"));
    EXPECT_EQ(vm.History(), (QStringList{QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}));
    // Twenty new statements, 3 to 22, fill the list and push out both earlier ones.
    for (int i = 3; i <= 22; ++i)
        Run(vm, QStringLiteral("SELECT %1").arg(i));
    EXPECT_EQ(vm.History().size(), 20);
    EXPECT_EQ(vm.History().first(), QStringLiteral("SELECT 22"));
    // The list looks for a whole entry, so SELECT 20 to SELECT 22 do not count as a match. The
    // password check below joins the entries first, because it has to find a part of one.
    EXPECT_FALSE(vm.History().contains(QStringLiteral("SELECT 2"))) << "the oldest went";
    EXPECT_FALSE(vm.History().join(u' ').contains(QStringLiteral("s3cret")));

    vm.SetSelectedProfileIndex(1);
    EXPECT_TRUE(vm.History().isEmpty()) << "the other profile has its own";
    vm.SelectHistoryEntryCommand()->Execute(QStringLiteral("  "));
    vm.SetSelectedProfileIndex(0);
    // Newest first, entry 0 is SELECT 22, so entry 3 is SELECT 19. It is put into the editor.
    vm.SelectHistoryEntryCommand()->Execute(vm.History()[3]);
    EXPECT_EQ(vm.Sql(), QStringLiteral("SELECT 19"));
}

TEST_F(DataAccessViewModelTest, ThePasswordIsRememberedOnlyWhileAskedAndChangedSettingsAreSaved)
{
    const QString key = DataAccessViewModel::SecretKeyFor(Profile(QStringLiteral("Shop")));
    // Created after SetUp has saved the profiles, so that only writes by the view model are meant
    // to count.
    shelltest::FileWriteCounter writes(ProfilePath());
    {
        // The block ends only the reference. The view model itself lives on in m_vm until
        // TearDown.
        DataAccessViewModel& vm = Make();
        vm.SetPassword(QStringLiteral("s3cret"));
        vm.SetRememberPassword(true);
        testsupport::Run(vm.ConnectAsync());
        EXPECT_EQ(m_secrets->Get(key), std::optional<QString>(QStringLiteral("s3cret")));
        EXPECT_FALSE(vm.Status().contains(QStringLiteral("s3cret")));
        EXPECT_EQ(writes.Take(), 0) << "nothing changed, nothing written";
        testsupport::Run(vm.DisconnectAsync());
        EXPECT_EQ(vm.Status(), QStringLiteral("Disconnected."));
        // The password is not typed again: the disconnect has put the remembered one back into the
        // form.
        vm.SetRememberPassword(false);
        vm.SetPortText(QStringLiteral("9471"));
        // Blanks and lower case on purpose: the profile is expected to store APPLIB. Port and
        // library change together and are saved in one write.
        vm.SetLibrary(QStringLiteral(" applib "));
        testsupport::Run(vm.ConnectAsync());
        EXPECT_FALSE(m_secrets->Get(key).has_value()) << "remember off removes the stored password";
    }
    EXPECT_EQ(writes.Take(), 1);
    // Read through a new store, so the values come from the file and not from the view model's
    // memory.
    const ConnectionProfile stored = keel::ProfileStore(ProfilePath()).LoadAll().value(0);
    EXPECT_EQ(stored.DatabasePort(), 9471);
    EXPECT_EQ(stored.DatabaseLibrary(), QStringLiteral("APPLIB"));
    EXPECT_EQ(stored.DatabaseKind(), QStringLiteral("OdbcDsn")) << "the profile's provider is kept";
}

// Every text the view model shows or hands out, read through its properties.
QStringList StringProperties(const QObject& object)
{
    QStringList texts;
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(&object);
        if (value.metaType() == QMetaType::fromType<QString>())
            texts.append(value.toString());
        else if (value.metaType() == QMetaType::fromType<QStringList>())
            texts.append(value.toStringList());
    }
    return texts;
}

TEST_F(DataAccessViewModelTest, ASignInLeavesNoPasswordInTheViewModelAndDisconnectingShowsOnlyTheRemembered)
{
    const QString typed = QStringLiteral("typed-s3cret");
    DataAccessViewModel& vm = Make();
    vm.SetPassword(typed);
    testsupport::Run(vm.ConnectAsync());
    ASSERT_TRUE(vm.IsConnected()) << vm.Status().toStdString();
    const QStringList texts = StringProperties(vm);
    // Guards the loop below, which would succeed without checking anything if no properties were
    // found.
    ASSERT_GT(texts.size(), 10);
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(typed)) << text.toStdString();
    EXPECT_EQ(vm.Password(), QString());
    EXPECT_FALSE(vm.CanConnect()) << "connected";
    Run(vm, QStringLiteral("SELECT COUNT(*) FROM numbers"));
    EXPECT_EQ(vm.Rows().value(0).GetCell(0), QStringLiteral("450")) << "the connection needs no password kept";

    // Not remembered: the form is empty after a disconnect, and a sign-in needs the password again.
    testsupport::Run(vm.DisconnectAsync());
    EXPECT_EQ(vm.Password(), QString());
    EXPECT_FALSE(vm.CanConnect());
    // Remembered: the disconnected form shows the stored one, as selecting the profile does.
    vm.SetPassword(typed);
    vm.SetRememberPassword(true);
    testsupport::Run(vm.ConnectAsync());
    EXPECT_EQ(vm.Password(), QString());
    testsupport::Run(vm.DisconnectAsync());
    EXPECT_EQ(vm.Password(), typed);
    EXPECT_TRUE(vm.CanConnect());
}

TEST_F(DataAccessViewModelTest, ThePanelFollowsTheSharedConnectionWhenAnotherUserOpensOrClosesIt)
{
    auto connection = std::make_shared<ledger::DataConnection>(m_guard);
    // No guard is given to the view model here, as the shared connection already holds one.
    m_vm = std::make_unique<DataAccessViewModel>(
        std::make_shared<keel::ProfileStore>(ProfilePath()), m_secrets, nullptr, connection);
    DataAccessViewModel& vm = *m_vm;
    EXPECT_EQ(vm.Connection(), connection);
    // Host and user differ from those of both profiles, so the getters below can only be right if
    // they answer from the connection and not from the form.
    const ledger::DataAccessRequest request(QStringLiteral("stock.example"), 8471, QStringLiteral("AGENT"),
        QStringLiteral("pw"), ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql,
        testsupport::SqliteOdbcDriver::ConnectionString(m_database->Path()), true);
    testsupport::Run(connection->ConnectAsync(request, QStringLiteral("Stock"), {}));
    EXPECT_TRUE(vm.IsConnected());
    EXPECT_EQ(vm.GetConnectionHost(), QStringLiteral("stock.example"));
    EXPECT_EQ(vm.GetConnectionUser(), QStringLiteral("AGENT"));
    // 450 rows leave more to load after the first page. The disconnect below has to withdraw that
    // offer, as the open result ends with the connection.
    Run(vm, QStringLiteral("SELECT n FROM numbers"));
    EXPECT_TRUE(vm.HasMoreRows());
    testsupport::Run(connection->DisconnectAsync());
    EXPECT_FALSE(vm.IsConnected());
    EXPECT_FALSE(vm.HasMoreRows());
    EXPECT_EQ(vm.GetConnectionHost(), QString());
    EXPECT_FALSE(vm.CanRun());

    // The interface the features read it through is this view model.
    vitrine::IDataConnectionAccess* access = vitrine::DataConnectionAccessOf(&vm);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->Connection(), connection);
    EXPECT_EQ(access->ProfileNames(), (QStringList{QStringLiteral("Shop"), QStringLiteral("Stock")}));
    // Hosts are compared without regard to case and outer blanks. Both profiles have this host,
    // and the single answer is Shop. An unknown host gives an empty name.
    EXPECT_EQ(access->ProfileForHost(QStringLiteral(" SHOP.example ")), QStringLiteral("Shop"));
    EXPECT_EQ(access->ProfileForHost(QStringLiteral("other.example")), QString());
    EXPECT_EQ(access->ProfileNamesForHost(QStringLiteral("Shop.Example")),
        (QStringList{QStringLiteral("Shop"), QStringLiteral("Stock")}));
    EXPECT_TRUE(access->ProfileNamesForHost(QStringLiteral(" ")).isEmpty());
    EXPECT_TRUE(access->SelectProfile(QStringLiteral("Stock")));
    // Profile names, unlike hosts, must match in case. A name that is not found leaves the earlier
    // selection in place.
    EXPECT_FALSE(access->SelectProfile(QStringLiteral("stock")));
    EXPECT_EQ(access->SelectedProfileName(), QStringLiteral("Stock"));
    EXPECT_EQ(vitrine::DataConnectionAccessOf(nullptr), nullptr);
}

TEST_F(DataAccessViewModelTest, WithoutAGuardThatAllowsItConnectingSaysDataAccessIsNotAvailable)
{
    // Replaced before Make(), which hands the guard to the view model.
    m_guard = std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::None());
    DataAccessViewModel& vm = Make();
    // A password is set so that the sign-in is not held back by an incomplete form and the refusal
    // comes from the guard.
    vm.SetPassword(QStringLiteral("pw"));
    testsupport::Run(vm.ConnectAsync());
    EXPECT_FALSE(vm.IsConnected());
    EXPECT_EQ(vm.Status(), QStringLiteral("SQL access to the host database is not available in this build."));
    EXPECT_FALSE(vm.IsBusy());
}

TEST_F(DataAccessViewModelTest, AnExportHoldsEveryRowOfTheShownResultNotOnlyThePagesOnScreen)
{
    DataAccessViewModel& vm = Connected();
    Run(vm, QStringLiteral("SELECT n FROM numbers ORDER BY n"));
    ASSERT_EQ(vm.RowCount(), 200);
    vm.SetSql(QStringLiteral("SELECT 1")); // edited after the run: the export is of what is shown
    const QString path = m_folder.filePath(QStringLiteral("numbers.json"));
    EXPECT_TRUE(testsupport::Run(vm.ExportToFileAsync(path, ledger::ExportFormat::Json)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
    // Only the first page was loaded, so the other 250 rows had to be fetched for the export.
    EXPECT_EQ(rows.size(), 450);
    EXPECT_EQ(rows.last().toObject().value(QStringLiteral("n")).toInt(), 450);
    EXPECT_EQ(vm.Status(),
        vm.FormatText(
            QString::fromLatin1(DataAccessViewModel::ExportDoneKey), QStringLiteral("450"), vm.LastDuration()));

    // The folder does not exist, so the file cannot be created. The export answers false and tells
    // the failure in the status and the error message instead of throwing.
    EXPECT_FALSE(testsupport::Run(
        vm.ExportToFileAsync(m_folder.filePath(QStringLiteral("no/such/folder/x.json")), ledger::ExportFormat::Json)));
    EXPECT_EQ(vm.Status(), Text(DataAccessViewModel::ExportFailedKey));
    EXPECT_FALSE(vm.ErrorMessage().isEmpty());
}

// A large export writes its file off the UI thread, whose timer keeps ticking meanwhile, and
// tells its progress page by page.
TEST_F(DataAccessViewModelTest, ALargeExportWritesOffTheUiThreadAndTellsItsProgress)
{
    m_database->Execute(
        QStringLiteral("CREATE TABLE lines (n INTEGER, label TEXT);"
                       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) "
                       "INSERT INTO lines SELECT x, printf('line %d of the ledger', x) FROM c;"));
    DataAccessViewModel& vm = Connected();
    Run(vm, QStringLiteral("SELECT n, label FROM lines ORDER BY n"));
    ASSERT_EQ(vm.RowCount(), 200) << vm.Status().toStdString();
    // Both formats are exported from the one result, which shows that an export does not use it
    // up.
    for (const ledger::ExportFormat format : {ledger::ExportFormat::Json, ledger::ExportFormat::Workbook}) {
        SCOPED_TRACE(int(format));
        QStringList statuses;
        // Gathers every status, since the progress texts are replaced by the final one. The
        // connection is cut after each pass because the lambda refers to this pass's local list.
        const QMetaObject::Connection noted
            = QObject::connect(&vm, &DataAccessViewModel::statusChanged, [&] { statuses.append(vm.Status()); });
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        // With an interval of 0 the timer fires whenever the event loop has nothing else to do. An
        // export that blocked this thread would leave ticks at 0.
        timer.start(0);
        ThreadNotingBuffer target;
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        EXPECT_TRUE(testsupport::Run(vm.ExportResultAsync(&target, format)));
        timer.stop();
        QObject::disconnect(noted);

        EXPECT_EQ(target.writesOnOwnThread, 0);
        EXPECT_GT(target.writesElsewhere, 0);
        EXPECT_GT(ticks, 0);
        // The numbers are formatted by the default locale, as in the view model, because digit
        // grouping differs between locales. 2000 stands for a step on the way and 20000 for the
        // end.
        EXPECT_TRUE(statuses.contains(
            vm.FormatText(QString::fromLatin1(DataAccessViewModel::ExportProgressKey), QLocale().toString(2000))));
        EXPECT_TRUE(statuses.contains(
            vm.FormatText(QString::fromLatin1(DataAccessViewModel::ExportProgressKey), QLocale().toString(20000))));
        EXPECT_EQ(vm.Status(),
            vm.FormatText(
                QString::fromLatin1(DataAccessViewModel::ExportDoneKey), QLocale().toString(20000), vm.LastDuration()));
        if (format == ledger::ExportFormat::Json) {
            const QJsonArray rows = QJsonDocument::fromJson(target.data()).array();
            ASSERT_EQ(rows.size(), 20000);
            EXPECT_EQ(rows.last().toObject().value(QStringLiteral("label")).toString(),
                QStringLiteral("line 20000 of the ledger"));
        } else {
            // A workbook is a ZIP archive, and those begin with the letters PK. Its content is not
            // unpacked here.
            EXPECT_TRUE(target.data().startsWith("PK"));
        }
    }
}

} // namespace
