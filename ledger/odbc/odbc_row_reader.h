#pragma once
// How the rows of one open cursor are read, on the session's worker thread. Columns of a
// known, bounded size are bound once to buffers the driver fills at every fetch; where the
// driver allows it, a fetch fills a whole block of rows (SQL_ATTR_ROW_ARRAY_SIZE). A value
// longer than its bound buffer, and a column without a bound (long text, large binary), is
// read with SQLGetData into the one reusable buffer of the cursor. The driver's abilities
// decide the plan (DriverReading): a driver that cannot read a bound column again gets its
// variable-length columns through SQLGetData only, and one that cannot read within a block
// fetches one row at a time.
//
//   RowReader reader(statement, columns, session.Reading());
//   while (std::optional<DataRow> row = reader.Next()) ...

#include "ledger/data_source.h"
#include "ledger/odbc/ledger_odbc_export.h"
#include "ledger/odbc/odbc_session.h"

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <vector>

namespace ledger::odbc {

class LEDGER_ODBC_EXPORT RowReader {
public:
    // A bound text column holds at most this many characters; a longer declared size reads
    // through SQLGetData.
    static constexpr qsizetype MaxBoundTextUnits = 4000;
    // Short declared sizes get this much room all the same: drivers such as SQLite's keep
    // longer values than a column declares.
    static constexpr qsizetype MinBoundTextUnits = 32;
    static constexpr qsizetype MaxBoundBinaryBytes = 8000;
    // The buffers of one block of rows stay within this; a block holds at most MaxBlockRows.
    static constexpr qsizetype MaxBlockBytes = 1 << 20;
    static constexpr qsizetype MaxBlockRows = 256;
    // One piece of a value read with SQLGetData.
    static constexpr qsizetype PieceBytes = 16384;

    RowReader(SQLHSTMT statement, const QList<ColumnDescription>& columns, const DriverReading& driver);
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The next row; none after the last one.
    std::optional<DataRow> Next();

    // The plan, for tests: the rows one fetch asks for, and the columns bound to buffers.
    qsizetype RowsPerFetch() const { return m_rowsPerFetch; }
    int BoundColumns() const;

private:
    struct Column {
        ColumnReading reading;
        SQLSMALLINT cType = SQL_C_WCHAR;
        bool bound = false;
        // A number or a date bound as the driver's UTF-8 text and read from it here.
        bool fromText = false;
        SQLLEN width = 0; // bytes per value in the buffer
        std::vector<char> values;
        std::vector<SQLLEN> indicators;
    };

    void Plan(const QList<ColumnDescription>& columns, const DriverReading& driver);
    bool FetchBlock();
    DataValue BoundValue(Column& column, SQLUSMALLINT number, qsizetype row);
    DataValue UnboundValue(const Column& column, SQLUSMALLINT number);
    // The whole value of a column of the current row, in pieces; none for SQL null.
    std::optional<QByteArray> ReadPieces(SQLUSMALLINT number, SQLSMALLINT cType);
    void PositionOn(qsizetype row);

    SQLHSTMT m_statement;
    std::vector<Column> m_columns;
    qsizetype m_rowsPerFetch = 1;
    bool m_canPosition = false;
    SQLULEN m_fetched = 0;
    std::vector<SQLUSMALLINT> m_status;
    qsizetype m_next = 0;
    bool m_done = false;
    qsizetype m_positioned = -1;
    std::vector<char> m_piece;
};

// A value read as text where the column is a decimal: the decimal when the text holds one
// exactly (its scale as written), else the text itself, so that no digit is lost.
DataValue DecimalOrText(QString text);

} // namespace ledger::odbc
