#include "ledger/odbc/odbc_session.h"

#include "ledger/data_access_exception.h"
#include "ledger/odbc/sqlite_guard.h"

#include "platform/decimal.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcOdbc, "ledger.odbc")

namespace ledger::odbc {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

QString FromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString(reinterpret_cast<const QChar*>(text), length);
}

const SQLWCHAR* ToWide(const QString& text)
{
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

// A text attribute of a column, read in bytes.
QString ColumnText(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field)
{
    SQLWCHAR buffer[256];
    SQLSMALLINT bytes = 0;
    const SQLRETURN code = SQLColAttributeW(statement, column, field, buffer, sizeof(buffer), &bytes, nullptr);
    if (!SQL_SUCCEEDED(code))
        return QStringLiteral("");
    const qsizetype length = std::min<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), 255);
    return FromWide(buffer, length);
}

bool IsDecimalTypeName(const QString& typeName)
{
    const QString first = typeName.trimmed().section(u' ', 0, 0).section(u'(', 0, 0).toUpper();
    return first == QLatin1String("DECIMAL") || first == QLatin1String("DEC") || first == QLatin1String("NUMERIC");
}

ColumnReading ReadingOf(SQLSMALLINT type, const QString& typeName)
{
    // A driver may report a decimal as text (SQLite's does) while naming its type: read it as
    // the decimal it is, never through a double.
    if (IsDecimalTypeName(typeName))
        return ColumnReading::Decimal;
    switch (type) {
    case SQL_BIT:
        return ColumnReading::Boolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return ColumnReading::Integer;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return ColumnReading::Decimal;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ColumnReading::Floating;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return ColumnReading::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return ColumnReading::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return ColumnReading::Timestamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return ColumnReading::Binary;
    default:
        return ColumnReading::Text;
    }
}

// Reads a fixed-size value; false for SQL null.
template <typename T>
bool ReadFixed(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, T& value)
{
    SQLLEN indicator = 0;
    Check(SQLGetData(statement, column, cType, &value, sizeof(T), &indicator), SQL_HANDLE_STMT, statement,
        QStringLiteral("Reading a value"));
    return indicator != SQL_NULL_DATA;
}

// Reads a value of any length in pieces; none for SQL null.
std::optional<QByteArray> ReadPieces(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, qsizetype unit)
{
    QByteArray value;
    std::vector<char> buffer(16384);
    while (true) {
        SQLLEN indicator = 0;
        const SQLRETURN code = SQLGetData(statement, column, cType, buffer.data(), SQLLEN(buffer.size()), &indicator);
        if (code == SQL_NO_DATA)
            break;
        Check(code, SQL_HANDLE_STMT, statement, QStringLiteral("Reading a value"));
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        // Text pieces end with a terminator that the room for it leaves out.
        const qsizetype room = qsizetype(buffer.size()) - (cType == SQL_C_BINARY ? 0 : unit);
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator > room ? room : qsizetype(indicator);
        value.append(buffer.data(), got);
        if (code == SQL_SUCCESS)
            break;
    }
    return value;
}

} // namespace

void ThrowDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString& action)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[1024];
    SQLSMALLINT length = 0;
    const SQLRETURN code = SQLGetDiagRecW(handleType, handle, 1, state, &native, message, 1024, &length);
    if (!SQL_SUCCEEDED(code))
        throw DataAccessException(
            action + QStringLiteral(" failed without a diagnostic from the driver."), QString(), 0, QString());
    const QString text = FromWide(message, std::min<qsizetype>(length, 1023));
    throw DataAccessException(text, FromWide(state, 5), qint32(native), QString());
}

void Check(SQLRETURN code, SQLSMALLINT handleType, SQLHANDLE handle, const QString& action)
{
    if (code == SQL_ERROR || code == SQL_INVALID_HANDLE)
        ThrowDiagnostics(handleType, handle, action);
}

Session::Session()
    : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("odbc"));
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

Session::~Session()
{
    RunBlocking([this] { Close(); });
    m_thread.quit();
    m_thread.wait();
}

void Session::RunBlocking(const std::function<void()>& work)
{
    QMetaObject::invokeMethod(
        m_context,
        [&work] {
            try {
                work();
            } catch (const std::exception& e) {
                qCWarning(lcOdbc) << "Closing an ODBC handle failed:" << e.what();
            }
        },
        Qt::BlockingQueuedConnection);
}

