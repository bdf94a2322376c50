#include "ledger/odbc/odbc_row_reader.h"

#include "platform/decimal.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ledger::odbc {
namespace {

// The C type and buffer width of a value of fixed size.
struct FixedLayout {
    SQLSMALLINT cType;
    SQLLEN width;
};

std::optional<FixedLayout> FixedLayoutOf(ColumnReading reading)
{
    switch (reading) {
    case ColumnReading::Boolean:
        return FixedLayout{SQL_C_BIT, SQLLEN(sizeof(unsigned char))};
    case ColumnReading::Integer:
        return FixedLayout{SQL_C_SBIGINT, SQLLEN(sizeof(SQLBIGINT))};
    case ColumnReading::Floating:
        return FixedLayout{SQL_C_DOUBLE, SQLLEN(sizeof(double))};
    case ColumnReading::Date:
        return FixedLayout{SQL_C_TYPE_DATE, SQLLEN(sizeof(SQL_DATE_STRUCT))};
    case ColumnReading::Time:
        return FixedLayout{SQL_C_TYPE_TIME, SQLLEN(sizeof(SQL_TIME_STRUCT))};
    case ColumnReading::Timestamp:
        return FixedLayout{SQL_C_TYPE_TIMESTAMP, SQLLEN(sizeof(SQL_TIMESTAMP_STRUCT))};
    default:
        return std::nullopt;
    }
}

// A value of fixed size from its bytes. A DATE is a date alone, with no time to show. Timestamps
// have no zone in ODBC: they are built as Qt::UTC, a carrier no local-time rule touches
// (data_source.h).
DataValue FixedValue(ColumnReading reading, const char* bytes)
{
    switch (reading) {
    case ColumnReading::Boolean:
        return DataValue(*reinterpret_cast<const unsigned char*>(bytes) != 0);
    case ColumnReading::Integer: {
        SQLBIGINT number = 0;
        std::memcpy(&number, bytes, sizeof number);
        return DataValue(qint64(number));
    }
    case ColumnReading::Floating: {
        double number = 0;
        std::memcpy(&number, bytes, sizeof number);
        return DataValue(number);
    }
    case ColumnReading::Date: {
        SQL_DATE_STRUCT date{};
        std::memcpy(&date, bytes, sizeof date);
        return QDate(date.year, date.month, date.day);
    }
    case ColumnReading::Time: {
        SQL_TIME_STRUCT time{};
        std::memcpy(&time, bytes, sizeof time);
        return QTime(time.hour, time.minute, time.second);
    }
    case ColumnReading::Timestamp: {
        SQL_TIMESTAMP_STRUCT stamp{};
        std::memcpy(&stamp, bytes, sizeof stamp);
        return QDateTime(QDate(stamp.year, stamp.month, stamp.day),
            QTime(stamp.hour, stamp.minute, stamp.second, int(stamp.fraction / 1000000)), Qt::UTC);
    }
    default:
        return DataValue();
    }
}

// Text as the driver wrote it: UTF-16 for wide text, UTF-8 for narrow text.
QString TextOf(SQLSMALLINT cType, const char* bytes, qsizetype size)
{
    if (cType == SQL_C_CHAR)
        return QString::fromUtf8(bytes, size);
    return QString(reinterpret_cast<const QChar*>(bytes), size / qsizetype(sizeof(SQLWCHAR)));
}

// The bytes of the terminator a text value ends with.
qsizetype TerminatorBytes(SQLSMALLINT cType)
{
    return cType == SQL_C_BINARY ? 0 : cType == SQL_C_CHAR ? 1 : qsizetype(sizeof(SQLWCHAR));
}

// The canonical text of an integer, a date, a time or a timestamp ("-12", "2024-03-15",
// "10:26:00", "2024-03-15 10:26:00.250") as the value; none for any other text, which the
// driver then converts itself.
bool Digits(const char*& p, const char* end, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p == end || *p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
    }
    return true;
}

bool Expect(const char*& p, const char* end, char c)
{
    if (p == end || *p != c)
        return false;
    ++p;
    return true;
}

bool ReadDate(const char*& p, const char* end, QDate& date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (!Digits(p, end, 4, year) || !Expect(p, end, '-') || !Digits(p, end, 2, month) || !Expect(p, end, '-')
        || !Digits(p, end, 2, day))
        return false;
    date = QDate(year, month, day);
    return date.isValid();
}

