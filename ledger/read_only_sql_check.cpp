#include "ledger/read_only_sql_check.h"

#include "platform/text.h"

#include <QRegularExpression>

#include <algorithm>

#include <array>
#include <vector>

namespace ledger {
namespace {

// The words that make a statement change something. Every statement that could start with
// one is refused by the first-word test already; inside a query they still mark a data-change
// table reference (INSERT ...), a procedure call or a command runner. Words that are common
// column names (LABEL, COMMENT) are left out: a query names them all the time.
const QStringList& ForbiddenWordList()
{
    static const QStringList words{
        QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"),
        QStringLiteral("MERGE"),
        QStringLiteral("TRUNCATE"),
        QStringLiteral("CREATE"),
        QStringLiteral("ALTER"),
        QStringLiteral("DROP"),
        QStringLiteral("RENAME"),
        QStringLiteral("GRANT"),
        QStringLiteral("DECLARE"),
        QStringLiteral("BEGIN"),
        QStringLiteral("REVOKE"),
        QStringLiteral("CALL"),
        QStringLiteral("EXECUTE"),
        QStringLiteral("LOCK"),
        QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"),
        QStringLiteral("SAVEPOINT"),
        QStringLiteral("SET"),
        QStringLiteral("RELEASE"),
        QStringLiteral("INTO"),
        QStringLiteral("REFRESH"),
        QStringLiteral("ALLOCATE"),
        QStringLiteral("PROCEDURE"),
        QStringLiteral("DO"),
        QStringLiteral("QCMDEXC"),
        QStringLiteral("QSYS2.QCMDEXC"),
    };
    return words;
}

// Routines a query can call that act outside it. A name followed by "(" is looked up here by
// its last part, so every schema, quoting and naming style of the same routine matches.
enum class RoutineMatch { Exact, Prefix, HttpLob };

struct SideEffectRoutine {
    RoutineMatch match;
    const char* name;
    const char* why;
};

// clang-format off
constexpr std::array<SideEffectRoutine, 6> SideEffectRoutines{{
    {RoutineMatch::Exact,   "QCMDEXC",          "runs any CL command (QSYS2.QCMDEXC, QSYS.QCMDEXC, *LIBL, quoted or slashed)"},
    {RoutineMatch::Prefix,  "HTTP_",            "the QSYS2 HTTP functions send a request, and the data in it, to any address"},
    {RoutineMatch::HttpLob, "HTTP...CLOB/BLOB", "the SYSTOOLS HTTP functions (HTTPGETCLOB, HTTPPOSTBLOB, ...) do the same"},
    {RoutineMatch::Exact,   "IFS_WRITE",        "writes a stream file in the integrated file system"},
    {RoutineMatch::Exact,   "IFS_WRITE_BINARY", "writes a stream file in the integrated file system"},
    {RoutineMatch::Exact,   "IFS_WRITE_UTF8",   "writes a stream file in the integrated file system"},
}};
// clang-format on
// Two phrases complete the list: NEXT VALUE FOR advances a sequence, and FINAL, OLD or NEW
// TABLE (...) is a data-change table reference that runs the statement inside the brackets.

bool IsSideEffectRoutine(const QString& name)
{
    static const QRegularExpression httpLob(QStringLiteral("^HTTP[A-Z_]*(CLOB|BLOB)(_?VERBOSE)?$"));
    for (const SideEffectRoutine& routine : SideEffectRoutines) {
        const QString entry = QString::fromLatin1(routine.name);
        switch (routine.match) {
        case RoutineMatch::Exact:
            if (name == entry)
                return true;
            break;
        case RoutineMatch::Prefix:
            if (name.startsWith(entry))
                return true;
            break;
        case RoutineMatch::HttpLob:
            if (httpLob.match(name).hasMatch())
                return true;
            break;
        }
    }
    return false;
}

// Every Unicode line break ends a line comment, as a host that reads any of them as one would.
bool IsLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool IsWordChar(QChar c)
{
    return c.isLetter() || c.isDigit() || c == u'.' || c == u'_';
}

enum class LexemeKind { Word, Delimited, Open, Other };

struct Lexeme {
    LexemeKind kind;
    QString text; // upper-cased for words and delimited names
};

// One walk over the statement: the blanked text (comments and quoted text each one blank) on
// which the statement-level steps work, and the significant lexemes the word steps look at.
// Comments and blanks leave no lexeme, so a name and the bracket after it stay neighbours.
struct Scan {
    QString blanked;
    std::vector<Lexeme> lexemes;
};

Scan ScanStatement(const QString& text)
{
    Scan scan;
    scan.blanked.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            i += 2;
            while (i < n && !IsLineBreak(text[i]))
                ++i;
            if (i < n)
                ++i; // the line break belongs to the comment
            scan.blanked.append(u' ');
            continue;
        }
        if (c == u'/' && next == u'*') {
            i += 2;
            while (i < n && !(text[i] == u'*' && i + 1 < n && text[i + 1] == u'/'))
                ++i;
            i = i < n ? i + 2 : n;
            scan.blanked.append(u' ');
            continue;
        }
        if (c == u'\'' || c == u'"') {
            QString content;
            ++i;
            while (i < n) {
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        content.append(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                content.append(text[i]);
                ++i;
            }
            scan.blanked.append(u' ');
            if (c == u'"')
                scan.lexemes.push_back({LexemeKind::Delimited, platform::ToUpperInvariant(content)});
            else
                scan.lexemes.push_back({LexemeKind::Other, QString()});
            continue;
        }
        if (IsWordChar(c)) {
            const qsizetype start = i;
            while (i < n && IsWordChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            scan.blanked.append(word);
            scan.lexemes.push_back({LexemeKind::Word, platform::ToUpperInvariant(word)});
            continue;
        }
        scan.blanked.append(c);
        if (!c.isSpace())
            scan.lexemes.push_back({c == u'(' ? LexemeKind::Open : LexemeKind::Other, QString()});
        ++i;
    }
    scan.blanked = scan.blanked.trimmed();
    return scan;
}

QString TrimDots(const QString& word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && word[start] == u'.')
        ++start;
    while (end > start && word[end - 1] == u'.')
        --end;
    return word.mid(start, end - start);
}

bool IsWord(const std::vector<Lexeme>& lexemes, size_t index, const char* word)
{
    return index < lexemes.size() && lexemes[index].kind == LexemeKind::Word
        && lexemes[index].text == QLatin1String(word);
}

// The first thing at or after which the statement may change something, or a null text.
QString FindForbidden(const std::vector<Lexeme>& lexemes)
{
    const QStringList& forbidden = ForbiddenWordList();
    for (size_t i = 0; i < lexemes.size(); ++i) {
        const Lexeme& lexeme = lexemes[i];
        if (lexeme.kind == LexemeKind::Word) {
            if (forbidden.contains(lexeme.text))
                return lexeme.text;
            // A dot stuck to a name (".QCMDEXC", "QSYS2.") does not hide it.
            const QString name = TrimDots(lexeme.text);
            if (name != lexeme.text && forbidden.contains(name))
                return name;
            if (lexeme.text == QLatin1String("NEXT") && IsWord(lexemes, i + 1, "VALUE")
                && IsWord(lexemes, i + 2, "FOR"))
                return QStringLiteral("NEXT VALUE FOR");
            if ((lexeme.text == QLatin1String("FINAL") || lexeme.text == QLatin1String("OLD")
                    || lexeme.text == QLatin1String("NEW"))
                && IsWord(lexemes, i + 1, "TABLE") && i + 2 < lexemes.size() && lexemes[i + 2].kind == LexemeKind::Open)
                return lexeme.text + QStringLiteral(" TABLE");
            continue;
        }
        if (lexeme.kind != LexemeKind::Open || i == 0)
            continue;
        // A call: the name before the bracket, bare or delimited, judged by its last part.
        const Lexeme& callee = lexemes[i - 1];
        QString routine;
        if (callee.kind == LexemeKind::Delimited)
            routine = callee.text;
        else if (callee.kind == LexemeKind::Word)
            routine = TrimDots(callee.text).section(u'.', -1);
        else
            continue;
        if (forbidden.contains(routine) || IsSideEffectRoutine(routine))
            return callee.kind == LexemeKind::Word ? TrimDots(callee.text) : routine;
    }
    return QString();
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
    return ForbiddenWordList();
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
    const Scan scan = ScanStatement(statement);
    if (scan.blanked.isEmpty())
        return SqlCheckResult::Fail(EmptyStatementMessage());

    const qsizetype semicolon = scan.blanked.indexOf(u';');
    if (semicolon >= 0 && !scan.blanked.mid(semicolon + 1).trimmed().isEmpty())
        return SqlCheckResult::Fail(SeveralStatementsMessage());

    const auto first = std::find_if(
        scan.lexemes.begin(), scan.lexemes.end(), [](const Lexeme& lexeme) { return lexeme.kind == LexemeKind::Word; });
    if (first == scan.lexemes.end())
        return SqlCheckResult::Fail(EmptyStatementMessage());
    if (!QueryStartWords().contains(first->text))
        return SqlCheckResult::Fail(NotAQueryMessage(first->text));

    const QString forbidden = FindForbidden(scan.lexemes);
    if (!forbidden.isNull())
        return SqlCheckResult::Fail(ForbiddenWordMessage(forbidden));
    return SqlCheckResult::Success();
}

} // namespace ledger
