/*
 * Checks that function-key legends such as "F3=Exit" are found in screen text and resolved from a
 * cursor position. Rows are written into a RowScreen, whose screen then goes to FindAll for the
 * whole list of tokens or to FindAt for a single position. Expected tokens are compared as whole
 * values, so row, column, length, key and caption must agree together. The last test calls the
 * text pattern directly on plain strings, where indexes count from 0 while screen columns count
 * from 1.
 */
#include "row_screen.h"

#include "keel/terminal/screen_token_scanner.h"

#include <gtest/gtest.h>

using namespace keel;
using keel::testing::RowScreen;

namespace {

// The column is 1-based and points at the F. The length covers the F and its digits but not the
// equals sign, so "F12=" has length 3.
struct Legend {
    int column;
    int length;
    TerminalKey key;
    const char* text;
};

} // namespace

TEST(ScreenTokenScanner, FindsTheLegendsOfARow)
{
    // In "F7=F8=C" the equals sign may precede a new legend, so F7 at column 15 takes the caption
    // "F8=C" and F8 is found again at column 18 inside that caption.
    struct Case {
        const char* name;
        QString row;
        std::vector<Legend> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"two legends", QStringLiteral(" F3=Exit  F12=Cancel"),
            {{2, 2, TerminalKey::F3, "Exit"}, {11, 3, TerminalKey::F12, "Cancel"}}},
        {"a caption keeps single blanks and ends at two", QStringLiteral(" F5=Refresh list  more"),
            {{2, 2, TerminalKey::F5, "Refresh list"}}},
        {"a caption runs to the end of the row", QStringLiteral(" F24=More keys"),
            {{2, 3, TerminalKey::F24, "More keys"}}},
        {"an empty caption", QStringLiteral(" F4=  F6=Add"),
            {{2, 2, TerminalKey::F4, ""}, {7, 2, TerminalKey::F6, "Add"}}},
        {"numbers outside 1-24", QStringLiteral(" F25=A  F0=B  F99=C  F123=D"), {}},
        {"a letter or digit before the F", QStringLiteral(" XF3=A  1F3=B  f3=C"), {}},
        {"a period, colon or equals sign before the F", QStringLiteral(".F1=A  :F2=B  F7=F8=C"),
            {{2, 2, TerminalKey::F1, "A"}, {9, 2, TerminalKey::F2, "B"}, {15, 2, TerminalKey::F7, "F8=C"},
                {18, 2, TerminalKey::F8, "C"}}},
        {"a legend at column 1", QStringLiteral("F1=Help"), {{1, 2, TerminalKey::F1, "Help"}}},
        // Arabic-Indic digits match the pattern but are no key number.
        {"digits of another script", QStringLiteral(" F\u0663=Exit  F9=Retrieve"),
            {{11, 2, TerminalKey::F9, "Retrieve"}}},
        {"no equals sign", QStringLiteral(" F3 Exit  F12"), {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowScreen f;
        f.Put(23, 1, c.row);
        QList<ScreenToken> expected;
        for (const Legend& l : c.expected)
            expected.append(ScreenToken(23, l.column, l.length, l.key, QString::fromUtf8(l.text)));
        EXPECT_EQ(ScreenTokenScanner::FindAll(f.screen), expected);
    }
}

TEST(ScreenTokenScanner, ScansRowByRowAndNeverAcrossARowEnd)
{
    RowScreen f;
    f.Put(22, 1, QStringLiteral(" F3=Exit   F4=Prompt"));
    f.Put(23, 77, QStringLiteral("F1"));      // "F1" at the end of row 23 ...
    f.Put(24, 1, QStringLiteral("2=Cancel")); // ... does not join "2=" on row 24
    f.Put(2, 70, QStringLiteral("F10=View 4"));

    // Row 2 was written last yet its token comes first: the result follows screen position, not
    // the order in which the rows were filled.
    const QList<ScreenToken> tokens = ScreenTokenScanner::FindAll(f.screen);
    ASSERT_EQ(tokens.size(), 3);
    EXPECT_EQ(tokens[0], ScreenToken(2, 70, 3, TerminalKey::F10, QStringLiteral("View 4")));
    EXPECT_EQ(tokens[1].Key(), TerminalKey::F3);
    EXPECT_EQ(tokens[2], ScreenToken(22, 12, 2, TerminalKey::F4, QStringLiteral("Prompt")));
    EXPECT_TRUE(ScreenTokenScanner::FindAll(RowScreen().screen).isEmpty());
}

TEST(ScreenTokenScanner, FindAtHitsOnlyTheFAndItsDigits)
{
    RowScreen f;
    f.Put(23, 1, QStringLiteral(" F3=Exit   F12=Cancel"));
    // A miss gives an empty string, so one comparison covers both whether there is a token and
    // which key it names.
    const auto hit = [&](int row, int column) {
        const auto token = ScreenTokenScanner::FindAt(f.screen, row, column);
        return token ? QString::fromLatin1(AidKeyMap::Name(token->Key())) : QString();
    };
    EXPECT_EQ(hit(23, 2), QStringLiteral("F3"));
    EXPECT_EQ(hit(23, 3), QStringLiteral("F3"));
    EXPECT_EQ(hit(23, 4), QString()); // the equals sign
    EXPECT_EQ(hit(23, 6), QString()); // the caption
    EXPECT_EQ(hit(23, 12), QStringLiteral("F12"));
    EXPECT_EQ(hit(23, 14), QStringLiteral("F12"));
    EXPECT_EQ(hit(23, 15), QString());
    EXPECT_EQ(hit(22, 2), QString());
}

TEST(ScreenTextPattern, MatchesLeftToRightWithoutOverlapAndLooksBehindTheStart)
{
    const QString text = QStringLiteral("F1=F22=xF3= F4");
    // "F1=" matches at 0 and "F22=" at 3, directly after it. "F3=" is refused because of the x
    // before it, and the final "F4" because no equals sign follows.
    const QList<ScreenTextMatch> matches = ScreenTextPattern::Matches(text);
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0].index, 0);
    EXPECT_EQ(matches[0].length, 3);
    EXPECT_EQ(matches[1].index, 3);
    EXPECT_EQ(matches[1].length, 4);
    EXPECT_EQ(matches[1].digits, u"22");
    // Starting at the F does not hide the letter before it.
    EXPECT_EQ(ScreenTextPattern::Match(text, 8), std::nullopt);
    EXPECT_EQ(ScreenTextPattern::Match(QStringLiteral("F1"), 0), std::nullopt);
}