bool ReadTime(const char*& p, const char* end, QTime& time, bool withFraction)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!Digits(p, end, 2, hour) || !Expect(p, end, ':') || !Digits(p, end, 2, minute) || !Expect(p, end, ':')
        || !Digits(p, end, 2, second))
        return false;
    int milliseconds = 0;
    if (withFraction && p != end && *p == '.') {
        ++p;
        int digits = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (digits < 3)
                milliseconds = milliseconds * 10 + (*p - '0');
        }
        if (digits == 0 || digits > 9)
            return false;
        for (; digits < 3; ++digits)
            milliseconds *= 10;
    }
    time = QTime(hour, minute, second, milliseconds);
    return time.isValid();
}

std::optional<DataValue> ParsedValue(ColumnReading reading, const char* p, const char* end)
{
    switch (reading) {
    case ColumnReading::Integer: {
        qint64 number = 0;
        const auto [stop, error] = std::from_chars(p, end, number);
        if (error != std::errc() || stop != end || p == end || *p == '+')
            return std::nullopt;
        return DataValue(number);
    }
    case ColumnReading::Date: {
        QDate date;
        if (!ReadDate(p, end, date) || p != end)
            return std::nullopt;
        return DataValue(date);
    }
    case ColumnReading::Time: {
        QTime time;
        if (!ReadTime(p, end, time, false) || p != end)
            return std::nullopt;
        return DataValue(time);
    }
    case ColumnReading::Timestamp: {
        QDate date;
        QTime time;
        if (!ReadDate(p, end, date) || !Expect(p, end, ' ') || !ReadTime(p, end, time, true) || p != end)
            return std::nullopt;
        return DataValue(QDateTime(date, time, Qt::UTC));
    }
    default:
        return std::nullopt;
    }
}

DataValue TextValue(ColumnReading reading, QString text)
{
    return reading == ColumnReading::Decimal ? DecimalOrText(std::move(text)) : DataValue(std::move(text));
}

// Room for the canonical text of a number or a timestamp with nine fraction digits.
constexpr SQLLEN CanonicalTextBytes = 32;

// A decimal read costs no allocation of its own.
static_assert(QVariant::Private::CanUseInternalSpace<platform::Decimal>);

template <typename Text>
std::optional<DataValue> ExactDecimal(Text text)
{
    // Digits beyond what a decimal holds, or an exponent, stay text rather than lose any.
    const std::optional<platform::Decimal> number = platform::Decimal::TryParse(text);
    if (!number)
        return std::nullopt;
    const auto trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(u'.');
    const qsizetype decimals = point < 0 ? 0 : trimmed.size() - (point + 1);
    if (number->Scale() != decimals)
        return std::nullopt;
    return QVariant::fromValue(*number);
}

} // namespace

DataValue DecimalOrText(QString text)
{
    if (std::optional<DataValue> number = ExactDecimal(text))
        return *std::move(number);
    return text;
}

RowReader::RowReader(SQLHSTMT statement, const QList<ColumnDescription>& columns, const DriverReading& driver)
    : m_statement(statement)
{
    Plan(columns, driver);
}

int RowReader::BoundColumns() const
{
    return int(std::count_if(m_columns.begin(), m_columns.end(), [](const Column& c) { return c.bound; }));
}

