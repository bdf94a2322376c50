// The read-only statement check as tables of statements: what it refuses and with which
// message, the ways around it that it closes in each engine's reading, the ordinary queries it
// must keep allowing, and SQLite's own judgement: every statement it allows is read-only, and
// every way around it written for SQLite would indeed have written.

#include "ledger/read_only_sql_check.h"

#include <testsupport/sqlite_database.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ledger;

namespace {

// The outcome a table row expects: allowed, or one of four refusals. Expected() turns it into the
// exact text the check must return. NotAQuery and Forbidden need the offending word as well, the
// other three have fixed texts. A new value needs its own branch in Expected(), because falling
// out of the switch there gives the empty text that also stands for Allowed.
enum class Verdict { Allowed, Empty, Several, NotAQuery, Forbidden };

// One row for a statement whose outcome is the same in all three dialects. The rows are filled by
// position, so the order of the fields matters to both tables that use this type. The name is
// printed when an expectation fails, and one loop also looks at how it begins.
struct Case {
    const char* name;
    QString statement;
    Verdict verdict;
    // The default lets the rows for Allowed, Empty and Several stop after the verdict.
    QString word = {}; // the word the refusal names
};

// Builds a statement from a char16_t literal, for rows that hold characters such as U+0085, U+2028
// or U+FEFF. The length comes from the terminating zero, so a literal with U+0000 inside would be
// cut there.
QString Text(const char16_t* text)
{
    return QStringView(text).toString(); // fromUtf16 would take a leading U+FEFF for a byte-order mark and drop it
}

// Translates a row into the message that Check() must give for it, using the checker's own message
// functions. The tables therefore pin which message comes out and with which word, while the last
// test pins the shape of the messages themselves.
QString Expected(const Case& c)
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when Verdict grows.
    switch (c.verdict) {
    case Verdict::Allowed:
        // An allowed statement carries an empty message. The dialect test depends on this, since
        // it compares nothing but messages.
        return QString();
    case Verdict::Empty:
        return ReadOnlySqlCheck::EmptyStatementMessage();
    case Verdict::Several:
        return ReadOnlySqlCheck::SeveralStatementsMessage();
    case Verdict::NotAQuery:
        // The word is the statement's first one in upper case, whatever case it was typed in:
        // "update t set a = 1" expects UPDATE, and "{call x}" expects CALL, with the brace passed
        // over.
        return ReadOnlySqlCheck::NotAQueryMessage(c.word);
    case Verdict::Forbidden:
        // The word is what the check reports, not always what was typed. "next   value\nfor" is
        // reported as NEXT VALUE FOR, a brace as itself, a doubtful line break as its code point
        // such as U+000D, and a positional argument as "ACTIVE_JOB_INFO with an argument not
        // named".
        return ReadOnlySqlCheck::ForbiddenWordMessage(c.word);
    }
    // Reached only for a value outside the enum; it gives every path of the function a return.
    return QString();
}

