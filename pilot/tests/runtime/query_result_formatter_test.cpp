// The observation text the model reads: rows shown, statistics over all rows, masked columns,
// privacy mode, and value texts.

#include "pilot/runtime/query_result_formatter.h"
#include "runtime_fixtures.h"

#include "platform/errors.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace pilot;

// The second column is named ssn in lower case while the agent marks SSN, so masking has to match
// names without regard to case. It is declared INTEGER with the same flag as EMPNO, so its absence
// from the statistics cannot be put down to the declared type.
QueryResultTable Numbers(int count)
{
    QList<ledger::DataRow> rows;
    // Counting from 1 makes the sum of EMPNO count * (count + 1) / 2: for 120 rows, 120 * 121 / 2
    // = 7260.
    for (int i = 1; i <= count; ++i)
        rows.append({QVariant(qint64(i)), QVariant(QStringLiteral("%1-45-6789").arg(i)),
            QVariant(QStringLiteral("n%1").arg(i))});
    // The true after the rows marks the result as cut, which the text reports as "more rows not
    // fetched".
    return QueryResultTable({QueryColumn(QStringLiteral("EMPNO"), QStringLiteral("INTEGER"), true),
                                QueryColumn(QStringLiteral("ssn"), QStringLiteral("INTEGER"), true),
                                QueryColumn(QStringLiteral("NAME"), QStringLiteral("TEXT"), false)},
        rows, true, {});
}

// Splitting text that ends with a line break leaves an empty last element. It is checked and
// dropped, so indexes and sizes in the tests count real lines. The check is not fatal: without the
// final break, the last real line is dropped.
QStringList Lines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends with a line break";
    lines.removeLast();
    return lines;
}

TEST(QueryResultFormatterTest, ShowsFiftyRowsMasksTheMarkedColumnAndCountsOverEveryRow)
{
    const QString text = QueryResultFormatter::Format(pilottest::PayrollAgent(), Numbers(120));
    const QStringList lines = Lines(text);
    EXPECT_EQ(lines[0], QStringLiteral("Columns: EMPNO (INTEGER), ssn (INTEGER), NAME (TEXT)"));
    EXPECT_EQ(lines[1], QStringLiteral("Rows: 120 (more rows not fetched)"));
    // The anchor and the equals sign keep the statistics line out of the count, as that one starts
    // with "- EMPNO:".
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^- EMPNO="))).size(), 50);
    EXPECT_TRUE(lines.contains(QStringLiteral("- EMPNO=\"1\" | ssn=[hidden] | NAME=\"n1\"")));
    // This tail is shared by the ssn of all the rows, so one search covers rows, statistics and
    // header alike.
    EXPECT_FALSE(text.contains(QStringLiteral("45-6789")));
    // The numbers of every row, not of the fifty shown; none of the masked column.
    EXPECT_TRUE(lines.contains(QStringLiteral("- EMPNO: lowest 1, highest 120, sum 7260")));
    // The header writes "ssn (INTEGER)" and the rows "ssn=[hidden]", so only a statistics line
    // could hold the name with a colon.
    EXPECT_EQ(lines.filter(QStringLiteral("ssn:")).size(), 0);
    EXPECT_FALSE(lines.last().isEmpty());
}

TEST(QueryResultFormatterTest, PrivacyModeEndsAtTheWithheldLineAndAnEmptyResultAtItsOwnLine)
{
    const AgentDefinition privacy
        = pilottest::PayrollAgent(AgentRunSettings().WithAnswerMode(AgentAnswerMode::Private));
    const QStringList withheld = Lines(QueryResultFormatter::Format(privacy, Numbers(3)));
    // Fatal, because the lines below read up to index 3. Four lines also mean that no statistics
    // follow the withheld line.
    ASSERT_EQ(withheld.size(), 4);
    EXPECT_EQ(withheld[1], QStringLiteral("Rows: 3 (more rows not fetched)"));
    EXPECT_TRUE(withheld[2].isEmpty());
    EXPECT_EQ(withheld[3], QStringLiteral("Values are withheld: answer from counts and columns."));

    const QueryResultTable none({QueryColumn(QStringLiteral("N"), QStringLiteral("INTEGER"), true)}, {}, false, {});
    const QStringList empty = Lines(QueryResultFormatter::Format(pilottest::PayrollAgent(), none));
    // Comparing the whole list shows that nothing else is written, neither a row section nor
    // statistics.
    EXPECT_EQ(empty,
        (QStringList{QStringLiteral("Columns: N (INTEGER)"), QStringLiteral("Rows: 0"), QString(),
            QStringLiteral("The result is empty.")}));
}

