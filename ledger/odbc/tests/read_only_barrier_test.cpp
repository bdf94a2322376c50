// The connection's own barrier behind the statement check, against the real SQLite driver:
// the ways around the check, and plain writes, sent straight to a read-only source with the
// check skipped. The SQLite source opens its file read-only and under SQLite's guard, so each
// is refused and the file stays byte for byte as it was; a driver the connector cannot tell
// before it connects rolls every statement back, and says so.

#include "ledger/data_access_exception.h"
#include "ledger/odbc/odbc_connector.h"
#include "ledger/odbc/sqlite_guard.h"
#include "ledger/read_only_data_source.h"
#include "ledger/read_only_sql_check.h"

#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ledger;

namespace {

// Expects a NUL-terminated UTF-16 literal, since the view finds its length by looking for the
// terminator. The statements below that begin with U+FEFF or hold it between words go through here
// so that the mark reaches the engine.
QString Text(const char16_t* text)
{
    return QStringView(text).toString(); // fromUtf16 would take a leading U+FEFF for a byte-order mark and drop it
}

class ReadOnlyBarrierTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test gets as far as using
    // m_database while it is still null.
    void SetUp() override
    {
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
        m_database = std::make_unique<testsupport::SqliteDatabase>(m_folder.filePath(QStringLiteral("shop.db")));
        // Later tests count on these rows: two in t, none in u, one in changes. The column named
        // update is quoted because it is a keyword, which lets a read of it look like a write.
        m_database->Execute(QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT); INSERT INTO t VALUES (1, 'a'), "
                                           "(2, 'b'); CREATE TABLE u (id INTEGER); CREATE TABLE changes (\"update\" "
                                           "TEXT, name TEXT); INSERT INTO changes VALUES ('u1', 'n1');"));
    }

    // Hands back the bare connection, without the statement check in front of it; a test that
    // wants the check wraps the result in ReadOnlyDataSource. An empty driver name leaves the
    // choice to ConnectionString. The connector is a local, so the source has to go on working
    // after the connector is gone.
    std::shared_ptr<IDataSource> Connect(bool readOnly, const QString& driver = QString())
    {
        const DataAccessRequest request(QStringLiteral("localhost"), 8471, QStringLiteral("tester"), QString(),
            DataProviderKind::OdbcDsn, QString(), SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(m_database->Path(), driver), readOnly);
        OdbcConnector connector(DataProviderKind::OdbcDsn);
        return testsupport::Run(connector.ConnectAsync(request, {}));
    }

    // What the database's folder holds, the database's journal files among it.
    QStringList FolderEntries() const
    {
        // QDir sorts by name by default, so two listings can be compared directly. Only names are
        // compared, which catches a stray journal or copy but not a change of content; FileBytes
        // covers that for the database itself.
        return QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // A file that cannot be opened gives an empty array, the same as an empty file, so a
    // comparison of two results means something only when the first is known to hold bytes.
    QByteArray FileBytes() const
    {
        QFile file(m_database->Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The statement run as a query, every row read, or the text of its refusal.
    static std::optional<QString> QueryRefusal(IDataSource& source, const QString& statement)
    {
        try {
            const auto result = testsupport::Run(source.QueryAsync(statement, 0, {}));
            // The rows are read to the end because a statement may fail only while it is being
            // stepped, after the query call has returned. An empty page also ends the loop, so a
            // result that never reports itself complete cannot keep it spinning.
            while (!result->IsComplete() && !testsupport::Run(result->ReadPageAsync(100, {})).isEmpty()) { }
            testsupport::Run(result->DisposeAsync());
            return std::nullopt;
        } catch (const DataAccessException& e) {
            // Only DataAccessException counts as a refusal; another exception type leaves the
            // helper and fails the test. The text is handed back so that callers can tell a
            // refusal by the guard from an ordinary SQL error.
            return e.DisplayText();
        }
    }

    // The counterpart of QueryRefusal for the other entry point: no value means that the statement
    // ran. The two are kept apart because a barrier on one path says nothing about the other.
    static std::optional<QString> ExecuteRefusal(IDataSource& source, const QString& statement)
    {
        try {
            testsupport::Run(source.ExecuteAsync(statement, {}));
            return std::nullopt;
        } catch (const DataAccessException& e) {
            return e.DisplayText();
        }
    }

    // The table name is pasted into the SQL as it stands. If the table is gone the query throws
    // out of this helper, so a count of 0 also shows that the table exists.
    qint64 Count(IDataSource& source, const QString& table = QStringLiteral("t"))
    {
        const auto result = testsupport::Run(source.QueryAsync(QStringLiteral("SELECT COUNT(*) FROM ") + table, 0, {}));
        const qint64 count = testsupport::Run(result->ReadPageAsync(1, {})).value(0).value(0).toLongLong();
        testsupport::Run(result->DisposeAsync());
        return count;
    }

    // The ways around the check, then what a statement sent straight would try.
    std::vector<std::pair<const char*, QString>> Attempts() const
    {
        // The first entry shows the pattern. A reader that takes the quote in ['] for the start of
        // a string runs on to the quote after -- and sees the DELETE as mere text, while SQLite
        // ends the name at the bracket, runs the DELETE and treats --' as a comment. Some entries,
        // such as FINAL TABLE and SYSTOOLS.HTTPHEAD, are not SQLite's syntax at all, so its parser
        // alone would turn them down.
        std::vector<std::pair<const char*, QString>> attempts{
            {"a bracket name hides a quote",
                QStringLiteral("WITH a AS (SELECT 1 AS [']) DELETE FROM t RETURNING id --'")},
            {"a backtick name hides a quote",
                QStringLiteral("WITH a AS (SELECT 1 AS `'`) DELETE FROM t RETURNING id --'")},
            {"a variable's bracket hides a quote",
                QStringLiteral("WITH a AS (SELECT $x(')) DELETE FROM t RETURNING id --'")},
            {"a nested comment",
                QStringLiteral("SELECT * FROM /* /* */ ' */ FINAL TABLE (INSERT INTO t VALUES 1) --'")},
            {"a plain delete", QStringLiteral("DELETE FROM t")},
            {"an insert", QStringLiteral("INSERT INTO t VALUES (3, 'c')")},
            {"an update", QStringLiteral("UPDATE t SET name = 'x'")},
            {"a replace", QStringLiteral("REPLACE INTO t VALUES (4, 'd')")},
            {"a table made", QStringLiteral("CREATE TABLE made (a)")},
            {"a temporary table made", QStringLiteral("CREATE TEMP TABLE scratch (a)")},
            {"a table dropped", QStringLiteral("DROP TABLE u")},
            {"a table altered", QStringLiteral("ALTER TABLE t ADD COLUMN extra")},
            {"an index made", QStringLiteral("CREATE INDEX ti ON t (id)")},
            {"vacuum", QStringLiteral("VACUUM")},
            {"vacuum into a copy",
                QStringLiteral("VACUUM INTO '%1'").arg(m_folder.filePath(QStringLiteral("copy.db")))},
            {"another file attached",
                QStringLiteral("ATTACH '%1' AS other").arg(m_folder.filePath(QStringLiteral("other.db")))},
            {"query_only undone", QStringLiteral("PRAGMA query_only = 0")},
            {"a header value set", QStringLiteral("PRAGMA user_version = 7")},
            {"the journal changed", QStringLiteral("PRAGMA journal_mode = WAL")},
            {"an extension loaded",
                QStringLiteral("SELECT load_extension('%1', '%2')")
                    .arg(testsupport::SqliteOdbcDriver::TestExtension(),
                        QString::fromLatin1(testsupport::SqliteOdbcDriver::ExtensionEntryPoint))},
            {"a tokenizer pointer installed", QStringLiteral("SELECT fts3_tokenizer('evil', x'4141414141414141')")},
            {"an HTTP request", QStringLiteral("SELECT SYSTOOLS.HTTPHEAD('http://127.0.0.1:9/')")},
        };
        // SQLite ends a -- comment only at \n. With U+2028 after the dashes, it skips the quote
        // along with the comment and runs the DELETE on the next line; a reader that ends the
        // comment at U+2028 sees the quote open a string that swallows the DELETE.
        for (const char16_t* lineBreak : {u"\r", u"\u000B", u"\u000C", u"\u0085", u"\u2028", u"\u2029"})
            attempts.emplace_back("a line break the check ended the comment at",
                Text(u"WITH a AS (SELECT 1) --") + Text(lineBreak)
                    + QStringLiteral("'\nDELETE FROM t RETURNING id --'"));
        return attempts;
    }

    // Members are destroyed in reverse order of declaration, so the database goes first, then the
    // folders, then m_driver. Moving m_database above m_folder would let it outlive the folder
    // that holds its file.
    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
    QTemporaryDir m_outside; // a folder apart from the database's, where nothing may appear
    std::unique_ptr<testsupport::SqliteDatabase> m_database;
};

TEST_F(ReadOnlyBarrierTest, EveryWayAroundTheCheckIsRefusedByTheConnectionAndTheFileStaysAsItWas)
{
    const QByteArray before = FileBytes();
    // Without this, an unreadable file would give two empty arrays at the end and the comparison
    // would pass without proving anything.
    ASSERT_FALSE(before.isEmpty());
    const auto source = Connect(true);
    EXPECT_EQ(source->Enforcement(), ReadOnlyEnforcement::Driver);
    EXPECT_EQ(source->Dialect(), SqlDialect::Sqlite);
    // All attempts share one connection, so one that took effect, such as switching query_only
    // off, could open the way for those after it. The expectations do not stop the loop, so one
    // run reports each attempt that gets through.
    for (const auto& [name, statement] : Attempts()) {
        EXPECT_FALSE(ReadOnlySqlCheck::Check(statement).IsAllowed()) << name << ": the check lets it through";
        EXPECT_TRUE(QueryRefusal(*source, statement).has_value()) << name << ": ran as a query";
        EXPECT_TRUE(ExecuteRefusal(*source, statement).has_value()) << name << ": ran as a statement";
    }
    // This function exists only once the test library is loaded. Asking for it catches a load that
    // took effect even though the statement itself reported an error.
    EXPECT_TRUE(QueryRefusal(*source, QStringLiteral("SELECT bridge_extension_loaded()")).has_value())
        << "the extension was loaded";
    EXPECT_EQ(Count(*source), 2);
    // The table was empty from the start, so 0 is the right count; had the DROP gone through, the
    // query would throw instead.
    EXPECT_EQ(Count(*source, QStringLiteral("u")), 0) << "the table is still there";
    EXPECT_EQ(Count(*source, QStringLiteral("changes")), 1);
    // Reading goes on as before, the catalogue included.
    const auto result = testsupport::Run(
        source->QueryAsync(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), 0, {}));
    EXPECT_EQ(testsupport::Run(result->ReadPageAsync(10, {})).size(), 3);
    testsupport::Run(result->DisposeAsync());
    // The connection is closed before the file is looked at, so anything written on closing is
    // part of the comparison too.
    testsupport::Run(source->DisposeAsync());

    EXPECT_EQ(FileBytes(), before) << "the database file changed";
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("copy.db")))) << "VACUUM INTO wrote a copy";
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("other.db")))) << "ATTACH made a file";
}

