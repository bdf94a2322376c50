#include "ledger/odbc/odbc_session.h"

#include "ledger/data_access_exception.h"
#include "ledger/odbc/sqlite_guard.h"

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

} // namespace

void ThrowDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString& action)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[1024];
    SQLSMALLINT length = 0;
    const SQLRETURN code = SQLGetDiagRecW(handleType, handle, 1, state, &native, message, 1024, &length);
    if (!SQL_SUCCEEDED(code))
        throw DataAccessException::FromDriver(
            action + QStringLiteral(" failed without a diagnostic from the driver."), QString(), 0);
    // The driver's words stay as they are (often English); the lead says in the user's
    // language what they are.
    const QString text = FromWide(message, std::min<qsizetype>(length, 1023));
    throw DataAccessException::FromDriver(text, FromWide(state, 5), qint32(native));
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
    if (options.sqlite) {
        m_sqliteGuard = std::make_unique<SqliteGuard>(options.readOnly);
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
    ReadDriverAbilities();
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

void Session::ReadDriverAbilities()
{
    SQLUINTEGER getData = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)))
        getData = 0;
    SQLUINTEGER positions = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_dbc, SQL_POS_OPERATIONS, &positions, sizeof positions, nullptr)))
        positions = 0;
    m_reading = DriverReading{.getDataAnyColumn = (getData & SQL_GD_ANY_COLUMN) != 0,
        .getDataBound = (getData & SQL_GD_BOUND) != 0,
        .getDataBlock = (getData & SQL_GD_BLOCK) != 0,
        .positionInBlock = (positions & SQL_POS_POSITION) != 0};
    // e acute, the euro sign and a character beyond the BMP, in SQLite's words.
    if (m_dialect == SqlDialect::Sqlite) {
        m_reading.narrowTextIsUtf8 = QueryOwnNarrow(QStringLiteral("SELECT char(233, 8364, 128512)"))
            == QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    }
}

std::optional<QByteArray> Session::QueryOwnNarrow(const QString& statement)
{
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &handle)))
        return std::nullopt;
    std::optional<QByteArray> value;
    char text[64];
    SQLLEN length = 0;
    if (SQL_SUCCEEDED(SQLExecDirectW(handle, const_cast<SQLWCHAR*>(ToWide(statement)), SQL_NTS))
        && SQL_SUCCEEDED(SQLFetch(handle))
        && SQLGetData(handle, 1, SQL_C_CHAR, text, sizeof text, &length) == SQL_SUCCESS && length >= 0
        && length < SQLLEN(sizeof text))
        value = QByteArray(text, qsizetype(length));
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
    return value;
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

} // namespace ledger::odbc
