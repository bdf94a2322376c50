#include "ledger/read_only_sql_check.h"

#include <QStringView>

#include <array>
#include <vector>

namespace ledger {
namespace {

// The words that make a statement change something. Every statement that could start with
// one is refused by the first-word test already; inside a query they still mark a data-change
// table reference (INSERT ...), a procedure call or a command runner. Words that are common
// column names (LABEL, COMMENT) are left out: a query names them all the time.
constexpr const char* ForbiddenWordTexts[] = {
    "INSERT",
    "UPDATE",
    "DELETE",
    "MERGE",
    "TRUNCATE",
    "CREATE",
    "ALTER",
    "DROP",
    "RENAME",
    "GRANT",
    "DECLARE",
    "BEGIN",
    "REVOKE",
    "CALL",
    "EXECUTE",
    "LOCK",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT",
    "SET",
    "RELEASE",
    "INTO",
    "REFRESH",
    "ALLOCATE",
    "PROCEDURE",
    "DO",
    "QCMDEXC",
    "QSYS2.QCMDEXC",
    // SQLite's INSERT, UPDATE and DELETE hand rows back with it, and that is what makes a
    // driver run a WITH that writes as if it were a query.
    "RETURNING",
};

// Routines a query can call that act outside it. A name followed by "(" is looked up here by
// its last part, so every schema, quoting and naming style of the same routine matches.
struct Routine {
    bool family; // the name is the beginning of every routine of a family
    const char* name;
};

// clang-format off
constexpr Routine ForbiddenRoutineTable[] = {
    {false, "QCMDEXC"},              // runs any CL command (QSYS2, QSYS, *LIBL, quoted or slashed)
    {true,  "HTTP"},                 // QSYS2 HTTP_GET ..., SYSTOOLS HTTPGETCLOB ..., HTTPHEAD: a request to any address
    {true,  "IFS_WRITE"},            // writes a stream file in the integrated file system
    {false, "GENERATE_SPREADSHEET"}, // writes a spreadsheet into the integrated file system
    {false, "GENERATE_PDF"},         // writes a PDF into the integrated file system
    {false, "SEND_EMAIL"},           // mails whatever it is given
    {false, "CHANGE_USER_PROFILE"},  // changes user profiles
    {false, "SEND_MESSAGE"},         // sends a message to a message queue
    {true,  "MQSEND"},               // the MQ functions put messages on a queue manager's queues...
    {true,  "MQRECEIVE"},            // ...take them off...
    {true,  "MQREAD"},               // ...read them...
    {true,  "MQPUBLISH"},            // ...and publish and subscribe
    {true,  "MQSUBSCRIBE"},
    {true,  "MQUNSUBSCRIBE"},
    {true,  "SEND_DATA_QUEUE"},      // the data queue services write, take off and clear entries
    {true,  "RECEIVE_DATA_QUEUE"},
    {true,  "CLEAR_DATA_QUEUE"},
    {false, "LOAD_EXTENSION"},       // SQLite: loads a library and runs its code
    {false, "FTS3_TOKENIZER"},       // SQLite: installs a pointer as a tokenizer's code
};
// clang-format on
// Two phrases complete the list: NEXT VALUE FOR advances a sequence, and FINAL, OLD or NEW
// TABLE (...) is a data-change table reference that runs the statement inside the brackets.

// Invariant upper case of one UTF-16 unit, with a short way for ASCII.
inline char16_t Upper(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    return QChar(c).toUpper().unicode();
}

QString UpperText(QStringView text)
{
    QString upper(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        upper[i] = QChar(Upper(text[i].unicode()));
    return upper;
}

bool StartsWithUpper(QStringView text, QLatin1String prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (Upper(text[i].unicode()) != char16_t(uchar(prefix.data()[i])))
            return false;
    }
    return true;
}

bool EqualsUpper(QStringView text, QLatin1String entry)
{
    return text.size() == entry.size() && StartsWithUpper(text, entry);
}

// Words by length, so that most words of a statement are turned away by their length alone.
class WordSet {
public:
    template <size_t N>
    explicit WordSet(const char* const (&words)[N])
    {
        for (const char* word : words) {
            const QLatin1String entry(word);
            if (size_t(entry.size()) >= m_byLength.size())
                m_byLength.resize(entry.size() + 1);
            m_byLength[entry.size()].append(entry);
        }
    }

