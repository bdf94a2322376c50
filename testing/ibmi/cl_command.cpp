/*
 * Splits a command line into library, name and parameters in three passes: fold the case, cut at
 * blanks, then sort the pieces into keyword and positional. Folding comes first, so names and
 * keywords are already upper case when they are stored, and a lookup has to fold its own keyword
 * only. Both helpers follow apostrophes in the same way.
 */
#include "testing/ibmi/cl_command.h"

namespace ibmi {
namespace {

// Upper-cases the text outside apostrophes.
QString FoldOutsideQuotes(const QString& text)
{
    QString folded;
    folded.reserve(text.size());
    bool quoted = false;
    for (QChar c : text) {
        // A doubled apostrophe switches twice, so the text after it still counts as quoted.
        if (c == u'\'')
            quoted = !quoted;
        folded.append(quoted ? c : c.toUpper());
    }
    return folded;
}

// Splits at blanks outside parentheses and apostrophes.
QStringList Tokens(const QString& text)
{
    QStringList tokens;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')' && depth > 0)
            --depth;
        // SRCMBR(A B) X gives two tokens, "SRCMBR(A B)" and "X". A stray closing parenthesis
        // leaves the depth at 0, so later blanks still split.
        if (!quoted && depth == 0 && c == u' ') {
            if (!current.isEmpty())
                tokens.append(std::exchange(current, {}));
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

} // namespace

// The keyword wins over the position. Positions count from 0, and the default of -1 means keyword
// only.
QString ClCommand::Parameter(const QString& keyword, int position) const
{
    const auto it = keywords.find(keyword.toUpper());
    if (it != keywords.end())
        return it.value();
    if (position >= 0 && position < positional.size())
        return positional[position];
    return {};
}

QString ClCommand::LibraryForMessage() const
{
    return library.isEmpty() ? QStringLiteral("*LIBL") : library;
}

QString ClCommand::Unquote(const QString& value)
{
    // A single apostrophe both starts and ends the text, so the length is checked too.
    if (value.size() < 2 || !value.startsWith(u'\'') || !value.endsWith(u'\''))
        return value;
    QString inner = value.mid(1, value.size() - 2);
    return inner.replace(QStringLiteral("''"), QStringLiteral("'"));
}

std::optional<ClCommand> ParseClCommand(const QString& text)
{
    ClCommand command;
    command.text = text.trimmed();
    QStringList tokens = Tokens(FoldOutsideQuotes(command.text));
    if (tokens.isEmpty())
        return std::nullopt;
    QString name = tokens.takeFirst();
    const qsizetype slash = name.indexOf(u'/');
    // A slash in first place names no library and stays in the name.
    if (slash > 0) {
        command.library = name.left(slash);
        name = name.mid(slash + 1);
    }
    command.name = name;
    for (const QString& token : std::as_const(tokens)) {
        const qsizetype open = token.indexOf(u'(');
        // A token that begins with a parenthesis has no keyword and is positional.
        if (open > 0 && !token.startsWith(u'\'')) {
            QString value = token.mid(open + 1);
            // One closing parenthesis goes, so inner ones stay: K((A B)) gives (A B).
            if (value.endsWith(u')'))
                value.chop(1);
            const QString keyword = token.left(open);
            if (command.keywords.contains(keyword))
                command.repeatedKeywords.append(keyword);
            else
                command.keywords.insert(keyword, value.trimmed());
        } else {
            command.positional.append(token);
        }
    }
    return command;
}

} // namespace ibmi
