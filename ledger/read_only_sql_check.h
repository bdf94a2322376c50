#pragma once
// Decides from the text alone whether one SQL statement may run as a read-only query. The gate
// in front of every statement a user types or an agent proposes; a pure function of the text
// and the engine it is meant for.
//
//   const SqlCheckResult check = ReadOnlySqlCheck::Check(statement, source->Dialect());
//   if (!check.IsAllowed()) status = check.Message();
//
// Comments and quoted text are invisible to the word lists, except that a delimited name used
// as a routine (`"QCMDEXC"(`) is judged like a bare one. A statement must start with a query
// word and may name no forbidden word and call no routine that acts outside the query.
//
// The engines read some texts differently: SQLite knows `[name]`, `` `name` `` and TCL-style
// variables (`$x(...)`) and ends a `--` comment at a line feed only; the IBM i database nests
// `/* */` comments. The check reads a statement as the given engine does; for an engine it does
// not know (SqlDialect::Any) it reads it in every one of these ways, and the statement must pass
// each reading. Where even one engine's reading is not certain (a `--` comment with text behind
// a line break other than a line feed, for the IBM i database), the statement is refused.

#include "ledger/ledger_export.h"
#include "ledger/sql_dialect.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace ledger {

class LEDGER_EXPORT SqlCheckResult {
public:
    SqlCheckResult(bool isAllowed, QString message, bool isReadOnly);

    // The one shared result of every allowed plain query.
    static const SqlCheckResult& Success();
    static SqlCheckResult Fail(QString message);

    bool IsAllowed() const { return m_isAllowed; }
    // Why the statement may not run; empty when there is nothing to say. Never null.
    const QString& Message() const { return m_message; }
    // The statement passed the read-only check.
    bool IsReadOnly() const { return m_isReadOnly; }

    bool operator==(const SqlCheckResult&) const = default;
    QString ToString() const;

private:
    bool m_isAllowed;
    QString m_message;
    bool m_isReadOnly;
};

class LEDGER_EXPORT ReadOnlySqlCheck {
public:
    // A null statement counts as empty. Never throws. Without a dialect: SqlDialect::Any.
    static SqlCheckResult Check(const QString& statement);
    static SqlCheckResult Check(const QString& statement, SqlDialect dialect);

    // The words a statement may start with, and the words it may not hold anywhere.
    static const QStringList& QueryStartWords();
    static const QStringList& ForbiddenWords();
    // The routines a query may not call, by the last part of their name: the names that must
    // match whole, and the beginnings that name a family (every HTTP function, ...).
    static const QStringList& ForbiddenRoutines();
    static const QStringList& ForbiddenRoutinePrefixes();
    // The last part of a routine's name is one of them (compared in upper case).
    static bool IsForbiddenRoutine(QStringView name);

    // A "{" that an ODBC driver would take for the start of an escape clause and rewrite: one
    // outside the quotes it knows, ' and " (it knows nothing of SQLite's bracket and backtick
    // names, nor of comments). The check refuses such a statement in every reading.
    static bool HasEscapeBrace(QStringView statement);

    // The texts of the refusals.
    static const QString& EmptyStatementMessage();
    static const QString& SeveralStatementsMessage();
    static QString NotAQueryMessage(const QString& firstWord);
    static QString ForbiddenWordMessage(const QString& word);
};

} // namespace ledger
