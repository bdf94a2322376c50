#pragma once
// Holds a generated COBOL member to GnuCOBOL (cobc -fsyntax-only), the one COBOL compiler at
// hand. The member is ILE COBOL with record-level I/O, which GnuCOBOL lacks in places, so the
// check goes in three steps:
//
//  1. Stand-in copybooks for every COPY DDS-ALL-FORMATS OF FILE: a folder FILE holding
//     DDS-ALL-FORMATS.cpy, written from the data file's fields or from the DDS source of the
//     display and print files, with every format as an input (-I) and output (-O) group
//     (database formats as one group of their own name) and PIC clauses from the fields'
//     length, decimals and type.
//  2. A copy of the member in which a few named rules rewrite only the ILE phrases GnuCOBOL
//     does not know, each line in place, so that line numbers stay.
//  3. cobc over the rewritten member, which must pass, and over the untouched member, whose
//     errors must all fall on what the rules touch: the rewriting hides nothing.
//
// The generator never writes for GnuCOBOL; all of this stays in the tests.

#include "testing/ddslint/dds_lint.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace cobolcheck {

struct Field {
    QString name;
    int length = 0;
    int decimals = 0;
    bool numeric = false;
};

// The copybook of a database file: its one record format as a group.
QStringList DatabaseCopybook(const QString& format, const QList<Field>& fields);
// The copybook of a display or printer file from its DDS source; a field that names a
// database field takes its shape from `reference`. A display file's subfile records return
// their output fields on input as well; a printer file has output forms only.
QStringList DeviceCopybook(
    const QString& file, const QStringList& dds, const ddslint::ReferenceResolver& reference, bool printer);
// Writes folder/FILE/DDS-ALL-FORMATS.cpy; false when it cannot.
bool WriteCopybook(const QString& folder, const QString& file, const QStringList& lines);

// The member with the ILE phrases rewritten, and the 1-based lines each rule touched. A rule
// that changes a statement's grammar touches the lines up to the end of its sentence, where
// the compiler's error recovery takes up again.
struct Rewritten {
    QStringList lines;
    QMap<int, QString> touched;
};
// `recordKey` is what stands in for the externally described key: a key field, qualified.
Rewritten RewriteForGnuCobol(const QStringList& member, const QString& recordKey);

struct Diagnostic {
    int line = 0;
    QString text;
};
struct Result {
    bool ran = false; // cobc started and ended within its time
    int exitCode = -1;
    QList<Diagnostic> errors;
    QString output;
};
// cobc -fsyntax-only -std=DIALECT over the member, with the copybook folder on the copy path.
Result Check(const QStringList& member, const QString& copybookFolder, const QString& dialect = QStringLiteral("ibm"));
// The GnuCOBOL dialects whose reserved words hold words the host's compilers reserve: IBM's
// own (ibm, mvs) and Micro Focus's (mf), whose list has IBM's extensions such as INDIC. A
// member must pass under each.
QStringList ReservingDialects();

// The host compiler's reserved words (ile_cobol_reserved_words.txt beside this file).
const QStringList& HostReservedWords();
// The names the member gives its data items, files, paragraphs and sections that the host's
// compiler reserves, in order of appearance; empty when there is none.
QStringList ReservedNamesDefined(const QStringList& member);
// cobc is on this machine.
bool Available();

} // namespace cobolcheck
