// A join model's query run by the sqlite3 program over tables of the model's names: the rows
// the join and the select/omit rules keep, in the OR form and in the CASE form.

#include "loupe/model/model_query_text.h"

#include "model_fixtures.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace loupe;
using fixtures::EntryOf;
using fixtures::Field;
using fixtures::Node;
using fixtures::Table;

namespace {

// CUSTOMERS left-joined with CUSTNOTES; NAME renamed CUSTNAME.
struct Shop {
    TableNodePtr customers = Node(Table(
        "CUSTOMERS", {Field("CUSNO", "P", 7), Field("NAME"), Field("STATUS", "A", 1)}, {QStringLiteral("CUSNO")}));
    TableNodePtr notes
        = Node(Table("CUSTNOTES", {Field("CUSNO", "P", 7), Field("NOTE", "A", 20)}, {QStringLiteral("CUSNO")}));
    WorkspaceModel model;

    Shop()
    {
        customers->SetIsPrimary(true);
        const RelationLinkPtr relation = fixtures::Relation(customers, notes, "CUSNO", "CUSNO");
        // The outer join keeps a customer without a note. Max has no row in CUSTNOTES, so an inner
        // join would drop him from the first case.
        relation->SetKind(RelationKind::LeftOuter);
        model = WorkspaceModel(
            fixtures::Source(), {customers, notes}, {relation}, fixtures::EntriesOf({customers, notes}));
        // The entries exist once the model is built, so this change and the next come after it.
        // Renaming NAME lets a rule speak of CUSTNAME, and the query has to lead that back to the
        // real column.
        EntryOf(model, customers.get(), QStringLiteral("NAME"))->SetName(QStringLiteral("CUSTNAME"));
        // The key of the notes repeats the customer's, so it is left out and each row has four
        // columns.
        EntryOf(model, notes.get(), QStringLiteral("CUSNO"))->SetIsIncluded(false);
    }
};

// The rows sqlite3 prints for the query, one "a|b|c" line each, sorted.
QStringList RunSqlite(const QString& query)
{
    // Each problem in this function is returned as a line of text. It then differs from the
    // expected rows, so the test fails and shows the reason instead of passing without having run
    // anything.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (program.isEmpty())
        return {QStringLiteral("sqlite3 is not installed")};
    QTemporaryDir folder;
    // The attached database carries the library's name, so MYLIB.CUSTOMERS in the query resolves
    // as it would on the host. Bob has an empty note and Max has none; sqlite3 prints both as an
    // empty column, but a comparison treats them differently.
    const QString script
        = QStringLiteral(
              "ATTACH DATABASE '%1' AS MYLIB;"
              "CREATE TABLE MYLIB.CUSTOMERS (CUSNO INTEGER, NAME TEXT, STATUS TEXT);"
              "CREATE TABLE MYLIB.CUSTNOTES (CUSNO INTEGER, NOTE TEXT);"
              "INSERT INTO MYLIB.CUSTOMERS VALUES (1, 'Ann', 'A'), (2, 'Bob', 'B'), (3, 'Max', 'C'), (4, 'Zoe', 'A');"
              "INSERT INTO MYLIB.CUSTNOTES VALUES (1, 'vip'), (2, ''), (4, 'late');\n")
              .arg(folder.filePath(QStringLiteral("mylib.db")))
        + query + QStringLiteral(";\n");
    QProcess sqlite;
    // With -bail the program stops at the first error instead of running the statements after it.
    sqlite.start(program, {QStringLiteral("-bail"), folder.filePath(QStringLiteral("main.db"))});
    if (!sqlite.waitForStarted(10000))
        return {QStringLiteral("sqlite3 did not start")};
    sqlite.write(script.toUtf8());
    // sqlite3 reads statements until its input ends, so without this it would wait for more and
    // run into the timeout.
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(10000)) {
        // The process is waited for after the kill, because a QProcess must not be destroyed while
        // its program still runs.
        sqlite.kill();
        sqlite.waitForFinished(5000);
        return {QStringLiteral("sqlite3 did not end")};
    }
    QStringList lines = QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString errors = QString::fromUtf8(sqlite.readAllStandardError()).trimmed();
    if (!errors.isEmpty() || sqlite.exitCode() != 0)
        lines.append(QStringLiteral("error: ") + errors);
    // Without an ORDER BY the order of rows is open, so they are sorted here and the expected rows
    // are written in sorted order.
    lines.sort();
    return lines;
}

} // namespace

TEST(ModelQueryAgainstSqlite, TheJoinAndItsRulesKeepTheRightRows)
{
    struct Case {
        const char* what;
        QList<EntryGroupList> rules;
        QStringList rows;
    };
    const auto comparison = [](SelectOmitKind kind, const char* field, const char* op, const char* value) {
        return EntryGroupList::Single(kind, QString::fromLatin1(field), QString::fromLatin1(op),
            QStringList{QString::fromLatin1(value)}, false, ConditionKind::Comparison);
    };
    // With select rules alone one match is enough: Ann and Zoe have status A, Max comes in by
    // name, and Bob matches neither. With an omit first, the first rule that matches decides:
    // Bob's empty note drops him. Max has no note at all, so the omit does not match him, but his
    // status C is not in the list and he falls out too. Conditions inside one rule must hold
    // together: Ann has status A, but her number 1 is not greater than 1, which leaves Zoe.
    const Case cases[] = {
        {"no rules", {}, {"1|Ann|A|vip", "2|Bob|B|", "3|Max|C|", "4|Zoe|A|late"}},
        {"select rules alone: OR",
            {comparison(SelectOmitKind::Select, "STATUS", "EQ", "A"),
                comparison(SelectOmitKind::Select, "CUSTNAME", "GE", "M")},
            {"1|Ann|A|vip", "3|Max|C|", "4|Zoe|A|late"}},
        {"an omit, then a select: CASE",
            {comparison(SelectOmitKind::Omit, "NOTE", "EQ", ""),
                EntryGroupList::Single(SelectOmitKind::Select, QStringLiteral("STATUS"), QString(),
                    QStringList{QStringLiteral("A"), QStringLiteral("B")}, false, ConditionKind::ValueList)},
            {"1|Ann|A|vip", "4|Zoe|A|late"}},
        {"a select, the rest by ALL",
            {comparison(SelectOmitKind::Omit, "STATUS", "EQ", "C"), EntryGroupList::CreateAll(SelectOmitKind::Select)},
            {"1|Ann|A|vip", "2|Bob|B|", "4|Zoe|A|late"}},
        {"two conditions of one rule hold together",
            {EntryGroupList(SelectOmitKind::Select,
                {EntryGroup(QStringLiteral("STATUS"), ConditionKind::Comparison, QStringLiteral("EQ"),
                     QStringList{QStringLiteral("A")}, false, QString()),
                    EntryGroup(QStringLiteral("CUSNO"), ConditionKind::Comparison, QStringLiteral("GT"),
                        QStringList{QStringLiteral("1")}, true, QString())})},
            {"4|Zoe|A|late"}},
    };
    for (const Case& c : cases) {
        // The nodes are held by shared pointers, so each case builds its own shop and sees nothing
        // that another case changed.
        Shop shop;
        const WorkspaceModel model = shop.model.WithGroupLists(c.rules);
        const QString query = ModelQueryText::ForTemplate(model, 0);
        EXPECT_EQ(RunSqlite(query), c.rows) << c.what << "\n" << query.toStdString();
    }
}
