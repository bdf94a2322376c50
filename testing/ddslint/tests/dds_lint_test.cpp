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
    // Blanks up to column 80 come first, so that replace() overwrites in place and any column can
    // be written to directly. Where two parts share columns, the later one wins.
    QString line(80, u' ');
    for (const auto& [column, text] : parts) {
        const QString t = QString::fromLatin1(text);
        line.replace(column - 1, t.size(), t);
    }
    // A blank left at the end would raise trailing-blank in the members built here.
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

// Keeps order and repeats, so an empty list means that nothing at all was found.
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
    // Eleven lines: one comment, three continuation lines and seven statements. The comment has
    // its * in column 7, right after the A of the form type.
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
    // ASSERT rather than EXPECT, since the indexes below would run past the end of a shorter list.
    ASSERT_EQ(statements.size(), 7);
    // '-' goes on at column 45: the blanks before it count.
    EXPECT_EQ(statements[4].keywords, QStringLiteral("REFFLD(CUSREC/CUSNO LIB/CUSTOMER   )"));
    // The text ends in column 78, so the blank in column 79 is the one between 'on' and 'and'.
    EXPECT_EQ(statements[5].keywords, QStringLiteral("'It''s a long text that will go on and on'"));
    // The ten characters of TEXT('one' are padded to 35 by 25 blanks. The five blanks before 'two'
    // on the next line are dropped, because + goes on at the first non-blank.
    EXPECT_EQ(statements[6].keywords, QStringLiteral("TEXT('one'") + QString(25, u' ') + QStringLiteral("'two')"));
    EXPECT_EQ(statements[3].indicators.trimmed(), QStringLiteral("N55"));
    EXPECT_EQ(statements[2].length, 1);
    EXPECT_EQ(statements[2].row, 9);
    EXPECT_EQ(statements[2].column, 7);
    // Blank columns 39-41 give no row rather than row 0, while the 2 in column 44 is still read.
    EXPECT_EQ(statements[6].row, std::nullopt);
    EXPECT_EQ(statements[6].column, 2);
}

TEST(DdsLint, EachRuleFindsItsFault)
{
    // Each member is written to break the named rule, and some break others besides. PRINT from
    // column 43, for example, puts 'PR' into the position field of columns 42-44 and is therefore
    // found as a number fault.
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
        // Asks for contains, not equality: TEXT('A' continued on the last line also leaves a
        // parenthesis open, and so yields balance next to continuation.
        EXPECT_TRUE(rules.contains(QString::fromLatin1(c.rule)))
            << c.why << ": " << ddslint::Describe(ddslint::CheckLines(c.member)).toStdString();
    }
}

namespace {

// A small display file: a subfile, its control record and a window, with room to break each
// rule once.
QStringList Screen(const QStringList& extra = {}, const QStringList& window = {})
{
    // In 71'CUSTOMERS1' written from column 43, the 71 fills columns 43-44 and the constant starts
    // in 45. Its ten characters cover screen columns 71-80, ending exactly on the edge. The
    // subfile's fields are on row 9 and its page has 12 records, so the page takes rows 9-20.
    QStringList member = {
        At({{6, "A"}, {45, "DSPSIZ(24 80 *DS3)"}}),
        At({{6, "A"}, {17, "R"}, {19, "LIST"}, {45, "SFL"}}),
        At({{6, "A"}, {19, "OPT"}, {34, "1"}, {35, "A"}, {38, "B"}, {41, "9"}, {44, "2"}}),
        At({{6, "A"}, {19, "CUSNO"}, {29, "R"}, {38, "O"}, {41, "9"}, {43, "10"}, {45, "REFFLD(CUSREC/CUSNO)"}}),
        At({{6, "A"}, {17, "R"}, {19, "CTL"}, {45, "SFLCTL(LIST)"}}),
        At({{6, "A"}, {45, "SFLSIZ(0013) SFLPAG(0012)"}}),
        At({{6, "A"}, {41, "1"}, {43, "71'CUSTOMERS1'"}}),
        At({{6, "A"}, {41, "2"}, {44, "2'Rule'"}}),
    };
    // Goes in after the control record's own lines and before the next R line, so the extra lines
    // belong to CTL.
    member.append(extra);
    member.append(At({{6, "A"}, {17, "R"}, {19, "HELP"}}));
    // A given window replaces both the WINDOW line and the text of HELP. The default text starts
    // in column 1 of the window, which passes there, whereas column 1 of screen row 1 is expected
    // to be past-edge.
    member.append(window.isEmpty() ? QStringList{At({{6, "A"}, {45, "WINDOW(3 5 10 40)"}}),
                      At({{6, "A"}, {41, "1"}, {44, "1'Help text that fits'"}})}
                                   : window);
    return member;
}

QStringList LayoutRules(const QStringList& member, bool printer = false)
{
    // Answers for the database file: CUSNO has 7 digits, AMOUNT has 9 with 2 decimals, and other
    // names are unknown. The return type is written out because the lambda returns both a
    // FieldShape and nullopt.
    const ddslint::ReferenceResolver reference = [](const QString& field) -> std::optional<ddslint::FieldShape> {
        if (field == QLatin1String("CUSNO"))
            return ddslint::FieldShape{7, 0, true};
        if (field == QLatin1String("AMOUNT"))
            return ddslint::FieldShape{9, 2, true};
        return std::nullopt;
    };
    return Rules(printer ? ddslint::CheckPrinterFile(member, reference) : ddslint::CheckDisplayFile(member, reference));
}

} // namespace

