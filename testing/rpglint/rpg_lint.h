#pragma once
// An RPG checker for tests, written from the RPG references rather than from our generators:
// no RPG compiler runs here, so this is the part of one the generated programs are held to.
//
// CheckProgram: the specification letter in column 6 and the order of the specifications;
// the older layout's operations in columns 28-32 and the wider one's from 26, each known and
// with the factors it needs, names that keep to their columns; BEGSR/ENDSR, DO, IF, CAS and
// SELECT balanced with their ends; every EXSR target defined once. The free form: the
// fully-free directive first, every statement ended by a semicolon, the same blocks.
//
// CheckNames: every record, field, file and indicator the program names exists: in the data
// file, in the display and print files generated with it, or in the program's own
// declarations; an indicator the program only tests is a response indicator of the display
// file, one it only sets conditions the display or print file.

#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

namespace rpglint {

enum class Form {
    Older, // the narrow fixed columns
    Wider, // the fixed columns of the newer language level
    Free,
};

struct Finding {
    int line = 0;
    QString rule; // "spec", "operation", "factor", "balance", "subroutine", "directive", "terminator", "name", ...
    QString detail;

    bool operator==(const Finding&) const = default;
    QString ToString() const;
};

std::ostream& operator<<(std::ostream& out, const Finding& finding);
QString Describe(const QList<Finding>& findings);

QList<Finding> CheckProgram(const QStringList& lines, Form form);

struct DatabaseFile {
    QString name;
    QString recordFormat;
    QStringList fields;
};

// A DDS member and the name of the file it becomes.
struct DdsMember {
    QString name;
    QStringList lines;
};

QList<Finding> CheckNames(
    const QStringList& program, Form form, const DatabaseFile& file, const QList<DdsMember>& members);

} // namespace rpglint