// The statements the check must refuse. Each row of a bypass class is a way a database would
// see a routine or a change that the plain word lists do not.
const std::vector<Case>& Refused()
{
    // Each row must hold in all three dialects, because the test runs it in each; a statement the
    // readings judge differently belongs in DialectCases(). Rows with more than one problem also
    // fix which is reported. "SELECT 1 FROM T; DELETE FROM T" is Several although DELETE is
    // forbidden too, "{call x}" is NotAQuery although a brace is forbidden, and "FINAL TABLE
    // (INSERT ..." names FINAL TABLE, which stands before INSERT.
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
        // What SQLite's INSERT, UPDATE and DELETE hand back rows with.
        {"RETURNING", QStringLiteral("SELECT 1 AS returning"), Verdict::Forbidden, QStringLiteral("RETURNING")},
        // SQLite's functions that reach outside the database, however the name is written.
        {"an extension loaded", QStringLiteral("SELECT load_extension('/path/lib.so', 'entry')"), Verdict::Forbidden,
            QStringLiteral("LOAD_EXTENSION")},
        {"a tokenizer pointer installed", QStringLiteral("SELECT fts3_tokenizer('simple', x'00')"), Verdict::Forbidden,
            QStringLiteral("FTS3_TOKENIZER")},
        {"an extension loaded by a quoted name", QStringLiteral("SELECT \"Load_Extension\" ('x')"), Verdict::Forbidden,
            QStringLiteral("LOAD_EXTENSION")},
        // The host's services that act outside the query.
        {"an HTTP HEAD", QStringLiteral("VALUES SYSTOOLS.HTTPHEAD('http://h')"), Verdict::Forbidden,
            QStringLiteral("SYSTOOLS.HTTPHEAD")},
        {"a spreadsheet written", QStringLiteral("VALUES SYSTOOLS.GENERATE_SPREADSHEET(PATH_NAME => '/x')"),
            Verdict::Forbidden, QStringLiteral("SYSTOOLS.GENERATE_SPREADSHEET")},
        {"a PDF written", QStringLiteral("VALUES SYSTOOLS.GENERATE_PDF('L', 'F', 'M', '/x.pdf')"), Verdict::Forbidden,
            QStringLiteral("SYSTOOLS.GENERATE_PDF")},
        {"a profile changed",
            QStringLiteral("SELECT * FROM TABLE(QSYS2.CHANGE_USER_PROFILE(P_USER_NAME => 'QSECOFR')) X"),
            Verdict::Forbidden, QStringLiteral("QSYS2.CHANGE_USER_PROFILE")},
        {"a message sent to MQ", QStringLiteral("VALUES MQSEND('hello')"), Verdict::Forbidden,
            QStringLiteral("MQSEND")},
        {"a message taken from MQ", QStringLiteral("VALUES MQRECEIVE()"), Verdict::Forbidden,
            QStringLiteral("MQRECEIVE")},
        {"all messages taken from MQ", QStringLiteral("SELECT * FROM TABLE(MQRECEIVEALLCLOB('S', 'P', 10)) T"),
            Verdict::Forbidden, QStringLiteral("MQRECEIVEALLCLOB")},
        {"a data queue entry taken",
            QStringLiteral(
                "SELECT * FROM TABLE(QSYS2.RECEIVE_DATA_QUEUE(DATA_QUEUE => 'Q', DATA_QUEUE_LIBRARY => 'L'))"),
            Verdict::Forbidden, QStringLiteral("QSYS2.RECEIVE_DATA_QUEUE")},
        {"a stream file written", QStringLiteral("VALUES QSYS2.IFS_WRITE_BINARY('/x', BX'00')"), Verdict::Forbidden,
            QStringLiteral("QSYS2.IFS_WRITE_BINARY")},
        {"a mail sent", QStringLiteral("VALUES SYSTOOLS.SEND_EMAIL('a@b', 'subject')"), Verdict::Forbidden,
            QStringLiteral("SYSTOOLS.SEND_EMAIL")},
        // The SQLite ODBC driver's own functions, which write and read any file.
        {"a file written by the driver", QStringLiteral("SELECT blob_export(x'414243', '/tmp/x')"), Verdict::Forbidden,
            QStringLiteral("BLOB_EXPORT")},
        {"a file written, quoted", QStringLiteral("SELECT \"blob_export\"(x'41', '/tmp/x')"), Verdict::Forbidden,
            QStringLiteral("BLOB_EXPORT")},
        {"a file written in WHERE", QStringLiteral("SELECT 1 FROM t WHERE blob_export(x'41', '/tmp/x') IS NULL"),
            Verdict::Forbidden, QStringLiteral("BLOB_EXPORT")},
        {"a file written in a CTE", QStringLiteral("WITH a AS (SELECT BLOB_EXPORT(x'41', '/tmp/x')) SELECT * FROM a"),
            Verdict::Forbidden, QStringLiteral("BLOB_EXPORT")},
        {"a file written in VALUES", QStringLiteral("VALUES (blob_export(x'41', '/tmp/x'))"), Verdict::Forbidden,
            QStringLiteral("BLOB_EXPORT")},
        {"a file read by the driver", QStringLiteral("SELECT CAST(blob_import('/etc/passwd') AS TEXT)"),
            Verdict::Forbidden, QStringLiteral("BLOB_IMPORT")},
        // ODBC's escape clauses, which a driver rewrites before the engine reads the text.
        {"an escape hides a quote", QStringLiteral("WITH a AS (SELECT 1) {x' DELETE FROM t RETURNING id --' }"),
            Verdict::Forbidden, QStringLiteral("{")},
        {"an escape makes a block comment", QStringLiteral("SELECT 1 /{x}* ' */ DELETE FROM t RETURNING id --'"),
            Verdict::Forbidden, QStringLiteral("{")},
        {"an escape makes a line comment", QStringLiteral("SELECT 1 -{x}- '\nDELETE FROM t RETURNING id --'"),
            Verdict::Forbidden, QStringLiteral("{")},
        {"escapes split the words", QStringLiteral("WITH{oj  a AS (SELECT 1) DELE}TE FROM t RETURN{x}ING id"),
            Verdict::Forbidden, QStringLiteral("{")},
        {"a closing brace alone", QStringLiteral("SELECT 1 } FROM t"), Verdict::Forbidden, QStringLiteral("}")},
        {"a function escape", QStringLiteral("SELECT {fn UCASE(NAME)} FROM T"), Verdict::Forbidden,
            QStringLiteral("{")},
        // SQLite reads a byte-order mark where a token starts as a blank.
        {"a byte-order mark before a verb", Text(u"WITH a AS (SELECT 1) \uFEFFDELETE FROM t \uFEFFRETURNING id"),
            Verdict::Forbidden, QStringLiteral("DELETE")},
        {"a byte-order mark before a routine", Text(u"SELECT \uFEFFload_extension('/x.so')"), Verdict::Forbidden,
            QStringLiteral("LOAD_EXTENSION")},
        // The IBM i database's lock clauses hold the rows read until the commit.
        {"exclusive locks kept", QStringLiteral("SELECT * FROM T WITH RS USE AND KEEP EXCLUSIVE LOCKS"),
            Verdict::Forbidden, QStringLiteral("USE AND KEEP")},
        {"update locks kept", QStringLiteral("select * from t with rr use and keep update locks"), Verdict::Forbidden,
            QStringLiteral("USE AND KEEP")},
        // The system services: only those that change nothing, and never their reset switch.
        {"statistics reset by name",
            QStringLiteral("SELECT * FROM TABLE(QSYS2.ACTIVE_JOB_INFO(RESET_STATISTICS => 'YES')) X"),
            Verdict::Forbidden, QStringLiteral("RESET_STATISTICS")},
        {"statistics reset by position", QStringLiteral("SELECT * FROM TABLE(QSYS2.ACTIVE_JOB_INFO('YES')) X"),
            Verdict::Forbidden, QStringLiteral("ACTIVE_JOB_INFO with an argument not named")},
        {"system statistics reset by position",
            QStringLiteral("SELECT * FROM TABLE(QSYS2.SYSTEM_STATUS('YES', 'NO')) X"), Verdict::Forbidden,
            QStringLiteral("SYSTEM_STATUS with an argument not named")},
        {"a reset after a named argument",
            QStringLiteral("SELECT * FROM TABLE(ACTIVE_JOB_INFO(DETAILED_INFO => 'ALL', 'YES')) X"), Verdict::Forbidden,
            QStringLiteral("ACTIVE_JOB_INFO with an argument not named")},
        {"a spooled file copied into QTEMP",
            QStringLiteral("SELECT * FROM TABLE(SYSTOOLS.SPOOLED_FILE_DATA(JOB_NAME => 'J')) X"), Verdict::Forbidden,
            QStringLiteral("SYSTOOLS.SPOOLED_FILE_DATA")},
        {"a service not on the list", QStringLiteral("VALUES QSYS2.SOME_NEW_SERVICE('X')"), Verdict::Forbidden,
            QStringLiteral("QSYS2.SOME_NEW_SERVICE")},
        {"a service by system naming", QStringLiteral("VALUES SYSTOOLS/LPRINTF('X')"), Verdict::Forbidden,
            QStringLiteral("SYSTOOLS.LPRINTF")},
        {"a service with blanks around the dot", QStringLiteral("VALUES qsys2 . lprintf ('X')"), Verdict::Forbidden,
            QStringLiteral("QSYS2.LPRINTF")},
        {"a service in a delimited schema", QStringLiteral("VALUES \"QSYS2\".\"LPRINTF\"('X')"), Verdict::Forbidden,
            QStringLiteral("QSYS2.LPRINTF")},
        {"a Unicode name with an escape of its own", QStringLiteral("VALUES U&\"!0051CMDEXC\" UESCAPE '!' ('X')"),
            Verdict::Forbidden, QStringLiteral("UESCAPE")},
        {"a verb that is no call", QStringLiteral("SELECT 1 FROM T WHERE INSERT = 1"), Verdict::Forbidden,
            QStringLiteral("INSERT")},
        {"a verb at the end", QStringLiteral("SELECT 1 FROM T ORDER BY TRUNCATE"), Verdict::Forbidden,
            QStringLiteral("TRUNCATE")},
        {"a verb before a table", QStringLiteral("SELECT * FROM FINAL TABLE (INSERT INTO T VALUES (1))"),
            Verdict::Forbidden, QStringLiteral("FINAL TABLE")},
    };
    // The vector is built on the first call and lives until the program ends, so the reference
    // stays valid. When adding a row, mind how a qualified name is reported: QSYS2.QCMDEXC written
    // in one piece is named whole, while blanks around its dot or a delimited part leave only
    // QCMDEXC. A service refused for not being on the list keeps its schema even then, as "qsys2 .
    // lprintf" expects QSYS2.LPRINTF.
    return cases;
}

