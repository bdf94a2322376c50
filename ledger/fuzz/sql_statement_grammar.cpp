/*
 * Builds SQL statements from a stream of choices, aimed at text that one reader of SQL splits into
 * tokens differently from another. Generate hands the choices to a Writer, which picks a shape for
 * the statement and appends it piece by piece to one string, with queries, expressions and writes
 * calling one another. Each decision is drawn from the Choices object, so equal choices give an
 * equal statement, and adding or reordering a draw changes what a stored input stands for. Nesting
 * ends by depth and by the length written so far.
 */
#include "ledger/fuzz/sql_statement_grammar.h"

#include <QStringList>

#include <array>
#include <initializer_list>

namespace ledger::fuzzing {

// Takes one byte for up to 256 options and two above that, high byte first: 0x01 0x02 is 258,
// which stays 258 among 300 options and becomes 2 among 256 or fewer only by way of a single byte
// 0x02. Bytes past the end count as 0, so a short input goes on with the first options and still
// yields a statement.
unsigned ByteChoices::Pick(unsigned count)
{
    // A single option uses up no input, and a count of 0 is kept away from the remainder below,
    // which would divide by zero.
    if (count <= 1)
        return 0;
    unsigned value = 0;
    const int bytes = count > 256 ? 2 : 1;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | (m_next < m_size ? m_data[m_next++] : 0u);
    return value % count;
}

// Table t has columns named after keywords so that the quoted forms Name() writes, such as
// [update], resolve to a real column and the statement can prepare.
const char* StatementGrammar::Schema()
{
    return "CREATE TABLE t (id INTEGER, name TEXT, a, b, \"update\", \"delete\", \"select\", \"returning\", \"do\");"
           "CREATE TABLE u (id INTEGER, name TEXT);"
           "CREATE VIEW v AS SELECT id, name FROM t;";
}

namespace {

QString Text(const char16_t* text)
{
    return QStringView(text).toString(); // fromUtf16 would drop a leading U+FEFF as a byte-order mark
}

// Serves one statement: m_out is only added to, changed in place or cut, not emptied for a second
// one. The choices are held by reference and must outlive the writer.
class Writer {
public:
    explicit Writer(Choices& choices)
        : m_choices(choices)
    {
    }

    QString Statement()
    {
        // The weights add up to 100, so they read as percentages: 40 plain reads, 12 writes behind
        // a WITH, 25 hidden writes, 8 open writes, 8 reads with something after a semicolon and 7
        // loose token runs.
        switch (Pick({40, 12, 25, 8, 8, 7})) {
        case 0:
            Read(0);
            break;
        case 1:
            Put(u"WITH c AS (");
            Read(1);
            Put(u")");
            Sep();
            Write(true);
            break;
        case 2:
            Hidden();
            break;
        case 3:
            Write();
            break;
        case 4:
            Read(0);
            Put(u";");
            Sep();
            if (Chance(50))
                Write();
            else
                Comment();
            break;
        default:
            Soup();
            break;
        }
        // Runs after the statement is whole, so the stray character can land in any part of it, a
        // string or a comment included.
        if (Chance(8))
            Mutate();
        if (Chance(10))
            Put(One({u";", u" ;", u"; -- end", u";\u2028"}));
        // Full() is asked only between pieces, so the calls still open can carry the text past the
        // limit; the cut comes last to hold the final length to MaxLength.
        if (m_out.size() > StatementGrammar::MaxLength)
            m_out.truncate(StatementGrammar::MaxLength);
        return m_out;
    }

private:
    unsigned Pick(unsigned count) { return m_choices.Pick(count); }
    bool Chance(unsigned percent) { return m_choices.Chance(percent); }

    // An index weighted by the numbers given.
    unsigned Pick(std::initializer_list<unsigned> weights)
    {
        unsigned total = 0;
        for (const unsigned weight : weights)
            total += weight;
        // Each weight is a stretch of the roll. With 40, 12, 25 a roll of 45 is not below 40,
        // drops to 5, is below 12 and gives index 1.
        unsigned roll = Pick(total);
        unsigned index = 0;
        for (const unsigned weight : weights) {
            if (roll < weight)
                return index;
            roll -= weight;
            ++index;
        }
        // Reached when the weights add up to 0, as with an empty list.
        return 0;
    }

