// Fixed-form columns and keyword text: out-of-range columns, nested and unclosed argument lists.

#include "loupe/analysis/fixed_column_text.h"
#include "loupe/analysis/fixed_form_layout.h"

#include <gtest/gtest.h>

using namespace loupe;

// Columns count from 1 and both ends belong to the range. An end past the line is cut to the line,
// so 2..10 of "ABC" gives "BC". A start of 0 is not moved up to 1: 0..2 gives an empty text, as
// does a range whose end lies before its start. Blanks inside the range stay, since callers rely
// on positions.
TEST(FixedColumnText, ColumnsNeverFailOutsideTheLine)
{
    struct Case {
        const char* line;
        int from;
        int to;
        const char* expected;
    };
    const Case cases[] = {
        {"ABC", 2, 10, "BC"},
        {"ABC", 4, 6, ""},
        {"ABC", 0, 2, ""},
        {"ABC", 5, 3, ""},
        {"ABC", 3, 2, ""},
        {"ABCDEF", 2, 4, "BCD"},
        {"  A  ", 1, 5, "  A  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixedColumnText::Columns(QString::fromLatin1(c.line), c.from, c.to), QString::fromLatin1(c.expected))
            << c.line << " " << c.from << ".." << c.to;
    }
    // Outside the line CharAt answers with a blank, so a short line reads as if padded. Inside it
    // the letter comes back in upper case: column 5 of "abcdf" is F.
    EXPECT_EQ(FixedColumnText::CharAt(QStringLiteral("abcde"), 6), QChar(u' '));
    EXPECT_EQ(FixedColumnText::CharAt(QStringLiteral("abcde"), 0), QChar(u' '));
    EXPECT_EQ(FixedColumnText::CharAt(QStringLiteral("abcdf"), 5), QChar(u'F'));
}

TEST(FixedColumnText, JoinColumnsSkipsEmptyPiecesAndTrimsTheirEnds)
{
    const QStringList lines = {
        QStringLiteral("xxKEEP(A   "),
        QStringLiteral("xx         "),
        QStringLiteral("xx:B)"),
        QStringLiteral("x"),
    };
    // Columns 3 to 20 give "KEEP(A", a blank piece, ":B)" and nothing from the one-character line.
    // The two pieces left are joined by one blank, which is why a blank stands before the colon.
    EXPECT_EQ(FixedColumnText::JoinColumns(lines, 3, 20), QStringLiteral("KEEP(A :B)"));
    EXPECT_EQ(FixedColumnText::JoinColumns({}, 1, 5), QString());
}

TEST(FixedColumnText, ParseKeywordsReadsNamesAndArgumentLists)
{
    struct Case {
        const char* text;
        const char* expected; // NAME(arg|arg) pieces joined by blanks; [] stands for no list
    };
    // Unquoted text turns to upper case, while quoted text loses its quotes and keeps its case. A
    // colon splits arguments only outside inner parentheses and quotes, so X(A(1:2):B) has two
    // arguments. Without a closing parenthesis no list is read, and the text after the opening one
    // becomes a keyword of its own.
    const Case cases[] = {
        {"dftactgrp(*no) actgrp('mygrp')", "DFTACTGRP(*NO) ACTGRP(mygrp)"},
        {"SFILE(SFL01:RRN)", "SFILE(SFL01|RRN)"},
        {"DIM(%ELEM(A))", "DIM(%ELEM(A))"},
        {"INZ()", "INZ()"},
        {"X(A(1:2):B)", "X(A(1:2)|B)"},
        {"EXTFILE(MYLIB/MYFILE", "EXTFILE[] MYLIB/MYFILE[]"},
        {"KEYED  USAGE ( *update : *delete )", "KEYED[] USAGE(*UPDATE|*DELETE)"},
        {"EXTNAME('MyLib/CustMast') QUALIFIED", "EXTNAME(MyLib/CustMast) QUALIFIED[]"},
        {"RENAME(A:'b:c')", "RENAME(A|b:c)"},
        {"  123 +  ", ""},
    };
    for (const Case& c : cases) {
        QStringList shown;
        for (const ParsedKeyword& k : FixedColumnText::ParseKeywords(QString::fromLatin1(c.text))) {
            if (k.Arguments().isEmpty())
                shown << k.Name() + QStringLiteral("[]");
            else
                shown << k.Name() + u'(' + k.Arguments().join(u'|') + u')';
        }
        // INZ() has one empty argument, shown as "()".
        EXPECT_EQ(shown.join(u' '), QString::fromLatin1(c.expected)) << c.text;
    }
    const ParsedKeyword sfile = FixedColumnText::ParseKeywords(QStringLiteral("SFILE(SFL01:RRN)")).first();
    EXPECT_EQ(sfile.FirstArgument(), QStringLiteral("SFL01"));
    EXPECT_EQ(sfile.SecondArgument(), QStringLiteral("RRN"));
    EXPECT_EQ(ParsedKeyword(QStringLiteral("KEYED"), {}).SecondArgument(), QString());
}

TEST(FixedFormLayout, EachLanguageHasItsPreset)
{
    // The presets are compared by address, so each call must hand out the same shared object.
    // Callers have to expect null for a language without a preset.
    EXPECT_EQ(FixedFormLayout::ForLanguage(SourceLanguage::Unknown), &FixedFormLayout::IleRpg());
    EXPECT_EQ(FixedFormLayout::ForLanguage(SourceLanguage::IleRpg), &FixedFormLayout::IleRpg());
    EXPECT_EQ(FixedFormLayout::ForLanguage(SourceLanguage::IleRpgFree), &FixedFormLayout::IleRpg());
    EXPECT_EQ(FixedFormLayout::ForLanguage(SourceLanguage::RpgIII), &FixedFormLayout::RpgIII());
    EXPECT_EQ(FixedFormLayout::ForLanguage(SourceLanguage::RpgII), nullptr);
    EXPECT_EQ(FixedFormLayout::ForLanguage(SourceLanguage(7)), nullptr);

    const FixedFormLayout& ile = FixedFormLayout::IleRpg();
    const FixedFormLayout& rpgIII = FixedFormLayout::RpgIII();
    EXPECT_TRUE(ile.HasKeywordArea());
    // Column 0 lies before the first column, where CharAt gives a blank.
    EXPECT_EQ(ile.ContinuationColumn(), 0);
    EXPECT_FALSE(rpgIII.HasKeywordArea());
    EXPECT_EQ(rpgIII.ContinuationColumn(), 53);
    EXPECT_NE(ile, rpgIII);
    // The columns a real ILE file line and an RPG III calculation line put their items in.
    EXPECT_EQ(ile.NameTo() - ile.NameFrom() + 1, 10);
    EXPECT_EQ(rpgIII.NameTo() - rpgIII.NameFrom() + 1, 8);
    EXPECT_EQ(rpgIII.OperationTo() - rpgIII.OperationFrom() + 1, 5);
}