// The outcome in a single dialect, which is a Case without its name and statement. The dialect
// test joins the two again so that Expected() can serve both tables.
struct Reading {
    Verdict verdict;
    // Left out for Allowed and Several, so that {Verdict::Several} is a complete reading.
    QString word = {};
};

// Statements the engines read differently: the check's verdict for an engine it does not know
// and in each engine's own reading.
struct DialectCase {
    const char* name;
    QString statement;
    // For an unknown engine the check has to hold under either reading. In this table a row is
    // allowed here only if both of the next two readings allow it. Where those two refuse for
    // different reasons, as in the carriage return row, this one names the same word as the IBM i
    // reading.
    Reading any;
    Reading db2ForI;
    Reading sqlite;
};

// Each row gives three readings of one text, in the order any, IBM i, SQLite. Two tests use the
// table: one holds the check to all three readings, the other asks a real SQLite database whether
// the third is right.
const std::vector<DialectCase>& DialectCases()
{
    // Shorthand for the many readings that allow. It has to stand before the table, whose rows are
    // initialised from it.
    static const Reading allowed{Verdict::Allowed};
    // Most rows turn on where a quote or comment ends. In "--\r'\nDELETE FROM t RETURNING id --'"
    // SQLite's comment runs past the carriage return and the quote up to the line feed, so DELETE
    // is live. A reader that ended the comment at the carriage return would see a string open at
    // the quote and close at the very end, with DELETE hidden inside it.
    static const std::vector<DialectCase> cases{
        // SQLite ends a line comment at a line feed alone; for the IBM i database a comment with
        // text behind any other line break is uncertain and refused, naming the break.
        {"a CR the check took for the end of the comment",
            QStringLiteral("WITH a AS (SELECT 1) --\r'\nDELETE FROM t RETURNING id --'"),
            {Verdict::Forbidden, QStringLiteral("U+000D")}, {Verdict::Forbidden, QStringLiteral("U+000D")},
            {Verdict::Forbidden, QStringLiteral("DELETE")}},
        {"a comment SQLite reads to its end", Text(u"SELECT A FROM T --x\u0085UNION SELECT QSYS2.QCMDEXC('X') FROM T"),
            {Verdict::Forbidden, QStringLiteral("U+0085")}, {Verdict::Forbidden, QStringLiteral("U+0085")}, allowed},
        {"a VT in a comment", Text(u"SELECT A FROM T --x\u000BUNION SELECT DELETE FROM T"),
            {Verdict::Forbidden, QStringLiteral("U+000B")}, {Verdict::Forbidden, QStringLiteral("U+000B")}, allowed},
        {"an FF in a comment", Text(u"SELECT A FROM T --x\u000CUNION SELECT DELETE FROM T"),
            {Verdict::Forbidden, QStringLiteral("U+000C")}, {Verdict::Forbidden, QStringLiteral("U+000C")}, allowed},
        {"a record separator in a comment", Text(u"SELECT A FROM T --x\u001EUNION SELECT DELETE FROM T"),
            {Verdict::Forbidden, QStringLiteral("U+001E")}, {Verdict::Forbidden, QStringLiteral("U+001E")}, allowed},
        {"a paragraph separator in a comment", Text(u"SELECT A FROM T --x\u2029, DELETE FROM T"),
            {Verdict::Forbidden, QStringLiteral("U+2029")}, {Verdict::Forbidden, QStringLiteral("U+2029")}, allowed},
        {"a second statement behind a line separator", Text(u"SELECT 1 FROM T --x\u2028; DROP TABLE T"),
            {Verdict::Several}, {Verdict::Several}, allowed},
        // The IBM i database nests bracketed comments; SQLite reads a string here.
        {"a nested comment", QStringLiteral("SELECT * FROM /* /* */ ' */ FINAL TABLE (INSERT INTO T VALUES 1) --'"),
            {Verdict::Forbidden, QStringLiteral("FINAL TABLE")}, {Verdict::Forbidden, QStringLiteral("FINAL TABLE")},
            allowed},
        {"a nested comment before the command runner",
            QStringLiteral("SELECT /* /* */ ' */ QSYS2.QCMDEXC('DLTLIB PROD') FROM SYSIBM.SYSDUMMY1 --'"),
            {Verdict::Forbidden, QStringLiteral("QSYS2.QCMDEXC")},
            {Verdict::Forbidden, QStringLiteral("QSYS2.QCMDEXC")}, allowed},
        {"a nested comment before an HTTP function",
            QStringLiteral("SELECT /* /* */ ' */ QSYS2.HTTP_GET('http://h') FROM SYSIBM.SYSDUMMY1 --'"),
            {Verdict::Forbidden, QStringLiteral("QSYS2.HTTP_GET")},
            {Verdict::Forbidden, QStringLiteral("QSYS2.HTTP_GET")}, allowed},
        // SQLite's bracket and backtick names hide what the IBM i database reads as a quote or
        // a comment, and a bracket name may name a routine.
        {"a bracket name hides a quote", QStringLiteral("WITH a AS (SELECT 1 AS [']) DELETE FROM t RETURNING id --'"),
            {Verdict::Forbidden, QStringLiteral("DELETE")}, allowed, {Verdict::Forbidden, QStringLiteral("DELETE")}},
        {"a backtick name hides a quote", QStringLiteral("WITH a AS (SELECT 1 AS `'`) DELETE FROM t RETURNING id --'"),
            {Verdict::Forbidden, QStringLiteral("DELETE")}, allowed, {Verdict::Forbidden, QStringLiteral("DELETE")}},
        {"a bracket name hides a comment",
            QStringLiteral("WITH a AS (SELECT 1 AS [/*]) DELETE FROM t RETURNING id --*/"),
            {Verdict::Forbidden, QStringLiteral("DELETE")}, allowed, {Verdict::Forbidden, QStringLiteral("DELETE")}},
        {"a bracket name as a routine", QStringLiteral("SELECT [load_extension]('/path/lib.so')"),
            {Verdict::Forbidden, QStringLiteral("LOAD_EXTENSION")}, allowed,
            {Verdict::Forbidden, QStringLiteral("LOAD_EXTENSION")}},
        // SQLite's variables may end in a bracket that takes quotes and comment marks along.
        {"a variable's bracket hides a quote",
            QStringLiteral("WITH a AS (SELECT $x(')) DELETE FROM t RETURNING id --'"),
            {Verdict::Forbidden, QStringLiteral("DELETE")}, allowed, {Verdict::Forbidden, QStringLiteral("DELETE")}},
        {"a variable's bracket hides a comment",
            QStringLiteral("WITH a AS (SELECT :a(/*)) DELETE FROM t RETURNING id --*/"),
            {Verdict::Forbidden, QStringLiteral("DELETE")}, allowed, {Verdict::Forbidden, QStringLiteral("DELETE")}},
        {"a dollar inside a name starts no variable", QStringLiteral("SELECT a$b('x)' , (DELETE FROM t) FROM t"),
            {Verdict::Forbidden, QStringLiteral("DELETE")}, {Verdict::Forbidden, QStringLiteral("DELETE")},
            {Verdict::Forbidden, QStringLiteral("DELETE")}},
        // A delimited name is no word of the statement, in the readings that know it.
        {"bracket names like verbs", QStringLiteral("SELECT [update], [name] FROM t"),
            {Verdict::Forbidden, QStringLiteral("UPDATE")}, {Verdict::Forbidden, QStringLiteral("UPDATE")}, allowed},
        {"a backtick name like a verb", QStringLiteral("SELECT `update` FROM t"),
            {Verdict::Forbidden, QStringLiteral("UPDATE")}, {Verdict::Forbidden, QStringLiteral("UPDATE")}, allowed},
        {"a variable like a verb", QStringLiteral("SELECT * FROM t WHERE id = :delete"),
            {Verdict::Forbidden, QStringLiteral("DELETE")}, {Verdict::Forbidden, QStringLiteral("DELETE")}, allowed},
        {"a semicolon in a bracket name", QStringLiteral("SELECT [;] FROM t"), {Verdict::Several}, {Verdict::Several},
            allowed},
        {"the driver's function in a bracket name", QStringLiteral("SELECT [blob_export](x'41', '/tmp/x')"),
            {Verdict::Forbidden, QStringLiteral("BLOB_EXPORT")}, allowed,
            {Verdict::Forbidden, QStringLiteral("BLOB_EXPORT")}},
        {"the driver's function in a backtick name", QStringLiteral("SELECT `blob_export`(x'41', '/tmp/x')"),
            {Verdict::Forbidden, QStringLiteral("BLOB_EXPORT")}, allowed,
            {Verdict::Forbidden, QStringLiteral("BLOB_EXPORT")}},
        // SQLite compares its keywords in ASCII: a dotless i makes no INTO there.
        {"a name with a dotless i", Text(u"SELECT \u0131nto FROM (SELECT 1 AS \u0131nto)"),
            {Verdict::Forbidden, QStringLiteral("INTO")}, {Verdict::Forbidden, QStringLiteral("INTO")}, allowed},
        // The IBM i database's Unicode names read as the names they spell.
        {"a Unicode name spelling the command runner", QStringLiteral("VALUES U&\"\\0051CMDEXC\"('DLTLIB PROD')"),
            {Verdict::Forbidden, QStringLiteral("QCMDEXC")}, {Verdict::Forbidden, QStringLiteral("QCMDEXC")}, allowed},
        {"a Unicode name beyond the first plane", QStringLiteral("VALUES u&\"\\+000051CMDEXC\"('X')"),
            {Verdict::Forbidden, QStringLiteral("QCMDEXC")}, {Verdict::Forbidden, QStringLiteral("QCMDEXC")}, allowed},
        // The IBM i database's string and number functions named like verbs, and its services.
        {"the string function INSERT", QStringLiteral("SELECT INSERT('abcdef', 2, 3, 'x') FROM T"), allowed, allowed,
            allowed},
        {"the number function TRUNCATE", QStringLiteral("SELECT truncate (1.25, 1) FROM T"), allowed, allowed, allowed},
        {"a service with named arguments",
            QStringLiteral("SELECT * FROM TABLE(QSYS2.ACTIVE_JOB_INFO(SUBSYSTEM_LIST_FILTER => 'QBATCH')) X"), allowed,
            allowed, allowed},
        {"a service's empty call", QStringLiteral("SELECT * FROM TABLE(QSYS2.SYSTEM_STATUS()) X"), allowed, allowed,
            allowed},
        {"a service with positional arguments",
            QStringLiteral("SELECT * FROM TABLE(QSYS2.OBJECT_STATISTICS('L', '*FILE')) X"), allowed, allowed, allowed},
        {"catalogue views read as tables",
            QStringLiteral("SELECT * FROM QSYS2.SYSTABLES T JOIN QSYS2 . SYSCOLUMNS C ON C.TABLE_NAME = T.TABLE_NAME"),
            allowed, allowed, allowed},
    };
    // The last rows, allowed in all three readings, sit right beside refusals and keep those from
    // growing too wide. INSERT('abcdef', 2, 3, 'x') is a call and passes, while "WHERE INSERT = 1"
    // is refused. ACTIVE_JOB_INFO passes with a named filter, but not with a bare 'YES'.
    return cases;
}

