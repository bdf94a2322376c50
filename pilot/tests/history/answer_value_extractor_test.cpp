// The numbers of an answer that nothing backs: matching, reading in the answer's language,
// and the three backing rules.

#include "pilot/history/answer_value_extractor.h"

#include <gtest/gtest.h>

namespace {

using namespace pilot;
using platform::Decimal;

// One column, so each row is a single cell and a case needs to give only the values that may back
// a number.
QueryResultTable Table(QList<ledger::DataRow> rows)
{
    return QueryResultTable({QueryColumn(QStringLiteral("V"), QStringLiteral("DECIMAL"), true)}, std::move(rows), false,
        std::chrono::milliseconds(3));
}

// Parsed from text rather than from a double, so 1234.56 is exact and the trailing zero of 1.50 is
// kept.
QVariant Dec(const char* text)
{
    return QVariant::fromValue(Decimal::Parse(QString::fromLatin1(text)));
}

TEST(AnswerValueExtractorTest, TheRegularExpressionFindsNumbersAsWritten)
{
    // A match ends on a digit, so the closing full stop or comma of a sentence stays out, while
    // doubled separators between digits stay in. Letters around a number do not stop it, and
    // digits of other scripts count as digits here.
    const struct {
        QString text;
        QStringList matches;
    } cases[] = {
        {QStringLiteral("1.234,56."), {QStringLiteral("1.234,56")}},
        {QStringLiteral("3,"), {QStringLiteral("3")}},
        {QStringLiteral("a1b22"), {QStringLiteral("1"), QStringLiteral("22")}},
        {QStringLiteral("12,,3"), {QStringLiteral("12,,3")}},
        {QStringLiteral("٣٤٥ و 7"), {QStringLiteral("٣٤٥"), QStringLiteral("7")}},
    };
    for (const auto& row : cases) {
        QStringList found;
        QRegularExpressionMatchIterator it = AnswerValueRegex::Instance().globalMatch(row.text);
        while (it.hasNext())
            found << it.next().captured(0);
        EXPECT_EQ(found, row.matches) << row.text.toStdString();
    }
}

TEST(AnswerValueExtractorTest, MatchesReadInTheAnswersLanguage)
{
    // The language decides which mark is the decimal one; the other is dropped wherever it stands.
    // In Spanish 1,234.56 becomes 1.23456, and in English 1.234,56 does. The lone 7 is skipped.
    // 12,,3 has two decimal commas in Spanish and gives nothing, but reads as 123 in English,
    // where both are grouping marks. 32 nines are matched but give no value.
    const struct {
        const char* language;
        QString text;
        QStringList values; // invariant texts of the values read
    } cases[] = {
        {"es", QStringLiteral("1.234,56 12,5 2024 1.000 1,234.56 7 12,,3"),
            {QStringLiteral("1234.56"), QStringLiteral("12.5"), QStringLiteral("2024"), QStringLiteral("1000"),
                QStringLiteral("1.23456")}},
        {"en-US", QStringLiteral("1,234.56 12.5 1,000 1.234,56 12,,3"),
            {QStringLiteral("1234.56"), QStringLiteral("12.5"), QStringLiteral("1000"), QStringLiteral("1.23456"),
                QStringLiteral("123")}},
        {"es", QStringLiteral("٣٤٥ and 1.2.3"), {QStringLiteral("123")}},
        {"es", QStringLiteral("99999999999999999999999999999999"), {}},
    };
    for (const auto& row : cases) {
        QStringList values;
        for (const AnswerValueMatch& match :
            AnswerValueExtractor::EnumerateMatches(row.text, QString::fromLatin1(row.language)))
            values << match.Value.ToString();
        EXPECT_EQ(values, row.values) << row.language << ": " << row.text.toStdString();
    }
}

TEST(AnswerValueExtractorTest, ExtractKeepsOnlyTheUnbackedNumbers)
{
    // An empty cell and a text that is no number stand beside the real value and must neither back
    // anything nor stop the search.
    const QueryResultTable threeRows
        = Table({{Dec("1234.56")}, {QVariant()}, {QVariant(QStringLiteral("not a number"))}});
    const QueryResultTable onePoint = Table({{Dec("1234.56")}});
    const QueryResultTable english = Table({{Dec("5678.90")}});
    // A double, not a Decimal. It separates the distance rule from the rounding rule in the cases
    // below.
    const QueryResultTable twoPointFour = Table({{QVariant(2.4)}});
    // A text cell with grouping commas is read in invariant form, whatever the answer's language:
    // 1,234.56 in the cell backs 1.234,56 in a Spanish answer.
    const QueryResultTable grouped = Table({{QVariant(QStringLiteral("1,234.56"))}, {QVariant(qint64(77))}});
    // Against 1234.56, 1.235 reads as 1235 and lies 0.44 away, so it is backed; 1.236 lies 1.44
    // away and is not. Against 2.4, 2,9 is exactly 0.5 away and rounds to 3, so both rules fail.
    // 1,6 is 0.8 away, but both round to 2, which is enough. Results are the texts as written, so
    // 2024 and 2.024 are both listed though they have one value.
    const struct {
        const char* what;
        QString answer;
        // Null stands for an answer without a result table; then only the question can back a
        // number.
        const QueryResultTable* table;
        QString question;
        const char* language;
        QStringList unbacked;
    } cases[] = {
        {"a table value and a lone digit", QStringLiteral("El total es 1.234,56 en 3 filas."), &threeRows, QString(),
            "es", {}},
        {"less than 0.5 away", QStringLiteral("Unos 1.235 euros"), &onePoint, QString(), "es", {}},
        {"0.5 or more away", QStringLiteral("Unos 1.236 euros"), &onePoint, QString(), "es", {QStringLiteral("1.236")}},
        {"one text once", QStringLiteral("2024 y otra vez 2024"), nullptr, QString(), "es", {QStringLiteral("2024")}},
        {"two texts of one value", QStringLiteral("2024 y 2.024"), nullptr, QString(), "es",
            {QStringLiteral("2024"), QStringLiteral("2.024")}},
        {"a number of the question", QStringLiteral("Los 10 mayores son 55 clientes"), nullptr,
            QStringLiteral("¿Cuáles son los 10 mayores?"), "es", {QStringLiteral("55")}},
        {"the row count", QStringLiteral("Hay 12 pedidos"), nullptr, QString(), "es", {QStringLiteral("12")}},
        {"blank answer", QStringLiteral("  \n "), &threeRows, QString(), "es", {}},
        {"absent answer", QString(), &threeRows, QString(), "es", {}},
        {"an English answer", QStringLiteral("The total is 5,678.90."), &english, QString(), "en", {}},
        {"the same answer read the other way", QStringLiteral("The total is 5,678.90."), &english, QString(), "es",
            {QStringLiteral("5,678.90")}},
        {"2.4 does not back 2,9", QStringLiteral("casi 2,9 puntos"), &twoPointFour, QString(), "es",
            {QStringLiteral("2,9")}},
        {"2.4 backs 1,6 by rounding alone", QStringLiteral("unos 1,6 puntos"), &twoPointFour, QString(), "es", {}},
        {"cells as invariant texts", QStringLiteral("1.234,56 y 77"), &grouped, QString(), "es", {}},
        {"other digits are matched but not read", QStringLiteral("٣٤٥ مرة"), nullptr, QString(), "es", {}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(AnswerValueExtractor::Extract(row.answer, row.table, row.question, QString::fromLatin1(row.language)),
            row.unbacked)
            << row.what;

    // Twelve empty cells, so no cell value can back the 12 and only the number of rows is left to
    // do it. The same answer without a table is reported above.
    const QueryResultTable counted = Table({{QVariant()}, {QVariant()}, {QVariant()}, {QVariant()}, {QVariant()},
        {QVariant()}, {QVariant()}, {QVariant()}, {QVariant()}, {QVariant()}, {QVariant()}, {QVariant()}});
    EXPECT_TRUE(
        AnswerValueExtractor::Extract(QStringLiteral("Hay 12 pedidos"), &counted, QString(), QStringLiteral("es"))
            .isEmpty());
}

TEST(AnswerValueExtractorTest, InvariantNumbersAndCellTexts)
{
    // Outer spaces are trimmed, a sign may stand before or after, and commas are dropped once a
    // digit has come. A leading comma, an exponent, a second point, a doubled sign, an inner space
    // and digits beyond ASCII each make the text no number.
    const struct {
        const char* text;
        const char* value; // nullptr: not a number
    } numbers[] = {
        {" 12 ", "12"},
        {"-1,234.5", "-1234.5"},
        {"5-", "-5"},
        {"+.5", "0.5"},
        {"7.", "7"},
        {",5", nullptr},
        {"1e3", nullptr},
        {"1.2.3", nullptr},
        {"--1", nullptr},
        {"", nullptr},
        {"٣", nullptr},
        {"1 2", nullptr},
    };
    for (const auto& row : numbers) {
        // Read as UTF-8 because one case is an Arabic digit, which Latin-1 would turn into other
        // characters.
        const std::optional<Decimal> value = AnswerValueExtractor::ParseInvariantNumber(QString::fromUtf8(row.text));
        // Both outcomes become text, so a single comparison covers them and a failure shows what
        // was read.
        const QString seen = value ? value->ToString() : QStringLiteral("no number");
        EXPECT_EQ(seen, row.value ? QString::fromLatin1(row.value) : QStringLiteral("no number")) << row.text;
    }
    // A double is written with as many digits as it takes to read back the same value, so the sum
    // does not appear as 0.3.
    EXPECT_EQ(AnswerValueExtractor::CellText(QVariant(0.1 + 0.2)), QStringLiteral("0.30000000000000004"));
    // A decimal keeps its scale: 1.50 is not shortened to 1.5.
    EXPECT_EQ(AnswerValueExtractor::CellText(Dec("1.50")), QStringLiteral("1.50"));
    // Narrow integer types go through the same path, with the sign kept.
    EXPECT_EQ(AnswerValueExtractor::CellText(QVariant(qint16(-7))), QStringLiteral("-7"));
    EXPECT_EQ(AnswerValueExtractor::CellText(QVariant()), QString());
}

} // namespace