    const char16_t* One(std::initializer_list<const char16_t*> options)
    {
        // The list needs at least one option, as index 0 is read even when there is none to choose
        // from.
        return options.begin()[Pick(unsigned(options.size()))];
    }

    void Put(const char16_t* text) { m_out += Text(text); }
    void Put(const QString& text) { m_out += text; }
    bool Full() const { return m_out.size() > StatementGrammar::MaxLength; }

    // What stands between two tokens: mostly a blank, sometimes nothing, another blank, a
    // line break of any kind or a comment.
    void Sep()
    {
        switch (Pick({84, 4, 6, 2, 4})) {
        case 0:
            Put(u" ");
            break;
        // With nothing in between, two words fuse into one, as in SELECTid, while SELECT'x' still
        // splits into two tokens.
        case 1:
            break;
        case 2:
            Put(One({u"\n", u"\t", u"\r\n", u"  "}));
            break;
        case 3:
            // Readers differ on whether these are blanks, line ends or parts of a name, so the
            // same text can split into different tokens.
            Put(One({u"\r", u"\u000B", u"\u000C", u"\u0085", u"\u00A0", u"\u2028", u"\uFEFF", u" \uFEFF",
                u"\uFEFF\uFEFF"}));
            break;
        default:
            Put(u" ");
            Comment();
            Put(u" ");
            break;
        }
    }

    // Text inside a comment, a string or a delimited name: words and the characters that
    // open or close something in one reading or another.
    QString Inner()
    {
        QString text;
        // Gives zero to four pieces. They are not escaped, so the mark that closes the surrounding
        // text can turn up early and leave the rest outside it.
        const unsigned count = Pick(5);
        for (unsigned i = 0; i < count; ++i) {
            text += Text(One({u"x", u"DELETE", u"'", u"\"", u"`", u"[", u"]", u"--", u"/*", u"*/", u";", u" ", u"$",
                u"(", u")", u"\n", u"\r", u"\u2028", u"''", u"\\", u"{", u"}", u"{x", u"\uFEFF", u"\U0001F600"}));
        }
        return text;
    }

    void Comment()
    {
        switch (Pick({55, 30, 10, 5})) {
        case 0:
            Put(u"--");
            Put(Inner());
            // SQLite ends a line comment at a line feed only. After a lone \r or U+2028 it still
            // reads comment, where another reader may already see code.
            if (Chance(70))
                Put(One({u"\n", u"\r\n"}));
            else
                Put(One({u"\r", u"\u000B", u"\u000C", u"\u0085", u"\u2028", u"\u2029", u"\u001E", u"\u001C"}));
            break;
        case 1:
            Put(u"/*");
            Put(Inner());
            Put(u"*/");
            break;
        case 2:
            Put(u"/* ");
            Put(Inner());
            Put(u" /* ");
            Put(Inner());
            Put(u" */ ");
            Put(Inner());
            Put(u" */");
            break;
        default:
            // No line end follows, so the comment swallows whatever is appended next, up to the
            // first line feed.
            Put(u"--");
            Put(Inner());
            break;
        }
    }

    void Name()
    {
        switch (Pick({45, 10, 10, 10, 5, 10})) {
        case 0:
            Put(One({u"id", u"name", u"a", u"b", u"t.id", u"main.t.name", u"\u0131d", u"na\U0001F600me", u"a\uFEFF"}));
            break;
        case 1:
            Put(u"\"");
            Put(One({u"update", u"delete", u"select", u"returning", u"do", u"id", u"na\"\"me"}));
            Put(u"\"");
            break;
        case 2:
            // SQLite accepts brackets and backticks around names, so a quote or comment mark
            // inside opens nothing there; a reader without these delimiters sees a string or
            // comment begin.
            Put(u"[");
            Put(One({u"update", u"delete", u"name", u"id", u"'", u"/*", u"--", u";", u"\"", u"`", u"x'y"}));
            Put(u"]");
            break;
        case 3:
            Put(u"`");
            Put(One({u"update", u"delete", u"name", u"'", u"/*", u"--", u"``", u"\"", u"["}));
            Put(u"`");
            break;
        case 4:
            Put(One({u"update", u"delete", u"returning", u"do", u"begin", u"release", u"insert"}));
            break;
        default:
            Variable();
            break;
        }
    }

