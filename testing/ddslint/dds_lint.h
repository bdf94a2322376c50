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

#include <functional>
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

// What the database file says of a field a line refers to (REFFLD, or R in column 29).
struct FieldShape {
    int length = 0;
    int decimals = 0;
    bool numeric = false;
};
using ReferenceResolver = std::function<std::optional<FieldShape>(const QString& field)>;

// A field statement's shape: a reference field's from the database field it names (REFFLD, or
// its own name), then its own length, data type and decimals where the line has them.
FieldShape FieldShapeOf(const Statement& statement, const ReferenceResolver& reference);

// The line checks, then per record of a display file: every field and constant with the
// attribute position before it inside the screen (24 x 80) or its window, and no two of them
// on the same positions unless both are conditioned by indicators; a subfile control record
// right after its subfile record, the subfile's page below the control record's lines. A
// field whose length comes from the database file is looked up with `reference`.
QList<Finding> CheckDisplayFile(const QStringList& lines, const ReferenceResolver& reference);

// The line checks, then per record of a printer file: every field, constant and keyword
// field (DATE, TIME, PAGNBR) within 132 print positions, edit codes counted, and no two on
// the same positions of one print line.
QList<Finding> CheckPrinterFile(const QStringList& lines, const ReferenceResolver& reference);

} // namespace ddslint
