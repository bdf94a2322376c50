// The checker must catch what it is there to catch: each rule with a member that breaks it,
// and a clean member that passes.

#include "testing/ddslint/dds_lint.h"

#include <gtest/gtest.h>

using ddslint::Finding;

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A line with texts at 1-based columns, written over blanks.
QString At(std::initializer_list<std::pair<int, const char*>> parts)
{
    QString line(80, u' ');
    for (const auto& [column, text] : parts) {
        const QString t = QString::fromLatin1(text);
        line.replace(column - 1, t.size(), t);
    }
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

QStringList Rules(const QList<Finding>& findings)
{
    QStringList rules;
    for (const Finding& f : findings)
        rules.append(f.rule);
    return rules;
}

} // namespace

TEST(DdsLint, AWellFormedMemberPasses)
{
    const QStringList member = {
        At({{6, "A*"}, {8, "Customers"}}),
        At({{6, "A"}, {45, "DSPSIZ(24 80 *DS3)"}}),
        At({{6, "A"}, {17, "R"}, {19, "LIST"}, {45, "SFL"}}),
        At({{6, "A"}, {19, "OPT"}, {34, "1"}, {35, "A"}, {38, "B"}, {41, "9"}, {44, "7"},
            {45, "VALUES(' ' '2' '4' '5')"}}),
        At({{6, "A"}, {8, "N55"}, {45, "SFLDSP"}}),
        At({{6, "A"}, {19, "CUSNO"}, {29, "R"}, {38, "O"}, {41, "9"}, {43, "11"},
            {45, "REFFLD(CUSREC/CUSNO LIB/CUSTOMER"}, {80, "-"}}),
        At({{6, "A"}, {45, ")"}}),
        At({{6, "A"}, {40, "10"}, {44, "4"}, {45, "'It''s a long text that will go on"}, {80, "-"}}),
        At({{6, "A"}, {45, "and on'"}}),
        At({{6, "A"}, {44, "2"}, {45, "TEXT('one'"}, {80, "+"}}),
        At({{6, "A"}, {50, "'two')"}}),
    };
    EXPECT_TRUE(ddslint::CheckLines(member).isEmpty()) << ddslint::Describe(ddslint::CheckLines(member)).toStdString();

    const auto statements = ddslint::ParseStatements(member);
    ASSERT_EQ(statements.size(), 7);
    // '-' goes on at column 45: the blanks before it count.
    EXPECT_EQ(statements[4].keywords, QStringLiteral("REFFLD(CUSREC/CUSNO LIB/CUSTOMER   )"));
    EXPECT_EQ(statements[5].keywords, QStringLiteral("'It''s a long text that will go on and on'"));
    EXPECT_EQ(statements[6].keywords, QStringLiteral("TEXT('one'") + QString(25, u' ') + QStringLiteral("'two')"));
    EXPECT_EQ(statements[3].indicators.trimmed(), QStringLiteral("N55"));
    EXPECT_EQ(statements[2].length, 1);
    EXPECT_EQ(statements[2].row, 9);
    EXPECT_EQ(statements[2].column, 7);
    EXPECT_EQ(statements[6].row, std::nullopt);
    EXPECT_EQ(statements[6].column, 2);
}

TEST(DdsLint, EachRuleFindsItsFault)
{
    const struct {
        const char* why;
        QStringList member;
        const char* rule;
    } cases[] = {
        {"form type missing", {At({{6, "B"}, {45, "PRINT"}})}, "form-type"},
        {"sequence area used", {At({{1, "00010"}, {6, "A"}, {45, "PRINT"}})}, "sequence-area"},
        {"too wide", {At({{6, "A"}, {45, "PRINT"}}) + QString(40, u'X')}, "width"},
        {"trailing blank", {At({{6, "A"}, {45, "PRINT"}}) + u' '}, "trailing-blank"},
        {"one-digit indicator", {At({{6, "A"}, {9, "5"}, {45, "PRINT"}})}, "indicator"},
        {"N without a number", {At({{6, "A"}, {8, "N"}, {45, "PRINT"}})}, "indicator"},
        {"column 7 used", {At({{6, "A"}, {7, "X"}, {45, "PRINT"}})}, "indicator"},
        {"unknown name type", {At({{6, "A"}, {17, "Q"}, {19, "REC"}})}, "name-type"},
        {"name from column 20", {At({{6, "A"}, {20, "NAME"}, {34, "1"}, {35, "A"}})}, "name-column"},
        {"name of eleven characters", {At({{6, "A"}, {19, "ABCDEFGHIJK"}})}, "name-column"},
        {"name with a blank", {At({{6, "A"}, {19, "AB CD"}})}, "name-column"},
        {"length left-aligned", {At({{6, "A"}, {19, "F"}, {30, "5"}, {35, "A"}})}, "number"},
        {"row not a number", {At({{6, "A"}, {19, "F"}, {39, "ab"}})}, "number"},
        {"position left-aligned", {At({{6, "A"}, {41, "1"}, {42, "2"}, {45, "'X'"}})}, "number"},
        {"keyword before column 45", {At({{6, "A"}, {43, "PRINT"}})}, "number"},
        {"usage unknown", {At({{6, "A"}, {19, "F"}, {34, "1"}, {35, "A"}, {38, "X"}})}, "usage"},
        {"dash before column 80", {At({{6, "A"}, {45, "TEXT('A' -"}}), At({{6, "A"}, {45, "'B')"}})}, "continuation"},
        {"continuation into a statement",
            {At({{6, "A"}, {45, "TEXT('A'"}, {80, "+"}}), At({{6, "A"}, {19, "F"}, {45, "'B')"}})}, "continuation"},
        {"last line continues", {At({{6, "A"}, {45, "TEXT('A'"}, {80, "-"}})}, "continuation"},
        {"apostrophe open", {At({{6, "A"}, {45, "TEXT('A)"}})}, "balance"},
        {"parenthesis open", {At({{6, "A"}, {45, "TEXT('A'"}})}, "balance"},
        {"parenthesis closed twice", {At({{6, "A"}, {45, "TEXT('A'))"}})}, "balance"},
    };
    for (const auto& c : cases) {
        const QStringList rules = Rules(ddslint::CheckLines(c.member));
        EXPECT_TRUE(rules.contains(QString::fromLatin1(c.rule)))
            << c.why << ": " << ddslint::Describe(ddslint::CheckLines(c.member)).toStdString();
    }
}
