/*
 * Pins down, column by column, the fixed-format DDS lines that the static builders of
 * DdsSourceLines return. Expected lines come either from At, which places texts at 1-based
 * columns, or from plain literals compared with the slices that Cols cuts out. Where a text runs
 * over several lines, the result also goes through ddslint, which checks the columns and, in the
 * last test, parses the lines back into the keyword text. The tests share no state, so each can
 * run alone and in any order.
 */
#include "generation_fixtures.h"

#include "loupe/generation/dds_source_lines.h"

#include "platform/errors.h"
#include "testing/ddslint/dds_lint.h"

#include <gtest/gtest.h>

using loupe::DdsKeywordSplit;
using loupe::DdsSourceLines;

namespace {

// Columns from..to of a line, blank-padded.
QString Cols(const QString& line, int from, int to)
{
    // DDS columns count from 1 and both ends are included, while mid counts from 0: columns 45 to
    // 80 become mid(44, 36). The padding is needed because builders drop trailing blanks, so a
    // short line would otherwise give a slice narrower than the expected text.
    return line.mid(from - 1, to - from + 1).leftJustified(to - from + 1, u' ');
}

// A line with texts at 1-based columns, written over blanks, trailing blanks removed.
QString At(std::initializer_list<std::pair<int, const char*>> parts)
{
    // Each text replaces as many blanks as it has characters, so the columns of the other parts
    // don't move.
    QString line(80, u' ');
    for (const auto& [column, text] : parts) {
        const QString t = QString::fromLatin1(text);
        line.replace(column - 1, t.size(), t);
    }
    // The builders' lines end at their last nonblank character, so the expected line must too, or
    // equality would fail on the padding.
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

// Neighbouring letters differ, so a character lost, doubled or moved at a cut changes the
// comparison; equal characters would hide it. The alphabet repeats after 26, so Letters(37) ends
// in "JK".
QString Letters(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text.append(QChar(u'A' + i % 26));
    return text;
}

// Prints the findings together with the lines themselves on failure, since a wrong column is hard
// to place from a message alone. It uses EXPECT, so the calling test goes on.
void ExpectClean(const QStringList& lines)
{
    const auto findings = ddslint::CheckLines(lines);
    EXPECT_TRUE(findings.isEmpty()) << ddslint::Describe(findings).toStdString() << "\n"
                                    << lines.join(u'\n').toStdString();
}

} // namespace

// The keyword area is columns 45 to 80, 36 characters wide. A text that fits uses all of them; a
// longer one gives up column 80 of every line but the last to the continuation mark.
TEST(DdsSourceLines, KeywordsSplitAt36Columns)
{
    const QString only = QStringLiteral("     A");
    {
        const QStringList lines = DdsSourceLines::KeywordLine(Letters(36));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].size(), 80);
        EXPECT_EQ(Cols(lines[0], 45, 80), Letters(36));
    }
    {
        // One character too many moves two to the next line: 35 stay in front of the '-', and 37 -
        // 35 = 2 follow.
        const QStringList lines = DdsSourceLines::KeywordLine(Letters(37));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(Cols(lines[0], 45, 79), Letters(35));
        EXPECT_EQ(lines[0][79], u'-');
        // Form type in column 6 and 38 blanks make 44 characters, so the rest starts at column 45,
        // where a '-' continuation resumes.
        EXPECT_EQ(lines[1], only + QString(38, u' ') + Letters(37).right(2));
    }
    {
        // 106 is 35 + 35 + 36, the longest text that three lines hold, because the last line needs
        // no mark.
        const QString text = Letters(106);
        const QStringList lines = DdsSourceLines::KeywordLine(text);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(Cols(lines[0], 45, 80), text.mid(0, 35) + u'-');
        EXPECT_EQ(Cols(lines[1], 45, 80), text.mid(35, 35) + u'-');
        EXPECT_EQ(Cols(lines[2], 45, 80), text.mid(70, 36));
        EXPECT_EQ(lines[1].left(44), only + QString(38, u' '));
    }
}

