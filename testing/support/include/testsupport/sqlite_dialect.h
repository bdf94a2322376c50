#pragma once
// What stands between a statement written for the IBM i database and SQLite, for the tests
// and test hosts that run such statements on SQLite: SQLite spells FETCH FIRST n ROWS ONLY as
// LIMIT n. Only the test side rewrites; the product never changes SQL for a dialect.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testsupport {

// FETCH FIRST n ROW(S) ONLY becomes LIMIT n outside string literals; a literal keeps its text.
inline QString FetchFirstAsLimit(const QString& statement)
{
    static const QRegularExpression fetchFirst(
        QStringLiteral("\\bFETCH\\s+FIRST\\s+(\\d+)\\s+ROWS?\\s+ONLY\\b"), QRegularExpression::CaseInsensitiveOption);
    QStringList parts = statement.split(u'\'');
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i].replace(fetchFirst, QStringLiteral("LIMIT \\1"));
    return parts.join(u'\'');
}

} // namespace testsupport