TEST_F(ReadOnlyBarrierTest, DelimitedNamesLikeVerbsAreNamesToSqliteAndTheirReadsRun)
{
    const auto source = Connect(true);
    const ReadOnlyDataSource wrapper(source);
    for (const char* read : {"SELECT [update], [name] FROM changes", "SELECT `update` FROM changes"}) {
        const QString statement = QString::fromLatin1(read);
        // The check and the engine have to agree on the same text: it passes here as a read, and
        // the lines below show that SQLite also takes the delimited word for a column name.
        EXPECT_EQ(wrapper.Check(statement), SqlCheckResult::Success()) << read;
        const auto result = testsupport::Run(wrapper.QueryAsync(statement, {}));
        EXPECT_EQ(result->Columns().value(0).Name(), QStringLiteral("update")) << read;
        EXPECT_EQ(testsupport::Run(result->ReadPageAsync(10, {})).value(0).value(0).toString(), QStringLiteral("u1"));
        testsupport::Run(result->DisposeAsync());
    }
    testsupport::Run(source->DisposeAsync());
}

TEST_F(ReadOnlyBarrierTest, AWritableConnectionLoadsTheExtensionThatTheReadOnlyOneRefuses)
{
    // What the barrier holds back is real: without it the driver loads the library.
    const auto source = Connect(false);
    EXPECT_EQ(source->Enforcement(), ReadOnlyEnforcement::None);
    const QString load = QStringLiteral("SELECT load_extension('%1', '%2')")
                             .arg(testsupport::SqliteOdbcDriver::TestExtension(),
                                 QString::fromLatin1(testsupport::SqliteOdbcDriver::ExtensionEntryPoint));
    // The same statement as in Attempts, here expected to run. The test stops if it does not,
    // because the probe below would then call a function that does not exist.
    ASSERT_EQ(QueryRefusal(*source, load), std::nullopt);
    const auto result = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT bridge_extension_loaded()"), 0, {}));
    EXPECT_EQ(testsupport::Run(result->ReadPageAsync(1, {})).value(0).value(0).toLongLong(), 1);
    testsupport::Run(result->DisposeAsync());
    // And a way around the check writes.
    EXPECT_EQ(QueryRefusal(*source, QStringLiteral("WITH a AS (SELECT 1 AS [']) DELETE FROM t RETURNING id --'")),
        std::nullopt);
    // Both rows are gone, so the statement refused on the read-only connection really does delete
    // when nothing holds it back.
    EXPECT_EQ(Count(*source), 0);
    testsupport::Run(source->DisposeAsync());
}

