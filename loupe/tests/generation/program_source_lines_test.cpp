// The line shapes of the COBOL and C members: areas A and B, the cut at 72 and 80, comments
// sized to their room, and comments that no text can end early.

#include "loupe/generation/c/c_source_lines.h"
#include "loupe/generation/cobol/cobol_source_lines.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

using loupe::CobolSourceLines;
using loupe::CSourceLines;

namespace {

// Test text that runs through a to z and starts over, so a cut in the wrong place shows as a
// different last letter: Text(28) ends in "ab". With a position of 0 or more, the character at
// that index is replaced by `at`; it must be below length.
QString Text(int length, QChar at = u' ', int position = -1)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar(u'a' + i % 26));
    if (position >= 0)
        text[position] = at;
    return text;
}

} // namespace

TEST(CobolSourceLines, AreasAndTheCutAtColumn72)
{
    // A level below zero counts as zero, and each level adds four blanks: 11 + 3 * 4 = 23.
    EXPECT_EQ(CobolSourceLines::AreaB(QStringLiteral("X"), -2), QString(11, u' ') + u'X');
    EXPECT_EQ(CobolSourceLines::AreaB(QStringLiteral("X"), 3), QString(23, u' ') + u'X');
    EXPECT_EQ(CobolSourceLines::AreaA(QStringLiteral("X")), QString(7, u' ') + u'X');
    EXPECT_EQ(CobolSourceLines::AtColumn(12, QStringLiteral("")), QString(11, u' '));

    // 65 characters from column 8 end in 72; a 66th is cut, and a blank left at the cut goes.
    const QString whole = CobolSourceLines::AreaA(Text(65));
    EXPECT_EQ(whole.size(), 72);
    EXPECT_TRUE(whole.endsWith(Text(65)));
    EXPECT_EQ(CobolSourceLines::AreaA(Text(66)), QString(7, u' ') + Text(65));
    // Index 64 is the 65th character and lands in column 72. The cut drops the 66th, the blank is
    // then last and goes too, which leaves 71.
    EXPECT_EQ(CobolSourceLines::AreaA(Text(66, u' ', 64)).size(), 71);

    // Trailing blanks go only when something is cut: 70 + 2 fills the 72 columns and stays, while
    // 70 + 3 is cut to 72 and then trimmed to 70.
    const QString endsInBlanks = Text(70) + QStringLiteral("  ");
    EXPECT_EQ(CobolSourceLines::Clip(endsInBlanks), endsInBlanks);
    EXPECT_EQ(CobolSourceLines::Clip(Text(70) + QStringLiteral("   ")), Text(70));
}

TEST(CobolSourceLines, CommentsSeparatorAndParagraphNames)
{
    EXPECT_EQ(CobolSourceLines::Comment(QStringLiteral("")), QStringLiteral("      *"));
    // The prefix takes 8 columns, so 64 of the 70 characters fit up to column 72.
    const QString comment = CobolSourceLines::Comment(Text(70));
    EXPECT_EQ(comment, QStringLiteral("      * ") + Text(64));
    EXPECT_EQ(CobolSourceLines::Separator(), QString(6, u' ') + QString(66, u'*'));
    EXPECT_TRUE(CobolSourceLines::ParagraphName(1100, QStringLiteral("OPEN")).startsWith(QStringLiteral("1100-")));

    // A default-constructed QString is null, and null text is refused with an error instead of
    // being written as a blank line.
    EXPECT_THROW(CobolSourceLines::AreaB(QString(), 1), platform::ArgumentNullError);
    EXPECT_THROW(CobolSourceLines::Comment(QString()), platform::ArgumentNullError);
}

TEST(CSourceLines, IndentationAndTheCutAtColumn80)
{
    EXPECT_EQ(CSourceLines::Line(QStringLiteral(""), 4), QString());
    // Here a level is three blanks wide, not four as in COBOL, and a negative one again counts as
    // zero.
    EXPECT_EQ(CSourceLines::Line(QStringLiteral("x;"), -2), QStringLiteral("x;"));
    EXPECT_EQ(CSourceLines::Line(QStringLiteral("x;"), 2), QStringLiteral("      x;"));
    // 6 blanks and 75 characters make 81: cut to 80, and the blank left at the cut goes.
    EXPECT_EQ(CSourceLines::Line(Text(75), 2), QString(6, u' ') + Text(74));
    // The blank at index 73 lands in column 80, so it is the last character after the cut and is
    // dropped.
    EXPECT_EQ(CSourceLines::Line(Text(75, u' ', 73), 2), QString(6, u' ') + Text(73));
    EXPECT_EQ(CSourceLines::Line(Text(74), 2).size(), 80);
    EXPECT_EQ(CSourceLines::Separator(), QStringLiteral("/*") + QString(76, u'-') + QStringLiteral("*/"));
    EXPECT_THROW(CSourceLines::Line(QString(), 0), platform::ArgumentNullError);
    EXPECT_THROW(CSourceLines::Comment(QString(), 0), platform::ArgumentNullError);
}

TEST(CSourceLines, CommentsFitTheirRoom)
{
    // The opening and closing marks with their blanks take 6 columns, which leaves 74 at level 0.
    // The text is cut, never the closing mark.
    EXPECT_EQ(CSourceLines::Comment(Text(74), 0), QStringLiteral("/* ") + Text(74) + QStringLiteral(" */"));
    EXPECT_EQ(CSourceLines::Comment(Text(75), 0), QStringLiteral("/* ") + Text(74) + QStringLiteral(" */"));
    // Level 1 leaves 80 - 3 - 6 = 71 characters; the 71st is the blank at index 70, which goes.
    EXPECT_EQ(
        CSourceLines::Comment(Text(74, u' ', 70), 1), QStringLiteral("   /* ") + Text(70) + QStringLiteral(" */"));
    EXPECT_EQ(CSourceLines::Comment(QStringLiteral(""), 2), QStringLiteral("      /**/"));
    // At level 25 the indentation takes 75 columns and 80 - 75 - 6 is below zero, so the text is
    // dropped and the bare marks remain.
    EXPECT_EQ(CSourceLines::Comment(QStringLiteral("text"), 25), QString(75, u' ') + QStringLiteral("/**/"));
}

TEST(CSourceLines, NoTextEndsItsComment)
{
    // A blank is put between the two characters of each mark inside the text. The searches below
    // then find one closing mark, at the very end, and one opening mark, at the start.
    const QString comment = CSourceLines::Comment(QStringLiteral("a */ b /* c **/"), 0);
    EXPECT_EQ(comment, QStringLiteral("/* a * / b / * c ** / */"));
    EXPECT_EQ(comment.indexOf(QStringLiteral("*/")), comment.size() - 2);
    EXPECT_EQ(comment.lastIndexOf(QStringLiteral("/*")), 0);
}
