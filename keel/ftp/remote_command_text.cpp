/*
 * Joins fixed command pieces with the caller's text, after refusing a null string; an empty string
 * that is not null passes.
 */
#include "keel/ftp/remote_command_text.h"

#include "platform/errors.h"

namespace keel {

QString RemoteCommandText::Prefix(const QString& command)
{
    if (command.isNull())
        throw platform::ArgumentNullError(QStringLiteral("command"));
    return QLatin1String(RemoteCommand) + command;
}

QString RemoteCommandText::WrapQuoted(const QString& statement)
{
    if (statement.isNull())
        throw platform::ArgumentNullError(QStringLiteral("statement"));
    // Doubling comes before the head and tail are joined, so the two apostrophes that delimit the
    // SQL parameter stay single.
    return QLatin1String(RunSqlHead) + DoubleQuotes(statement) + QLatin1String(RunSqlTail);
}

QString RemoteCommandText::DoubleQuotes(const QString& text)
{
    if (text.isNull())
        throw platform::ArgumentNullError(QStringLiteral("text"));
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return doubled;
}

} // namespace keel
