/*
 * Fills one fixed catalogue with tables, columns, key access paths and constraints. The four lists
 * are tied together by library and table name alone, spelled alike in each, so renaming a table
 * means changing it in every list that has it. The rows are filled in by member order, and values
 * left off at the end take the defaults of their struct. Precision and scale are written out as
 * empty for character and time columns because the position comes after them.
 */
#include "testing/ibmi/host_catalogue.h"

namespace ibmi {

HostCatalogue HostCatalogue::Sample()
{
    const QString shop = QStringLiteral("SHOPLIB");
    HostCatalogue catalogue;
    // ITEMS stops after its text and so is a physical data file, P and D, by default. The order of
    // the rows matters, because the counts below go by index.
    catalogue.tables = {
        {shop, QStringLiteral("CUSTOMERS"), QStringLiteral("Customer master"), QStringLiteral("P"), QStringLiteral("D"),
            QStringLiteral("CUSREC")},
        {shop, QStringLiteral("ORDERS"), QStringLiteral("Orders"), QStringLiteral("T")},
        {shop, QStringLiteral("ITEMS"), QStringLiteral("Order items")},
        {shop, QStringLiteral("EMPTYTAB"), QString()},
        {shop, QStringLiteral("notes"), QStringLiteral("Notes")},
        {shop, QStringLiteral("CUSTVIEW"), QStringLiteral("A view"), QStringLiteral("V")},
        {shop, QStringLiteral("QDDSSRC"), QStringLiteral("DDS source"), QStringLiteral("P"), QStringLiteral("S")},
        {QStringLiteral("OTHERLIB"), QStringLiteral("ELSEWHERE"), QStringLiteral("Another library")},
    };
    // Set by place in the list above: a table put in before the end shifts the ones after it, and
    // these numbers must move along. Index 5 is skipped, as CUSTVIEW is a view and has no count.
    catalogue.tables[0].rowCount = 42;
    catalogue.tables[1].rowCount = 1250;
    catalogue.tables[2].rowCount = 3075;
    // Zero is a real count for an empty table and differs from the missing count of the view.
    catalogue.tables[3].rowCount = 0;
    catalogue.tables[4].rowCount = 3;
    catalogue.tables[6].rowCount = 12;
    catalogue.tables[7].rowCount = 1;
    // Out of position order on purpose: readers order the fields themselves.
    catalogue.columns = {
        {shop, QStringLiteral("CUSTOMERS"), QStringLiteral("NAME"), QStringLiteral("CHAR"), 30, std::nullopt,
            std::nullopt, 2, QStringLiteral("Name"), QStringLiteral("Customer name")},
        {shop, QStringLiteral("CUSTOMERS"), QStringLiteral("CUSNO"), QStringLiteral("DECIMAL"), 7, 7, 0, 1,
            QStringLiteral("Customer number"), QStringLiteral("Cust no")},
        {shop, QStringLiteral("CUSTOMERS"), QStringLiteral("CITY"), QStringLiteral("VARCHAR"), 40, std::nullopt,
            std::nullopt, 3, QString()},
        {shop, QStringLiteral("ORDERS"), QStringLiteral("ORDNO"), QStringLiteral("INTEGER"), 4, 10, 0, 1,
            QStringLiteral("Order number")},
        {shop, QStringLiteral("ORDERS"), QStringLiteral("CUSNO"), QStringLiteral("DECIMAL"), 7, 7, 0, 2,
            QStringLiteral("Customer number")},
        {shop, QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"), QStringLiteral("DECIMAL"), 9, 9, 2, 3,
            QStringLiteral("Amount")},
        {shop, QStringLiteral("ITEMS"), QStringLiteral("ORDNO"), QStringLiteral("INTEGER"), 4, 10, 0, 1,
            QStringLiteral("Order number")},
        {shop, QStringLiteral("ITEMS"), QStringLiteral("LINENO"), QStringLiteral("SMALLINT"), 2, 5, 0, 2,
            QStringLiteral("Line")},
        {shop, QStringLiteral("ITEMS"), QStringLiteral("SHIPPED"), QStringLiteral("TIMESTMP"), 26, std::nullopt,
            std::nullopt, 3, QStringLiteral("Shipped at")},
        {shop, QStringLiteral("notes"), QStringLiteral("NOTE"), QStringLiteral("VARCHAR"), 100, std::nullopt,
            std::nullopt, 1, QStringLiteral("Note")},
        {shop, QStringLiteral("CUSTVIEW"), QStringLiteral("CUSNO"), QStringLiteral("DECIMAL"), 7, 7, 0, 1, QString()},
        {QStringLiteral("OTHERLIB"), QStringLiteral("ELSEWHERE"), QStringLiteral("X"), QStringLiteral("CHAR"), 1,
            std::nullopt, std::nullopt, 1, QString()},
    };
    // ORDERS has its key on ORDNO here, while its unique constraint below is on CUSNO and ORDNO,
    // so it offers two different keys. The two key columns of ITEMS are parted by a comma and a
    // blank, so a reader that splits at the comma has to trim.
    catalogue.indexes = {
        {shop, QStringLiteral("CUSTOMERS"), QStringLiteral("CUSNO"), QStringLiteral("UNIQUE")},
        {shop, QStringLiteral("ORDERS"), QStringLiteral("ORDNO"), QStringLiteral("UNIQUE"),
            QStringLiteral("CONSTRAINT")},
        {shop, QStringLiteral("ITEMS"), QStringLiteral("ORDNO, LINENO"), QStringLiteral("DUPLICATE")},
        {shop, QStringLiteral("CUSTVIEW"), QStringLiteral("CUSNO"), QStringLiteral("DUPLICATE"),
            QStringLiteral("LOGICAL")},
    };
    // The order of the columns is that of the key. The foreign key names just its own column, as
    // the struct has no place for the table it refers to.
    catalogue.constraints = {
        {shop, QStringLiteral("CUSTOMERS"), QStringLiteral("CUSTOMERS_PK"), QStringLiteral("PRIMARY KEY"),
            {QStringLiteral("CUSNO")}},
        {shop, QStringLiteral("ORDERS"), QStringLiteral("ORDERS_CUST"), QStringLiteral("UNIQUE"),
            {QStringLiteral("CUSNO"), QStringLiteral("ORDNO")}},
        {shop, QStringLiteral("ORDERS"), QStringLiteral("ORDERS_FK"), QStringLiteral("FOREIGN KEY"),
            {QStringLiteral("CUSNO")}},
    };
    return catalogue;
}

} // namespace ibmi