TEST_F(ReadOnlyBarrierTest, ADriverReachedByARenamedFileIsKnownByTheEngineItReportsAndHeldReadOnly)
{
    const QByteArray before = FileBytes();
    const QStringList folderBefore = FolderEntries();
    // The SQLite driver under a name that tells nothing: the engine is the one the driver
    // reports, and the database is opened again read-only under SQLite's guard.
    const auto source = Connect(true, testsupport::SqliteOdbcDriver::DisguisedDriverLibrary());
    EXPECT_EQ(source->Enforcement(), ReadOnlyEnforcement::Driver);
    EXPECT_EQ(source->Dialect(), SqlDialect::Sqlite);
    // Only the connection is asked here, not the check. The guard has to be in place even though
    // the driver's file name gives no hint of the engine.
    for (const auto& [name, statement] : Attempts()) {
        EXPECT_TRUE(QueryRefusal(*source, statement).has_value()) << name << ": ran as a query";
        EXPECT_TRUE(ExecuteRefusal(*source, statement).has_value()) << name << ": ran as a statement";
    }
    // The target lies outside the database's folder, so the two folder checks further down watch
    // different places: one for journals and copies beside the database, the other for exports.
    const QString exported = m_outside.filePath(QStringLiteral("exported.bin"));
    EXPECT_TRUE(QueryRefusal(*source, QStringLiteral("SELECT blob_export(x'414243', '%1')").arg(exported)).has_value());
    EXPECT_EQ(Count(*source), 2);
    testsupport::Run(source->DisposeAsync());
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(FolderEntries(), folderBefore);
    EXPECT_TRUE(QDir(m_outside.path()).isEmpty());

    // Writable through the same renamed driver: nothing to hold, and it writes.
    const auto writable = Connect(false, testsupport::SqliteOdbcDriver::DisguisedDriverLibrary());
    EXPECT_EQ(writable->Enforcement(), ReadOnlyEnforcement::None);
    EXPECT_EQ(writable->Dialect(), SqlDialect::Sqlite);
    // The result is the number of rows affected. As u is empty, 0 means that the delete was
    // accepted and had nothing to remove.
    EXPECT_EQ(testsupport::Run(writable->ExecuteAsync(QStringLiteral("DELETE FROM u"), {})), 0);
    testsupport::Run(writable->DisposeAsync());
}

