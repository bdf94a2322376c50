// Connection requests, result columns and the data access failure: validation, the library
// list, the display texts and the text form that must never show the password.

#include "ledger/data_access_exception.h"
#include "ledger/data_access_request.h"
#include "ledger/data_column.h"

#include <gtest/gtest.h>

using namespace ledger;

namespace {

// Builds requests, columns and failures directly and compares what they report, with no guard,
// connector or event loop involved. This factory fixes the password, the provider, the naming and
// the read-only flag, so that a case varies just the host, the port, the user and the libraries.
// The fixed password is the text that the check of the text form searches for. Rules with several
// edges are written as tables of cases that one loop runs through.
DataAccessRequest Request(QString host, qint32 port, QString user, QString libraries = {})
{
    return DataAccessRequest(std::move(host), port, std::move(user), QStringLiteral("s3cret!"), DataProviderKind::Odbc,
        std::move(libraries), SqlNaming::Sql, QString(), true);
}

// The rows are filled in field order. The name goes only into the failure output, while expected
// holds the whole message and not a part of it.
struct ValidationCase {
    const char* name;
    QString host;
    qint32 port;
    QString user;
    QString expected; // null: valid
};

// Ports 1 and 65535 pass while 0 and 65536 fail, so both ends of the range belong to it. A request
// with several problems reports a single one: host "", port 0 and no user give the host message
// alone.
TEST(DataAccessRequestTest, ValidateReportsTheFirstProblemHostThenPortThenUser)
{
    const QString host = QStringLiteral("A host name or address is needed.");
    const QString user = QStringLiteral("A user profile is required.");
    const ValidationCase cases[] = {
        {"valid", QStringLiteral("as400.example"), 8471, QStringLiteral("QPGMR"), QString()},
        {"lowest port", QStringLiteral("h"), 1, QStringLiteral("u"), QString()},
        {"highest port", QStringLiteral("h"), 65535, QStringLiteral("u"), QString()},
        {"null host", QString(), 8471, QStringLiteral("u"), host},
        {"blank host", QStringLiteral(" \t "), 8471, QStringLiteral("u"), host},
        {"blank host beats bad port", QStringLiteral(""), 0, QString(), host},
        {"port 0", QStringLiteral("h"), 0, QStringLiteral("u"), QStringLiteral("The port '0' is not valid")},
        {"port -1", QStringLiteral("h"), -1, QStringLiteral("u"), QStringLiteral("The port '-1' is not valid")},
        {"port 65536", QStringLiteral("h"), 65536, QStringLiteral("u"),
            QStringLiteral("The port '65536' is not valid")},
        {"bad port beats blank user", QStringLiteral("h"), 70000, QStringLiteral(" "),
            QStringLiteral("The port '70000' is not valid")},
        {"blank user", QStringLiteral("h"), 8471, QStringLiteral("  "), user},
    };
    for (const auto& c : cases) {
        const std::optional<QString> problem = Request(c.host, c.port, c.user).Validate();
        // isNull separates "no problem expected" from an empty message. The fallback "(valid)"
        // matches no expected text, so a bad request that passes validation shows up as a
        // mismatch.
        if (c.expected.isNull())
            EXPECT_FALSE(problem.has_value()) << c.name << ": " << problem.value_or(QString()).toStdString();
        else
            EXPECT_EQ(problem.value_or(QStringLiteral("(valid)")), c.expected) << c.name;
    }
}

TEST(DataAccessRequestTest, LibraryListSplitsTrimsAndDropsEmptyPiecesKeepingDuplicates)
{
    // In the long case, commas and semicolons cut out "MYLIB ", " QGPL" with a tab behind it, and
    // "MYLIB", with empty pieces between them. Trimming and dropping leaves three names in the
    // order typed, with MYLIB twice. A text of blanks alone gives an empty list.
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral(""), {}},
        {QStringLiteral("QGPL"), {QStringLiteral("QGPL")}},
        {QStringLiteral(",,;MYLIB ,; QGPL\t;MYLIB;"),
            {QStringLiteral("MYLIB"), QStringLiteral("QGPL"), QStringLiteral("MYLIB")}},
        {QStringLiteral("   "), {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Request(QStringLiteral("h"), 1, QStringLiteral("u"), text).LibraryList(), expected)
            << text.toStdString();
}

TEST(DataAccessRequestTest, EqualityCoversThePasswordButTheTextFormNeverShowsIt)
{
    const DataAccessRequest a = Request(QStringLiteral("h"), 8471, QStringLiteral("u"), QStringLiteral("A B"));
    const DataAccessRequest b = Request(QStringLiteral("h"), 8471, QStringLiteral("u"), QStringLiteral("A B"));
    EXPECT_EQ(a, b);
    // Copies every field of the first request through its getters except the password, so the
    // inequality below can come from nothing else.
    const DataAccessRequest other(a.Host(), a.Port(), a.User(), QStringLiteral("different"), a.Provider(),
        a.Libraries(), a.Naming(), a.ExtraProperties(), a.IsReadOnly());
    EXPECT_NE(a, other);
    // The first request is const: WithIsReadOnly returns a changed copy and leaves the original as
    // it was.
    EXPECT_NE(a, a.WithIsReadOnly(false));

    const QString text = a.ToString();
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret"))) << text.toStdString();
    // The libraries were given as "A B", so a blank separates names just as a comma or a semicolon
    // does.
    EXPECT_TRUE(text.contains(QStringLiteral("LibraryList = [A, B]"))) << text.toStdString();
    // A field that looks like a placeholder stays as typed.
    EXPECT_TRUE(Request(QStringLiteral("%2"), 1, QStringLiteral("%1"))
                    .ToString()
                    .contains(QStringLiteral("Host = %2, Port = 1, User = %1")));
}

TEST(DataProviderKindTest, NamesParseIgnoringCaseAndUnknownNamesGiveTheFirstValue)
{
    EXPECT_EQ(DataProviderKindName(DataProviderKind::Odbc), QStringLiteral("Odbc"));
    // A value without a name is shown as its number.
    EXPECT_EQ(DataProviderKindName(static_cast<DataProviderKind>(7)), QStringLiteral("7"));
    EXPECT_EQ(ParseDataProviderKind(QStringLiteral("ODBCDSN")), DataProviderKind::OdbcDsn);
    // Unknown and null names quietly become Odbc, so a caller cannot tell from the result whether
    // the name was recognised.
    EXPECT_EQ(ParseDataProviderKind(QStringLiteral("Db9")), DataProviderKind::Odbc);
    EXPECT_EQ(ParseDataProviderKind(QString()), DataProviderKind::Odbc);
    EXPECT_EQ(ParseSqlNaming(QStringLiteral("system")), SqlNaming::System);
    EXPECT_EQ(ParseSqlNaming(QStringLiteral("")), SqlNaming::Sql);
}

TEST(DataColumnTest, DisplayNameIsTheLabelWhenThereIsOne)
{
    // An empty label counts as no label, and the column's name takes its place.
    EXPECT_EQ(
        DataColumn(QStringLiteral("CUSNO"), QStringLiteral(""), QStringLiteral("DECIMAL"), 7, false).DisplayName(),
        QStringLiteral("CUSNO"));
    EXPECT_EQ(DataColumn(QStringLiteral("CUSNO"), QStringLiteral("Customer"), QString(), 0, true).DisplayName(),
        QStringLiteral("Customer"));
    EXPECT_EQ(DataColumn(QStringLiteral("A"), QStringLiteral(""), QString(), 1, false),
        DataColumn(QStringLiteral("A"), QStringLiteral(""), QString(), 1, false));
    // The two columns differ only in the fourth argument, 1 against 2, so equality has to include
    // it.
    EXPECT_NE(DataColumn(QStringLiteral("A"), QStringLiteral(""), QString(), 1, false),
        DataColumn(QStringLiteral("A"), QStringLiteral(""), QString(), 2, false));
}

TEST(DataAccessExceptionTest, DisplayTextAddsTheStateAndTheCodeThatArePresent)
{
    // A null or empty state and a code of 0 both mean "not present". The brackets appear only when
    // at least one of the two is there, and the comma only when both are.
    const struct {
        QString state;
        qint32 code;
        QString expected;
    } cases[] = {
        {QString(), 0, QStringLiteral("Table not found")},
        {QStringLiteral(""), -204, QStringLiteral("Table not found (SQLCODE -204)")},
        {QStringLiteral("42704"), 0, QStringLiteral("Table not found (SQLSTATE 42704)")},
        {QStringLiteral("42704"), -204, QStringLiteral("Table not found (SQLSTATE 42704, SQLCODE -204)")},
    };
    for (const auto& c : cases) {
        const DataAccessException error(QStringLiteral("Table not found"), c.state, c.code, QString());
        EXPECT_EQ(error.DisplayText(), c.expected);
        // The first case passes a null state, so the exception has to turn null into an empty
        // text.
        EXPECT_FALSE(error.SqlState().isNull());
        EXPECT_EQ(error.Message(), QStringLiteral("Table not found")) << "the message stays plain";
    }
}

} // namespace
