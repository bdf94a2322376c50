#pragma once
// The texts with which the layout readers ask the host about one database file: the catalogue
// selects of its fields and of its keys, the host command that writes its description into an
// output file, and the statements that store a select's rows in a work table of the FTP job.
//
// Every select returns one text column of fixed-width pieces; each value is cast to text, a
// blank literal appended and the result cut to the piece's width, so the same SQL reads alike
// on Db2 for i and on SQLite (SUBSTR, CAST, COALESCE and ||, no padding functions):
//
//   FieldQuery("MYLIB", "CUST")   ->  SELECT CAST(SUBSTR(COALESCE(CAST(ORDINAL_POSITION AS
//       VARCHAR(1024)), '')||'      ', 1, 6)||SUBSTR(...) ... AS CHAR(181)) AS LAYOUT_LINE FROM
//       QSYS2.SYSCOLUMNS WHERE SYSTEM_TABLE_SCHEMA = 'MYLIB' AND SYSTEM_TABLE_NAME = 'CUST'
//   FieldTableStatement(...)      ->  CREATE TABLE QTEMP/LYFIELD AS (SELECT ...) WITH DATA
//   DescriptionCommand(...)       ->  DSPFD FILE(MYLIB/CUST) TYPE(*RCDFMT) OUTPUT(*OUTFILE)
//                                     OUTFILE(QTEMP/LYDSPFD)
//
// Library and file stand in quoted literals with their apostrophes doubled; in the description
// command they stand unquoted, so the readers build it from valid object names only. The work
// tables and the output file live in QTEMP, the FTP job's own library: each connection starts
// without them and nothing stays behind.

#include "loupe/loupe_export.h"

#include <QString>

namespace loupe {

class LOUPE_EXPORT LayoutQueryText {
public:
    // clang-format off
    static constexpr const char* FieldTableName       = "QTEMP/LYFIELD";
    static constexpr const char* KeyTableName         = "QTEMP/LYKEY";
    static constexpr const char* DescriptionTableName = "QTEMP/LYTEXT";
    static constexpr const char* DescriptionFileName  = "QTEMP/LYDSPFD";
    // The key lists of a keyed physical file's access path, and, failing that, of a key
    // constraint (a table's primary key or unique key).
    static constexpr const char* PreferredKeyAttribute = "PHYSICAL";
    static constexpr const char* FallbackKeyAttribute  = "CONSTRAINT";
    // clang-format on

    // The widths of a field line: ordinal, name, type, length, decimals, text, heading.
    static constexpr int OrdinalWidth = 6;
    static constexpr int NameWidth = 30;
    static constexpr int TypeWidth = 20;
    static constexpr int LengthWidth = 11;
    static constexpr int DecimalsWidth = 4;
    static constexpr int TextWidth = 60;
    static constexpr int HeadingWidth = 50;
    static constexpr int FieldLineWidth
        = OrdinalWidth + NameWidth + TypeWidth + LengthWidth + DecimalsWidth + TextWidth + HeadingWidth;
    // A key line: the attribute's name, then its value.
    static constexpr int KeyNameWidth = 20;
    static constexpr int KeyValueWidth = 256;
    static constexpr int KeyLineWidth = KeyNameWidth + KeyValueWidth;
    // A description line: the record format, then the file's text.
    static constexpr int FormatWidth = 10;
    static constexpr int DescriptionWidth = 50;
    static constexpr int DescriptionLineWidth = FormatWidth + DescriptionWidth;
    // What a value is cast to before it is cut: longer than any catalogue value.
    static constexpr int ValueCastLength = 1024;

    // RCMD and the command (keel::RemoteCommandText).
    static QString RemoteCommand(const QString& command);
    // RUNSQL with the statement's apostrophes doubled (keel::RemoteCommandText); a null
    // statement is an ArgumentNullError.
    static QString RunSqlCommand(const QString& statement);

    static QString FieldQuery(const QString& library, const QString& file);
    static QString FieldTableStatement(const QString& library, const QString& file);
    static QString KeyQuery(const QString& library, const QString& file);
    static QString KeyTableStatement(const QString& library, const QString& file);
    static QString DescriptionCommand(const QString& library, const QString& file);
    // The record format and the file's text of the description command's output file.
    static QString DescriptionSelect();
    static QString DescriptionTableStatement();
    // The file's text from the table catalogue, for a connection that may not run host
    // commands (the SQL reader's).
    static QString TextQuery(const QString& library, const QString& file);

    // Apostrophes doubled; a null text gives the empty text.
    static QString Quoted(const QString& text);
};

} // namespace loupe