// Ordinary queries: all allowed, and all read-only for SQLite over the fixture tables.
const std::vector<Case>& Allowed()
{
    // SQLite also has to prepare these statements, so a row may use only tables and columns that
    // the test below creates or that the statement defines itself, as "SELECT do FROM (SELECT 1 AS
    // do)" does. Many rows are near misses of a refusal: HTTP_STATUS is a column and not a call,
    // NEXT_VALUE is one word, and DELETED merely contains a verb.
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
        {"a column named do", QStringLiteral("SELECT do FROM (SELECT 1 AS do)"), Verdict::Allowed},
        {"a column named begin", QStringLiteral("SELECT begin FROM (SELECT 1 AS begin)"), Verdict::Allowed},
        {"a column named release", QStringLiteral("SELECT release FROM (SELECT 1 AS release)"), Verdict::Allowed},
        {"a leading byte-order mark", Text(u"\uFEFFSELECT 1 FROM ORDERS"), Verdict::Allowed},
        {"braces in a string", QStringLiteral("SELECT '{fn x}' FROM ORDERS"), Verdict::Allowed},
    };
    // As with the refused rows, the table is built once and handed out by reference.
    return cases;
}

// Comparing the whole message, and not just the refusal, pins which problem is reported when a
// statement has several. The expectations do not stop the test, so one run shows every row that
// fails.
TEST(ReadOnlySqlCheckTest, RefusesEachStatementWithTheMessageOfItsFirstProblemInEveryReading)
{
    for (const Case& c : Refused()) {
        // The dialect is printed as its number in a failure, since the row's name alone would not
        // tell which of the three readings went wrong.
        for (const SqlDialect dialect : {SqlDialect::Any, SqlDialect::Db2ForI, SqlDialect::Sqlite}) {
            const SqlCheckResult result = ReadOnlySqlCheck::Check(c.statement, dialect);
            EXPECT_FALSE(result.IsAllowed()) << c.name << " in dialect " << int(dialect);
            // The result has two flags, and a refusal must clear both; a caller may ask for either
            // one.
            EXPECT_FALSE(result.IsReadOnly()) << c.name;
            // Both sides become std::string so that a mismatch is printed as readable text.
            EXPECT_EQ(result.Message().toStdString(), Expected(c).toStdString())
                << c.name << " in dialect " << int(dialect);
        }
        // Leaving out the dialect must mean the reading for an unknown engine. The whole results
        // are compared, flags and message together.
        EXPECT_EQ(ReadOnlySqlCheck::Check(c.statement), ReadOnlySqlCheck::Check(c.statement, SqlDialect::Any));
    }
}

