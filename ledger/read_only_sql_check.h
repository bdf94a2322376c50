#pragma once
// Decides from the text alone whether one SQL statement may run as a read-only query. The gate
// in front of every statement a user types or an agent proposes; a pure function of the text.
//
//   const SqlCheckResult check = ReadOnlySqlCheck::Check(statement);
//   if (!check.IsAllowed()) status = check.Message();
//
// Comments and quoted text are invisible to the word lists, except that a delimited name used
// as a routine (`"QCMDEXC"(`) is judged like a bare one. A statement must start with a query
// word and may name no forbidden word and call no routine that changes something.

#include "ledger/ledger_export.h"
#include <QString>
#include <QStringList>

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
    // A null statement counts as empty. Never throws.
    static SqlCheckResult Check(const QString& statement);

    // The words a statement may start with, and the words it may not hold anywhere.
    static const QStringList& QueryStartWords();
    static const QStringList& ForbiddenWords();

    // The texts of the refusals.
    static const QString& EmptyStatementMessage();
    static const QString& SeveralStatementsMessage();
    static QString NotAQueryMessage(const QString& firstWord);
    static QString ForbiddenWordMessage(const QString& word);
};

} // namespace ledger