TEST(DdsSourceLines, WordAwareSplittingBreaksOnlyOutsideQuotes)
{
    // A blank at position 30 outside quotes: cut there with '+', the blank dropped.
    const QString words = QStringLiteral("COLHDG('Customer' 'name') TEXT('Customer number')");
    QStringList lines = DdsSourceLines::NameLine(u' ', QStringLiteral("CUSNO"), words, DdsKeywordSplit::WordAware);
    ASSERT_EQ(lines.size(), 2);
    // The first part has 25 characters, and 10 blanks bring the '+' to column 80. The blank
    // between the two quoted words is outside quotes as well, but the later one that still fits is
    // taken.
    EXPECT_EQ(lines[0].mid(44), QStringLiteral("COLHDG('Customer' 'name')") + QString(10, u' ') + u'+');
    EXPECT_EQ(lines[1].mid(44), QStringLiteral("TEXT('Customer number')"));
    ExpectClean(lines);

    // The only blanks stand inside quotes: the fixed cut and '-'.
    const QString quoted = QStringLiteral("TEXT('A text with blanks inside its quotes only')");
    lines = DdsSourceLines::NameLine(u'K', QStringLiteral("KEY"), quoted, DdsKeywordSplit::WordAware);
    ASSERT_EQ(lines.size(), 2);
    // A '+' resumes at the next line's first nonblank character and could lose blanks of the
    // quoted text; '-' resumes at column 45 and keeps them.
    EXPECT_EQ(lines[0].mid(44), quoted.left(35) + u'-');
    EXPECT_EQ(lines[1].mid(44), quoted.mid(35));
    EXPECT_EQ(lines[0][16], u'K');
    ExpectClean(lines);

    // A blank as the first character is no break point.
    lines = DdsSourceLines::NameLine(u' ', QStringLiteral("F"), u' ' + Letters(40), DdsKeywordSplit::WordAware);
    // Breaking at that blank would leave no text on the first line, so the fixed cut applies.
    EXPECT_EQ(lines[0][79], u'-');
}