// Each row is checked three times, each time against the reading written for that dialect. A
// change to how one engine's text is read should therefore move only that engine's column, and
// possibly the one for an unknown engine.
TEST(ReadOnlySqlCheckTest, ReadsAStatementAsEachEngineDoesAndEveryWayForAnEngineItDoesNotKnow)
{
    for (const DialectCase& c : DialectCases()) {
        // Pairs each dialect with its column of the row. The pointers lead into the static table,
        // so nothing is copied and they outlive the loop.
        const std::pair<SqlDialect, const Reading*> readings[]
            = {{SqlDialect::Any, &c.any}, {SqlDialect::Db2ForI, &c.db2ForI}, {SqlDialect::Sqlite, &c.sqlite}};
        for (const auto& [dialect, reading] : readings) {
            // Puts the shared name and statement together with this dialect's verdict and word,
            // which is the form Expected() takes.
            const Case expected{c.name, c.statement, reading->verdict, reading->word};
            // The message alone decides here. That is enough, because an allowed statement has an
            // empty one and the last test shows that each kind of refusal has text.
            EXPECT_EQ(
                ReadOnlySqlCheck::Check(c.statement, dialect).Message().toStdString(), Expected(expected).toStdString())
                << c.name << " in dialect " << int(dialect);
        }
    }
}

