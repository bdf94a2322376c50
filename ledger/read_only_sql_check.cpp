#include "ledger/read_only_sql_check.h"

#include "ledger/sql_statement_reader.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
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
    "ABORT", // SQLite's conflict clause of a write
    "REVOKE",
    "CALL",
    "EXECUTE",
    "LOCK",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT",
    "SET",
    "REINDEX",
    "INTO",
    "REFRESH",
    "ALLOCATE",
    "PROCEDURE",
    "GO", // the end of a batch of statements in many tools
    "QCMDEXC",
    "QSYS2.QCMDEXC",
    // SQLite's INSERT, UPDATE and DELETE hand rows back with it, and that is what makes a
    // driver run a WITH that writes as if it were a query.
    "RETURNING",
    // The IBM i services' switch that resets the system's statistics as they are read.
    "RESET_STATISTICS",
    // A Unicode delimited name of the IBM i database read with an escape character of its own:
    // read as the name it spells only with the backslash.
    "UESCAPE",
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
    {false, "BLOB_EXPORT"},          // the SQLite ODBC driver: writes a blob to any file
    {false, "BLOB_IMPORT"},          // the SQLite ODBC driver: reads any file
    {false, "SPOOLED_FILE_DATA"},    // copies a spooled file into a table in QTEMP
};

// The schemas of the IBM i system services. A routine of theirs called with parentheses must
// be one of the services below, which read and change nothing; their catalogue views are read
// as tables, without parentheses.
constexpr const char* ServiceSchemas[] = {"QSYS2", "SYSTOOLS", "SYSIBM", "SYSIBMADM", "SYSPROC", "QSYS"};

struct Service {
    const char* name;
    // The service's first parameter resets what it reports: every argument must be named (and
    // RESET_STATISTICS is a forbidden word).
    bool namedArgumentsOnly;
};

constexpr Service ReadOnlyServices[] = {
    {"ACTIVE_JOB_INFO", true},
    {"SYSTEM_STATUS", true},
    {"MEMORY_POOL", true},
    {"SYSTEM_ACTIVITY_INFO", false},
    {"OBJECT_STATISTICS", false},
    {"IFS_OBJECT_STATISTICS", false},
    {"JOBLOG_INFO", false},
    {"JOB_INFO", false},
    {"GET_JOB_INFO", false},
    {"JOB_LOCK_INFO", false},
    {"STACK_INFO", false},
    {"LIBRARY_INFO", false},
    {"SPOOLED_FILE_INFO", false},
    {"OUTPUT_QUEUE_ENTRIES", false},
    {"DATA_AREA_INFO", false},
    {"DATA_QUEUE_ENTRIES", false},
    {"MESSAGE_QUEUE_INFO", false},
    {"DISPLAY_JOURNAL", false},
    {"PARSE_STATEMENT", false},
    {"SQL_CHECK_AUTHORITY", false},
    {"DELIMIT_NAME", false},
    {"BASE64_ENCODE", false},
    {"BASE64_DECODE", false},
    {"BASE64ENCODE", false},
    {"BASE64DECODE", false},
    {"URLENCODE", false},
    {"URLDECODE", false},
    {"SPLIT", false},
};
// clang-format on
// Two phrases complete the list: NEXT VALUE FOR advances a sequence, and FINAL, OLD or NEW
// TABLE (...) is a data-change table reference that runs the statement inside the brackets.

// Upper case of one UTF-16 unit: invariant, or ASCII only (SQLite compares its keywords and
// function names in ASCII, so a dotless i is no I there).
inline char16_t Upper(char16_t c, bool ascii = false)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    return ascii ? c : QChar(c).toUpper().unicode();
}

QString UpperText(QStringView text, bool ascii = false)
{
    QString upper(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        upper[i] = QChar(Upper(text[i].unicode(), ascii));
    return upper;
}

bool StartsWithUpper(QStringView text, QLatin1String prefix, bool ascii = false)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (Upper(text[i].unicode(), ascii) != char16_t(uchar(prefix.data()[i])))
            return false;
    }
    return true;
}