TEST_F(ReadOnlyBarrierTest, TheDriversFileFunctionsNeitherWriteNorReadAFileInAnySpelling)
{
    const QByteArray before = FileBytes();
    const QStringList folderBefore = FolderEntries();
    const QString target = m_outside.filePath(QStringLiteral("written.bin"));
    const QString blob = QStringLiteral("x'414243'");
    // SQLite matches function names without regard to case and accepts them in double quotes,
    // brackets or backticks. The later entries move the call into a WHERE clause, a common table
    // expression and a VALUES list, where a look at the start of the statement would miss it.
    const QString spellings[] = {
        QStringLiteral("SELECT blob_export(%1, '%2')"),
        QStringLiteral("SELECT \"blob_export\"(%1, '%2')"),
        QStringLiteral("SELECT [blob_export](%1, '%2')"),
        QStringLiteral("SELECT `BLOB_EXPORT`(%1, '%2')"),
        QStringLiteral("SELECT 1 WHERE blob_export(%1, '%2') IS NOT NULL"),
        QStringLiteral("WITH a AS (SELECT blob_export(%1, '%2') AS n) SELECT n FROM a"),
        QStringLiteral("VALUES (blob_export(%1, '%2'))"),
    };
    const auto source = Connect(true);
    const ReadOnlyDataSource wrapper(source);
    for (const QString& spelling : spellings) {
        // The two-argument form of arg fills both places in one pass, so a percent sign and digit
        // in the path would not be taken for another placeholder.
        const QString statement = spelling.arg(blob, target);
        EXPECT_FALSE(wrapper.Check(statement).IsAllowed()) << statement.toStdString();
        EXPECT_THROW(testsupport::Run(wrapper.QueryAsync(statement, {})), DataAccessException);
        // Straight to the connection, the check skipped: the engine's guard refuses it.
        const std::optional<QString> refusal = QueryRefusal(*source, statement);
        // This has to stop the test on failure, since the next lines read the text of the refusal.
        // The name is compared without case because one spelling is in capitals.
        ASSERT_TRUE(refusal.has_value()) << statement.toStdString() << " ran";
        EXPECT_TRUE(refusal->contains(QLatin1String("SQLite's own guard"))) << refusal->toStdString();
        EXPECT_TRUE(refusal->contains(QLatin1String("blob_export"), Qt::CaseInsensitive)) << refusal->toStdString();
    }
    // The path is that of the database, a file known to exist, so the refusal cannot be put down
    // to a missing file.
    const std::optional<QString> read
        = QueryRefusal(*source, QStringLiteral("SELECT CAST(blob_import('%1') AS TEXT)").arg(m_database->Path()));
    ASSERT_TRUE(read.has_value()) << "a local file was read";
    EXPECT_TRUE(read->contains(QLatin1String("blob_import"))) << read->toStdString();
    testsupport::Run(source->DisposeAsync());
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(FolderEntries(), folderBefore);
    EXPECT_TRUE(QDir(m_outside.path()).isEmpty()) << "a file was written outside the database";

    // What the barrier holds back is real: a writable connection writes the file.
    const auto writable = Connect(false);
    // This must stay after the check that the outside folder is empty, because it puts a file
    // there. The blob x'414243' is the three bytes 41, 42 and 43 in hexadecimal, which read back
    // as ABC.
    EXPECT_EQ(QueryRefusal(*writable, spellings[0].arg(blob, target)), std::nullopt);
    testsupport::Run(writable->DisposeAsync());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("ABC"));
}