void Session::Connect(const ConnectOptions& options)
{
    // The driver manager reads the string up to its first NUL: what stands behind one, the
    // read-only connection type among it, would never reach the driver.
    if (options.connectionString.contains(QChar(0)))
        throw DataAccessException(
            QStringLiteral("The connection settings hold a NUL character, which would cut them short."), QString(), 0,
            QString());
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env), SQL_HANDLE_ENV, m_env,
        QStringLiteral("Starting ODBC"));
    Check(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV,
        m_env, QStringLiteral("Starting ODBC"));
    Check(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), SQL_HANDLE_ENV, m_env, QStringLiteral("Starting ODBC"));
    SQLSetConnectAttrW(
        m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(options.loginTimeoutSeconds)), 0);
    // Asked of every driver; whether it keeps to it is read back below.
    if (options.readOnly)
        SQLSetConnectAttrW(m_dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    std::optional<SqliteGuard::Arming> armed;
    if (options.readOnly && options.sqlite) {
        m_sqliteGuard = std::make_unique<SqliteGuard>();
        armed.emplace(*m_sqliteGuard);
    }
    const SQLRETURN code = SQLDriverConnectW(m_dbc, nullptr, const_cast<SQLWCHAR*>(ToWide(options.connectionString)),
        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    armed.reset();
    if (!SQL_SUCCEEDED(code) && m_sqliteGuard)
        m_sqliteGuard->Release();
    Check(code, SQL_HANDLE_DBC, m_dbc, QStringLiteral("Connecting"));
    m_connected = true;

    const QString dbms = DbmsName();
    if (dbms.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        m_dialect = SqlDialect::Sqlite;
    else if (dbms.startsWith(QLatin1String("DB2/400"), Qt::CaseInsensitive))
        m_dialect = SqlDialect::Db2ForI;
    if (!options.readOnly)
        return;
    if (options.readOnlyInConnectionString) {
        m_enforcement = ReadOnlyEnforcement::Driver;
        return;
    }
    if (options.sqlite) {
        // mode=ro lets VACUUM INTO write a copy elsewhere; query_only refuses it too.
        const bool queryOnly = ExecuteOwn(QStringLiteral("PRAGMA query_only = 1"));
        if (m_sqliteGuard)
            m_sqliteGuard->Lock();
        const bool readOnlyFile = m_sqliteGuard && m_sqliteGuard->IsEngaged() ? m_sqliteGuard->IsDatabaseReadOnly()
                                                                              : options.sqliteNamedReadOnly;
        if (queryOnly && readOnlyFile) {
            m_enforcement = ReadOnlyEnforcement::Driver;
            return;
        }
        qCWarning(lcOdbc) << "The SQLite database did not open read-only; its statements are rolled back.";
    }
    SQLULEN mode = SQL_MODE_READ_WRITE;
    if (SQL_SUCCEEDED(SQLGetConnectAttrW(m_dbc, SQL_ATTR_ACCESS_MODE, &mode, 0, nullptr))
        && mode == SQL_MODE_READ_ONLY) {
        m_enforcement = ReadOnlyEnforcement::Driver;
        return;
    }
    // The driver ignores the access mode: nothing is ever committed, and every statement's
    // transaction is rolled back when it ends.
    if (SQL_SUCCEEDED(
            SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
        m_enforcement = ReadOnlyEnforcement::Rollback;
        return;
    }
    qCWarning(lcOdbc) << "The driver keeps neither the read-only access mode nor transactions.";
    m_enforcement = ReadOnlyEnforcement::CheckOnly;
}

QString Session::DbmsName() const
{
    SQLWCHAR name[128] = {};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_dbc, SQL_DBMS_NAME, name, sizeof(name), &bytes)))
        return QString();
    return FromWide(name, std::min<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), 127));
}

bool Session::ExecuteOwn(const QString& statement)
{
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &handle)))
        return false;
    const bool done = SQL_SUCCEEDED(SQLExecDirectW(handle, const_cast<SQLWCHAR*>(ToWide(statement)), SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
    return done;
}

void Session::BeginStatement()
{
    ++m_runningStatements;
}

void Session::EndStatement()
{
    if (m_runningStatements > 0)
        --m_runningStatements;
    if (m_runningStatements == 0 && m_enforcement == ReadOnlyEnforcement::Rollback && m_connected
        && !SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK)))
        qCWarning(lcOdbc) << "Rolling a statement's transaction back failed.";
}

