// The statement reader as tables of texts: the lexemes each engine's reading makes of them,
// with where strings, delimited names, comments and variables end, what their values are, and
// that the lexemes cover the text without a gap whatever it holds.

#include "ledger/sql_statement_reader.h"

#include "ledger/fuzz/sql_statement_grammar.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ledger;

namespace {

// A lexeme as a short text: its kind's letter, then its text in brackets; a string, name or
// comment that is not closed gets "!", a line comment with an uncertain break "?".
std::string Describe(QStringView text, SqlDialect reading)
{
    // The reader is given a view, so the caller's text has to stay alive until the loop ends.
    SqlStatementReader reader(text, reading);
    std::string out;
    SqlLexeme lexeme;
    while (reader.Next(lexeme)) {
        // The kind's number is the index, so the letters follow the order of SqlLexemeKind; a kind
        // added there needs its letter here, or the lookup picks a wrong letter or runs off the
        // array.
        static const char letters[] = {'_', 'w', 's', 'n', 'v', 'l', 'b', 'y'};
        // Blanks stay out of the tables; the coverage test below still counts them, as it looks at
        // every lexeme.
        if (lexeme.kind == SqlLexemeKind::Blank)
            continue;
        if (!out.empty())
            out += ' ';
        out += letters[int(lexeme.kind)];
        out += '[' + reader.Text(lexeme).toString().toStdString() + ']';
        if (!lexeme.closed)
            out += '!';
        // In the Db2ForI reading "--x\rb" gets the mark because text follows the carriage return,
        // while "--x\r \n" does not, with only blanks before the line feed.
        if (lexeme.uncertainBreak != 0)
            out += '?';
    }
    return out;
}

// One text with the result expected from each reading. The text is UTF-16, as the reader takes it;
// the expected results are UTF-8.
struct Case {
    const char* name;
    const char16_t* text;
    const char* db2ForI;
    const char* sqlite;
};

TEST(SqlStatementReaderTest, ReadsEachTextAsEachEngineDoes)
{
    const Case cases[] = {
        {"words, a qualified name and symbols", u"select a,LIB.T_1 from x;",
            "w[select] w[a] y[,] w[LIB.T_1] w[from] w[x] y[;]", "w[select] w[a] y[,] w[LIB.T_1] w[from] w[x] y[;]"},
        {"a string with a doubled quote", u"'it''s' x", "s['it''s'] w[x]", "s['it''s'] w[x]"},
        {"an unclosed string runs to the end", u"'abc FROM t", "s['abc FROM t]!", "s['abc FROM t]!"},
        {"a delimited name", u"\"a\"\"b\".c", "n[\"a\"\"b\"] w[.c]", "n[\"a\"\"b\"] w[.c]"},
        {"a line comment ends at a line feed", u"a -- x\nb", "w[a] l[-- x\n] w[b]", "w[a] l[-- x\n] w[b]"},
        {"a CR with text behind it", u"a --x\rb\nc", "w[a] l[--x\r]? w[b] w[c]", "w[a] l[--x\rb\n] w[c]"},
        {"a CR with blanks behind it", u"a --x\r \nc", "w[a] l[--x\r] w[c]", "w[a] l[--x\r \n] w[c]"},
        {"a nested block comment", u"/* /* */ ' */ x", "b[/* /* */ ' */] w[x]", "b[/* /* */] s[' */ x]!"},
        {"an unclosed block comment", u"a /* b", "w[a] b[/* b]!", "w[a] b[/* b]!"},
        {"SQLite's bracket and backtick names", u"[a'b] `c``d`", "y[[] w[a] s['b] `c``d`]!", "n[[a'b]] n[`c``d`]"},
        {"SQLite's variables and their brackets", u"$x(') :a::b @c #d ?1", "y[$] w[x] y[(] s[') :a::b @c #d ?1]!",
            "v[$x(')] v[:a::b] v[@c] v[#d] y[?] w[1]"},
        {"a dollar inside a name", u"a$b $c", "w[a] y[$] w[b] y[$] w[c]", "w[a$b] v[$c]"},
        {"a byte-order mark where a token starts, and inside a name", u"\uFEFFSELECT a\uFEFFb \uFEFFc",
            "y[\uFEFF] w[SELECT] w[a] y[\uFEFF] w[b] y[\uFEFF] w[c]", "w[SELECT] w[a\uFEFFb] w[c]"},
        {"a Unicode delimited name", u"U&\"\\0051X\" u&'s'", "n[U&\"\\0051X\"] w[u] y[&] s['s']",
            "w[U] y[&] n[\"\\0051X\"] w[u] y[&] s['s']"},
        {"letters beyond ASCII", u"\u00E9t\u00E9 \u00A0x", "w[\u00E9t\u00E9] w[x]", "w[\u00E9t\u00E9] w[\u00A0x]"},
    };
    for (const Case& c : cases) {
        // A named string, because both readings look at it through views.
        const QString text = QStringView(c.text).toString();
        EXPECT_EQ(Describe(text, SqlDialect::Db2ForI), QString::fromUtf8(c.db2ForI).toStdString()) << c.name;
        EXPECT_EQ(Describe(text, SqlDialect::Sqlite), QString::fromUtf8(c.sqlite).toStdString()) << c.name;
    }
}

TEST(SqlStatementReaderTest, GivesTheValuesOfStringsAndDelimitedNamesAsTheEngineReadsThem)
{
    struct ValueCase {
        const char16_t* text;
        SqlDialect reading;
        const char16_t* value;
        bool closed;
    };
    // In the long U& row "\0051" gives Q, the doubled backslash gives one, and "\+" with six
    // digits gives a character beyond 16 bits, stored as two code units. A lone quote and a pair
    // of double quotes both have an empty value, so only the closed flag tells them apart.
    const ValueCase cases[] = {
        {u"'it''s'", SqlDialect::Db2ForI, u"it's", true}, {u"\"a\"\"b\"", SqlDialect::Db2ForI, u"a\"b", true},
        {u"`a``b`", SqlDialect::Sqlite, u"a`b", true},
        {u"[a]]", SqlDialect::Sqlite, u"a", true}, // the first "]" closes it
        {u"'abc", SqlDialect::Sqlite, u"abc", false}, {u"'", SqlDialect::Sqlite, u"", false},
        {u"\"\"", SqlDialect::Db2ForI, u"", true},
        {u"U&\"\\0051CMD\\\\\\+01F600\"", SqlDialect::Db2ForI, u"QCMD\\\U0001F600", true},
        {u"U&\"\\00G1\"", SqlDialect::Db2ForI, u"\\00G1", true}, // not an escape: as written
    };
    for (const ValueCase& c : cases) {
        const QString text = QStringView(c.text).toString();
        SqlStatementReader reader(text, c.reading);
        SqlLexeme lexeme;
        // Stops here on failure, as the checks below would otherwise look at a lexeme that was
        // never filled. Only the first lexeme is read: in "[a]]" the second "]" is left over.
        ASSERT_TRUE(reader.Next(lexeme)) << text.toStdString();
        EXPECT_EQ(reader.Value(lexeme), QStringView(c.value).toString()) << text.toStdString();
        EXPECT_EQ(lexeme.closed, c.closed) << text.toStdString();
    }
}

TEST(SqlStatementReaderTest, TheLexemesCoverEveryTextWithoutAGap)
{
    // A fixed seed, so a failing text comes up again in the next run.
    ledger::fuzzing::SeededChoices choices(20261227);
    for (int i = 0; i < 2000; ++i) {
        const QString text = ledger::fuzzing::StatementGrammar::Generate(choices);
        for (const SqlDialect reading : {SqlDialect::Db2ForI, SqlDialect::Sqlite}) {
            // Where the previous lexeme ended, and so where the next one must start; this rules
            // out overlaps as well as gaps.
            qsizetype at = 0;
            for (const SqlLexeme& lexeme : SqlStatementReader::Read(text, reading)) {
                ASSERT_EQ(lexeme.start, at) << text.toStdString();
                // An empty lexeme would pass the start check without moving forward.
                ASSERT_GT(lexeme.length, 0) << text.toStdString();
                at = lexeme.End();
            }
            // The loop cannot notice a lost tail, or a text that gave no lexemes at all; this
            // does.
            ASSERT_EQ(at, text.size()) << text.toStdString();
        }
    }
}

TEST(SqlStatementReaderTest, AnEngineNotKnownIsReadOnceInEachReading)
{
    // The lists compare in order, so Db2ForI has to come first.
    EXPECT_EQ(
        SqlStatementReader::Readings(SqlDialect::Any), QList<SqlDialect>({SqlDialect::Db2ForI, SqlDialect::Sqlite}));
    EXPECT_EQ(SqlStatementReader::Readings(SqlDialect::Sqlite), QList<SqlDialect>({SqlDialect::Sqlite}));
    // Any stands for several readings, and one reader applies just one, so callers go through
    // Readings first.
    EXPECT_THROW(SqlStatementReader(u"SELECT 1", SqlDialect::Any), std::invalid_argument);
    EXPECT_TRUE(SqlStatementReader::Read(u"", SqlDialect::Sqlite).isEmpty());
}

} // namespace