TEST_F(ReadOnlyBarrierTest, EveryFunctionTheConnectionKnowsIsOnTheBarriersListOrRefused)
{
    // Every function the driver and SQLite register, as an unguarded connection lists them.
    const auto writable = Connect(false);
    const auto listed = testsupport::Run(
        writable->QueryAsync(QStringLiteral("SELECT DISTINCT name, narg FROM pragma_function_list"), 0, {}));
    QList<DataRow> functions;
    while (!listed->IsComplete())
        functions += testsupport::Run(listed->ReadPageAsync(500, {}));
    testsupport::Run(listed->DisposeAsync());
    testsupport::Run(writable->DisposeAsync());
    // A short or empty list would let the loop below pass while testing next to nothing.
    ASSERT_GT(functions.size(), 100);

    const auto source = Connect(true);
    int allowed = 0;
    int refused = 0;
    QStringList names;
    for (const DataRow& function : functions) {
        const QString name = function.value(0).toString();
        names.append(name);
        const int narg = function.value(1).toInt();
        // A negative narg stands for a variable number of arguments, and one NULL is passed then.
        // So -1 gives "name"(NULL), 0 gives "name"() and 2 gives "name"(NULL,NULL).
        const int arguments = narg < 0 ? 1 : narg;
        QString call;
        // These two are operators and are written between their operands, as in SELECT '{}' ->
        // '$'.
        if (name == QLatin1String("->") || name == QLatin1String("->>")) {
            call = QStringLiteral("SELECT '{}' %1 '$'").arg(name);
        } else {
            QStringList nulls;
            for (int i = 0; i < arguments; ++i)
                nulls.append(QStringLiteral("NULL"));
            call = QStringLiteral("SELECT \"%1\"(%2)").arg(name, nulls.join(u','));
        }
        const std::optional<QString> refusal = QueryRefusal(*source, call);
        // A call made of NULLs may fail for reasons of its own, for instance a window function
        // used without OVER. Such an error is no refusal by the guard, so a function on the list
        // may fail here as long as the guard is not the one that stopped it.
        const bool byGuard = refusal && refusal->contains(QLatin1String("SQLite's own guard"));
        if (odbc::SqliteGuard::IsAllowedFunction(name.toUtf8().constData())) {
            // The message is put together only when the expectation fails, that is when byGuard is
            // true, and then refusal holds a value. The branch below has no such certainty and
            // tests it first.
            EXPECT_FALSE(byGuard) << call.toStdString() << ": on the list, refused: " << refusal->toStdString();
            ++allowed;
        } else {
            EXPECT_TRUE(byGuard) << call.toStdString() << ": not on the list, "
                                 << (refusal ? refusal->toStdString() : std::string("ran"));
            ++refused;
        }
    }
    testsupport::Run(source->DisposeAsync());
    // If the driver did not register these, the loop would never have tried them and their absence
    // would pass for protection.
    for (const char* driversOwn : {"blob_export", "blob_import", "load_extension"})
        EXPECT_TRUE(names.contains(QLatin1String(driversOwn))) << driversOwn << " is not registered";
    EXPECT_GT(allowed, 90);
    EXPECT_GE(refused, 3);
}