void Session::Close()
{
    if (m_connected && m_enforcement == ReadOnlyEnforcement::Rollback)
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    if (m_connected)
        SQLDisconnect(m_dbc);
    m_connected = false;
    if (m_dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    if (m_env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_dbc = SQL_NULL_HDBC;
    m_env = SQL_NULL_HENV;
    if (m_sqliteGuard)
        m_sqliteGuard->Release();
}

QList<ColumnDescription> DescribeColumns(SQLHSTMT statement)
{
    SQLSMALLINT count = 0;
    Check(SQLNumResultCols(statement, &count), SQL_HANDLE_STMT, statement, QStringLiteral("Reading the columns"));
    QList<ColumnDescription> columns;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        Check(SQLDescribeColW(statement, i, name, 256, &nameLength, &type, &size, &digits, &nullable), SQL_HANDLE_STMT,
            statement, QStringLiteral("Reading the columns"));
        const QString columnName = FromWide(name, std::min<qsizetype>(nameLength, 255));
        QString label = ColumnText(statement, i, SQL_DESC_LABEL);
        if (label == columnName)
            label = QStringLiteral(""); // a driver without labels repeats the name
        const QString typeName = ColumnText(statement, i, SQL_DESC_TYPE_NAME);
        const qint32 columnSize
            = size > SQLULEN(std::numeric_limits<qint32>::max()) ? std::numeric_limits<qint32>::max() : qint32(size);
        columns.append(
            {DataColumn(columnName, label, typeName, columnSize, nullable != SQL_NO_NULLS), ReadingOf(type, typeName)});
    }
    return columns;
}

DataValue ReadValue(SQLHSTMT statement, SQLUSMALLINT column, ColumnReading reading)
{
    switch (reading) {
    case ColumnReading::Boolean: {
        unsigned char bit = 0;
        return ReadFixed(statement, column, SQL_C_BIT, bit) ? DataValue(bit != 0) : DataValue();
    }
    case ColumnReading::Integer: {
        SQLBIGINT number = 0;
        return ReadFixed(statement, column, SQL_C_SBIGINT, number) ? DataValue(qint64(number)) : DataValue();
    }
    case ColumnReading::Floating: {
        double number = 0;
        return ReadFixed(statement, column, SQL_C_DOUBLE, number) ? DataValue(number) : DataValue();
    }
    case ColumnReading::Date: {
        SQL_DATE_STRUCT date{};
        if (!ReadFixed(statement, column, SQL_C_TYPE_DATE, date))
            return DataValue();
        return QDateTime(QDate(date.year, date.month, date.day), QTime(0, 0));
    }
    case ColumnReading::Time: {
        SQL_TIME_STRUCT time{};
        if (!ReadFixed(statement, column, SQL_C_TYPE_TIME, time))
            return DataValue();
        return QTime(time.hour, time.minute, time.second);
    }
    case ColumnReading::Timestamp: {
        SQL_TIMESTAMP_STRUCT stamp{};
        if (!ReadFixed(statement, column, SQL_C_TYPE_TIMESTAMP, stamp))
            return DataValue();
        return QDateTime(QDate(stamp.year, stamp.month, stamp.day),
            QTime(stamp.hour, stamp.minute, stamp.second, int(stamp.fraction / 1000000)));
    }
    case ColumnReading::Binary: {
        const std::optional<QByteArray> bytes = ReadPieces(statement, column, SQL_C_BINARY, 1);
        return bytes ? DataValue(*bytes) : DataValue();
    }
    case ColumnReading::Decimal:
    case ColumnReading::Text: {
        const std::optional<QByteArray> bytes = ReadPieces(statement, column, SQL_C_WCHAR, sizeof(SQLWCHAR));
        if (!bytes)
            return DataValue();
        const QString text(reinterpret_cast<const QChar*>(bytes->constData()), bytes->size() / 2);
        if (reading == ColumnReading::Decimal) {
            // Digits beyond what a decimal holds stay text rather than lose any.
            const std::optional<platform::Decimal> number = platform::Decimal::TryParse(text);
            const qsizetype point = text.indexOf(u'.');
            const qsizetype decimals = point < 0 ? 0 : text.trimmed().size() - (text.trimmed().indexOf(u'.') + 1);
            if (number && number->Scale() == decimals)
                return QVariant::fromValue(*number);
        }
        return text;
    }
    }
    return DataValue();
}

} // namespace ledger::odbc
