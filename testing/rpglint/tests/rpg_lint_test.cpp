// The checker must catch what it is there to catch: a small program of each form passes, and
// each rule has a program that breaks it.

#include "testing/rpglint/rpg_lint.h"

#include <gtest/gtest.h>

using rpglint::Form;

namespace {

// A line with texts at 1-based columns, written over blanks.
QString At(std::initializer_list<std::pair<int, const char*>> parts)
{
    // Texts are laid down in order, so a later one overwrites an earlier one that reaches into its
    // columns. An empty text replaces nothing, which lets C and W pass unused fields as "". With
    // {18, "LOAD"} the text fills indexes 17 to 20, that is columns 18 to 21.
    QString line(80, u' ');
    for (const auto& [column, text] : parts) {
        const QString t = QString::fromLatin1(text);
        line.replace(column - 1, t.size(), t);
    }
    // The line ends at its last text and is usually shorter than 80, so code that adds to it by
    // column has to pad it again first, as C does.
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

// Older calculation: factor 1 at 18, operation at 28, factor 2 at 33, result at 43.
QString C(const char* f1, const char* op, const char* f2 = "", const char* result = "", const char* extra = "")
{
    QString line = At({{6, "C"}, {18, f1}, {28, op}, {33, f2}, {43, result}});
    // Padding to 48 makes extra start at column 49 whatever the line's length, so its own leading
    // blanks count. "  50" puts the 5 in column 51 and the 0 in column 52, a length of 5 with 0
    // decimals; "     60" puts the indicator in columns 54 and 55.
    if (*extra)
        line = line.leftJustified(48, u' ') + QString::fromLatin1(extra);
    return line;
}

// Wider calculation: factor 1 at 12, operation at 26, factor 2 (or the expression) at 36.
QString W(const char* f1, const char* op, const char* f2 = "", const char* result = "")
{
    // The result is written last, at column 50. An expression of more than 14 characters reaches
    // that column and survives only while result is empty: "*IN03 = *OFF AND" runs to column 51.
    return At({{6, "C"}, {12, f1}, {26, op}, {36, f2}, {50, result}});
}

// The cases replace and remove these lines by index from 0 (6 is the first EXSR, 11 the END of the
// loop, 18 the WRITE, 22 the ENDSR), so a line inserted here moves their faults elsewhere. The
// three ENDs close the CASEQ, the DOWEQ and the IFEQ in that order. RRN gets its length from the
// Z-ADD, and indicator 60 is set by the CHAIN and tested by the IFEQ, so it needs nothing from the
// display file.
QStringList Older()
{
    return {
        At({{6, "F*"}, {8, "Files"}}),
        At({{6, "FCUSTMASTUF  E"}, {31, "K"}, {40, "DISK"}, {66, "A"}}),
        At({{6, "FCUSDSP  CF  E"}, {40, "WORKSTN"}}),
        At({{6, "F"}, {47, "RRN"}, {53, "KSFILE"}, {60, "SFL01"}}),
        C("DBKEY", "KLIST"),
        C("", "KFLD", "", "CUSNO"),
        C("", "EXSR", "LOAD"),
        C("*IN03", "DOWEQ", "'0'"),
        C("*IN05", "CASEQ", "'1'", "LOAD"),
        C("", "END"),
        C("", "EXFMT", "CTL"),
        C("", "END"),
        C("", "MOVE", "'1'", "*INLR"),
        C("LOAD", "BEGSR"),
        C("", "Z-ADD", "0", "RRN", "  50"),
        C("DBKEY", "CHAIN", "CUSTMAST", "", "     60"),
        C("*IN60", "IFEQ", "'0'"),
        C("", "ADD", "1", "RRN"),
        C("", "WRITE", "SFL01"),
        C("", "ELSE"),
        C("", "MOVE", "'1'", "*IN61"),
        C("", "END"),
        C("", "ENDSR"),
    };
}

// Index 7 has no operation because it continues the DOW condition, which ends in AND. The CHAIN is
// built with At since W has no part for column 71, where its indicator stands. RRN is declared
// only at index 3; one of the name cases removes that line. The cases count on these indexes too.
QStringList Wider()
{
    return {
        At({{6, "HDFTACTGRP(*NO)"}}),
        At({{6, "FCUSTMAST  UF A E"}, {34, "K"}, {36, "DISK"}}),
        At({{6, "FCUSDSP    CF   E"}, {36, "WORKSTN"}, {44, "SFILE(SFL01:RRN)"}}),
        At({{6, "DRRN"}, {24, "S"}, {39, "5P 0"}}),
        W("DBKEY", "KLIST"),
        W("", "KFLD", "", "CUSNO"),
        W("", "DOW", "*IN03 = *OFF AND"),
        W("", "", "*IN12 = *OFF"),
        W("", "SELECT"),
        W("", "WHEN", "*IN05 = *ON"),
        W("", "EXSR", "LOAD"),
        W("", "ENDSL"),
        W("", "EXFMT", "CTL"),
        W("", "ENDDO"),
        W("", "EVAL", "*INLR = *ON"),
        W("LOAD", "BEGSR"),
        At({{6, "C"}, {12, "DBKEY"}, {26, "CHAIN"}, {36, "CUSTMAST"}, {71, "60"}}),
        W("", "IF", "*IN60 = *OFF"),
        W("", "EVAL", "RRN = RRN + 1"),
        W("", "WRITE", "SFL01"),
        W("", "EVAL", "*IN61 = *ON"),
        W("", "ENDIF"),
        W("", "ENDSR"),
    };
}

// The empty line and the comment after a semicolon belong to the passing program, so neither may
// be taken for a statement that is not ended. %found does the work that indicator 60 does in the
// fixed forms.
QStringList Free()
{
    return {
        QStringLiteral("**FREE"),
        QString(),
        QStringLiteral("dcl-f CUSTMAST usage(*update) keyed;"),
        QStringLiteral("dcl-f CUSDSP workstn sfile(SFL01: rrn);"),
        QStringLiteral("dcl-s rrn packed(5: 0);"),
        QStringLiteral("exsr load;  // fill it"),
        QStringLiteral("dow *in03 = *off;"),
        QStringLiteral("  select;"),
        QStringLiteral("    when *in05 = *on;"),
        QStringLiteral("      exsr load;"),
        QStringLiteral("  endsl;"),
        QStringLiteral("  exfmt CTL;"),
        QStringLiteral("enddo;"),
        QStringLiteral("*inlr = *on;"),
        QStringLiteral("begsr load;"),
        QStringLiteral("  chain (CUSNO) CUSTMAST;"),
        QStringLiteral("  if %found(CUSTMAST);"),
        QStringLiteral("    rrn += 1;"),
        QStringLiteral("    write SFL01;"),
        QStringLiteral("    *in61 = *on;"),
        QStringLiteral("  endif;"),
        QStringLiteral("endsr;"),
    };
}

// Keeps one entry per finding, in order, but drops line and detail, so the tests pin down which
// rule fires and not where.
QStringList Rules(const QList<rpglint::Finding>& findings)
{
    QStringList rules;
    for (const auto& f : findings)
        rules.append(f.rule);
    return rules;
}

// The program is a copy, so the caller's list stays as it was. A negative index appends after the
// final ENDSR; any other must exist, and overwriting keeps the indexes of the remaining lines.
QStringList With(QStringList program, int index, const QString& line)
{
    if (index < 0)
        program.append(line);
    else
        program[index] = line;
    return program;
}

// The lines behind index move up by one and no blank line is left in the gap.
QStringList Without(QStringList program, int index)
{
    program.removeAt(index);
    return program;
}

// The name cases depend on what is absent here: CUSNUM, CUSX and CUSTMAS are near misses of these
// names and must stay undefined.
const rpglint::DatabaseFile Customers
    = {QStringLiteral("CUSTMAST"), QStringLiteral("CUSREC"), {QStringLiteral("CUSNO"), QStringLiteral("CUSNAM")}};

// The response keywords at column 45 supply the indicators a program may test without setting:
// CA03(03) accounts for *IN03. The 61 in columns 9 and 10 of the last line is what accounts for
// *IN61, which the programs only set. A shorter response takes one indicator away and leaves the
// rest of the member alone.
QList<rpglint::DdsMember> Display(const char* response = "CA03(03) CF05(05) CA12(12)")
{
    return {{QStringLiteral("CUSDSP"),
        {At({{6, "A"}, {45, response}}), At({{6, "A"}, {17, "R"}, {19, "SFL01"}, {45, "SFL"}}),
            At({{6, "A"}, {19, "CUSNO"}, {29, "R"}, {38, "O"}, {41, "9"}, {44, "2"}}),
            At({{6, "A"}, {17, "R"}, {19, "CTL"}, {45, "SFLCTL(SFL01)"}}), At({{6, "A"}, {9, "61"}, {45, "SFLEND"}})}}};
}

} // namespace

TEST(RpgLint, ASmallProgramOfEachFormPasses)
{
    for (const auto& [program, form] :
        {std::pair{Older(), Form::Older}, std::pair{Wider(), Form::Wider}, std::pair{Free(), Form::Free}}) {
        // The streamed message is evaluated only on failure, so the checker runs a second time
        // just to describe what it found. An empty result here is also the baseline for the other
        // tests: their findings then come from the line they change.
        EXPECT_TRUE(rpglint::CheckProgram(program, form).isEmpty())
            << rpglint::Describe(rpglint::CheckProgram(program, form)).toStdString();
        EXPECT_TRUE(rpglint::CheckNames(program, form, Customers, Display()).isEmpty())
            << rpglint::Describe(rpglint::CheckNames(program, form, Customers, Display())).toStdString();
    }
}

TEST(RpgLint, EachRuleFindsItsFault)
{
    // Each case alters a passing program by one line, except the repeated routine, whose added
    // ENDSR keeps the blocks balanced so that the name is at fault. The column cases are off by
    // one: EXSR at 27 leaves XSR from column 28 on. In the wider loop without its condition, the
    // continuation line still follows, and the factor finding is expected all the same. An unended
    // endsr has no next statement to run into, so the end of the program needs its own check.
    const struct {
        const char* why;
        QStringList program;
        Form form;
        const char* rule;
    } cases[] = {
        {"unknown specification", With(Older(), 0, At({{6, "X*"}})), Form::Older, "spec"},
        {"file line after the calculations", With(Older(), -1, At({{6, "FOTHER   IF  E"}, {40, "DISK"}})), Form::Older,
            "spec"},
        {"device out of its columns", With(Older(), 1, At({{6, "FCUSTMASTUF  E"}, {31, "K"}, {41, "DISK"}})),
            Form::Older, "spec"},
        {"unknown operation", With(Older(), 12, C("", "MOVX", "'1'", "*INLR")), Form::Older, "operation"},
        {"operation one column early", With(Older(), 6, At({{6, "C"}, {27, "EXSR"}, {33, "LOAD"}})), Form::Older,
            "operation"},
        {"a condition without factor 1", With(Older(), 7, C("", "DOWEQ", "'0'")), Form::Older, "factor"},
        {"a move with a factor 1", With(Older(), 12, C("X", "MOVE", "'1'", "*INLR")), Form::Older, "factor"},
        {"a name with a blank", With(Older(), 18, C("", "WRITE", "SFL 01")), Form::Older, "factor"},
        {"chain without its indicator", With(Older(), 15, C("DBKEY", "CHAIN", "CUSTMAST")), Form::Older, "factor"},
        {"read without its indicator", With(Older(), 18, C("", "READ", "CUSTMAST")), Form::Older, "factor"},
        {"a loop never ended", Without(Older(), 11), Form::Older, "balance"},
        {"an end too many", With(Older(), -1, C("", "END")), Form::Older, "balance"},
        {"a routine inside a routine", With(Older(), 22, C("LOAD2", "BEGSR")), Form::Older, "balance"},
        {"an and-line after no condition", With(Older(), 10, C("*IN12", "ANDEQ", "'0'")), Form::Older, "balance"},
        {"else outside an if", With(Older(), 9, C("", "ELSE")), Form::Older, "balance"},
        {"a call of no routine", With(Older(), 6, C("", "EXSR", "LOADX")), Form::Older, "subroutine"},
        {"a routine twice", With(Older(), -1, C("LOAD", "BEGSR")) + QStringList{C("", "ENDSR")}, Form::Older,
            "subroutine"},
        {"wider: unknown operation", With(Wider(), 12, W("", "EXFMX", "CTL")), Form::Wider, "operation"},
        {"wider: a line without operation", With(Wider(), 13, W("", "", "ENDDO")), Form::Wider, "operation"},
        {"wider: a loop without its condition", With(Wider(), 6, W("", "DOW")), Form::Wider, "factor"},
        {"wider: endif closing a loop", With(Wider(), 13, W("", "ENDIF")), Form::Wider, "balance"},
        {"wider: when outside a select", Without(Wider(), 8), Form::Wider, "balance"},
        {"wider: a definition out of columns", With(Wider(), 3, At({{6, "DRRN"}, {25, "S"}, {39, "5P 0"}})),
            Form::Wider, "spec"},
        {"free: no directive", Without(Free(), 0), Form::Free, "directive"},
        {"free: a statement not ended", With(Free(), 14, QStringLiteral("begsr load")), Form::Free, "terminator"},
        {"free: the last statement not ended", With(Free(), 21, QStringLiteral("endsr")), Form::Free, "terminator"},
        {"free: unknown statement", With(Free(), 11, QStringLiteral("  exformat CTL;")), Form::Free, "operation"},
        {"free: a loop never ended", Without(Free(), 12), Form::Free, "balance"},
        {"free: a call of no routine", With(Free(), 5, QStringLiteral("exsr lod;")), Form::Free, "subroutine"},
    };
    for (const auto& c : cases) {
        const QStringList rules = Rules(rpglint::CheckProgram(c.program, c.form));
        // One fault can upset several rules, so the expected one only has to be among the
        // findings; the message lists them all.
        EXPECT_TRUE(rules.contains(QString::fromLatin1(c.rule))) << c.why << ": " << rules.join(u' ').toStdString();
    }
}

TEST(RpgLint, NamesComeFromTheDataFileTheMembersOrTheProgram)
{
    // The program stays well formed in these cases and only a name or indicator loses its
    // counterpart. Dropping CA03(03) from the display leaves the unchanged program testing *IN03
    // with nothing to set it, while *IN62 is set but conditions no line of the display. These two
    // expect "indicator"; the others expect "name".
    const struct {
        const char* why;
        QStringList program;
        Form form;
        QList<rpglint::DdsMember> members;
        const char* rule;
    } cases[] = {
        {"a record no member has", With(Older(), 18, C("", "WRITE", "SFL02")), Form::Older, Display(), "name"},
        {"a field nothing defines", With(Older(), 5, C("", "KFLD", "", "CUSNUM")), Form::Older, Display(), "name"},
        {"a file that is no member", With(Older(), 2, At({{6, "FCUSDSP2 CF  E"}, {40, "WORKSTN"}})), Form::Older,
            Display(), "name"},
        {"an indicator no key sets", Older(), Form::Older, Display("CF05(05) CA12(12)"), "indicator"},
        {"an indicator that conditions nothing", With(Older(), 20, C("", "MOVE", "'1'", "*IN62")), Form::Older,
            Display(), "indicator"},
        {"wider: a field in an expression", With(Wider(), 18, W("", "EVAL", "RRN = RRN + STEP")), Form::Wider,
            Display(), "name"},
        {"wider: the subfile's record number undeclared", Without(Wider(), 3), Form::Wider, Display(), "name"},
        {"free: a file status of no file", With(Free(), 16, QStringLiteral("  if %found(CUSTMAS);")), Form::Free,
            Display(), "name"},
        {"free: a key that is no field", With(Free(), 15, QStringLiteral("  chain (CUSNO: CUSX) CUSTMAST;")),
            Form::Free, Display(), "name"},
        {"free: a record no member has", With(Free(), 11, QStringLiteral("  exfmt CTL2;")), Form::Free, Display(),
            "name"},
    };
    for (const auto& c : cases) {
        // Customers is the same for all cases, so a case varies only the program or the display
        // member.
        const QStringList rules = Rules(rpglint::CheckNames(c.program, c.form, Customers, c.members));
        EXPECT_TRUE(rules.contains(QString::fromLatin1(c.rule))) << c.why << ": " << rules.join(u' ').toStdString();
    }
}