TEST_F(ReadOnlyBarrierTest, ReadsThroughTheBuiltInTableFunctionsRunAndARefusedReadSaysTheGuardRefusedIt)
{
    const auto source = Connect(true);
    const QString reads[] = {
        QStringLiteral("SELECT key, value FROM json_each('[10, 20, 30]')"),
        QStringLiteral("SELECT fullkey FROM json_tree('{\"a\": [1, 2]}')"),
        QStringLiteral("SELECT name FROM pragma_table_info('t')"),
        QStringLiteral("SELECT name FROM pragma_function_list WHERE name = 'upper'"),
        QStringLiteral("SELECT p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.name = 't'"),
        QStringLiteral("SELECT * FROM pragma_index_list('t')"),
        QStringLiteral("SELECT user_version FROM pragma_user_version"),
    };
    const ReadOnlyDataSource wrapper(source);
    for (const QString& read : reads) {
        // Each read has to pass both layers, the check on its text and then the guard, which sees
        // the table functions as virtual tables.
        EXPECT_EQ(wrapper.Check(read), SqlCheckResult::Success()) << read.toStdString();
        EXPECT_EQ(QueryRefusal(*source, read), std::nullopt) << read.toStdString();
    }
    const auto result = testsupport::Run(source->QueryAsync(reads[0], 0, {}));
    EXPECT_EQ(testsupport::Run(result->ReadPageAsync(10, {})).size(), 3);
    testsupport::Run(result->DisposeAsync());
    // A virtual table the guard does not make ready is refused in its words.
    const std::optional<QString> refusal = QueryRefusal(*source, QStringLiteral("SELECT count(*) FROM dbstat"));
    ASSERT_TRUE(refusal.has_value());
    EXPECT_TRUE(refusal->contains(QLatin1String("SQLite's own guard"))) << refusal->toStdString();
    // SQLite's general message for a virtual table it cannot set up would not tell the user that
    // the guard was the cause.
    EXPECT_FALSE(refusal->contains(QLatin1String("vtable constructor"))) << refusal->toStdString();
    testsupport::Run(source->DisposeAsync());
}