// Allowing a statement is right only if it really changes nothing, so each row is judged twice: by
// the check in every dialect, and by SQLite, which prepares the same text against real tables.
TEST(ReadOnlySqlCheckTest, AllowsOrdinaryQueriesAndSqliteAgreesTheyAreReadOnly)
{
    // Declared before the database so that it is destroyed after it: the folder is removed with
    // its contents only once the object using the file inside is gone.
    QTemporaryDir folder;
    testsupport::SqliteDatabase oracle(folder.filePath(QStringLiteral("oracle.db")));
    // SQLite resolves names when it prepares a statement, so the tables must exist although they
    // stay empty. Letter case does not matter to it, and "from customers" finds CUSTOMERS. The
    // UPDATE column has to be quoted because the bare word is a keyword.
    oracle.Execute(
        QStringLiteral("CREATE TABLE ORDERS (ID INTEGER, CUSTOMER_ID INTEGER, TOTAL DECIMAL(9,2), NOTE VARCHAR(40), "
                       "UPDATED_AT TIMESTAMP, DELETED BOOLEAN, INSERTED_BY VARCHAR(10));"
                       "CREATE TABLE CUSTOMERS (ID INTEGER, NAME VARCHAR(40));"
                       "CREATE TABLE CHANGES (\"UPDATE\" INTEGER, HTTP_STATUS INTEGER, NEXT_VALUE INTEGER);"
                       "CREATE TABLE T (A INTEGER);"));
    for (const Case& c : Allowed()) {
        // Ordinary queries must pass in the strictest reading too, not just in that of the engine
        // they were written for.
        for (const SqlDialect dialect : {SqlDialect::Any, SqlDialect::Db2ForI, SqlDialect::Sqlite}) {
            const SqlCheckResult result = ReadOnlySqlCheck::Check(c.statement, dialect);
            // Comparing with Success() covers the flags and the message at once. The message is
            // printed because it names the word that was wrongly refused.
            EXPECT_EQ(result, SqlCheckResult::Success()) << c.name << ": " << result.Message().toStdString();
        }
        // Fresh for each row, so a failure cannot show the text of an earlier one.
        QString error;
        // There are three answers: true for a read, false for a change, and no value when SQLite
        // cannot prepare the statement. The skip below needs both a missing value and a name that
        // starts with "an unclosed", so a row of that name which SQLite does prepare is still
        // judged.
        const std::optional<bool> readOnly = oracle.IsReadOnlyStatement(c.statement, &error);
        // SQLite rejects the statements that an unclosed string or comment leaves broken.
        if (!readOnly && QString::fromLatin1(c.name).startsWith(QLatin1String("an unclosed")))
            continue;
        // This has to be an ASSERT: the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(readOnly.has_value()) << c.name << ": SQLite cannot prepare it: " << error.toStdString();
        // By itself this would also pass with an oracle that called everything read-only. The
        // DELETE after the loop must come back as false to rule that out.
        EXPECT_TRUE(*readOnly) << c.name << " changes something for SQLite";
    }
    // The oracle itself tells a change apart.
    EXPECT_EQ(oracle.IsReadOnlyStatement(QStringLiteral("DELETE FROM ORDERS")), std::optional<bool>(false));
}