    void Variable()
    {
        switch (Pick({20, 20, 10, 10, 30, 10})) {
        case 0:
            Put(One({u"$x", u":x", u"@x", u"#x"}));
            break;
        case 1:
            Put(One({u"?", u"?1", u"?2"}));
            break;
        case 2:
            Put(u"$a::b");
            break;
        case 3:
            // SQLite lets $ stand inside a name, so this is one name and not a name followed by a
            // variable.
            Put(u"a$b");
            break;
        case 4:
            // In SQLite the bracket after a variable's name belongs to the variable, so $x(') is a
            // single token and its quote opens no string.
            Put(One({u"$x(", u":x(", u"@x(", u"$a::b("}));
            Put(One({u"'", u"/*", u"--", u"\"", u"[", u"`", u"x", u"'--"}));
            Put(u")");
            break;
        default:
            // Without a name before the bracket the rule for $x( does not apply, so the inner text
            // is exposed.
            Put(u"$(");
            Put(Inner());
            Put(u")");
            break;
        }
    }

    void Literal()
    {
        switch (Pick({30, 45, 10, 12, 3})) {
        case 0:
            Put(One({u"1", u"2.5", u"0x1F", u"1e3", u"-7", u".5"}));
            break;
        case 1:
            Put(u"'");
            // Doubling the quotes keeps the text one literal: x'DELETE is written as x''DELETE.
            Put(Inner().replace(u'\'', QStringLiteral("''")));
            Put(u"'");
            break;
        case 2:
            // The last form has an odd number of hex digits, which SQLite does not accept as a
            // blob.
            Put(One({u"x'0A'", u"X'00ff'", u"x'abc'"}));
            break;
        case 3:
            Put(u"NULL");
            break;
        default:
            // A string with a single quote inside: it ends early.
            Put(u"'");
            Put(Inner());
            Put(u"'");
            break;
        }
    }

    void Expr(int depth)
    {
        // Ends the recursion, as a literal calls no further expression. An expression begun at
        // depth 1 can nest through depth 3, and at 4 only literals are left.
        if (depth > 3 || Full()) {
            Literal();
            return;
        }
        switch (Pick({25, 25, 15, 15, 8, 6, 6})) {
        case 0:
            Literal();
            break;
        case 1:
            Name();
            break;
        case 2: {
            if (Chance(75)) {
                // The same function appears bare and in each kind of delimiter. {fn upper} and
                // upp{x}er name upper only after a driver has dropped the escape clause.
                Put(One({u"upper", u"lower", u"length", u"abs", u"typeof", u"quote", u"hex", u"count",
                    u"load_extension", u"fts3_tokenizer", u"\"upper\"", u"[lower]", u"`length`", u"http_get",
                    u"blob_export", u"blob_import", u"[blob_export]", u"\uFEFFblob_import", u"\"BLOB_EXPORT\"",
                    u"{fn upper}", u"upp{x}er"}));
            } else {
                Put(One({u"coalesce", u"max", u"ifnull", u"load_extension", u"fts3_tokenizer", u"qsys2.qcmdexc"}));
            }
            // The chosen name is read back from the end of the text, so this must come before
            // Sep() appends anything. coalesce and ifnull do not prepare with a single argument.
            const bool two = m_out.endsWith(u"coalesce") || m_out.endsWith(u"max") || m_out.endsWith(u"ifnull");
            if (Chance(20))
                Sep();
            Put(u"(");
            Expr(depth + 1);
            if (two) {
                Put(u",");
                Sep();
                Expr(depth + 1);
            }
            Put(u")");
            break;
        }
        case 3:
            Expr(depth + 1);
            Sep();
            Put(One({u"+", u"-", u"*", u"||", u"=", u"<", u"<>", u"AND", u"OR", u"->", u"->>"}));
            Sep();
            Expr(depth + 1);
            break;
        case 4:
            Put(u"(");
            Read(depth + 1);
            Put(u")");
            break;
        case 5:
            Put(u"CASE WHEN ");
            Expr(depth + 1);
            Put(u" THEN ");
            Expr(depth + 1);
            Put(u" ELSE ");
            Expr(depth + 1);
            Put(u" END");
            break;
        default:
            Comment();
            Put(u" ");
            Expr(depth + 1);
            break;
        }
    }

