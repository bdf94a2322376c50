#pragma once
// A DDS column checker for tests, written from the DDS reference rather than from our own line
// builders, so that a fault in the builders cannot hide itself. No DDS compiler runs here; this
// is the part of one that our generated members can be held to.
//
// Line checks: columns 1-5 blank and A in 6; a comment is * in 7; conditioning indicators as
// N and two digits in 8-16; a name type in 17; a name written from 19 that ends by 28; R or a
// blank in 29; lengths, decimals, rows and positions right-aligned digits in their columns;
// keywords in 45-80 with a continuation character only in column 80, followed by a
// continuation line; balanced apostrophes and parentheses over each statement's keywords.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

namespace ddslint {

struct Finding {
    int line = 0; // 1-based, of the member
    QString rule; // short and stable: "form-type", "overlap", ...
    QString detail;

    bool operator==(const Finding&) const = default;
    QString ToString() const;
};

std::ostream& operator<<(std::ostream& out, const Finding& finding);
// One finding a line, for a test's failure message.
QString Describe(const QList<Finding>& findings);

// One statement: a source line that is not a comment, with the keyword text of its
// continuation lines joined as DDS joins them ('-' goes on at column 45 of the next line, '+'
// at its first non-blank).
struct Statement {
    int line = 0;           // 1-based line of its first source line
    QString indicators;     // columns 7-16 as written
    QChar type;             // column 17, blank when none
    QString name;           // columns 19-28 trimmed
    bool reference = false; // R in column 29
    std::optional<int> length;
    QChar dataType;
    std::optional<int> decimals;
    QChar usage;
    std::optional<int> row;
    std::optional<int> column;
    QString keywords;
};

// The statements of a member, skipping comments. Never fails: what a column holds that is no
// number leaves the number absent (CheckLines reports it).
QList<Statement> ParseStatements(const QStringList& lines);

// The line checks above.
QList<Finding> CheckLines(const QStringList& lines);

} // namespace ddslint