// The SQLite column of the table is itself a claim about how SQLite splits text into tokens. This
// test puts that claim to SQLite in both directions, so a wrong expectation in the table shows up
// here even if the check agrees with it.
TEST(ReadOnlySqlCheckTest, SqliteAgreesWithTheSqliteReadingBothWays)
{
    QTemporaryDir folder;
    testsupport::SqliteDatabase oracle(folder.filePath(QStringLiteral("oracle.db")));
    // The columns are those the rows rely on. "DELETE FROM t RETURNING id" needs id, and the
    // bracket and backtick names need "update". Without them SQLite would not prepare the
    // statement, and the comparisons with true or false below would fail for lack of an answer.
    oracle.Execute(QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT, \"update\" INTEGER);"));
    for (const DialectCase& c : DialectCases()) {
        // No error text is asked for, as many rows are written for the other engine and name
        // tables or functions that do not exist here. An empty answer is normal in this loop.
        const std::optional<bool> readOnly = oracle.IsReadOnlyStatement(c.statement);
        // What the SQLite reading allows SQLite runs as a read, or cannot run at all...
        if (c.sqlite.verdict == Verdict::Allowed) {
            // The test is "not false" and not "true" on purpose: a statement that SQLite cannot
            // prepare has no value, which differs from false and passes, since it cannot write
            // either.
            EXPECT_NE(readOnly, std::optional<bool>(false)) << c.name << " writes for SQLite";
        }
        // ...and the ways around the check written for SQLite would have written.
        if (c.sqlite.word == QLatin1String("DELETE") && c.db2ForI.verdict == Verdict::Allowed) {
            // The condition picks the rows where DELETE is live for SQLite and hidden from the IBM
            // i reading. In "(SELECT $x(')) DELETE FROM t RETURNING id --'" SQLite takes $x(') as
            // one variable, the next bracket closes the query, and DELETE follows. The other
            // reading opens a string at that quote which ends at the last character. Demanding
            // false, and not just a missing value, proves that the row is a valid statement that
            // changes data.
            EXPECT_EQ(readOnly, std::optional<bool>(false)) << c.name << " is no way around the check";
        }
    }
    // The delimited names SQLite's reading allows are read as names, and run.
    for (const char* read : {"SELECT [update], [name] FROM t", "SELECT `update` FROM t"})
        EXPECT_EQ(oracle.IsReadOnlyStatement(QString::fromLatin1(read)), std::optional<bool>(true)) << read;
}