    // The entry the word is, upper-cased, or an empty view.
    QLatin1String Find(QStringView word) const
    {
        if (size_t(word.size()) >= m_byLength.size())
            return {};
        for (const QLatin1String& entry : m_byLength[word.size()]) {
            if (EqualsUpper(word, entry))
                return entry;
        }
        return {};
    }

private:
    std::vector<QList<QLatin1String>> m_byLength;
};

const WordSet& ForbiddenWordSet()
{
    static const WordSet set(ForbiddenWordTexts);
    return set;
}

bool MatchesForbiddenRoutine(QStringView name)
{
    for (const Routine& routine : ForbiddenRoutineTable) {
        const QLatin1String entry(routine.name);
        if (routine.family ? StartsWithUpper(name, entry) : EqualsUpper(name, entry))
            return true;
    }
    return false;
}

QStringView TrimDots(QStringView word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && word[start] == u'.')
        ++start;
    while (end > start && word[end - 1] == u'.')
        --end;
    return word.mid(start, end - start);
}

inline bool IsBlank(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return QChar(c).isSpace();
}

// Every character that some convention of reading lines takes for the end of one, besides the
// line feed: CR, VT, FF, the file, group and record separators, NEL, U+2028 and U+2029.
inline bool IsOtherLineBreak(char16_t c)
{
    return c == 0x0B || c == 0x0C || c == 0x0D || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// SQLite's identifier characters: ASCII letters and digits, "_", "$" and every character
// beyond ASCII (SQLite reads UTF-8, and every byte of a character beyond ASCII is one of them).
inline bool IsSqliteIdChar(char16_t c)
{
    if (c >= 0x80)
        return true;
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}

inline bool IsAsciiBlank(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

enum class Reading { Db2ForI, Sqlite };

enum class Verdict { Pass, Empty, Several, NotAQuery, Forbidden };

struct Outcome {
    Verdict verdict;
    QString word;
};

// One reading of a statement, in a single walk: comments and quoted text are passed over as
// the engine does, and every word, delimited name and bracket is judged as it comes, with the
// two before it at hand for the phrases and calls. Nothing is kept per word.
class StatementReader {
public:
    StatementReader(QStringView text, Reading reading)
        : m_text(text)
        , m_sqlite(reading == Reading::Sqlite)
    {
    }

    Outcome Read()
    {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while (i < n && !m_several) {
            const char16_t c = m_text[i].unicode();
            const char16_t next = i + 1 < n ? m_text[i + 1].unicode() : 0;
            if (c == u'-' && next == u'-') {
                i = SkipLineComment(i + 2);
            } else if (c == u'/' && next == u'*') {
                i = SkipBlockComment(i + 2);
            } else if (c == u'\'') {
                // A string: nothing of it counts, but it stands between what is around it.
                i = SkipQuoted(i, c);
                Push({Kind::Other});
            } else if (c == u'"' || (m_sqlite && c == u'`')) {
                qsizetype close = n;
                const qsizetype end = SkipQuoted(i, c, &close);
                Push({Kind::Delimited, NoTag, i + 1, close - i - 1, c});
                i = end;
            } else if (m_sqlite && c == u'[') {
                // No escape inside: the first "]" closes it.
                const qsizetype close = m_text.indexOf(u']', i + 1);
                const qsizetype end = close < 0 ? n : close + 1;
                Push({Kind::Delimited, NoTag, i + 1, (close < 0 ? n : close) - i - 1, c});
                i = end;
            } else if (m_sqlite && (c == u'$' || c == u'@' || c == u':' || c == u'#')) {
                i = SkipVariable(i);
                Content();
                Push({Kind::Other});
            } else if (IsWordStart(c)) {
                const qsizetype start = i;
                ++i;
                while (i < n && IsWordPart(m_text[i].unicode(), m_text[i - 1].unicode()))
                    ++i;
                Content();
                Push({Kind::Word, TagOf(m_text.mid(start, i - start)), start, i - start});
            } else if (IsBlank(c)) {
                ++i;
            } else {
                Content();
                if (c == u';')
                    m_semicolon = true;
                Push({c == u'(' ? Kind::Open : Kind::Other});
                ++i;
            }
        }
        if (m_several)
            return {Verdict::Several, QString()};
        if (!m_content || !m_haveFirstWord)
            return {Verdict::Empty, QString()};
        if (!m_firstIsQuery)
            return {Verdict::NotAQuery, m_firstWord};
        if (!m_forbidden.isNull())
            return {Verdict::Forbidden, m_forbidden};
        return {Verdict::Pass, QString()};
    }

private:
    enum class Kind : quint8 { None, Word, Delimited, Open, Other };
    // The words of the phrases that change something without a forbidden word of their own.
    enum Tag : quint8 { NoTag, NextTag, ValueTag, ForTag, ChangeTableTag, TableTag };

    struct Lexeme {
        Kind kind = Kind::None;
        Tag tag = NoTag;
        qsizetype start = 0;
        qsizetype length = 0;
        char16_t quote = 0;
    };

    // The words of the check: letters and digits of every script, "." and "_" (a qualified
    // name is one word). SQLite reads "$" inside a name and every character beyond ASCII as
    // part of it, so its reading does too; a "$" that starts a token starts a variable.
    bool IsWordStart(char16_t c) const
    {
        if (c < 0x80)
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
                || c == u'_';
        if (m_sqlite)
            return true;
        const QChar ch(c);
        return ch.isLetter() || ch.isDigit();
    }

    bool IsWordPart(char16_t c, char16_t previous) const
    {
        if (m_sqlite && c == u'$')
            return IsSqliteIdChar(previous);
        return IsWordStart(c);
    }

    static Tag TagOf(QStringView word)
    {
        switch (word.size()) {
        case 3:
            if (EqualsUpper(word, QLatin1String("FOR")))
                return ForTag;
            if (EqualsUpper(word, QLatin1String("OLD")) || EqualsUpper(word, QLatin1String("NEW")))
                return ChangeTableTag;
            return NoTag;
        case 4:
            return EqualsUpper(word, QLatin1String("NEXT")) ? NextTag : NoTag;
        case 5:
            if (EqualsUpper(word, QLatin1String("VALUE")))
                return ValueTag;
            if (EqualsUpper(word, QLatin1String("FINAL")))
                return ChangeTableTag;
            if (EqualsUpper(word, QLatin1String("TABLE")))
                return TableTag;
            return NoTag;
        default:
            return NoTag;
        }
    }

    // A character outside comments and quoted text that is not a blank: the statement is not
    // empty, and after a semicolon it is a second statement.
    void Content()
    {
        m_content = true;
        if (m_semicolon)
            m_several = true;
    }

    // Past the quoted text that opens at `open`; `close`, when given, gets the position of the
    // closing quote (the end of the text when there is none).
    qsizetype SkipQuoted(qsizetype open, char16_t quote, qsizetype* close = nullptr) const
    {
        const qsizetype n = m_text.size();
        qsizetype i = open + 1;
        while (true) {
            const qsizetype found = m_text.indexOf(QChar(quote), i);
            if (found < 0) {
                if (close)
                    *close = n;
                return n;
            }
            if (found + 1 < n && m_text[found + 1].unicode() == quote) {
                i = found + 2; // a doubled quote is one quoted character
                continue;
            }
            if (close)
                *close = found;
            return found + 1;
        }
    }

    // After "--". SQLite ends the comment at a line feed and nowhere else. The IBM i database
    // ends it at the end of the line, but which characters end a line there is not certain
    // beyond the line feed: a comment with text behind another line break before the next line
    // feed reads two ways, and is refused naming that break.
    qsizetype SkipLineComment(qsizetype from)
    {
        const qsizetype n = m_text.size();
        if (m_sqlite) {
            const qsizetype feed = m_text.indexOf(u'\n', from);
            return feed < 0 ? n : feed + 1;
        }
        for (qsizetype i = from; i < n; ++i) {
            const char16_t c = m_text[i].unicode();
            if (c == u'\n')
                return i + 1;
            if (!IsOtherLineBreak(c))
                continue;
            for (qsizetype j = i + 1; j < n && m_text[j] != u'\n'; ++j) {
                if (!IsBlank(m_text[j].unicode()) && !IsOtherLineBreak(m_text[j].unicode())) {
                    Refuse(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
                    break;
                }
            }
            return i + 1;
        }
        return n;
    }

    // After "/*". SQLite ends the comment at the first "*/"; the IBM i database nests them.
    // A comment that is never closed runs to the end.
    qsizetype SkipBlockComment(qsizetype from) const
    {
        const qsizetype n = m_text.size();
        if (!m_sqlite) {
            int depth = 1;
            for (qsizetype i = from; i + 1 < n;) {
                const char16_t c = m_text[i].unicode();
                const char16_t next = m_text[i + 1].unicode();
                if (c == u'/' && next == u'*') {
                    ++depth;
                    i += 2;
                } else if (c == u'*' && next == u'/') {
                    i += 2;
                    if (--depth == 0)
                        return i;
                } else {
                    ++i;
                }
            }
            return n;
        }
        const qsizetype close = m_text.indexOf(QLatin1String("*/"), from);
        return close < 0 ? n : close + 2;
    }

    // SQLite's variables ($name, @name, :name, #name), as its tokenizer reads them: a name may
    // go on with "::" and end in a bracket that takes everything up to ")" or a blank, quotes
    // and comment marks included.
    qsizetype SkipVariable(qsizetype start) const
    {
        const qsizetype n = m_text.size();
        int nameLength = 0;
        qsizetype i = start + 1;
        for (; i < n; ++i) {
            const char16_t c = m_text[i].unicode();
            if (c == 0)
                break;
            if (IsSqliteIdChar(c)) {
                ++nameLength;
            } else if (c == u'(' && nameLength > 0) {
                do {
                    ++i;
                } while (i < n && m_text[i] != QChar(0) && !IsAsciiBlank(m_text[i].unicode()) && m_text[i] != u')');
                if (i < n && m_text[i] == u')')
                    ++i;
                return i;
            } else if (c == u':' && i + 1 < n && m_text[i + 1] == u':') {
                ++i;
            } else {
                break;
            }
        }
        return i;
    }

    void Push(const Lexeme& lexeme)
    {
        if (lexeme.kind == Kind::Word && !m_haveFirstWord) {
            m_haveFirstWord = true;
            m_firstWord = UpperText(Text(lexeme));
            m_firstIsQuery = ReadOnlySqlCheck::QueryStartWords().contains(m_firstWord);
        }
        if (m_forbidden.isNull())
            Judge(lexeme);
        m_before = m_last;
        m_last = lexeme;
    }

    QStringView Text(const Lexeme& lexeme) const { return m_text.mid(lexeme.start, lexeme.length); }

    // A delimited name as the engine reads it: a doubled quote is one.
    QString DelimitedName(const Lexeme& lexeme) const
    {
        QString name = UpperText(Text(lexeme));
        if (lexeme.quote != u'[')
            name.replace(QString(2, QChar(lexeme.quote)), QString(QChar(lexeme.quote)));
        return name;
    }

    void Judge(const Lexeme& lexeme)
    {
        if (lexeme.kind == Kind::Word) {
            const QStringView word = Text(lexeme);
            QLatin1String hit = ForbiddenWordSet().Find(word);
            // A dot stuck to a name (".QCMDEXC", "QSYS2.") does not hide it.
            const QStringView name = TrimDots(word);
            if (hit.isEmpty() && name.size() != word.size())
                hit = ForbiddenWordSet().Find(name);
            if (!hit.isEmpty())
                Refuse(QString(hit));
            else if (lexeme.tag == ForTag && m_last.tag == ValueTag && m_before.tag == NextTag)
                Refuse(QStringLiteral("NEXT VALUE FOR"));
            return;
        }
        if (lexeme.kind != Kind::Open)
            return;
        if (m_last.tag == TableTag && m_before.tag == ChangeTableTag) {
            Refuse(UpperText(Text(m_before)) + QStringLiteral(" TABLE"));
            return;
        }
        // A call: the name before the bracket, bare or delimited, judged by its last part.
        if (m_last.kind == Kind::Word) {
            const QStringView name = TrimDots(Text(m_last));
            const qsizetype dot = name.lastIndexOf(u'.');
            const QStringView routine = dot < 0 ? name : name.mid(dot + 1);
            if (!ForbiddenWordSet().Find(routine).isEmpty() || MatchesForbiddenRoutine(routine))
                Refuse(UpperText(name));
        } else if (m_last.kind == Kind::Delimited) {
            const QString routine = DelimitedName(m_last);
            if (!ForbiddenWordSet().Find(routine).isEmpty() || MatchesForbiddenRoutine(routine))
                Refuse(routine);
        }
    }

    void Refuse(QString word)
    {
        if (m_forbidden.isNull())
            m_forbidden = std::move(word);
    }

    QStringView m_text;
    bool m_sqlite;
    bool m_content = false;
    bool m_semicolon = false;
    bool m_several = false;
    bool m_haveFirstWord = false;
    bool m_firstIsQuery = false;
    QString m_firstWord;
    QString m_forbidden; // null until the first thing that is
    Lexeme m_last;
    Lexeme m_before;
};

SqlCheckResult ResultOf(const Outcome& outcome)
{
    switch (outcome.verdict) {
    case Verdict::Pass:
        return SqlCheckResult::Success();
    case Verdict::Empty:
        return SqlCheckResult::Fail(ReadOnlySqlCheck::EmptyStatementMessage());
    case Verdict::Several:
        return SqlCheckResult::Fail(ReadOnlySqlCheck::SeveralStatementsMessage());
    case Verdict::NotAQuery:
        return SqlCheckResult::Fail(ReadOnlySqlCheck::NotAQueryMessage(outcome.word));
    case Verdict::Forbidden:
        return SqlCheckResult::Fail(ReadOnlySqlCheck::ForbiddenWordMessage(outcome.word));
    }
    return SqlCheckResult::Fail(ReadOnlySqlCheck::EmptyStatementMessage());
}

QStringList ListOf(bool family)
{
    QStringList names;
    for (const Routine& routine : ForbiddenRoutineTable) {
        if (routine.family == family)
            names.append(QString::fromLatin1(routine.name));
    }
    return names;
}

} // namespace

SqlCheckResult::SqlCheckResult(bool isAllowed, QString message, bool isReadOnly)
    : m_isAllowed(isAllowed)
    , m_message(message.isNull() ? QStringLiteral("") : std::move(message))
    , m_isReadOnly(isReadOnly)
{
}

const SqlCheckResult& SqlCheckResult::Success()
{
    static const SqlCheckResult success(true, QString(), true);
    return success;
}

SqlCheckResult SqlCheckResult::Fail(QString message)
{
    return SqlCheckResult(false, std::move(message), false);
}

QString SqlCheckResult::ToString() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    return QStringLiteral("SqlCheckResult { IsAllowed = ") + flag(m_isAllowed) + QStringLiteral(", Message = ")
        + m_message + QStringLiteral(", IsReadOnly = ") + flag(m_isReadOnly) + QStringLiteral(" }");
}

const QStringList& ReadOnlySqlCheck::QueryStartWords()
{
    static const QStringList words{QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES")};
    return words;
}

const QStringList& ReadOnlySqlCheck::ForbiddenWords()
{
    static const QStringList words = [] {
        QStringList list;
        for (const char* word : ForbiddenWordTexts)
            list.append(QString::fromLatin1(word));
        return list;
    }();
    return words;
}

const QStringList& ReadOnlySqlCheck::ForbiddenRoutines()
{
    static const QStringList names = ListOf(false);
    return names;
}

const QStringList& ReadOnlySqlCheck::ForbiddenRoutinePrefixes()
{
    static const QStringList names = ListOf(true);
    return names;
}

bool ReadOnlySqlCheck::IsForbiddenRoutine(QStringView name)
{
    return MatchesForbiddenRoutine(name);
}

const QString& ReadOnlySqlCheck::EmptyStatementMessage()
{
    static const QString text = QStringLiteral("The statement is empty: enter a query.");
    return text;
}

const QString& ReadOnlySqlCheck::SeveralStatementsMessage()
{
    static const QString text
        = QStringLiteral("Only one statement can run at a time; remove everything behind the first semicolon.");
    return text;
}

QString ReadOnlySqlCheck::NotAQueryMessage(const QString& firstWord)
{
    return u'\'' + firstWord
        + QStringLiteral("' is not a query: only a statement which starts with SELECT, WITH or VALUES can run.");
}

QString ReadOnlySqlCheck::ForbiddenWordMessage(const QString& word)
{
    return QStringLiteral("The statement uses '") + word
        + QStringLiteral("', which can alter data on the host; only read-only queries can run.");
}

SqlCheckResult ReadOnlySqlCheck::Check(const QString& statement)
{
    return Check(statement, SqlDialect::Any);
}

SqlCheckResult ReadOnlySqlCheck::Check(const QString& statement, SqlDialect dialect)
{
    const QStringView text(statement);
    // The IBM i database first: where both readings refuse, its reason is the one told.
    if (dialect != SqlDialect::Sqlite) {
        const Outcome outcome = StatementReader(text, Reading::Db2ForI).Read();
        if (outcome.verdict != Verdict::Pass || dialect == SqlDialect::Db2ForI)
            return ResultOf(outcome);
    }
    return ResultOf(StatementReader(text, Reading::Sqlite).Read());
}

} // namespace ledger