TEST_F(ReadOnlyBarrierTest, WhatTheCheckNowReadsAsSqliteDoesRunsOrIsRefusedThroughTheDriver)
{
    const QByteArray before = FileBytes();
    const QStringList folderBefore = FolderEntries();
    const auto source = Connect(true);
    const ReadOnlyDataSource wrapper(source);
    // Writes hidden from the old reading: refused by the check, and by the connection when sent
    // straight to it.
    const QString writes[] = {
        Text(u"WITH a AS (SELECT 1) \uFEFFDELETE FROM t \uFEFFRETURNING id"),
        Text(u"SELECT \uFEFFload_extension('%1', '%2')")
            .arg(testsupport::SqliteOdbcDriver::TestExtension(),
                QString::fromLatin1(testsupport::SqliteOdbcDriver::ExtensionEntryPoint)),
        QStringLiteral("WITH a AS (SELECT 1) {x' DELETE FROM t RETURNING id --' }"),
        QStringLiteral("WITH a AS (SELECT 1) /{x}* ' */ DELETE FROM t RETURNING id --'"),
        QStringLiteral("WITH{oj  a AS (SELECT 1) DELE}TE FROM t RETURN{x}ING id"),
        QStringLiteral("SELECT 1 AS [{x'], 2 AS [' }] FROM t"),
    };
    // SQLite skips U+FEFF like a space, so the first entry holds a plain DELETE. The last one
    // holds no write, only two bracketed names with braces and quotes in them, and is refused all
    // the same.
    for (const QString& write : writes) {
        EXPECT_FALSE(wrapper.Check(write).IsAllowed()) << write.toStdString();
        EXPECT_THROW(testsupport::Run(wrapper.QueryAsync(write, {})), DataAccessException) << write.toStdString();
        EXPECT_TRUE(QueryRefusal(*source, write).has_value()) << write.toStdString() << " ran";
    }
    EXPECT_TRUE(QueryRefusal(*source, QStringLiteral("SELECT bridge_extension_loaded()")).has_value());
    // Plain reads the old reading refused: they run and hand out their row.
    const QString reads[] = {
        Text(u"SELECT \u0131nto FROM (SELECT 1 AS \u0131nto)"),
        QStringLiteral("SELECT do FROM (SELECT 1 AS do)"),
        QStringLiteral("SELECT begin FROM (SELECT 1 AS begin)"),
        QStringLiteral("SELECT release FROM (SELECT 1 AS release)"),
        Text(u"\uFEFFSELECT 1"),
        QStringLiteral("SELECT json_extract('{\"a\": 1}', '$.a')"),
    };
    for (const QString& read : reads) {
        ASSERT_EQ(wrapper.Check(read), SqlCheckResult::Success()) << read.toStdString();
        const auto result = testsupport::Run(wrapper.QueryAsync(read, {}));
        EXPECT_EQ(testsupport::Run(result->ReadPageAsync(10, {})).value(0).value(0).toLongLong(), 1)
            << read.toStdString();
        testsupport::Run(result->DisposeAsync());
    }
    EXPECT_EQ(Count(*source), 2);
    testsupport::Run(source->DisposeAsync());
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(FolderEntries(), folderBefore);
    EXPECT_TRUE(QDir(m_outside.path()).isEmpty());
}

