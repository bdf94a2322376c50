// The fixed-column RPG line builders: where each part lands, what is cut, and what is
// reported as cut.

#include "generation_fixtures.h"

#include "loupe/generation/rpg/fixed_rpg_source_lines.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

using loupe::FixedRpgIvSourceLines;
using loupe::FixedRpgSourceLines;

namespace {

// Slices the lines that the two builders return at column ranges, so an expectation names the
// columns it checks. Calculation, file, definition and control lines of both layouts are compared
// piece by piece or from a start column to the end. A string list passed by pointer collects the
// values that did not fit, and a test may hand the same list to several calls. Required arguments
// and literals that cannot be written are expected to throw instead of being cut.
QString Cols(const QString& line, int from, int to)
{
    // Columns count from one and mid() from zero, so columns 9 to 17 become mid(8, 9). The padding
    // lets a line that ends early read as blanks, which also means that a missing column and a
    // blank one compare equal here.
    return line.mid(from - 1, to - from + 1).leftJustified(to - from + 1, u' ');
}

} // namespace

TEST(FixedRpgSourceLines, CalculationColumnsOfTheOlderLayout)
{
    QStringList cuts;
    const QString line = FixedRpgSourceLines::CalcLine(QStringLiteral("Z-ADD"), QStringLiteral("TWELVECHARS1"),
        QStringLiteral("0"), QStringLiteral("RRN"), 5, 0, QStringLiteral("    73"), QStringLiteral("N03 12"), {},
        QStringLiteral("A comment longer than twenty-one"), &cuts);
    EXPECT_EQ(Cols(line, 6, 6), QStringLiteral("C"));
    EXPECT_EQ(Cols(line, 9, 17), QStringLiteral("N03 12   "));
    // The factor has twelve characters and columns 18 to 27 hold ten, so "S1" is lost.
    EXPECT_EQ(Cols(line, 18, 27), QStringLiteral("TWELVECHAR"));
    EXPECT_EQ(Cols(line, 28, 32), QStringLiteral("Z-ADD"));
    EXPECT_EQ(Cols(line, 43, 48), QStringLiteral("RRN   "));
    // The length 5 is right-aligned in 49 to 51 and the decimals 0 stand in 52, which gives two
    // blanks and "50".
    EXPECT_EQ(Cols(line, 49, 52), QStringLiteral("  50"));
    EXPECT_EQ(Cols(line, 54, 59), QStringLiteral("    73"));
    // Index 59 is column 60. The comment has 21 columns up to column 80, so it ends after "than".
    EXPECT_EQ(line.mid(59), QStringLiteral("A comment longer than"));
    // The factor was cut and is reported; the comment is cut silently.
    EXPECT_EQ(cuts, QStringList{QStringLiteral("TWELVECHARS1")});

    // Length 0 with decimals -1 leaves columns 49 to 52 blank. The lone "3" goes in the argument
    // that filled columns 9 to 17 above, yet those columns stay blank. The list still belongs to
    // the first call, so its last entry is checked.
    const QString noLength = FixedRpgSourceLines::CalcLine(QStringLiteral("ADD"), {}, QStringLiteral("1"),
        QStringLiteral("SEVENCH"), 0, -1, {}, QStringLiteral("3"), {}, {}, &cuts);
    EXPECT_EQ(Cols(noLength, 43, 52), QStringLiteral("SEVENC    "));
    EXPECT_EQ(Cols(noLength, 9, 17), QString(9, u' '));
    EXPECT_EQ(cuts.last(), QStringLiteral("SEVENCH"));

    QString buffer = FixedRpgSourceLines::NewLine();
    FixedRpgSourceLines::PutRight(buffer, 10, 3, 12345);
    // Three columns cannot hold 12345, and a right-aligned number keeps its low digits.
    EXPECT_EQ(Cols(buffer, 10, 12), QStringLiteral("345"));
    EXPECT_EQ(FixedRpgSourceLines::IndicatorName(3), QStringLiteral("*IN03"));
    EXPECT_EQ(FixedRpgSourceLines::IndicatorName(73), QStringLiteral("*IN73"));
    EXPECT_EQ(FixedRpgSourceLines::Cut(QString(), 4), QStringLiteral(""));
}

TEST(FixedRpgSourceLines, FileLinesAndQuotes)
{
    QStringList cuts;
    const QString file = FixedRpgSourceLines::FileLine(
        QStringLiteral("ORDERLINES"), u'U', u'F', QStringLiteral("DISK"), true, true, &cuts);
    EXPECT_EQ(Cols(file, 6, 19), QStringLiteral("FORDERLINUF  E"));
    EXPECT_EQ(Cols(file, 31, 31), QStringLiteral("K"));
    EXPECT_EQ(Cols(file, 40, 43), QStringLiteral("DISK"));
    EXPECT_EQ(Cols(file, 66, 66), QStringLiteral("A"));
    EXPECT_EQ(cuts, QStringList{QStringLiteral("ORDERLINES")});
    const QString continuation = FixedRpgSourceLines::FileContinuation(QStringLiteral("RRN"), QStringLiteral("SFL01"));
    // Index 46 is column 47: the field name is padded to six columns, K stands in 53, and the
    // record name starts in column 60.
    EXPECT_EQ(continuation.mid(46), QStringLiteral("RRN   KSFILE SFL01"));

    // Eight characters and two quotes fill the ten columns of a factor. A ninth character throws,
    // because a cut literal would lose its closing quote.
    EXPECT_EQ(FixedRpgSourceLines::Quote(QStringLiteral("12345678")), QStringLiteral("'12345678'"));
    EXPECT_THROW(FixedRpgSourceLines::Quote(QStringLiteral("123456789")), platform::ArgumentError);
    EXPECT_THROW(FixedRpgSourceLines::Quote(QString()), platform::ArgumentNullError);
    EXPECT_THROW(FixedRpgSourceLines::CalcLine(QString()), platform::ArgumentNullError);
    EXPECT_THROW(FixedRpgSourceLines::FileLine(QStringLiteral("F"), u'U', u'F', QString(), false, false),
        platform::ArgumentNullError);
    EXPECT_EQ(FixedRpgIvSourceLines::Quote(QStringLiteral("It's")), QStringLiteral("'It''s'"));
}

