#pragma once
// Holds a generated C member to gcc: -std=c99 -fsyntax-only -Wall -Werror (the host's mapping
// pragmas aside), with the stand-in recio.h of include/ and stand-in headers under the names
// the member's mapping lines include, written from the display file's DDS source and the data
// file's fields: per record format a struct of upper-case members named FORMAT_both_t, and the
// key's FORMAT_key_t. Character fields are char arrays; numbers an arithmetic type, as the
// mapping's decimal conversion makes them. A prototype without its definition, or one that
// differs from it, fails the check, and so does every name the program uses but never declares.

#include "testing/ddslint/dds_lint.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ccheck {

struct Field {
    QString name;
    int length = 0;
    int decimals = 0;
    bool numeric = false;
};

// The header the display file's mapping line includes: one type per record format.
QStringList DisplayLayouts(const QStringList& dds, const ddslint::ReferenceResolver& reference);
// The data record's type, and the key's.
QStringList DataLayouts(const QString& format, const QList<Field>& fields);
QStringList KeyLayouts(const QString& format, const QList<Field>& keys);

struct Result {
    bool ran = false;
    int exitCode = -1;
    QString output;
};
// gcc over the member in a folder of its own, with `headers` (name, lines) beside it.
Result Check(const QStringList& member, const QList<QPair<QString, QStringList>>& headers);
// The member with its comments stripped (gcc -fpreprocessed -dD -E), or a null text when gcc
// failed.
QString WithoutComments(const QStringList& member);
bool Available();

} // namespace ccheck
