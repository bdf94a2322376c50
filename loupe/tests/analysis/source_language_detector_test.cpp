// The dialect of a member: **FREE first, then the member type, then the evidence of the lines.

#include "loupe/analysis/rpg_source_parser.h"
#include "loupe/analysis/source_language_detector.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// A fixed-form line with the given text from column 6 on.
QString At6(const char* fromColumn6)
{
    // Five blanks put the first character of the text in column 6.
    return QStringLiteral("     ") + QString::fromLatin1(fromColumn6);
}

// An F line whose device word starts at the given column.
QString FileLine(int deviceColumn, const char* device)
{
    // The start of the line fills 14 columns and is padded to one short of the device column, so
    // for 40 it grows to 39 characters and the device starts in column 40. Padding never shortens
    // the line, so a column below 15 would not be honoured.
    QString line = At6("FCUSTMAST");
    line = line.leftJustified(deviceColumn - 1, u' ') + QString::fromLatin1(device);
    return line;
}

} // namespace

TEST(SourceLanguageDetector, DetectsByFreeDirectiveThenMemberTypeThenContent)
{
    const QStringList empty;
    // The directive is found in any case, indented and after an empty line.
    const QStringList fullyFree = {QString(), QStringLiteral("  **free"), QStringLiteral("dcl-s x int(10);")};
    const QStringList rpgIIIContent = {FileLine(40, "DISK"), FileLine(40, "WORKSTN"), At6("D X S 10")};
    // Two RPG III devices against two D lines: an even count goes to RPG III.
    const QStringList tie = {FileLine(40, "DISK"), FileLine(40, "PRINTER"), At6("D X S 10"), At6("D Y S 5")};
    const QStringList ileContent = {FileLine(36, "DISK"), QStringLiteral("  ctl-opt dftactgrp(*no);")};
    // Each line would be evidence if it were code, but is a comment. The last one swaps the first
    // seven columns for a star in column 7 and keeps the rest in place, so its DISK still starts
    // in column 40.
    const QStringList comments = {At6("D*comment"), QStringLiteral("      *F            40 DISK"),
        QStringLiteral("   // D line"), QStringLiteral("      *") + FileLine(40, "DISK").mid(7)};
    // The lines are held by reference, so cases can share the lists declared above.
    struct Case {
        const char* memberType;
        const QStringList& lines;
        SourceLanguage expected;
    };
    // The pairs that disagree show the order of precedence. RPG36 stands against ILE content, so a
    // known type beats the evidence, and RPG yields to **FREE, so the directive beats the type.
    // CLLE and RPGL name no dialect and leave the decision to the lines.
    const Case cases[] = {
        {" rpgle ", empty, SourceLanguage::IleRpg},
        {"sqlrpg", empty, SourceLanguage::RpgIII},
        {"SQLRPGLE", empty, SourceLanguage::IleRpg},
        {"RPG", empty, SourceLanguage::RpgIII},
        {"RPG38", empty, SourceLanguage::RpgIII},
        {"RPG400", empty, SourceLanguage::RpgIII},
        {"RPG36", ileContent, SourceLanguage::RpgII},
        {"RPT36", empty, SourceLanguage::RpgII},
        {"RPG", fullyFree, SourceLanguage::IleRpgFree},
        {"", fullyFree, SourceLanguage::IleRpgFree},
        {"CLLE", ileContent, SourceLanguage::IleRpg},
        {"RPGL", rpgIIIContent, SourceLanguage::RpgIII}, // 1 D line against 2 RPG III devices
        {"", tie, SourceLanguage::RpgIII},
        {"", comments, SourceLanguage::Unknown},
        {"", empty, SourceLanguage::Unknown},
    };
    // The failure text shows the type and the joined lines, as the cases have no names of their
    // own.
    for (const Case& c : cases) {
        EXPECT_EQ(SourceLanguageDetector::Detect(QString::fromLatin1(c.memberType), c.lines), c.expected)
            << c.memberType << " / " << c.lines.join(u'|').toStdString();
    }
}

TEST(SourceLanguageDetector, OnlyTheSqlRpgAndRpgTypesNameADialect)
{
    // Near misses of accepted types: the whole type must match, not its beginning. RPT alone gives
    // nothing, although RPT36 is known.
    for (const char* type : {"RPGLE1", "RPGIV", "RPGLEX", "CLP", "CBLLE", "RPT", "RPT38X", "SQLRPGL"}) {
        EXPECT_EQ(SourceLanguageDetector::FromMemberType(QString::fromLatin1(type)), SourceLanguage::Unknown) << type;
    }
}

TEST(SourceLanguageDetector, FixedColumnsAndNamesOfEachDialect)
{
    EXPECT_TRUE(SourceLanguageDetector::HasFixedColumns(SourceLanguage::RpgII));
    EXPECT_TRUE(SourceLanguageDetector::HasFixedColumns(SourceLanguage::RpgIII));
    EXPECT_TRUE(SourceLanguageDetector::HasFixedColumns(SourceLanguage::IleRpg));
    EXPECT_FALSE(SourceLanguageDetector::HasFixedColumns(SourceLanguage::IleRpgFree));
    EXPECT_FALSE(SourceLanguageDetector::HasFixedColumns(SourceLanguage::Unknown));
    EXPECT_EQ(
        SourceLanguageDetector::LanguageName(SourceLanguage::RpgII).Key(), QStringLiteral("SourceLanguage.RpgII"));
    // A value without a name of its own falls back to Unknown instead of failing, for the key and
    // for the label.
    EXPECT_EQ(SourceLanguageDetector::LanguageName(SourceLanguage(9)).Key(), QStringLiteral("SourceLanguage.Unknown"));
    EXPECT_EQ(SourceLanguageDetector::LanguageLabel(SourceLanguage(9)),
        SourceLanguageDetector::LanguageLabel(SourceLanguage::Unknown));
}

TEST(RpgSourceParser, LineTestsForFreeFormAndComments)
{
    // Blank lines may come before the directive, but a comment may not: the first line with text
    // decides.
    EXPECT_TRUE(RpgSourceParser::IsFullyFree({QStringLiteral("   "), QStringLiteral("**FrEe")}));
    EXPECT_FALSE(RpgSourceParser::IsFullyFree({QStringLiteral("// x"), QStringLiteral("**FREE")}));
    EXPECT_FALSE(RpgSourceParser::IsFullyFree({}));

    // The second argument says whether the member is fully free. A star in column 7 marks a
    // comment only where columns count, so the same line is skipped in one mode and read in the
    // other.
    const QString starInColumn7 = QStringLiteral("     F*comment");
    EXPECT_TRUE(RpgSourceParser::IsSkippable(starInColumn7, false));
    EXPECT_FALSE(RpgSourceParser::IsSkippable(starInColumn7, true));
    EXPECT_TRUE(RpgSourceParser::IsSkippable(QStringLiteral("   // note"), true));
    EXPECT_TRUE(RpgSourceParser::IsSkippable(QStringLiteral(" \t "), false));
    // A comment after code does not make the line skippable, or its declaration would be lost.
    EXPECT_FALSE(RpgSourceParser::IsSkippable(QStringLiteral("dcl-s x int(3); // note"), true));
}