TEST(DdsSourceLines, ColumnsOfEachLineKind)
{
    // The length has only five columns, 30 to 34, so 123456 keeps its last five digits instead of
    // pushing the later columns to the right.
    const QString field = DdsSourceLines::FieldLine(
        QStringLiteral("AMOUNT"), 123456, u'S', u'B', 12, 34, 2, QStringLiteral("EDTCDE(J)"))[0];
    EXPECT_EQ(field.left(6), QStringLiteral("     A"));
    EXPECT_EQ(Cols(field, 19, 28), QStringLiteral("AMOUNT    "));
    EXPECT_EQ(Cols(field, 30, 34), QStringLiteral("23456"));
    EXPECT_EQ(Cols(field, 35, 44), QStringLiteral("S 2B 12 34"));
    EXPECT_EQ(field.mid(44), QStringLiteral("EDTCDE(J)"));

    // Row 0 leaves both location fields blank, even though column 40 is passed, and -1 decimals
    // leave columns 36 and 37 blank.
    const QString hidden
        = DdsSourceLines::FieldLine(QStringLiteral("RRN"), 4, u'S', u'H', 0, 40, -1, QStringLiteral("X"))[0];
    EXPECT_EQ(Cols(hidden, 30, 44), QStringLiteral("    4S  H      "));

    const QString reference = DdsSourceLines::ReferenceFieldLine(QStringLiteral("CUSNO"), u'O', 9, 7)[0];
    EXPECT_EQ(reference, At({{6, "A"}, {19, "CUSNO"}, {29, "R"}, {38, "O"}, {41, "9"}, {44, "7"}}));
    EXPECT_EQ(DdsSourceLines::ReferenceFieldLine(QStringLiteral("CUSNO"), u'B', 0, 7)[0],
        At({{6, "A"}, {19, "CUSNO"}, {29, "R"}, {38, "B"}}));

    EXPECT_EQ(DdsSourceLines::DatabaseFieldLine(QStringLiteral("NAME"), u' ', 0, QChar(), -1)[0],
        At({{6, "A"}, {19, "NAME"}}));
    // Zero decimals are written, unlike -1: "30A 0I" puts the length in 33-34, the type in 35, the
    // decimals in 37 and the usage in 38.
    EXPECT_EQ(DdsSourceLines::DatabaseFieldLine(QStringLiteral("NAME"), u'I', 30, u'A', 0)[0],
        At({{6, "A"}, {19, "NAME"}, {33, "30A 0I"}}));

    EXPECT_EQ(DdsSourceLines::RecordLine(QStringLiteral("REC"))[0], At({{6, "A"}, {17, "R"}, {19, "REC"}}));
    EXPECT_EQ(DdsSourceLines::NameLine(u' ', QStringLiteral("FLD"), {}, DdsKeywordSplit::FixedWidth)[0],
        At({{6, "A"}, {19, "FLD"}}));

    const QStringList constant = DdsSourceLines::ConstantLine(3, 31, QStringLiteral("It's"), QStringLiteral("N61"));
    EXPECT_EQ(constant, QStringList{At({{6, "A"}, {8, "N61"}, {41, "3"}, {43, "31'It''s'"}})});

    // These builders take a position but no row: 105 fills columns 42 to 44, and the text follows
    // directly at 45.
    EXPECT_EQ(DdsSourceLines::ConstantAtColumn(105, QStringLiteral("Page"), QStringLiteral("SPACEB(001)"))[0],
        At({{6, "A"}, {42, "105'Page' SPACEB(001)"}}));
    EXPECT_EQ(DdsSourceLines::KeywordsAtColumn(112, QStringLiteral("DATE"))[0], At({{6, "A"}, {42, "112DATE"}}));
    EXPECT_EQ(DdsSourceLines::FieldAtColumn(QStringLiteral("COUNT"), 7, u'S', 21, 0, QStringLiteral("EDTCDE(Z)"))[0],
        At({{6, "A"}, {19, "COUNT"}, {34, "7S 0"}, {43, "21EDTCDE(Z)"}}));
    EXPECT_EQ(DdsSourceLines::ReferenceFieldAtColumn(QStringLiteral("CUSNO"), 13)[0],
        At({{6, "A"}, {19, "CUSNO"}, {29, "R"}, {43, "13"}}));

    EXPECT_EQ(DdsSourceLines::ReferenceKeyword(
                  QStringLiteral("CUSREC"), QStringLiteral("CUSNO"), QStringLiteral("LIB"), QStringLiteral("CUST")),
        QStringLiteral("REFFLD(CUSREC/CUSNO LIB/CUST)"));
}

TEST(DdsSourceLines, IndicatorsTakeAnNAndTwoCharactersEach)
{
    // Three slots of three columns follow a blank column 7: 8-10, 11-13 and 14-16, each an N or a
    // blank and then two characters. A lone "3" is dropped, a small n becomes a capital, and a
    // fourth indicator finds no slot.
    const struct {
        const char* indicators;
        const char* columns; // 7-16
    } cases[] = {
        {"N55", " N55      "},
        {"55", "  55      "},
        {"3", "          "},
        {"", "          "},
        {"N55 n61 62 63", " N55N61 62"},
        {"  03N12", "  03N12   "},
    };
    for (const auto& c : cases) {
        const QString line = DdsSourceLines::KeywordLine(QStringLiteral("X"), QString::fromLatin1(c.indicators))[0];
        EXPECT_EQ(Cols(line, 7, 16), QString::fromLatin1(c.columns)) << c.indicators;
    }
}

