// The connection's own barrier behind the statement check, against the real SQLite driver:
// the ways around the check, and plain writes, sent straight to a read-only source with the
// check skipped. The SQLite source opens its file read-only and under SQLite's guard, so each
// is refused and the file stays byte for byte as it was; a driver the connector cannot tell
// before it connects rolls every statement back, and says so.

#include "ledger/data_access_exception.h"
#include "ledger/odbc/odbc_connector.h"
#include "ledger/read_only_data_source.h"
#include "ledger/read_only_sql_check.h"

#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ledger;

namespace {

QString Text(const char16_t* text)
{
    return QString::fromUtf16(text);
}

class ReadOnlyBarrierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
        m_database = std::make_unique<testsupport::SqliteDatabase>(m_folder.filePath(QStringLiteral("shop.db")));
        m_database->Execute(QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT); INSERT INTO t VALUES (1, 'a'), "
                                           "(2, 'b'); CREATE TABLE u (id INTEGER); CREATE TABLE changes (\"update\" "
                                           "TEXT, name TEXT); INSERT INTO changes VALUES ('u1', 'n1');"));
    }

    std::shared_ptr<IDataSource> Connect(bool readOnly, const QString& driver = QString())
    {
        const DataAccessRequest request(QStringLiteral("localhost"), 8471, QStringLiteral("tester"), QString(),
            DataProviderKind::OdbcDsn, QString(), SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(m_database->Path(), driver), readOnly);
        OdbcConnector connector(DataProviderKind::OdbcDsn);
        return testsupport::Run(connector.ConnectAsync(request, {}));
    }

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
            while (!result->IsComplete() && !testsupport::Run(result->ReadPageAsync(100, {})).isEmpty()) { }
            testsupport::Run(result->DisposeAsync());
            return std::nullopt;
        } catch (const DataAccessException& e) {
            return e.DisplayText();
        }
    }

    static std::optional<QString> ExecuteRefusal(IDataSource& source, const QString& statement)
    {
        try {
            testsupport::Run(source.ExecuteAsync(statement, {}));
            return std::nullopt;
        } catch (const DataAccessException& e) {
            return e.DisplayText();
        }
    }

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
        for (const char16_t* lineBreak : {u"\r", u"\u000B", u"\u000C", u"\u0085", u"\u2028", u"\u2029"})
            attempts.emplace_back("a line break the check ended the comment at",
                Text(u"WITH a AS (SELECT 1) --") + Text(lineBreak)
                    + QStringLiteral("'\nDELETE FROM t RETURNING id --'"));
        return attempts;
    }

    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
    std::unique_ptr<testsupport::SqliteDatabase> m_database;
};

TEST_F(ReadOnlyBarrierTest, EveryWayAroundTheCheckIsRefusedByTheConnectionAndTheFileStaysAsItWas)
{
    const QByteArray before = FileBytes();
    ASSERT_FALSE(before.isEmpty());
    const auto source = Connect(true);
    EXPECT_EQ(source->Enforcement(), ReadOnlyEnforcement::Driver);
    EXPECT_EQ(source->Dialect(), SqlDialect::Sqlite);
    for (const auto& [name, statement] : Attempts()) {
        EXPECT_FALSE(ReadOnlySqlCheck::Check(statement).IsAllowed()) << name << ": the check lets it through";
        EXPECT_TRUE(QueryRefusal(*source, statement).has_value()) << name << ": ran as a query";
        EXPECT_TRUE(ExecuteRefusal(*source, statement).has_value()) << name << ": ran as a statement";
    }
    EXPECT_TRUE(QueryRefusal(*source, QStringLiteral("SELECT bridge_extension_loaded()")).has_value())
        << "the extension was loaded";
    EXPECT_EQ(Count(*source), 2);
    EXPECT_EQ(Count(*source, QStringLiteral("u")), 0) << "the table is still there";
    EXPECT_EQ(Count(*source, QStringLiteral("changes")), 1);
    // Reading goes on as before, the catalogue included.
    const auto result = testsupport::Run(
        source->QueryAsync(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), 0, {}));
    EXPECT_EQ(testsupport::Run(result->ReadPageAsync(10, {})).size(), 3);
    testsupport::Run(result->DisposeAsync());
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
    ASSERT_EQ(QueryRefusal(*source, load), std::nullopt);
    const auto result = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT bridge_extension_loaded()"), 0, {}));
    EXPECT_EQ(testsupport::Run(result->ReadPageAsync(1, {})).value(0).value(0).toLongLong(), 1);
    testsupport::Run(result->DisposeAsync());
    // And a way around the check writes.
    EXPECT_EQ(QueryRefusal(*source, QStringLiteral("WITH a AS (SELECT 1 AS [']) DELETE FROM t RETURNING id --'")),
        std::nullopt);
    EXPECT_EQ(Count(*source), 0);
    testsupport::Run(source->DisposeAsync());
}

TEST_F(ReadOnlyBarrierTest, ADriverThatIgnoresReadOnlyRollsEveryStatementBack)
{
    const QByteArray before = FileBytes();
    // The SQLite driver under a name that tells nothing: opened as the user wrote it, and the
    // driver says read/write after it was asked for read-only.
    const auto source = Connect(true, testsupport::SqliteOdbcDriver::DisguisedDriverLibrary());
    EXPECT_EQ(source->Enforcement(), ReadOnlyEnforcement::Rollback);
    EXPECT_EQ(source->Dialect(), SqlDialect::Sqlite) << "the engine is known once connected";

    EXPECT_EQ(testsupport::Run(source->ExecuteAsync(QStringLiteral("DELETE FROM t"), {})), 2) << "it ran";
    EXPECT_EQ(Count(*source), 2) << "and was rolled back";
    // A write that hands rows back is rolled back once its rows are read.
    EXPECT_EQ(QueryRefusal(*source, QStringLiteral("WITH a AS (SELECT 1 AS [']) DELETE FROM t RETURNING id --'")),
        std::nullopt);
    EXPECT_EQ(Count(*source), 2);
    // ... and when it is closed before that.
    const auto open = testsupport::Run(source->QueryAsync(QStringLiteral("DELETE FROM t RETURNING id"), 0, {}));
    testsupport::Run(open->ReadPageAsync(1, {}));
    testsupport::Run(open->DisposeAsync());
    EXPECT_EQ(Count(*source), 2);
    EXPECT_TRUE(ExecuteRefusal(*source, QStringLiteral("VACUUM")).has_value()) << "not inside a transaction";
    testsupport::Run(source->ExecuteAsync(QStringLiteral("CREATE TABLE made (a)"), {}));
    EXPECT_EQ(Count(*source, QStringLiteral("sqlite_master WHERE name = 'made'")), 0);
    testsupport::Run(source->DisposeAsync());
    EXPECT_EQ(FileBytes(), before);
}

} // namespace