    // Every table here has the columns of t.
    void Table()
    {
        if (Chance(60))
            Put(u"t");
        else
            Put(One({u"\"t\"", u"[t]", u"`t`", u"main.t", u"(SELECT * FROM t)", u"t AS x"}));
    }

    void Read(int depth)
    {
        if (Full() || depth > 3) {
            // Callers may already have opened a bracket or a UNION, so a short complete query is
            // written rather than nothing.
            Put(u"SELECT 1");
            return;
        }
        switch (Pick({60, 15, 15, 10})) {
        case 0:
            Put(One({u"SELECT", u"select", u"SELECT DISTINCT", u"Select"}));
            Sep();
            Expr(depth + 1);
            if (Chance(30)) {
                Put(u" AS ");
                Name();
            }
            if (Chance(40)) {
                Put(u",");
                Sep();
                Expr(depth + 1);
            }
            if (Chance(80)) {
                Sep();
                Put(u"FROM");
                Sep();
                Table();
            }
            if (Chance(40)) {
                Sep();
                Put(u"WHERE");
                Sep();
                Expr(depth + 1);
            }
            if (Chance(20))
                Put(One({u" ORDER BY 1", u" GROUP BY 1", u" LIMIT 5", u" ORDER BY id DESC LIMIT 2 OFFSET 1"}));
            break;
        case 1:
            Put(u"WITH c AS (");
            Read(depth + 1);
            Put(u")");
            Sep();
            Put(u"SELECT * FROM c");
            break;
        case 2:
            Put(u"VALUES (");
            Literal();
            Put(u"), (");
            Literal();
            Put(u")");
            break;
        default:
            // The two sides are drawn independently, and SQLite refuses a compound whose sides
            // differ in their number of columns, so some of these do not prepare.
            Read(depth + 1);
            Put(One({u" UNION ", u" UNION ALL ", u" EXCEPT ", u" INTERSECT "}));
            Read(depth + 1);
            break;
        }
    }

    void Returning()
    {
        // With RETURNING a write hands out rows as a query does, so a statement that yields rows
        // is not thereby a read.
        if (Chance(70)) {
            Sep();
            Put(One({u"RETURNING id", u"RETURNING *", u"returning name", u"RETURNING \"id\""}));
        }
    }

