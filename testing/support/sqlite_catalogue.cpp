/*
 * Writes a host catalogue into a new SQLite file whose tables bear the names and columns that
 * catalogue queries use. WriteCatalogueDatabase gathers the whole content into one SQL script and
 * runs it in a single call. AttachCatalogueStatement then gives the statement that makes the file
 * known to another connection under the schema name QSYS2. The views a caller can switch off are
 * left out altogether, so a query on one fails instead of finding it empty.
 */
#include "testsupport/sqlite_catalogue.h"

#include "testsupport/sqlite_database.h"

#include <QFile>

namespace testsupport {
namespace {

// Makes an SQL text literal by doubling the quotes inside: O'Neil becomes 'O''Neil'. The
// replacement works on a copy, as QString::replace changes its object.
QString Quoted(const QString& text)
{
    return u'\'' + QString(text).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
}

// An empty text as SQL null, as the host's catalogue has no empty heading.
QString Text(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("NULL") : Quoted(text);
}

// A missing number becomes an unquoted NULL, so the column can tell "no value" from 0.
QString Number(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QStringLiteral("NULL");
}

} // namespace

void WriteCatalogueDatabase(const QString& path, const ibmi::HostCatalogue& catalogue, CatalogueViews views)
{
    // A file left from before would already hold these tables, and CREATE TABLE would fail on
    // them.
    QFile::remove(path);
    SqliteDatabase database(path);
    // The four tables that are there in every case come before BEGIN; the optional ones and all
    // rows follow inside one transaction, which spares SQLite a commit per INSERT.
    QString sql = QStringLiteral(
        "CREATE TABLE SYSTABLES (SYSTEM_TABLE_SCHEMA TEXT, SYSTEM_TABLE_NAME TEXT, TABLE_TEXT TEXT, "
        "TABLE_TYPE TEXT, FILE_TYPE TEXT);"
        "CREATE TABLE SYSCOLUMNS (SYSTEM_TABLE_SCHEMA TEXT, SYSTEM_TABLE_NAME TEXT, SYSTEM_COLUMN_NAME TEXT, "
        "DATA_TYPE TEXT, LENGTH INTEGER, NUMERIC_SCALE INTEGER, ORDINAL_POSITION INTEGER, COLUMN_TEXT TEXT, "
        "NUMERIC_PRECISION INTEGER, COLUMN_HEADING TEXT);"
        "CREATE TABLE SYSCST (CONSTRAINT_SCHEMA TEXT, CONSTRAINT_NAME TEXT, SYSTEM_TABLE_SCHEMA TEXT, "
        "SYSTEM_TABLE_NAME TEXT, CONSTRAINT_TYPE TEXT);"
        "CREATE TABLE SYSKEYCST (CONSTRAINT_SCHEMA TEXT, CONSTRAINT_NAME TEXT, COLUMN_NAME TEXT, "
        "ORDINAL_POSITION INTEGER);"
        "BEGIN;");
    // UNIQUE is an SQL keyword, so as a column name it has to stand in double quotes.
    if (views.keyAccessPaths)
        sql += QStringLiteral("CREATE TABLE SYSPARTITIONINDEXES (TABLE_SCHEMA TEXT, TABLE_NAME TEXT, "
                              "COLUMN_NAMES TEXT, \"UNIQUE\" TEXT, INDEX_TYPE TEXT);");
    if (views.tableStatistics) {
        sql += QStringLiteral("CREATE TABLE SYSTABLESTAT (SYSTEM_TABLE_SCHEMA TEXT, SYSTEM_TABLE_NAME TEXT, "
                              "NUMBER_ROWS INTEGER);");
        for (const ibmi::HostCatalogueTable& table : catalogue.tables) {
            // A table without a row count gets no row here at all, not a row with NULL.
            if (table.rowCount)
                sql += QStringLiteral("INSERT INTO SYSTABLESTAT VALUES (%1, %2, %3);")
                           .arg(Quoted(table.library), Quoted(table.name))
                           .arg(*table.rowCount);
        }
    }
    for (const ibmi::HostCatalogueTable& table : catalogue.tables)
        sql += QStringLiteral("INSERT INTO SYSTABLES VALUES (%1, %2, %3, %4, %5);")
                   .arg(Quoted(table.library), Quoted(table.name), Quoted(table.text), Quoted(table.tableType),
                       Quoted(table.fileType));
    // Each arg call fills the lowest place numbers still open: the first takes %1 to %4, then
    // length takes %5, scale %6, position %7, and the last call %8 to %10. The order of the calls
    // must therefore follow the order of the columns.
    for (const ibmi::HostCatalogueColumn& column : catalogue.columns)
        sql += QStringLiteral("INSERT INTO SYSCOLUMNS VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10);")
                   .arg(Quoted(column.library), Quoted(column.table), Quoted(column.name), Quoted(column.dataType))
                   .arg(column.length)
                   .arg(Number(column.scale))
                   .arg(column.position)
                   .arg(Quoted(column.text), Number(column.precision), Text(column.heading));
    if (views.keyAccessPaths) {
        for (const ibmi::HostCatalogueIndex& index : catalogue.indexes)
            sql += QStringLiteral("INSERT INTO SYSPARTITIONINDEXES VALUES (%1, %2, %3, %4, %5);")
                       .arg(Quoted(index.library), Quoted(index.table), Quoted(index.columnNames), Quoted(index.unique),
                           Quoted(index.indexType));
    }
    for (const ibmi::HostCatalogueConstraint& constraint : catalogue.constraints) {
        // %1 stands twice: the constraint's schema is also written as the library of its table.
        sql += QStringLiteral("INSERT INTO SYSCST VALUES (%1, %2, %1, %3, %4);")
                   .arg(Quoted(constraint.library), Quoted(constraint.name), Quoted(constraint.table),
                       Quoted(constraint.type));
        // Key columns are numbered from 1 in the order of the list, and find their constraint
        // through its schema and name.
        for (qsizetype i = 0; i < constraint.columns.size(); ++i)
            sql += QStringLiteral("INSERT INTO SYSKEYCST VALUES (%1, %2, %3, %4);")
                       .arg(Quoted(constraint.library), Quoted(constraint.name), Quoted(constraint.columns[i]))
                       .arg(i + 1);
    }
    sql += QStringLiteral("COMMIT;");
    // Throws when a statement fails; closing the database then rolls back the open transaction, so
    // no rows stay behind.
    database.Execute(sql);
}

QString AttachCatalogueStatement(const QString& path)
{
    return QStringLiteral("ATTACH DATABASE %1 AS QSYS2").arg(Quoted(path));
}

} // namespace testsupport