TEST(QueryResultFormatterTest, RowsShownBelowOneShowsOneRowAndNoNumberMeansNoStatistics)
{
    const AgentDefinition one = pilottest::PayrollAgent(AgentRunSettings().WithRowsShown(0));
    // The column counts as numeric, yet null, "n/a" and NaN give no number, so the statistics must
    // be left out altogether.
    const QueryResultTable texts({QueryColumn(QStringLiteral("AMOUNT"), QStringLiteral("DECIMAL"), true)},
        {{QVariant()}, {QVariant(QStringLiteral("n/a"))}, {QVariant(std::numeric_limits<double>::quiet_NaN())}}, false,
        {});
    const QString text = QueryResultFormatter::Format(one, texts);
    EXPECT_TRUE(text.contains(QStringLiteral("Showing 1 rows")));
    EXPECT_EQ(Lines(text).filter(QStringLiteral("- AMOUNT=")).size(), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("Statistics")));
}

TEST(QueryResultFormatterTest, ValuesAreOneShortLine)
{
    // One character over the length kept: the result is 60 characters and an ellipsis.
    const QString sixtyOne(61, u'x');
    // Carriage return and line feed become a space each, hence the two spaces between a and b, and
    // the outer spaces go. A null value expects a null QString, which compares equal to an empty
    // one.
    const struct {
        const char* what;
        QVariant value;
        QString text;
    } cases[] = {
        {"null", QVariant(), QString()},
        {"line breaks", QVariant(QStringLiteral(" a\r\nb\nc\u2028d ")), QStringLiteral("a  b c d")},
        {"61 characters", QVariant(sixtyOne), QString(60, u'x') + QChar(0x2026)},
        {"a date and time", QVariant(QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5), Qt::UTC)),
            QStringLiteral("2024-03-05")},
        {"a date", QVariant(QDate(1999, 12, 31)), QStringLiteral("1999-12-31")},
        {"a decimal keeps its scale", QVariant::fromValue(platform::Decimal::Parse(QStringLiteral("1.50"))),
            QStringLiteral("1.50")},
        {"a double", QVariant(0.1), QStringLiteral("0.1")},
        {"an integer", QVariant(qint64(-42)), QStringLiteral("-42")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(QueryResultFormatter::FormatValue(row.value), row.text) << row.what;
}

TEST(QueryResultFormatterTest, NumbersComeFromNumbersAndFromTextThatReadsAsOne)
{
    // A null number means that no number may be found. Text is trimmed, loses its group comma and
    // keeps its scale, so " 1,234.50 " gives 1234.50; a trailing minus counts as the sign. 1e300
    // is finite but is expected to give none, like infinity.
    const struct {
        QVariant value;
        const char* number;
    } cases[] = {
        {QVariant(qint64(7)), "7"},
        {QVariant(2.5), "2.5"},
        {QVariant(QStringLiteral(" 1,234.50 ")), "1234.50"},
        {QVariant(QStringLiteral("12-")), "-12"},
        {QVariant(QStringLiteral("abc")), nullptr},
        {QVariant(std::numeric_limits<double>::infinity()), nullptr},
        {QVariant(1e300), nullptr},
        {QVariant(QDate(2024, 1, 1)), nullptr},
        {QVariant(), nullptr},
    };
    for (const auto& row : cases) {
        const auto number = QueryResultFormatter::TryGetNumber(row.value);
        if (row.number) {
            // Fatal, since the next line dereferences the optional.
            ASSERT_TRUE(number.has_value()) << row.value.toString().toStdString();
            EXPECT_EQ(number->ToString(), QString::fromLatin1(row.number));
        } else {
            EXPECT_FALSE(number.has_value()) << row.value.toString().toStdString();
        }
    }
    EXPECT_THROW(QueryResultFormatter::Format(nullptr, nullptr), platform::ArgumentNullError);
}

} // namespace