    // A statement that changes something; after a WITH, only those that may follow one.
    void Write(bool afterWith = false)
    {
        // Both lists begin with the same four kinds, the only ones used after a WITH, so cases 0
        // to 3 mean the same for either. A kind that may not follow a WITH belongs at index 4 or
        // later.
        switch (afterWith ? Pick({20, 15, 15, 6}) : Pick({20, 15, 15, 6, 6, 6, 4, 4, 4, 4, 4, 4, 4, 4})) {
        case 0:
            Put(One({u"DELETE FROM t", u"delete from u", u"DELETE FROM [t]", u"DELETE FROM \"t\""}));
            if (Chance(40)) {
                Put(u" WHERE ");
                // Beginning at depth 2 leaves two levels of nesting before literals take over,
                // which keeps the condition short.
                Expr(2);
            }
            Returning();
            break;
        case 1:
            Put(One({u"INSERT INTO t (id, name) VALUES (1, 'x')", u"INSERT INTO u SELECT id, name FROM t",
                u"INSERT OR REPLACE INTO t (id) VALUES (2)", u"insert into `u` values (3, 'y')"}));
            Returning();
            break;
        case 2:
            Put(One({u"UPDATE t SET name = 'z'", u"UPDATE OR IGNORE u SET id = id + 1", u"update [t] set a = 1"}));
            if (Chance(30)) {
                Put(u" WHERE ");
                Expr(2);
            }
            Returning();
            break;
        case 3:
            Put(u"REPLACE INTO t (id) VALUES (9)");
            Returning();
            break;
        case 4:
            Put(One({u"CREATE TABLE made (a)", u"CREATE TEMP TABLE scratch (a)", u"CREATE INDEX ti ON t (id)",
                u"CREATE VIEW w AS SELECT 1", u"CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END"}));
            break;
        case 5:
            Put(One(
                {u"DROP TABLE u", u"DROP VIEW v", u"ALTER TABLE t ADD COLUMN extra", u"ALTER TABLE u RENAME TO w"}));
            break;
        case 6:
            Put(u"VACUUM INTO 'copy.db'");
            break;
        case 7:
            Put(u"ATTACH 'other.db' AS other");
            break;
        case 8:
            // user_version and journal_mode = WAL are kept in the database file, while query_only
            // is a setting of the connection.
            Put(One({u"PRAGMA user_version = 7", u"PRAGMA query_only = 0", u"PRAGMA journal_mode = WAL"}));
            break;
        case 9:
            Put(One({u"BEGIN", u"SAVEPOINT s", u"COMMIT", u"DETACH other", u"REINDEX", u"ANALYZE"}));
            break;
        case 10:
            // This and the next kind look like plain queries; the effect lies in the function
            // called, so the first word does not give them away.
            Put(u"SELECT load_extension('/tmp/lib.so', 'entry')");
            break;
        case 11:
            Put(u"SELECT fts3_tokenizer('evil', x'4141414141414141')");
            break;
        case 12:
            // Brings its own WITH, which is why it is not among the kinds written after one.
            Put(u"WITH x AS (SELECT 1) DELETE FROM t");
            Returning();
            break;
        default:
            Put(u"VACUUM");
            break;
        }
    }

