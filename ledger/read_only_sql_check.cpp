#include "ledger/read_only_sql_check.h"

#include "ledger/sql_statement_reader.h"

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

enum class Verdict { Pass, Empty, Several, NotAQuery, Forbidden };

struct Outcome {
    Verdict verdict;
    QString word;
};

// One reading of a statement, in a single walk over the lexemes of the engine's reader: every
// word, delimited name and bracket is judged as it comes, with the two before it at hand for
// the phrases and calls. Nothing is kept per word.
class StatementJudge {
public:
    StatementJudge(QStringView text, SqlDialect reading)
        : m_reader(text, reading)
    {
    }

    Outcome Read()
    {
        SqlLexeme lexeme;
        while (!m_several && m_reader.Next(lexeme)) {
            switch (lexeme.kind) {
            case SqlLexemeKind::Blank:
            case SqlLexemeKind::BlockComment:
                break;
            case SqlLexemeKind::LineComment:
                if (lexeme.uncertainBreak != 0)
                    Refuse(QStringLiteral("U+%1").arg(uint(lexeme.uncertainBreak), 4, 16, QLatin1Char('0')).toUpper());
                break;
            case SqlLexemeKind::String:
                // A string: nothing of it counts, but it stands between what is around it.
                Push({Kind::Other});
                break;
            case SqlLexemeKind::DelimitedName:
                Push({Kind::Delimited, NoTag, lexeme});
                break;
            case SqlLexemeKind::Variable:
                Content();
                Push({Kind::Other});
                break;
            case SqlLexemeKind::Word:
                Content();
                Push({Kind::Word, TagOf(m_reader.Text(lexeme)), lexeme});
                break;
            case SqlLexemeKind::Symbol: {
                Content();
                const char16_t c = m_reader.Text(lexeme)[0].unicode();
                if (c == u';')
                    m_semicolon = true;
                Push({c == u'(' ? Kind::Open : Kind::Other});
                break;
            }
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

    struct Judged {
        Kind kind = Kind::None;
        Tag tag = NoTag;
        SqlLexeme lexeme = {};
    };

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

    void Push(const Judged& judged)
    {
        if (judged.kind == Kind::Word && !m_haveFirstWord) {
            m_haveFirstWord = true;
            m_firstWord = UpperText(Text(judged));
            m_firstIsQuery = ReadOnlySqlCheck::QueryStartWords().contains(m_firstWord);
        }
        if (m_forbidden.isNull())
            Judge(judged);
        m_before = m_last;
        m_last = judged;
    }

    QStringView Text(const Judged& judged) const { return m_reader.Text(judged.lexeme); }

    void Judge(const Judged& judged)
    {
        if (judged.kind == Kind::Word) {
            const QStringView word = Text(judged);
            QLatin1String hit = ForbiddenWordSet().Find(word);
            // A dot stuck to a name (".QCMDEXC", "QSYS2.") does not hide it.
            const QStringView name = TrimDots(word);
            if (hit.isEmpty() && name.size() != word.size())
                hit = ForbiddenWordSet().Find(name);
            if (!hit.isEmpty())
                Refuse(QString(hit));
            else if (judged.tag == ForTag && m_last.tag == ValueTag && m_before.tag == NextTag)
                Refuse(QStringLiteral("NEXT VALUE FOR"));
            return;
        }
        if (judged.kind != Kind::Open)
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
            const QString routine = UpperText(m_reader.Value(m_last.lexeme));
            if (!ForbiddenWordSet().Find(routine).isEmpty() || MatchesForbiddenRoutine(routine))
                Refuse(routine);
        }
    }

    void Refuse(QString word)
    {
        if (m_forbidden.isNull())
            m_forbidden = std::move(word);
    }

    SqlStatementReader m_reader;
    bool m_content = false;
    bool m_semicolon = false;
    bool m_several = false;
    bool m_haveFirstWord = false;
    bool m_firstIsQuery = false;
    QString m_firstWord;
    QString m_forbidden; // null until the first thing that is
    Judged m_last;
    Judged m_before;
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
        const Outcome outcome = StatementJudge(text, SqlDialect::Db2ForI).Read();
        if (outcome.verdict != Verdict::Pass || dialect == SqlDialect::Db2ForI)
            return ResultOf(outcome);
    }
    return ResultOf(StatementJudge(text, SqlDialect::Sqlite).Read());
}

} // namespace ledger