void RowReader::Plan(const QList<ColumnDescription>& columns, const DriverReading& driver)
{
    // Which columns can have a buffer: every value of fixed size; a text or binary value of a
    // bounded declared size where the driver can read a bound column again when a value does
    // not fit.
    m_columns.resize(size_t(columns.size()));
    bool variable = false;
    bool unbound = false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        Column& column = m_columns[size_t(i)];
        column.reading = columns[i].reading;
        const qint32 size = columns[i].column.Size();
        if (const std::optional<FixedLayout> fixed = FixedLayoutOf(column.reading)) {
            column.cType = fixed->cType;
            column.width = fixed->width;
            column.bound = true;
        } else if (column.reading == ColumnReading::Binary) {
            column.cType = SQL_C_BINARY;
            column.bound = driver.getDataBound && size > 0 && size <= MaxBoundBinaryBytes;
            column.width = column.bound ? SQLLEN(size) : 0;
            variable = variable || column.bound;
        } else {
            // UTF-8 takes at most three bytes for each UTF-16 unit.
            column.cType = driver.narrowTextIsUtf8 ? SQL_C_CHAR : SQL_C_WCHAR;
            const qsizetype unitBytes = driver.narrowTextIsUtf8 ? 3 : qsizetype(sizeof(SQLWCHAR));
            // A decimal's text holds a sign and a point beside its digits.
            const qsizetype units = column.reading == ColumnReading::Decimal ? qsizetype(size) + 2 : qsizetype(size);
            column.bound = driver.getDataBound && size > 0 && units <= MaxBoundTextUnits;
            column.width = column.bound
                ? SQLLEN(std::max(units, MinBoundTextUnits) * unitBytes + TerminatorBytes(column.cType))
                : 0;
            variable = variable || column.bound;
        }
        unbound = unbound || !column.bound;
    }
    // Without reading any column in any order, SQLGetData reaches only the columns after the
    // last bound one: from the first unbound column on, nothing is bound.
    if (!driver.getDataAnyColumn) {
        bool after = false;
        for (Column& column : m_columns) {
            after = after || !column.bound;
            column.bound = column.bound && !after;
        }
    }
    // A block of rows where no value needs SQLGetData, or where the driver reads within a block.
    m_canPosition = driver.getDataBlock && driver.positionInBlock;
    qsizetype rows = 1;
    if (!unbound && (!variable || m_canPosition)) {
        qsizetype rowBytes = 0;
        for (const Column& column : m_columns)
            rowBytes += qsizetype(column.width) + qsizetype(sizeof(SQLLEN));
        rows = std::clamp<qsizetype>(MaxBlockBytes / std::max<qsizetype>(rowBytes, 1), 1, MaxBlockRows);
    }
    if (rows > 1) {
        // The driver may take fewer rows; it says so by the value it keeps.
        SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0);
        SQLULEN kept = 1;
        if (!SQL_SUCCEEDED(SQLGetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, &kept, 0, nullptr)) || kept < 1)
            kept = 1;
        rows = qsizetype(std::min<SQLULEN>(kept, SQLULEN(rows)));
    }
    // One row at a time, a driver whose narrow text is UTF-8 hands out numbers and dates as
    // text cheaper than it converts them; text that is not in the canonical form is read again
    // as the typed value, the driver's own conversion.
    if (rows == 1 && driver.narrowTextIsUtf8 && driver.getDataBound) {
        for (Column& column : m_columns) {
            if (column.bound
                && (column.reading == ColumnReading::Integer || column.reading == ColumnReading::Date
                    || column.reading == ColumnReading::Time || column.reading == ColumnReading::Timestamp)) {
                column.fromText = true;
                column.cType = SQL_C_CHAR;
                column.width = CanonicalTextBytes;
            }
        }
    }
    m_rowsPerFetch = rows;
    m_status.resize(size_t(rows));
    SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
    SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& column = m_columns[i];
        if (!column.bound)
            continue;
        column.values.resize(size_t(column.width) * size_t(rows));
        column.indicators.resize(size_t(rows));
        Check(SQLBindCol(m_statement, SQLUSMALLINT(i + 1), column.cType, column.values.data(), column.width,
                  column.indicators.data()),
            SQL_HANDLE_STMT, m_statement, QStringLiteral("Reading the rows"));
    }
}

bool RowReader::FetchBlock()
{
    m_fetched = 0;
    const SQLRETURN code = SQLFetch(m_statement);
    if (code == SQL_NO_DATA)
        return false;
    Check(code, SQL_HANDLE_STMT, m_statement, QStringLiteral("Reading the rows"));
    if (m_rowsPerFetch == 1)
        m_fetched = 1;
    for (SQLULEN row = 0; row < m_fetched && m_rowsPerFetch > 1; ++row) {
        if (m_status[row] == SQL_ROW_ERROR)
            ThrowDiagnostics(SQL_HANDLE_STMT, m_statement, QStringLiteral("Reading the rows"));
    }
    m_next = 0;
    m_positioned = -1;
    return m_fetched > 0;
}