TEST(DdsSourceLines, CommentsQuotesAndJoins)
{
    EXPECT_EQ(DdsSourceLines::Comment({}), QStringLiteral("     A*"));
    // Seven columns go to the prefix, which leaves 73 for the text; the 74th letter is cut off,
    // not continued on another line.
    const QString comment = DdsSourceLines::Comment(Letters(74));
    EXPECT_EQ(comment.size(), 80);
    EXPECT_EQ(comment.mid(7), Letters(73));
    EXPECT_EQ(DdsSourceLines::Comment(QStringLiteral("text   ")), QStringLiteral("     A*text"));

    EXPECT_EQ(DdsSourceLines::Quote(QStringLiteral("it's ")), QStringLiteral("'it''s '"));
    EXPECT_EQ(DdsSourceLines::Quote(QStringLiteral("")), QStringLiteral("''"));

    EXPECT_EQ(DdsSourceLines::JoinKeywords(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("A B"));
    EXPECT_EQ(DdsSourceLines::JoinKeywords(QStringLiteral("A"), {}), QStringLiteral("A"));
    EXPECT_EQ(DdsSourceLines::JoinKeywords({}, QStringLiteral("B")), QStringLiteral("B"));
    EXPECT_EQ(DdsSourceLines::JoinKeywords({}, {}), QStringLiteral(""));

    // A continued constant, its continuation lines holding only the form type.
    const QStringList rule = DdsSourceLines::ConstantLine(2, 2, QString(79, u' '));
    // With its two quotes the constant has 81 characters, split 35 + 35 + 11. The mark in column
    // 80 also keeps the blanks before it from being trimmed.
    ASSERT_EQ(rule.size(), 3);
    EXPECT_EQ(rule[0].size(), 80);
    ExpectClean(rule);
}

TEST(DdsSourceLines, RequiredTextsAreRequired)
{
    // QString() is null, and each builder here must refuse it with an exception. Optional texts
    // differ: Comment, JoinKeywords and the keywords of NameLine accept it.
    EXPECT_THROW(DdsSourceLines::KeywordLine(QString()), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::RecordLine(QString()), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::ConstantLine(1, 2, QString()), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::ReferenceFieldLine(QString(), u'O', 1, 2), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::FieldLine(QString(), 1, u'A', u'O', 1, 2, -1), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::DatabaseFieldLine(QString(), u' ', 1, u'A', -1), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::ConstantAtColumn(1, QString()), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::KeywordsAtColumn(1, QString()), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::FieldAtColumn(QString(), 1, u'A', 1, -1), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::ReferenceFieldAtColumn(QString(), 1), platform::ArgumentNullError);
    EXPECT_THROW(DdsSourceLines::Quote(QString()), platform::ArgumentNullError);
}

// Keyword texts of every length up to 200, in both modes, give lines the column checker
// accepts and join back to the text.
TEST(DdsSourceLines, SplitKeywordsReadBackUnchanged)
{
    const QString sentence = QStringLiteral("TEXT('Quoted words, with ''apostrophes'' too') COLHDG('A' 'B') ");
    for (int length = 1; length <= 200; ++length) {
        for (const auto split : {DdsKeywordSplit::FixedWidth, DdsKeywordSplit::WordAware}) {
            QString text;
            while (text.size() < length)
                text += sentence;
            // Trimmed because a cut can end on a blank, and trailing blanks would not survive in
            // the generated lines.
            text = text.left(length).trimmed();
            // Cut inside a keyword, the text may leave a quote or a parenthesis open.
            if (text.count(u'\'') % 2 != 0 || text.count(u'(') != text.count(u')'))
                continue;
            const QStringList lines = DdsSourceLines::NameLine(u' ', QStringLiteral("F"), text, split);
            ExpectClean(lines);
            const auto statements = ddslint::ParseStatements(lines);
            // However many lines the text takes, the continuation marks must fold them into a
            // single statement.
            ASSERT_EQ(statements.size(), 1);
            if (split == DdsKeywordSplit::WordAware) {
                // A '+' break drops one blank and DDS keeps the blanks before the '+'.
                EXPECT_EQ(statements[0].keywords.simplified(), text.simplified()) << length;
            } else {
                // The fixed cut adds and drops nothing, so the text must come back exactly, blanks
                // at a cut included.
                EXPECT_EQ(statements[0].keywords, text) << length;
            }
        }
    }
}
