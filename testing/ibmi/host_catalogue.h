#pragma once
// The host's SQL catalogue as the loopback hosts know it: tables, their columns, their key
// access paths and their unique constraints, shaped like the rows of QSYS2.SYSTABLES,
// SYSCOLUMNS, SYSPARTITIONINDEXES, SYSCST, SYSKEYCST and SYSTABLESTAT. The FTP host serves these rows to its
// RUNSQL work files and DSPFD output files, and the SQLite stand-in of the catalogue (testing/support) holds the same,
// so one catalogue can be read over either channel and compared.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ibmi {

struct HostCatalogueTable {
    QString library;
    QString name;
    QString text;
    QString tableType = QStringLiteral("P"); // P physical, T SQL table, V view, L logical
    QString fileType = QStringLiteral("D");  // D data, S source
    // The record format's name, which DSPFD shows; empty gives the table's name, as SQL names it.
    QString recordFormat = {};
    // The rows QSYS2.SYSTABLESTAT counts for a table (P or T); none for views and logical files.
    std::optional<qint64> rowCount = {};
};

struct HostCatalogueColumn {
    QString library;
    QString table;
    QString name;
    QString dataType; // as SYSCOLUMNS spells it: CHAR, DECIMAL, INTEGER, TIMESTMP ...
    int length = 0;   // bytes for binary integers and floats, digits for decimals
    std::optional<int> precision;
    std::optional<int> scale;
    int position = 0;
    QString text;
    QString heading = {}; // the column heading (COLHDG), empty for none
};

// One key access path of a file, its key columns comma-separated.
struct HostCatalogueIndex {
    QString library;
    QString table;
    QString columnNames;
    QString unique = QStringLiteral("DUPLICATE"); // UNIQUE, DUPLICATE ...
    QString indexType = QStringLiteral("PHYSICAL");
};

struct HostCatalogueConstraint {
    QString library;
    QString table;
    QString name;
    QString type = QStringLiteral("PRIMARY KEY"); // PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK
    QStringList columns;
};

struct HostCatalogue {
    QList<HostCatalogueTable> tables;
    QList<HostCatalogueColumn> columns;
    QList<HostCatalogueIndex> indexes;
    QList<HostCatalogueConstraint> constraints;

    // Library SHOPLIB: CUSTOMERS (record format CUSREC, column headings, a unique key equal to
    // its primary key), ORDERS (an INTEGER
    // of precision 10 and two keys), ITEMS (a TIMESTMP), EMPTYTAB (no fields, no keys) and
    // notes (a lower-case name); besides, a view, a source file and a table of another library,
    // which a catalogue read of SHOPLIB leaves out. The tables count their rows (SYSTABLESTAT).
    static HostCatalogue Sample();
};

} // namespace ibmi