// Pins the word lists and the message sizes apart from any statement. A change to either fails
// here first, with the entry or the length that moved.
TEST(ReadOnlySqlCheckTest, WordListsAndMessagesHaveTheirFixedShape)
{
    // The lists are compared in full, so an added word or a changed order fails as well. Every
    // other first word is refused as not a query.
    EXPECT_EQ(ReadOnlySqlCheck::QueryStartWords(),
        QStringList({QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES")}));
    // The first 28 keep their length profile; the list grows past them.
    const int lengths[] = {6, 6, 6, 5, 8, 6, 5, 4, 6, 5, 7, 5, 6, 4, 7, 4, 6, 8, 9, 3, 7, 4, 7, 8, 9, 2, 7, 13};
    const QStringList& forbidden = ReadOnlySqlCheck::ForbiddenWords();
    // Stops the test before the loop indexes a list that is too short. The comparison is strict,
    // so 28 entries would fail and at least 29 are needed.
    ASSERT_GT(forbidden.size(), 28);
    // Lengths are compared position by position, so a word inserted among the first 28 shifts all
    // that follow it. New words go behind them.
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(forbidden[i].size(), lengths[i]) << forbidden[i].toStdString();
    // Length cannot tell INSERT, UPDATE and DELETE apart, as each has six letters, so these are
    // looked up by name.
    for (const char* verb : {"INSERT", "UPDATE", "DELETE", "RETURNING"})
        EXPECT_TRUE(forbidden.contains(QLatin1String(verb)));
    // Routines are known in two ways, by whole name and by how the name begins. One entry of each
    // list is checked.
    EXPECT_TRUE(ReadOnlySqlCheck::ForbiddenRoutines().contains(QLatin1String("LOAD_EXTENSION")));
    EXPECT_TRUE(ReadOnlySqlCheck::ForbiddenRoutinePrefixes().contains(QLatin1String("HTTP")));
    // Written in mixed case on purpose: the name begins with HTTP only when case is ignored.
    EXPECT_TRUE(ReadOnlySqlCheck::IsForbiddenRoutine(u"httpPostClob"));
    // The counterpart, so that a function answering true for everything fails. UPPER is also
    // called in one of the allowed queries.
    EXPECT_FALSE(ReadOnlySqlCheck::IsForbiddenRoutine(u"UPPER"));

    // The fixed messages are pinned by length alone, so a rewording shows up without the text
    // being repeated here.
    EXPECT_EQ(ReadOnlySqlCheck::EmptyStatementMessage().size(), 38);
    EXPECT_EQ(ReadOnlySqlCheck::SeveralStatementsMessage().size(), 83);
    // With a word of one letter the total is 86: the opening quote, the X, and 84 characters that
    // begin with the closing quote. The next line confirms the quoted word at the front.
    EXPECT_EQ(ReadOnlySqlCheck::NotAQueryMessage(QStringLiteral("X")).size(), 1 + 1 + 84);
    EXPECT_TRUE(ReadOnlySqlCheck::NotAQueryMessage(QStringLiteral("X")).startsWith(QLatin1String("'X'")));
    // Only the total of 89 is checked, not where the word stands in the text.
    EXPECT_EQ(ReadOnlySqlCheck::ForbiddenWordMessage(QStringLiteral("X")).size(), 20 + 1 + 68);

    // A pure function: the same text, the same result.
    const QString statement = QStringLiteral("SELECT DELETE FROM T");
    // The statement is one that gets refused, so the two results are compared with a real message
    // and not just with an empty one.
    EXPECT_EQ(ReadOnlySqlCheck::Check(statement), ReadOnlySqlCheck::Check(statement));
    // Pins the order of the fields and the capitalised False, and shows that Fail() clears both
    // flags while keeping the message as given.
    EXPECT_EQ(SqlCheckResult::Fail(QStringLiteral("m")).ToString(),
        QStringLiteral("SqlCheckResult { IsAllowed = False, Message = m, IsReadOnly = False }"));
}

} // namespace