bool EqualsUpper(QStringView text, QLatin1String entry, bool ascii = false)
{
    return text.size() == entry.size() && StartsWithUpper(text, entry, ascii);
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
    QLatin1String Find(QStringView word, bool ascii = false) const
    {
        if (size_t(word.size()) >= m_byLength.size())
            return {};
        for (const QLatin1String& entry : m_byLength[word.size()]) {
            if (EqualsUpper(word, entry, ascii))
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

bool MatchesForbiddenRoutine(QStringView name, bool ascii = false)
{
    for (const Routine& routine : ForbiddenRoutineTable) {
        const QLatin1String entry(routine.name);
        if (routine.family ? StartsWithUpper(name, entry, ascii) : EqualsUpper(name, entry, ascii))
            return true;
    }
    return false;
}

bool IsServiceSchema(QStringView schema, bool ascii)
{
    return std::any_of(std::begin(ServiceSchemas), std::end(ServiceSchemas),
        [&](const char* entry) { return EqualsUpper(schema, QLatin1String(entry), ascii); });
}

const Service* FindService(QStringView name, bool ascii)
{
    for (const Service& service : ReadOnlyServices) {
        if (EqualsUpper(name, QLatin1String(service.name), ascii))
            return &service;
    }
    return nullptr;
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
// word, delimited name and bracket is judged as it comes, with the few before it at hand for
// the phrases and calls. Nothing is kept per word.
class StatementJudge {
public:
    // escapeBrace: the text holds a brace the driver would take for an escape clause.
    StatementJudge(QStringView text, SqlDialect reading, bool escapeBrace)
        : m_reader(text, reading)
        , m_escapeBrace(escapeBrace)
        , m_ascii(reading == SqlDialect::Sqlite)
    {
    }

    Outcome Read()
    {
        // What the driver would rewrite before the engine reads it is not what is read here.
        if (m_escapeBrace)
            Refuse(QStringLiteral("{"));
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
                Push({Kind::Other, NoTag, lexeme});
                break;
            case SqlLexemeKind::DelimitedName:
                Push({Kind::Delimited, NoTag, lexeme});
                break;
            case SqlLexemeKind::Variable:
                Content();
                Push({Kind::Other, NoTag, lexeme});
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
                Push({c == u'(' ? Kind::Open : c == u')' ? Kind::Close : Kind::Symbol, NoTag, lexeme});
                break;
            }
            }
        }
        // A verb that may also name a function, with nothing after it.
        if (!m_pendingVerb.isNull())
            Refuse(m_pendingVerb);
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
    enum class Kind : quint8 { None, Word, Delimited, Open, Close, Symbol, Other };
    // The words of the phrases that change something without a forbidden word of their own.
    enum Tag : quint8 { NoTag, NextTag, ValueTag, ForTag, ChangeTableTag, TableTag, UseTag, AndTag, KeepTag };

    struct Judged {
        Kind kind = Kind::None;
        Tag tag = NoTag;
        SqlLexeme lexeme = {};
    };

    // A call of a service whose every argument must be named, while its brackets are open.
    struct NamedCall {
        int depth = 0; // the bracket depth inside the call
        int step = 0;  // at an argument's start: 0; after its name 1; after "=" 2; named: 3
        QString service;
    };

    Tag TagOf(QStringView word) const
    {
        switch (word.size()) {
        case 3:
            if (EqualsUpper(word, QLatin1String("FOR"), m_ascii))
                return ForTag;
            if (EqualsUpper(word, QLatin1String("OLD"), m_ascii) || EqualsUpper(word, QLatin1String("NEW"), m_ascii))
                return ChangeTableTag;
            if (EqualsUpper(word, QLatin1String("USE"), m_ascii))
                return UseTag;
            if (EqualsUpper(word, QLatin1String("AND"), m_ascii))
                return AndTag;
            return NoTag;
        case 4:
            if (EqualsUpper(word, QLatin1String("KEEP"), m_ascii))
                return KeepTag;
            return EqualsUpper(word, QLatin1String("NEXT"), m_ascii) ? NextTag : NoTag;
        case 5:
            if (EqualsUpper(word, QLatin1String("VALUE"), m_ascii))
                return ValueTag;
            if (EqualsUpper(word, QLatin1String("FINAL"), m_ascii))
                return ChangeTableTag;
            if (EqualsUpper(word, QLatin1String("TABLE"), m_ascii))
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
            m_firstWord = UpperText(Text(judged), m_ascii);
            m_firstIsQuery = ReadOnlySqlCheck::QueryStartWords().contains(m_firstWord);
        }
        if (!m_pendingVerb.isNull()) {
            // INSERT and TRUNCATE are also the IBM i database's string and number functions:
            // a call of one is no verb.
            if (judged.kind != Kind::Open)
                Refuse(m_pendingVerb);
            m_pendingVerb = QString();
        } else if (m_forbidden.isNull()) {
            Judge(judged);
        }
        Follow(judged);
        m_third = m_before;
        m_before = m_last;
        m_last = judged;
    }

    QStringView Text(const Judged& judged) const { return m_reader.Text(judged.lexeme); }

    bool IsSymbol(const Judged& judged, char16_t c) const
    {
        return (judged.kind == Kind::Symbol || judged.kind == Kind::Open || judged.kind == Kind::Close)
            && Text(judged)[0] == QChar(c);
    }

    bool IsVerbFunction(QLatin1String word) const
    {
        return word == QLatin1String("INSERT") || word == QLatin1String("TRUNCATE");
    }

    void Judge(const Judged& judged)
    {
        if (judged.kind == Kind::Word) {
            const QStringView word = Text(judged);
            QLatin1String hit = ForbiddenWordSet().Find(word, m_ascii);
            // A dot stuck to a name (".QCMDEXC", "QSYS2.") does not hide it.
            const QStringView name = TrimDots(word);
            if (hit.isEmpty() && name.size() != word.size())
                hit = ForbiddenWordSet().Find(name, m_ascii);
            if (!hit.isEmpty() && IsVerbFunction(hit) && name.size() == word.size())
                m_pendingVerb = QString(hit);
            else if (!hit.isEmpty())
                Refuse(QString(hit));
            else if (judged.tag == ForTag && m_last.tag == ValueTag && m_before.tag == NextTag)
                Refuse(QStringLiteral("NEXT VALUE FOR"));
            else if (judged.tag == KeepTag && m_last.tag == AndTag && m_before.tag == UseTag)
                Refuse(QStringLiteral("USE AND KEEP")); // a lock clause: rows held locked until commit
            return;
        }
        if (judged.kind == Kind::Symbol) {
            // An escape clause of ODBC, which a driver rewrites before the engine sees the text.
            if (IsSymbol(judged, u'{') || IsSymbol(judged, u'}'))
                Refuse(Text(judged).toString());
            return;
        }
        if (judged.kind != Kind::Open)
            return;
        if (m_last.tag == TableTag && m_before.tag == ChangeTableTag) {
            Refuse(UpperText(Text(m_before), m_ascii) + QStringLiteral(" TABLE"));
            return;
        }
        JudgeCall();
    }

    // A call: the name before the bracket, bare or delimited, judged by its last part, and by
    // its schema when that is one of the system services'.
    void JudgeCall()
    {
        QString routine;
        QString shown;
        QString schema;
        if (m_last.kind == Kind::Word) {
            const QStringView word = Text(m_last);
            const QStringView name = TrimDots(word);
            const qsizetype dot = name.lastIndexOf(u'.');
            routine = (dot < 0 ? name : name.mid(dot + 1)).toString();
            shown = UpperText(name, m_ascii);
            if (dot > 0)
                schema = name.left(dot).toString();
            else if (word.startsWith(u'.'))
                schema = NameOf(m_before);
            else
                schema = SchemaBefore();
        } else if (m_last.kind == Kind::Delimited) {
            routine = m_reader.Value(m_last.lexeme);
            shown = UpperText(routine, m_ascii);
            schema = SchemaBefore();
        } else {
            return;
        }
        if (!ForbiddenWordSet().Find(routine, m_ascii).isEmpty() || MatchesForbiddenRoutine(routine, m_ascii)) {
            Refuse(m_last.kind == Kind::Word ? shown : UpperText(routine, m_ascii));
            return;
        }
        const Service* service = FindService(routine, m_ascii);
        if (!schema.isEmpty() && IsServiceSchema(schema, m_ascii) && service == nullptr) {
            Refuse(UpperText(schema, m_ascii) + u'.' + UpperText(routine, m_ascii));
            return;
        }
        if (service != nullptr && service->namedArgumentsOnly)
            m_namedCalls.append({m_depth + 1, 0, QString::fromLatin1(service->name)});
    }

    // The schema before a routine's name that stands apart from it: QSYS2. X, QSYS2 . "X",
    // "QSYS2"."X", QSYS2/X.
    QString SchemaBefore() const
    {
        if (IsSymbol(m_before, u'/'))
            return NameOf(m_third);
        if (m_before.kind == Kind::Word && Text(m_before).endsWith(u'.'))
            return Text(m_before).size() > 1 ? TrimDots(Text(m_before)).toString() : NameOf(m_third);
        return QString();
    }

    // The name a word or delimited name stands for, the dots around a word aside.
    QString NameOf(const Judged& judged) const
    {
        if (judged.kind == Kind::Delimited)
            return m_reader.Value(judged.lexeme);
        if (judged.kind == Kind::Word)
            return TrimDots(Text(judged)).toString();
        return QString();
    }

    // The bracket depth, and the arguments of the calls whose every argument must be named.
    void Follow(const Judged& judged)
    {
        const bool open = judged.kind == Kind::Open;
        if (judged.kind == Kind::Close) {
            if (!m_namedCalls.isEmpty() && m_namedCalls.last().depth == m_depth)
                m_namedCalls.removeLast();
            --m_depth;
            return;
        }
        if (!m_namedCalls.isEmpty() && m_namedCalls.last().depth == m_depth) {
            NamedCall& call = m_namedCalls.last();
            if (IsSymbol(judged, u',')) {
                call.step = 0;
            } else if (call.step == 0 && judged.kind == Kind::Word) {
                call.step = 1;
            } else if (call.step == 1 && IsSymbol(judged, u'=')) {
                call.step = 2;
            } else if (call.step == 2 && IsSymbol(judged, u'>')) {
                call.step = 3;
            } else if (call.step < 3) {
                Refuse(call.service + QStringLiteral(" with an argument not named"));
                call.step = 3;
            }
        }
        if (open)
            ++m_depth;
    }

    void Refuse(QString word)
    {
        if (m_forbidden.isNull())
            m_forbidden = std::move(word);
    }

    SqlStatementReader m_reader;
    bool m_escapeBrace;
    bool m_ascii;
    bool m_content = false;
    bool m_semicolon = false;
    bool m_several = false;
    bool m_haveFirstWord = false;
    bool m_firstIsQuery = false;
    QString m_firstWord;
    QString m_forbidden;   // null until the first thing that is
    QString m_pendingVerb; // INSERT or TRUNCATE, refused unless a bracket follows
    int m_depth = 0;
    QList<NamedCall> m_namedCalls;
    Judged m_last;
    Judged m_before;
    Judged m_third;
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

bool ReadOnlySqlCheck::HasEscapeBrace(QStringView statement)
{
    if (!statement.contains(u'{'))
        return false;
    char16_t quote = 0;
    for (const QChar c : statement) {
        const char16_t u = c.unicode();
        if (quote != 0) {
            if (u == quote)
                quote = 0;
        } else if (u == u'\'' || u == u'"') {
            quote = u;
        } else if (u == u'{') {
            return true;
        }
    }
    return false;
}

SqlCheckResult ReadOnlySqlCheck::Check(const QString& statement)
{
    return Check(statement, SqlDialect::Any);
}

SqlCheckResult ReadOnlySqlCheck::Check(const QString& statement, SqlDialect dialect)
{
    const QStringView text(statement);
    const bool escapeBrace = HasEscapeBrace(text);
    // The IBM i database first: where both readings refuse, its reason is the one told.
    if (dialect != SqlDialect::Sqlite) {
        const Outcome outcome = StatementJudge(text, SqlDialect::Db2ForI, escapeBrace).Read();
        if (outcome.verdict != Verdict::Pass || dialect == SqlDialect::Db2ForI)
            return ResultOf(outcome);
    }
    return ResultOf(StatementJudge(text, SqlDialect::Sqlite, escapeBrace).Read());
}

} // namespace ledger