TEST(DdsLint, ScreenLayoutPassesWhenFieldsKeepTheirAttributePositions)
{
    EXPECT_TRUE(LayoutRules(Screen()).isEmpty()) << LayoutRules(Screen()).join(u' ').toStdString();
    // Both conditioned: one of them shows at a time.
    EXPECT_TRUE(LayoutRules(Screen({At({{6, "A"}, {9, "63"}, {41, "5"}, {44, "2'Exists'"}}),
                                At({{6, "A"}, {9, "64"}, {41, "5"}, {44, "2'Not found'"}})}))
                    .isEmpty());
}

TEST(DdsLint, ScreenLayoutFindsEachFault)
{
    // The spans decide the cases. 'ABCD' from column 2 ends in 5, which is the attribute position
    // of the E in 6. 'ABCD' from 78 would need column 81. Twenty characters from column 5 of a
    // window 20 wide would end in 24.
    const struct {
        const char* why;
        QStringList member;
        const char* rule;
    } cases[] = {
        // A constant in column 1 has its attribute in column 80 of the row above.
        {"attribute on the last column of the row above",
            Screen({At({{6, "A"}, {41, "3"}, {43, "75'ABCDEF'"}}), At({{6, "A"}, {41, "4"}, {44, "1'X'"}})}),
            "overlap"},
        {"attribute on the last character of a constant",
            Screen({At({{6, "A"}, {41, "4"}, {44, "2'ABCD'"}}), At({{6, "A"}, {41, "4"}, {44, "6'E'"}})}), "overlap"},
        {"one conditioned, one not",
            Screen({At({{6, "A"}, {9, "63"}, {41, "5"}, {44, "2'Exists'"}}), At({{6, "A"}, {41, "5"}, {44, "2'X'"}})}),
            "overlap"},
        {"past column 80", Screen({At({{6, "A"}, {41, "4"}, {43, "78'ABCD'"}})}), "past-edge"},
        {"row 25", Screen({At({{6, "A"}, {40, "25"}, {44, "2'A'"}})}), "past-edge"},
        {"row 1, column 1", Screen({At({{6, "A"}, {41, "1"}, {44, "1'A'"}})}), "past-edge"},
        {"control record on the subfile's rows", Screen({At({{6, "A"}, {40, "12"}, {44, "2'A'"}})}), "overlap"},
        {"field past its window",
            Screen({},
                {At({{6, "A"}, {45, "WINDOW(3 5 10 20)"}}),
                    At({{6, "A"}, {41, "1"}, {44, "5'Twenty chars of help'"}})}),
            "past-edge"},
        {"window past the screen", Screen({}, {At({{6, "A"}, {45, "WINDOW(3 5 10 73)"}})}), "window"},
        {"window of variable size", Screen({}, {At({{6, "A"}, {45, "WINDOW(&ROW 5 10 20)"}})}), "window"},
        {"constant without a row", Screen({At({{6, "A"}, {44, "2'A'"}})}), "position"},
    };
    for (const auto& c : cases) {
        const QStringList rules = LayoutRules(c.member);
        EXPECT_TRUE(rules.contains(QString::fromLatin1(c.rule))) << c.why << ": " << rules.join(u' ').toStdString();
    }

    // Index 4 of Screen() is the R line of CTL; both cases below depend on that order.
    QStringList orphan = Screen();
    orphan.removeAt(4); // the control record line: its keywords then belong to the subfile
    EXPECT_TRUE(LayoutRules(orphan).contains(QStringLiteral("subfile")));
    QStringList misnamed = Screen();
    // The control record is there, but it names a subfile that the member does not have.
    misnamed[4] = At({{6, "A"}, {17, "R"}, {19, "CTL"}, {45, "SFLCTL(LIST2)"}});
    EXPECT_TRUE(LayoutRules(misnamed).contains(QStringLiteral("subfile")));
}

TEST(DdsLint, PrintRecordsStayWithin132PositionsAndApart)
{
    // Positions of three digits fill columns 42-44 and the keywords follow from 45. PAGNBR takes 4
    // positions, 129-132, ending on the last one. 'Next line' may start at 1 like 'Title', because
    // SPACEB moves it to another print line.
    const QStringList good = {
        At({{6, "A"}, {17, "R"}, {19, "HEAD"}, {45, "SKIPB(001)"}}),
        At({{6, "A"}, {42, "  1'Title'"}}),
        At({{6, "A"}, {42, "112DATE EDTCDE(Y)"}}),
        At({{6, "A"}, {42, "129PAGNBR EDTCDE(Z)"}}),
        At({{6, "A"}, {42, "  1'Next line' SPACEB(001)"}}),
        At({{6, "A"}, {17, "R"}, {19, "DETAIL"}, {45, "SPACEB(001)"}}),
        At({{6, "A"}, {19, "AMOUNT"}, {29, "R"}, {42, "120REFFLD(AMOUNT) EDTCDE(J)"}}),
    };
    EXPECT_TRUE(LayoutRules(good, true).isEmpty()) << LayoutRules(good, true).join(u' ').toStdString();

    // 9 digits with 2 decimals under EDTCDE(J): separators, point and sign make 13.
    QStringList wide = good;
    // One position further than in good: 13 characters from 120 end at 132, from 121 they end at
    // 133.
    wide[6] = At({{6, "A"}, {19, "AMOUNT"}, {29, "R"}, {42, "121REFFLD(AMOUNT) EDTCDE(J)"}});
    EXPECT_TRUE(LayoutRules(wide, true).contains(QStringLiteral("past-edge")));
    QStringList crowded = good;
    // DATE with its two separators takes 8 positions, 112-119, so a field from 118 meets it.
    crowded[3] = At({{6, "A"}, {42, "118PAGNBR EDTCDE(Z)"}});
    EXPECT_TRUE(LayoutRules(crowded, true).contains(QStringLiteral("overlap")));
}
