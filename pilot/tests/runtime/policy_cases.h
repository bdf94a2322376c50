/*
 * Holds SQL reads as plain data, so a test can loop over the array and a new row becomes a new
 * case. The executor's test skips the rows SQLite cannot prepare, moves the others from LIB to
 * MAIN, has the policy check them with a row limit of 7 and runs the statement the check hands
 * back. That move finds LIB. and lib. and the delimited "LIB"; a row with another spelling, such
 * as Lib., would still name the old library.
 */
#pragma once
// Ordinary reads the statement policy allows over the payroll agent (runtime_fixtures.h): the
// policy's tests show SQLite reads nothing but included columns for them, the executor's that
// each, with its fetch clause, returns at most the row limit.

namespace pilottest {

// Rows are filled by position, so a field put in the middle shifts the values of the rows below; a
// new one belongs at the end or needs the rows changed with it.
struct AllowedStatement {
    // Streamed into the failure messages, which is how a failing row is told from its neighbours
    // in the loop.
    const char* what;
    // UTF-16 ending in a null, the form QString::fromUtf16 reads without being given a length.
    const char16_t* statement;
    // Counts different tables, not mentions: the self-join names LIB.EMP twice and has 1, the join
    // of LIB.EMP with LIB.ORDERS has 2.
    int tables;
    // A read SQLite can prepare (its own dialect); false for Db2-only syntax.
    bool onSqlite;
};

// clang-format off
inline const AllowedStatement AllowedStatements[] = {
    {"a join with an aggregate ranked by its alias", u"SELECT E.NAME, SUM(O.AMOUNT) AS TOTAL FROM LIB.EMP E JOIN LIB.ORDERS O ON O.EMP_ID = E.EMPNO GROUP BY E.NAME ORDER BY TOTAL DESC", 2, true},
    {"a left join", u"SELECT E.NAME, O.ID FROM LIB.EMP E LEFT OUTER JOIN LIB.ORDERS O ON O.EMP_ID = E.EMPNO", 2, true},
    {"a CTE with column aliases", u"WITH T (N, D) AS (SELECT NAME, DEPT FROM LIB.EMP) SELECT N, D FROM T ORDER BY N", 1, true},
    {"a qualified column of a WITH name", u"WITH X AS (SELECT NAME, DEPT FROM LIB.EMP) SELECT X.NAME FROM X WHERE X.DEPT = 'A'", 1, true},
    {"a qualified column of a derived table", u"SELECT D.N FROM (SELECT NAME AS N FROM LIB.EMP) D", 1, true},
    {"an alias after a comma", u"SELECT E.NAME, O.AMOUNT FROM LIB.EMP E, LIB.ORDERS O WHERE O.EMP_ID = E.EMPNO", 2, true},
    {"a subquery", u"SELECT NAME FROM LIB.EMP WHERE EMPNO IN (SELECT EMP_ID FROM LIB.ORDERS WHERE AMOUNT > 100)", 2, true},
    {"a correlated EXISTS", u"SELECT NAME FROM LIB.EMP E WHERE EXISTS (SELECT 1 FROM LIB.ORDERS O WHERE O.EMP_ID = E.EMPNO)", 2, true},
    {"a count", u"SELECT COUNT(*) FROM LIB.EMP", 1, true},
    {"a count of distinct values", u"SELECT COUNT(DISTINCT DEPT) FROM LIB.EMP", 1, true},
    {"a multiplication", u"SELECT EMPNO * 2 FROM LIB.EMP", 1, true},
    {"a fetch clause of its own", u"SELECT NAME FROM LIB.EMP ORDER BY NAME FETCH FIRST 5 ROWS ONLY", 1, true},
    {"a marked column as a bare item", u"SELECT NAME, SSN, E.SSN FROM LIB.EMP E WHERE DEPT = 'A' ORDER BY NAME", 1, true},
    {"IS DISTINCT FROM", u"SELECT NAME FROM LIB.EMP WHERE DEPT IS DISTINCT FROM 'X'", 1, true},
    {"CASE and BETWEEN", u"SELECT CASE WHEN AMOUNT BETWEEN 1 AND 5 THEN 'S' ELSE 'L' END AS SIZE FROM LIB.ORDERS", 1, true},
    {"a cast", u"SELECT CAST(AMOUNT AS DECIMAL(10, 2)) FROM LIB.ORDERS", 1, true},
    {"a table named with its schema", u"SELECT LIB.EMP.NAME FROM LIB.EMP", 1, true},
    {"a table's own name as qualifier", u"SELECT EMP.NAME FROM LIB.EMP", 1, true},
    {"names in lower case", u"select name from lib.emp where dept = 'a'", 1, true},
    {"upper-case delimited names", u"SELECT \"NAME\" FROM \"LIB\".\"EMP\"", 1, true},
    {"a self-join", u"SELECT A.NAME, B.NAME FROM LIB.EMP A JOIN LIB.EMP B ON A.DEPT = B.DEPT", 1, true},
    {"a USING list of included columns", u"SELECT A.NAME FROM LIB.EMP A JOIN LIB.EMP B USING (DEPT)", 1, true},
    {"a trailing semicolon", u"SELECT NAME FROM LIB.EMP;  ", 1, true},
    {"a union of included columns", u"SELECT NAME FROM LIB.EMP UNION SELECT STATUS FROM LIB.ORDERS ORDER BY 1", 2, true},
    {"EXTRACT", u"SELECT EXTRACT(YEAR FROM HIRED) FROM LIB.EMP", 1, false},
    {"TRIM FROM", u"SELECT TRIM(' ' FROM NAME) FROM LIB.EMP", 1, false},
    {"a labelled duration", u"SELECT NAME FROM LIB.EMP WHERE HIRED > CURRENT DATE - 30 DAYS", 1, false},
    {"a window function", u"SELECT NAME, ROW_NUMBER() OVER (PARTITION BY DEPT ORDER BY NAME) AS N FROM LIB.EMP", 1, true},
    {"an isolation clause", u"SELECT NAME FROM LIB.EMP WITH UR", 1, false},
};
// clang-format on

} // namespace pilottest
