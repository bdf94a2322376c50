#pragma once
// Reads one SQL statement as one engine's tokenizer does: where its comments, string literals,
// delimited names and variables begin and end, and which characters are blanks. The read-only
// check judges the lexemes it hands out, and a statement policy that reads them judges the
// statement the check judged, quote for quote.
//
//   SqlStatementReader reader(statement, SqlDialect::Sqlite);
//   SqlLexeme lexeme;
//   while (reader.Next(lexeme))
//       if (lexeme.kind == SqlLexemeKind::DelimitedName) names.append(reader.Value(lexeme));
//
// The lexemes cover the text without a gap, in order. The IBM i database nests `/* */`
// comments; SQLite knows `[name]`, `` `name` `` and TCL-style variables whose bracket takes
// quotes along (`$x(')`), ends a `--` comment at a line feed only, and reads U+FEFF that
// starts a token as a blank. A statement meant for an engine not known is read once per
// engine (Readings).

#include "ledger/ledger_export.h"
#include "ledger/sql_dialect.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace ledger {

enum class SqlLexemeKind : quint8 {
    Blank,         // a run of blanks
    Word,          // letters and digits of the engine's words, "." and "_" (a qualified name is one word)
    String,        // '...', a doubled quote being one quoted character
    DelimitedName, // "...", and SQLite's `...` and [...]
    Variable,      // SQLite's $name, @name, :name and #name, with their bracket
    LineComment,   // -- up to and with the character that ends it
    BlockComment,  // /* ... */
    Symbol,        // any other single character
};

struct SqlLexeme {
    SqlLexemeKind kind = SqlLexemeKind::Blank;
    qsizetype start = 0;
    qsizetype length = 0;
    // The character that opens a string or a delimited name: ', ", ` or [.
    char16_t quote = 0;
    // The IBM i database's Unicode delimited name, U&"...", whose \XXXX and \+XXXXXX are the
    // characters they number.
    bool unicodeEscapes = false;
    // False for a string, delimited name or block comment that the text ends inside.
    bool closed = true;
    // A line comment of the IBM i reading that stops at a line break other than a line feed,
    // with text behind that break before the next line feed: which characters end a line
    // there is not certain, so the rest of the line reads two ways. The break, else 0.
    char16_t uncertainBreak = 0;

    qsizetype End() const { return start + length; }
    bool operator==(const SqlLexeme&) const = default;
};

class LEDGER_EXPORT SqlStatementReader {
public:
    // The reading of one engine: SqlDialect::Db2ForI or SqlDialect::Sqlite. An engine not known
    // has no reading of its own (std::invalid_argument): read once per entry of Readings.
    SqlStatementReader(QStringView text, SqlDialect reading);

    // The next lexeme; false at the end of the text.
    bool Next(SqlLexeme& lexeme);

    QStringView Text(const SqlLexeme& lexeme) const { return m_text.mid(lexeme.start, lexeme.length); }
    // A string's or a delimited name's content as the engine reads it (quotes off, a doubled
    // quote as one, a Unicode name's escapes as their characters); any other lexeme's text.
    QString Value(const SqlLexeme& lexeme) const;

    // Every lexeme of the text.
    static QList<SqlLexeme> Read(QStringView text, SqlDialect reading);
    // The readings a statement for the dialect must pass: the dialect's own, or every one.
    static QList<SqlDialect> Readings(SqlDialect dialect);

    // The reading's blanks (at the start of a token) and word characters.
    static bool IsBlank(char16_t c, SqlDialect reading);
    static bool IsWordCharacter(char16_t c, SqlDialect reading);

    // A Unicode delimited name's content with its escapes as their characters.
    static QString UnicodeEscaped(QStringView content);

private:
    qsizetype SkipQuoted(qsizetype open, char16_t quote, bool& closed) const;
    qsizetype SkipLineComment(qsizetype from, char16_t& uncertainBreak) const;
    qsizetype SkipBlockComment(qsizetype from, bool& closed) const;
    qsizetype SkipVariable(qsizetype start) const;

    QStringView m_text;
    bool m_sqlite;
    qsizetype m_at = 0;
};

} // namespace ledger
