#pragma once
// One SQL query against the host database in a form both host channels run. The SQL channel
// runs SelectText and reads the result's columns. The FTP channel runs BuildCommandText, which
// fills a work file in QTEMP with one fixed-width character column: every column's value cast
// to exactly its width (null giving blanks) and the columns concatenated without separators.
// It then downloads that file as text and cuts each line back into values with SplitLine, so a
// value longer than its width is cut by the cast and never spills into the next column.
//
//   SelectText():        SELECT A, B FROM QSYS2.X WHERE ...
//   BuildCommandText():  CREATE TABLE QTEMP/W AS (SELECT CAST(IFNULL(CAST(A AS CHAR(10)),'') AS
//                        CHAR(10))CONCAT CAST(...) AS LPDATA FROM QSYS2.X WHERE ...) WITH DATA

#include "loupe/loupe_export.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT TemplateColumn {
public:
    TemplateColumn() = default;
    TemplateColumn(QString columnName, int width);

    // A column name or an SQL expression.
    const QString& ColumnName() const { return m_columnName; }
    // The characters its value takes in a downloaded line.
    int Width() const { return m_width; }

    bool operator==(const TemplateColumn&) const = default;

private:
    QString m_columnName;
    int m_width = 0;
};

class LOUPE_EXPORT HostQueryTemplate {
public:
    // The fixed pieces of BuildCommandText and of a column expression.
    static constexpr const char* CreateHead = "CREATE TABLE ";
    static constexpr const char* RowQueryHead = " AS (SELECT ";
    static constexpr const char* ColumnHead = "CAST(IFNULL(CAST(";
    static constexpr const char* ColumnCast = " AS CHAR(";
    static constexpr const char* ColumnNullToBlank = ")),'') AS CHAR(";
    static constexpr const char* ColumnTail = "))";
    // Between two column expressions (each ends in a parenthesis): CONCAT, not ||, whose
    // character differs between EBCDIC code pages.
    static constexpr const char* Concatenation = "CONCAT ";
    static constexpr const char* ResultAs = " AS ";
    static constexpr const char* ResultColumn = "LPDATA";
    static constexpr const char* RowQueryTail = ") WITH DATA";

    HostQueryTemplate() = default;
    HostQueryTemplate(QString table, QString from, QList<TemplateColumn> columns, QString where);

    // LIBRARY/FILE of the work file the FTP channel creates, downloads and drops.
    const QString& Table() const { return m_table; }
    // A catalogue view, a table function call, or a parenthesised query and a correlation name.
    const QString& From() const { return m_from; }
    const QList<TemplateColumn>& Columns() const { return m_columns; }
    // The row condition; empty for none.
    const QString& Where() const { return m_where; }

    // The sum of the column widths: the longest line a download can hold.
    int TotalWidth() const;

    QString SelectText() const;
    QString BuildCommandText() const;
    // One value per column: from position 0 each column takes its width (or what is left of
    // the line), trimmed; past the end of the line the empty text.
    QStringList SplitLine(const QString& line) const;
    static QString ColumnExpression(const TemplateColumn& column);

    bool operator==(const HostQueryTemplate&) const = default;

private:
    QString m_table;
    QString m_from;
    QList<TemplateColumn> m_columns;
    QString m_where;
};

} // namespace loupe