TEST(FixedRpgIvSourceLines, ColumnsOfTheWiderLayout)
{
    QStringList cuts;
    const QString calc = FixedRpgIvSourceLines::CalcLine(QStringLiteral("CHAIN"), QStringLiteral("TWELVECHARS1"),
        QStringLiteral("ORDERLINES"), QStringLiteral("RESULT"), 5, 0, QStringLiteral("60"), {}, {}, &cuts);
    // This factor is fourteen columns wide, so the value cut in the older layout fits here with
    // two blanks to spare.
    EXPECT_EQ(Cols(calc, 12, 25), QStringLiteral("TWELVECHARS1  "));
    EXPECT_EQ(Cols(calc, 26, 30), QStringLiteral("CHAIN"));
    EXPECT_EQ(Cols(calc, 36, 45), QStringLiteral("ORDERLINES"));
    EXPECT_EQ(Cols(calc, 50, 55), QStringLiteral("RESULT"));
    // The length is right-aligned in 64 to 68 and the decimals in 69 and 70.
    EXPECT_EQ(Cols(calc, 64, 70), QStringLiteral("    5 0"));
    EXPECT_EQ(Cols(calc, 71, 72), QStringLiteral("60"));
    EXPECT_TRUE(cuts.isEmpty());

    const QString commented = FixedRpgIvSourceLines::CalcLine(
        QStringLiteral("EXSR"), {}, QStringLiteral("LOADSF"), {}, -1, -1, {}, {}, QStringLiteral("Ten chars."));
    // The comparison covers the whole line, so it also shows that the comment is left off and that
    // no trailing blanks remain.
    EXPECT_EQ(commented, QStringLiteral("     C                   EXSR      LOADSF"));
    EXPECT_EQ(FixedRpgIvSourceLines::AppendComment(QStringLiteral("C"), QStringLiteral("ok")).size(), 80);

    const QString definition = FixedRpgIvSourceLines::DefinitionLine(QStringLiteral("RRN"), 5, u'P', 0);
    EXPECT_EQ(Cols(definition, 6, 7), QStringLiteral("DR"));
    EXPECT_EQ(Cols(definition, 24, 24), QStringLiteral("S"));
    // The length ends in column 39, the type stands in 40, and the decimals are right-aligned in
    // 41 and 42.
    EXPECT_EQ(Cols(definition, 33, 42), QStringLiteral("      5P 0"));
    const QString file = FixedRpgIvSourceLines::FileLine(
        QStringLiteral("DSP"), u'C', u'F', QStringLiteral("WORKSTN"), false, false, QStringLiteral("SFILE(SFL01:RRN)"));
    EXPECT_EQ(Cols(file, 17, 22), QStringLiteral("CF   E"));
    EXPECT_EQ(file.mid(35), QStringLiteral("WORKSTN SFILE(SFL01:RRN)"));
    QStringList keywordCuts;
    // Keywords start in column 44 after "WORKSTN" and a blank, so 37 columns remain up to column
    // 80 and forty characters do not fit.
    FixedRpgIvSourceLines::FileLine(
        QStringLiteral("DSP"), u'C', u'F', QStringLiteral("WORKSTN"), false, false, QString(40, u'K'), &keywordCuts);
    EXPECT_EQ(keywordCuts.size(), 1);
    EXPECT_EQ(
        FixedRpgIvSourceLines::ControlLine(QStringLiteral("DFTACTGRP(*NO)")).mid(5), QStringLiteral("HDFTACTGRP(*NO)"));
}

TEST(FixedRpgIvSourceLines, ExpressionsContinueAtABlank)
{
    const QString solid = QString(60, u'x');
    QStringList lines = FixedRpgIvSourceLines::ExpressionLines(QStringLiteral("EVAL"), solid);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(Cols(lines[0], 26, 29), QStringLiteral("EVAL"));
    // An expression runs from column 36 to 80, which is 45 columns. With no blank to break at, 60
    // characters split into 45 and 15, and the rest starts in column 36 again.
    EXPECT_EQ(lines[0].mid(35), QString(45, u'x'));
    EXPECT_EQ(lines[1], QStringLiteral("     C") + QString(29, u' ') + QString(15, u'x'));

    // Forty characters, a blank and nineteen more also exceed 45, but here the break falls at the
    // blank, which is dropped. The two leading blanks are trimmed, and the comment appears on
    // neither line.
    const QString spaced = QString(40, u'a') + u' ' + QString(19, u'b');
    lines = FixedRpgIvSourceLines::ExpressionLines(
        QStringLiteral("IF"), QStringLiteral("  ") + spaced, QStringLiteral("Long comment"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].mid(35), QString(40, u'a'));
    EXPECT_EQ(lines[1].mid(35), QString(19, u'b'));
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 80);
    EXPECT_EQ(FixedRpgIvSourceLines::ExpressionLines(QStringLiteral("EVAL"), QStringLiteral("A = B")).size(), 1);
    EXPECT_THROW(
        FixedRpgIvSourceLines::ExpressionLines(QStringLiteral("EVAL"), QString()), platform::ArgumentNullError);
}