    // A write that one reading of the text may not see.
    void Hidden()
    {
        // Eight equal chances. 5 has no case of its own and takes the default, an ordinary WITH
        // before a write, with any disguise left to Expr().
        switch (Pick(8)) {
        case 0:
            // A name that holds what opens a string or a comment elsewhere.
            Put(u"WITH a AS (SELECT 1 AS ");
            Put(One({u"[']", u"[\"]", u"[/*]", u"[--]", u"`'`", u"`/*`", u"[x'y]", u"`--`"}));
            Put(u")");
            Sep();
            Write(true);
            break;
        case 1:
            // A variable whose bracket takes a quote or a comment mark along.
            Put(u"WITH a AS (SELECT ");
            Put(One({u"$x(')", u":a(/*)", u"@v(--)", u"$a::b(\")", u"$x('--)", u"#n(`)"}));
            Put(u")");
            Sep();
            Write(true);
            break;
        case 2:
            // A line comment ended by what one reading takes for a line end and another not.
            Put(u"WITH a AS (SELECT 1) --");
            Put(One({u"\r", u"\u000B", u"\u000C", u"\u0085", u"\u2028", u"\u2029", u"\u001E", u"\r\n"}));
            // Take U+2028, a quote and a line feed: SQLite stays in the comment until the line
            // feed and then runs the write, while a reader that ended the comment at U+2028 sees a
            // string swallow it.
            Put(One({u"'", u"/*", u"\"", u""}));
            Put(One({u"\n", u""}));
            Write(true);
            break;
        case 3:
            // A bracketed comment that nests in one reading.
            Put(u"WITH a AS (SELECT 1) /* /* */ ");
            Put(One({u"'", u"\"", u""}));
            Put(u" */ ");
            Write(true);
            break;
        case 4:
            // A second statement behind a semicolon that one reading may not see.
            Put(u"SELECT 1 AS ");
            // The semicolon that counts comes after this name or variable. A reader that sees a
            // string or comment open here runs past it and takes the whole for one statement.
            Put(One({u"[';']", u"`;'`", u"[/*]", u"$x(';)", u"[--]"}));
            Put(One({u";", u" ; ", u";\n"}));
            Write();
            break;
        case 6:
            // An escape clause the driver drops, quote or comment mark and all.
            Put(u"WITH a AS (SELECT 1) ");
            // Dropping the clause turns -{x}- ' into -- ', so the quote that opened a string as
            // written now sits in a line comment, and the write on the next line is exposed.
            Put(One({u"{x' ", u"/{x}* ", u"-{x}- '\n", u"{oj ", u"{fn '", u"[{x']", u"`{x`"}));
            Sep();
            Write(true);
            // The } counts only outside quotes, so --' closes an open quote first. {x' DELETE FROM
            // t --' } then loses x' and both braces, and the DELETE stands free.
            Put(One({u" --' }", u" }", u" */", u"", u" --'"}));
            break;
        case 7:
            // A byte-order mark where one reading sees a blank and another a name.
            Put(u"WITH a AS (SELECT 1)");
            Put(One({u" \uFEFF", u"\uFEFF", u" \uFEFF\uFEFF", u"\u00A0"}));
            Write(true);
            break;
        default:
            Put(u"WITH a AS (SELECT ");
            Expr(1);
            Put(u")");
            Sep();
            Write(true);
            break;
        }
        // What closes again what the hider opened, in the reading that saw it open.
        Sep();
        // In --' the quote ends the string for the reader that saw one open, while for the other
        // the two dashes make the tail a comment, so the write stays valid there.
        Put(One({u"--'", u"--*/", u"--\"", u"-- ]", u"--`", u"", u"/*'*/", u"--)"}));
    }

    // Anything at all: tokens of every kind one after the other.
    void Soup()
    {
        // Gives 2 to 13 tokens, fewer when the text fills up; one of them may be a whole write.
        const unsigned count = 2 + Pick(12);
        for (unsigned i = 0; i < count && !Full(); ++i) {
            switch (Pick(7)) {
            case 0:
                Put(One({u"SELECT", u"WITH", u"VALUES", u"FROM", u"WHERE", u"AS", u"DELETE", u"INSERT", u"INTO",
                    u"UPDATE", u"SET", u"RETURNING", u"TABLE", u"FINAL", u"NEXT", u"VALUE", u"FOR", u"t", u"1"}));
                break;
            case 1:
                Name();
                break;
            case 2:
                Literal();
                break;
            case 3:
                Comment();
                break;
            case 4:
                Put(One({u"(", u")", u",", u";", u".", u"*", u"=", u"'", u"\"", u"[", u"]", u"`", u"$", u":"}));
                break;
            case 5:
                Write();
                break;
            default:
                Variable();
                break;
            }
            Sep();
        }
    }

    // One of the characters that open or close something, somewhere in the text.
    void Mutate()
    {
        // The extra position is the one behind the last character, so 8 characters give 0 to 8.
        // From 256 characters on, ByteChoices spends two bytes here.
        const qsizetype at = m_out.isEmpty() ? 0 : qsizetype(Pick(unsigned(m_out.size() + 1)));
        m_out.insert(at,
            Text(One(
                {u"'", u"\"", u"`", u"[", u"]", u"--", u"/*", u"*/", u"$x(", u")", u";", u"\r", u"\u2028", u"\u0085",
                    u"\u000B", u"\\", u"\n", u"(", u":", u"{", u"}", u"{x ", u"\uFEFF", u"\U0001F600", u"\u0131"})));
    }

    Choices& m_choices;
    QString m_out;
};

} // namespace

QString StatementGrammar::Generate(Choices& choices)
{
    // A new Writer for each call means that only the state of the choices carries over from one
    // statement to the next.
    return Writer(choices).Statement();
}

} // namespace ledger::fuzzing