std::optional<DataRow> RowReader::Next()
{
    if (m_done)
        return std::nullopt;
    if (m_next >= qsizetype(m_fetched) && !FetchBlock()) {
        m_done = true;
        return std::nullopt;
    }
    const qsizetype row = m_next++;
    DataRow values(qsizetype(m_columns.size()));
    DataValue* value = values.data();
    for (size_t i = 0; i < m_columns.size(); ++i, ++value) {
        Column& column = m_columns[i];
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        *value = column.bound ? BoundValue(column, number, row) : UnboundValue(column, number);
    }
    return values;
}

DataValue RowReader::BoundValue(Column& column, SQLUSMALLINT number, qsizetype row)
{
    const SQLLEN indicator = column.indicators[size_t(row)];
    if (indicator == SQL_NULL_DATA)
        return DataValue();
    const char* bytes = column.values.data() + size_t(column.width) * size_t(row);
    if (column.fromText) {
        if (indicator >= 0 && indicator < column.width) {
            if (std::optional<DataValue> value = ParsedValue(column.reading, bytes, bytes + indicator))
                return *std::move(value);
        }
        PositionOn(row);
        return UnboundValue(column, number);
    }
    if (FixedLayoutOf(column.reading))
        return FixedValue(column.reading, bytes);
    // Text keeps room for its terminator; binary fills the buffer.
    const SQLLEN room = column.width - SQLLEN(TerminatorBytes(column.cType));
    if (indicator != SQL_NO_TOTAL && indicator <= room) {
        if (column.cType == SQL_C_BINARY)
            return QByteArray(bytes, qsizetype(indicator));
        if (column.reading == ColumnReading::Decimal && column.cType == SQL_C_CHAR) {
            if (std::optional<DataValue> exact = ExactDecimal(QLatin1StringView(bytes, qsizetype(indicator))))
                return *std::move(exact);
        }
        return TextValue(column.reading, TextOf(column.cType, bytes, qsizetype(indicator)));
    }
    // Longer than its buffer: the whole value again, through SQLGetData.
    PositionOn(row);
    return UnboundValue(column, number);
}

void RowReader::PositionOn(qsizetype row)
{
    if (m_rowsPerFetch == 1 || m_positioned == row)
        return;
    Check(SQLSetPos(m_statement, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_HANDLE_STMT,
        m_statement, QStringLiteral("Reading a value"));
    m_positioned = row;
}

DataValue RowReader::UnboundValue(const Column& column, SQLUSMALLINT number)
{
    if (const std::optional<FixedLayout> fixed = FixedLayoutOf(column.reading)) {
        alignas(8) char bytes[sizeof(SQL_TIMESTAMP_STRUCT) + 8] = {};
        SQLLEN indicator = 0;
        Check(SQLGetData(m_statement, number, fixed->cType, bytes, fixed->width, &indicator), SQL_HANDLE_STMT,
            m_statement, QStringLiteral("Reading a value"));
        return indicator == SQL_NULL_DATA ? DataValue() : FixedValue(column.reading, bytes);
    }
    const std::optional<QByteArray> bytes = ReadPieces(number, column.cType);
    if (!bytes)
        return DataValue();
    if (column.cType == SQL_C_BINARY)
        return *bytes;
    return TextValue(column.reading, TextOf(column.cType, bytes->constData(), bytes->size()));
}

std::optional<QByteArray> RowReader::ReadPieces(SQLUSMALLINT number, SQLSMALLINT cType)
{
    // The cursor's one buffer, made once: not cleared between values, since only what the
    // driver reports as written is read back.
    if (m_piece.empty())
        m_piece.resize(size_t(PieceBytes));
    // Text pieces end with a terminator that the room for them leaves out.
    const qsizetype room = qsizetype(m_piece.size()) - TerminatorBytes(cType);
    QByteArray value;
    while (true) {
        SQLLEN indicator = 0;
        const SQLRETURN code
            = SQLGetData(m_statement, number, cType, m_piece.data(), SQLLEN(m_piece.size()), &indicator);
        if (code == SQL_NO_DATA)
            break;
        Check(code, SQL_HANDLE_STMT, m_statement, QStringLiteral("Reading a value"));
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator > room ? room : qsizetype(indicator);
        value.append(m_piece.data(), got);
        if (code == SQL_SUCCESS)
            break;
    }
    return value;
}

} // namespace ledger::odbc
