#pragma once
// A command as typed on an IBM i command line, split the way the control language reads it:
// an optional library qualifier, the command name, then parameters, each either positional or
// KEYWORD(value). Text outside apostrophes is folded to upper case, as CL does; quoted text
// keeps its case.
//
//   STRSEU SRCFILE(MYLIB/QRPGSRC) SRCMBR(HELLO) OPTION(2)
//   -> name STRSEU, keywords SRCFILE = MYLIB/QRPGSRC, SRCMBR = HELLO, OPTION = 2

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace ibmi {

struct ClCommand {
    QString text;    // as typed, trimmed
    QString library; // the qualifier before '/', empty when none (the library list)
    QString name;
    QStringList positional;
    QMap<QString, QString> keywords; // KEYWORD -> the text inside its parentheses
    QStringList repeatedKeywords;    // given more than once (the first value is kept)

    // The value of a keyword, else the positional parameter at that place, else empty.
    QString Parameter(const QString& keyword, int position = -1) const;
    // The library as a message names it: the qualifier, or *LIBL.
    QString LibraryForMessage() const;

    // 'It''s' -> It's; text without apostrophes is returned as it is.
    static QString Unquote(const QString& value);
};

// None for an empty or blank text. Parentheses left open close at the end, and an
// apostrophe left open ends at the end, so that every text gives a command to look up.
std::optional<ClCommand> ParseClCommand(const QString& text);

} // namespace ibmi
