// The read-only statement check as a table of statements: what it refuses and with which
// message, the ways around it that it closes, the ordinary queries it must keep allowing, and
// SQLite's own judgement that every statement it allows is indeed read-only.

#include "ledger/read_only_sql_check.h"

#include <testsupport/sqlite_database.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ledger;

namespace {

enum class Verdict { Allowed, Empty, Several, NotAQuery, Forbidden };

struct Case {
    const char* name;
    QString statement;
    Verdict verdict;
    QString word = {}; // the word the refusal names
};

QString Text(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QString Expected(const Case& c)
{
    switch (c.verdict) {
    case Verdict::Allowed:
        return QString();
    case Verdict::Empty:
        return ReadOnlySqlCheck::EmptyStatementMessage();
    case Verdict::Several:
        return ReadOnlySqlCheck::SeveralStatementsMessage();
    case Verdict::NotAQuery:
        return ReadOnlySqlCheck::NotAQueryMessage(c.word);
    case Verdict::Forbidden:
        return ReadOnlySqlCheck::ForbiddenWordMessage(c.word);
    }
    return QString();
}

// The statements the check must refuse. Each row of a bypass class is a way a database would
// see a routine or a change that the plain word lists do not.
const std::vector<Case>& Refused()
{
    static const std::vector<Case> cases{
        {"absent", QString(), Verdict::Empty},
        {"empty", QStringLiteral(""), Verdict::Empty},
        {"blanks", QStringLiteral(" \t\r\n "), Verdict::Empty},
        {"only a comment", QStringLiteral("-- SELECT 1"), Verdict::Empty},
        {"only a block comment", QStringLiteral("/* SELECT 1 */"), Verdict::Empty},
        {"only a string", QStringLiteral("'SELECT 1'"), Verdict::Empty},
        {"only punctuation", QStringLiteral("( )"), Verdict::Empty},
        {"a second statement", QStringLiteral("SELECT 1 FROM T; DELETE FROM T"), Verdict::Several},
        {"a second query", QStringLiteral("SELECT 1;SELECT 2"), Verdict::Several},
        {"a second statement after a line separator ends the comment", Text(u"SELECT 1 FROM T --x\u2028; DROP TABLE T"),
            Verdict::Several},
        {"a data-changing first word", QStringLiteral("DELETE FROM T"), Verdict::NotAQuery, QStringLiteral("DELETE")},
        {"a lower-case first word", QStringLiteral("update t set a = 1"), Verdict::NotAQuery, QStringLiteral("UPDATE")},
        {"a call", QStringLiteral("CALL QSYS2.QCMDEXC('DLTLIB PROD')"), Verdict::NotAQuery, QStringLiteral("CALL")},
        {"an escape", QStringLiteral("{call x}"), Verdict::NotAQuery, QStringLiteral("CALL")},
        {"a verb in a nested table",
            QStringLiteral("SELECT * FROM (SELECT * FROM FINAL TABLE (INSERT INTO T VALUES 1))"), Verdict::Forbidden,
            QStringLiteral("FINAL TABLE")},
        {"a verb after a comment", QStringLiteral("SELECT A /* x */ , DELETE FROM T"), Verdict::Forbidden,
            QStringLiteral("DELETE")},
        {"a verb as a column", QStringLiteral("select update from t"), Verdict::Forbidden, QStringLiteral("UPDATE")},
        {"FOR UPDATE", QStringLiteral("SELECT A FROM T FOR UPDATE"), Verdict::Forbidden, QStringLiteral("UPDATE")},
        {"a CTE that inserts", QStringLiteral("WITH X AS (SELECT 1 FROM T) INSERT INTO U SELECT * FROM X"),
            Verdict::Forbidden, QStringLiteral("INSERT")},
        {"the command runner in a select list", QStringLiteral("VALUES QSYS2.QCMDEXC('DLTLIB PROD')"),
            Verdict::Forbidden, QStringLiteral("QSYS2.QCMDEXC")},
        // Delimited names used as routines.
        {"a delimited routine", QStringLiteral("SELECT \"QCMDEXC\"('DLTLIB PROD') FROM SYSIBM.SYSDUMMY1"),
            Verdict::Forbidden, QStringLiteral("QCMDEXC")},
        {"a delimited lower-case routine", QStringLiteral("SELECT \"qcmdexc\" ('X') FROM T"), Verdict::Forbidden,
            QStringLiteral("QCMDEXC")},
        {"a delimited schema and routine", QStringLiteral("VALUES \"QSYS2\".\"QCMDEXC\"('X')"), Verdict::Forbidden,
            QStringLiteral("QCMDEXC")},
        {"a delimited schema, a bare routine", QStringLiteral("VALUES \"QSYS2\".QCMDEXC('X')"), Verdict::Forbidden,
            QStringLiteral("QCMDEXC")},
        // Dots and blanks around the name.
        {"blanks around the dot", QStringLiteral("VALUES QSYS2 . QCMDEXC('X')"), Verdict::Forbidden,
            QStringLiteral("QCMDEXC")},
        {"a bare schema, a delimited routine", QStringLiteral("VALUES QSYS2.\"QCMDEXC\"('X')"), Verdict::Forbidden,
            QStringLiteral("QCMDEXC")},
        {"a dot stuck to the front", QStringLiteral("VALUES .QCMDEXC('X')"), Verdict::Forbidden,
            QStringLiteral("QCMDEXC")},
        {"system naming", QStringLiteral("VALUES QSYS2/QCMDEXC('X')"), Verdict::Forbidden, QStringLiteral("QCMDEXC")},
        {"another schema", QStringLiteral("VALUES QSYS.QCMDEXC('X')"), Verdict::Forbidden,
            QStringLiteral("QSYS.QCMDEXC")},
        {"a comment before the bracket", QStringLiteral("VALUES MYLIB.\"HTTP_GET\" /* x */ ('http://h')"),
            Verdict::Forbidden, QStringLiteral("HTTP_GET")},
        // Line comments end at every Unicode line break.
        {"a comment ended by NEL", Text(u"SELECT A FROM T --x\u0085UNION SELECT QSYS2.QCMDEXC('X') FROM T"),
            Verdict::Forbidden, QStringLiteral("QSYS2.QCMDEXC")},
        {"a comment ended by VT", Text(u"SELECT A FROM T --x\u000BUNION SELECT DELETE FROM T"), Verdict::Forbidden,
            QStringLiteral("DELETE")},
        {"a comment ended by FF", Text(u"SELECT A FROM T --x\u000CUNION SELECT DELETE FROM T"), Verdict::Forbidden,
            QStringLiteral("DELETE")},
        {"a comment ended by U+2029", Text(u"SELECT A FROM T --x\u2029, DELETE FROM T"), Verdict::Forbidden,
            QStringLiteral("DELETE")},
        // Side-effecting routines a query can call.
        {"an HTTP function", QStringLiteral("SELECT QSYS2.HTTP_POST('http://h', A) FROM T"), Verdict::Forbidden,
            QStringLiteral("QSYS2.HTTP_POST")},
        {"an HTTP function with verbose output", QStringLiteral("SELECT * FROM TABLE(QSYS2.HTTP_GET_VERBOSE('u')) X"),
            Verdict::Forbidden, QStringLiteral("QSYS2.HTTP_GET_VERBOSE")},
        {"an older HTTP function", QStringLiteral("VALUES SYSTOOLS.HTTPGETCLOB('http://h', '')"), Verdict::Forbidden,
            QStringLiteral("SYSTOOLS.HTTPGETCLOB")},
        {"an older HTTP function, unqualified", QStringLiteral("VALUES httppostblobverbose('u', '', x'00')"),
            Verdict::Forbidden, QStringLiteral("HTTPPOSTBLOBVERBOSE")},
        {"an IFS writer", QStringLiteral("SELECT QSYS2.IFS_WRITE_UTF8('/tmp/x', A) FROM T"), Verdict::Forbidden,
            QStringLiteral("QSYS2.IFS_WRITE_UTF8")},
        {"a sequence advanced", QStringLiteral("VALUES NEXT VALUE FOR MYLIB.ORDERSEQ"), Verdict::Forbidden,
            QStringLiteral("NEXT VALUE FOR")},
        {"a sequence advanced, lower case", QStringLiteral("select next   value\nfor s from t"), Verdict::Forbidden,
            QStringLiteral("NEXT VALUE FOR")},
        // Data-change table references.
        {"FINAL TABLE", QStringLiteral("SELECT * FROM FINAL TABLE (MERGE INTO T USING U ON 1=1)"), Verdict::Forbidden,
            QStringLiteral("FINAL TABLE")},
        {"OLD TABLE", QStringLiteral("SELECT * FROM OLD TABLE(X)"), Verdict::Forbidden, QStringLiteral("OLD TABLE")},
        {"NEW TABLE", QStringLiteral("SELECT * FROM new table (x)"), Verdict::Forbidden, QStringLiteral("NEW TABLE")},
        {"a dotted verb stripped of its dot", QStringLiteral("SELECT A FROM T WHERE .DROP = 1"), Verdict::Forbidden,
            QStringLiteral("DROP")},
    };
    return cases;
}

// Ordinary queries: all allowed, and all read-only for SQLite over the fixture tables.
const std::vector<Case>& Allowed()
{
    static const std::vector<Case> cases{
        {"a plain query", QStringLiteral("SELECT * FROM ORDERS"), Verdict::Allowed},
        {"lower case", QStringLiteral("select id, name from customers where id > 3"), Verdict::Allowed},
        {"a trailing semicolon", QStringLiteral("SELECT 1 FROM ORDERS;  "), Verdict::Allowed},
        {"a semicolon and a comment", QStringLiteral("SELECT 1 FROM ORDERS; -- done"), Verdict::Allowed},
        {"a semicolon in a string", QStringLiteral("SELECT 'a;b' FROM ORDERS"), Verdict::Allowed},
        {"a semicolon in a comment", QStringLiteral("SELECT 1 /* ; DROP */ FROM ORDERS"), Verdict::Allowed},
        {"verbs in a string", QStringLiteral("SELECT * FROM ORDERS WHERE NOTE = 'DELETE; UPDATE; QCMDEXC()'"),
            Verdict::Allowed},
        {"verbs in a comment", QStringLiteral("SELECT ID -- DELETE EVERYTHING\nFROM ORDERS"), Verdict::Allowed},
        {"a delimited column named like a verb", QStringLiteral("SELECT \"UPDATE\" FROM CHANGES"), Verdict::Allowed},
        {"a doubled quote in a string", QStringLiteral("SELECT 'it''s DELETE' FROM ORDERS"), Verdict::Allowed},
        {"names that contain a verb", QStringLiteral("SELECT UPDATED_AT, DELETED, INSERTED_BY FROM ORDERS"),
            Verdict::Allowed},
        {"a dotted name with a verb", QStringLiteral("SELECT ORDERS.DELETED FROM ORDERS"), Verdict::Allowed},
        {"a common table expression",
            QStringLiteral("WITH BIG AS (SELECT * FROM ORDERS WHERE TOTAL > 100) SELECT COUNT(*) FROM BIG"),
            Verdict::Allowed},
        {"a union", QStringLiteral("SELECT ID FROM ORDERS UNION ALL SELECT ID FROM CUSTOMERS"), Verdict::Allowed},
        {"a join", QStringLiteral("SELECT O.ID, C.NAME FROM ORDERS O JOIN CUSTOMERS C ON C.ID = O.CUSTOMER_ID"),
            Verdict::Allowed},
        {"a left join with aggregates",
            QStringLiteral("SELECT C.NAME, SUM(O.TOTAL) FROM CUSTOMERS C LEFT JOIN ORDERS O ON O.CUSTOMER_ID = C.ID "
                           "GROUP BY C.NAME HAVING SUM(O.TOTAL) > 0 ORDER BY 2 DESC"),
            Verdict::Allowed},
        {"fetch first", QStringLiteral("SELECT * FROM ORDERS ORDER BY ID FETCH FIRST 10 ROWS ONLY"), Verdict::Allowed},
        {"values", QStringLiteral("VALUES (1, 'a'), (2, 'b')"), Verdict::Allowed},
        {"a function call", QStringLiteral("SELECT UPPER(NAME), LENGTH(NAME) FROM CUSTOMERS"), Verdict::Allowed},
        {"an unclosed string swallows the rest", QStringLiteral("SELECT 'abc FROM T; DELETE"), Verdict::Allowed},
        {"an unclosed comment swallows the rest", QStringLiteral("SELECT 1 FROM ORDERS /* DELETE"), Verdict::Allowed},
        {"a name like an HTTP function without a call", QStringLiteral("SELECT HTTP_STATUS FROM CHANGES"),
            Verdict::Allowed},
        {"a column NEXT_VALUE", QStringLiteral("SELECT NEXT_VALUE FROM CHANGES"), Verdict::Allowed},
    };
    return cases;
}

TEST(ReadOnlySqlCheckTest, RefusesEachStatementWithTheMessageOfItsFirstProblem)
{
    for (const Case& c : Refused()) {
        const SqlCheckResult result = ReadOnlySqlCheck::Check(c.statement);
        EXPECT_FALSE(result.IsAllowed()) << c.name;
        EXPECT_FALSE(result.IsReadOnly()) << c.name;
        EXPECT_EQ(result.Message().toStdString(), Expected(c).toStdString()) << c.name;
    }
}

TEST(ReadOnlySqlCheckTest, AllowsOrdinaryQueriesAndSqliteAgreesTheyAreReadOnly)
{
    QTemporaryDir folder;
    testsupport::SqliteDatabase oracle(folder.filePath(QStringLiteral("oracle.db")));
    oracle.Execute(
        QStringLiteral("CREATE TABLE ORDERS (ID INTEGER, CUSTOMER_ID INTEGER, TOTAL DECIMAL(9,2), NOTE VARCHAR(40), "
                       "UPDATED_AT TIMESTAMP, DELETED BOOLEAN, INSERTED_BY VARCHAR(10));"
                       "CREATE TABLE CUSTOMERS (ID INTEGER, NAME VARCHAR(40));"
                       "CREATE TABLE CHANGES (\"UPDATE\" INTEGER, HTTP_STATUS INTEGER, NEXT_VALUE INTEGER);"
                       "CREATE TABLE T (A INTEGER);"));
    for (const Case& c : Allowed()) {
        const SqlCheckResult result = ReadOnlySqlCheck::Check(c.statement);
        EXPECT_EQ(result, SqlCheckResult::Success()) << c.name << ": " << result.Message().toStdString();
        QString error;
        const std::optional<bool> readOnly = oracle.IsReadOnlyStatement(c.statement, &error);
        // SQLite rejects the statements that an unclosed string or comment leaves broken.
        if (!readOnly && QString::fromLatin1(c.name).startsWith(QLatin1String("an unclosed")))
            continue;
        ASSERT_TRUE(readOnly.has_value()) << c.name << ": SQLite cannot prepare it: " << error.toStdString();
        EXPECT_TRUE(*readOnly) << c.name << " changes something for SQLite";
    }
    // The oracle itself tells a change apart.
    EXPECT_EQ(oracle.IsReadOnlyStatement(QStringLiteral("DELETE FROM ORDERS")), std::optional<bool>(false));
}

TEST(ReadOnlySqlCheckTest, WordListsAndMessagesHaveTheirFixedShape)
{
    EXPECT_EQ(ReadOnlySqlCheck::QueryStartWords(),
        QStringList({QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES")}));
    const int lengths[] = {6, 6, 6, 5, 8, 6, 5, 4, 6, 5, 7, 5, 6, 4, 7, 4, 6, 8, 9, 3, 7, 4, 7, 8, 9, 2, 7, 13};
    const QStringList& forbidden = ReadOnlySqlCheck::ForbiddenWords();
    ASSERT_EQ(forbidden.size(), 28);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(forbidden[i].size(), lengths[i]) << forbidden[i].toStdString();
    for (const char* verb : {"INSERT", "UPDATE", "DELETE"})
        EXPECT_TRUE(forbidden.contains(QLatin1String(verb)));

    EXPECT_EQ(ReadOnlySqlCheck::EmptyStatementMessage().size(), 38);
    EXPECT_EQ(ReadOnlySqlCheck::SeveralStatementsMessage().size(), 83);
    EXPECT_EQ(ReadOnlySqlCheck::NotAQueryMessage(QStringLiteral("X")).size(), 1 + 1 + 84);
    EXPECT_TRUE(ReadOnlySqlCheck::NotAQueryMessage(QStringLiteral("X")).startsWith(QLatin1String("'X'")));
    EXPECT_EQ(ReadOnlySqlCheck::ForbiddenWordMessage(QStringLiteral("X")).size(), 20 + 1 + 68);

    // A pure function: the same text, the same result.
    const QString statement = QStringLiteral("SELECT DELETE FROM T");
    EXPECT_EQ(ReadOnlySqlCheck::Check(statement), ReadOnlySqlCheck::Check(statement));
    EXPECT_EQ(SqlCheckResult::Fail(QStringLiteral("m")).ToString(),
        QStringLiteral("SqlCheckResult { IsAllowed = False, Message = m, IsReadOnly = False }"));
}

} // namespace