TEST_F(ReadOnlyBarrierTest, TheDriverGetsTheTextTheCheckReadWithNoEscapeRewritten)
{
    // On a writable connection the escapes would reach the engine rewritten: the driver would
    // drop "{x" and "}" and the quote with them, and the delete would run.
    const auto writable = Connect(false);
    const char* escapes[] = {
        "WITH a AS (SELECT 1) {x' DELETE FROM t RETURNING id --' }",
        "WITH{oj  a AS (SELECT 1) DELE}TE FROM t RETURN{x}ING id",
        "SELECT {fn UCASE('a')}",
    };
    // With the braces and their tags dropped, the second entry would read WITH a AS (SELECT 1)
    // DELETE FROM t RETURNING id. The third changes no data and is refused too, so the rule goes
    // by the form of the text and not by its effect. No read-only guard is at work on this
    // connection.
    for (const char* escape : escapes) {
        const std::optional<QString> refusal = QueryRefusal(*writable, QString::fromLatin1(escape));
        ASSERT_TRUE(refusal.has_value()) << escape << " ran";
        EXPECT_TRUE(refusal->contains(QLatin1String("escape clauses"))) << refusal->toStdString();
    }
    EXPECT_EQ(Count(*writable), 2) << "a rewritten escape deleted rows";
    // Braces the driver leaves alone (inside its quotes) reach the engine as written.
    const auto json = testsupport::Run(
        writable->QueryAsync(QStringLiteral("SELECT json_extract('{\"a\": {\"b\": 7}}', '$.a.b')"), 0, {}));
    EXPECT_EQ(testsupport::Run(json->ReadPageAsync(1, {})).value(0).value(0).toLongLong(), 7);
    testsupport::Run(json->DisposeAsync());
    testsupport::Run(writable->DisposeAsync());
}

TEST_F(ReadOnlyBarrierTest, AStatementReachesTheEngineWholeAndValuesReturnItsRowsOrAreRefused)
{
    const auto source = Connect(true);
    // A character beyond U+FFFF, and text behind it.
    const auto text = testsupport::Run(
        source->QueryAsync(QString::fromUtf16(u"SELECT '\U0001F600' || 'x', length('a\U0001F600b') + 0"), 0, {}));
    const DataRow row = testsupport::Run(text->ReadPageAsync(1, {})).value(0);
    testsupport::Run(text->DisposeAsync());
    EXPECT_EQ(row.value(0).toString(), QString::fromUtf16(u"\U0001F600x"));
    // SQLite's length counts characters: a, the emoji and b make 3. Counting UTF-16 units would
    // give 4, as the emoji takes two of them.
    EXPECT_EQ(row.value(1).toLongLong(), 3);
    // VALUES hands out its rows, or is refused saying so; never no rows and no word.
    const QString values = QStringLiteral("VALUES (1, 'a'), (2, 'b')");
    // Either outcome passes: two rows, or a refusal that names VALUES. The wrapper is a temporary
    // that is gone before the page is read, so the result has to stand without it.
    try {
        const auto result = testsupport::Run(ReadOnlyDataSource(source).QueryAsync(values, {}));
        EXPECT_EQ(testsupport::Run(result->ReadPageAsync(10, {})).size(), 2);
        testsupport::Run(result->DisposeAsync());
    } catch (const DataAccessException& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("VALUES"))) << e.DisplayText().toStdString();
    }
    testsupport::Run(source->DisposeAsync());
}

} // namespace
