#include "ledger/odbc/odbc_session.h"

#include "ledger/data_access_exception.h"
#include "ledger/odbc/sqlite_guard.h"
#include "ledger/read_only_sql_check.h"

#include <QLoggingCategory>

#include <algorithm>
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
    if (options.connectionString.contains(QChar(0)) || options.sqliteReadOnlyConnectionString.contains(QChar(0)))
        throw DataAccessException(
            QStringLiteral("The connection settings hold a NUL character, which would cut them short."), QString(), 0,
            QString());
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env), SQL_HANDLE_ENV, m_env,
        QStringLiteral("Starting ODBC"));
    Check(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV,
        m_env, QStringLiteral("Starting ODBC"));
    Open(options.connectionString, options.readOnly, options.loginTimeoutSeconds);
    bool namedReadOnly = options.sqliteNamedReadOnly;
    // A SQLite driver whose file name did not say so opened the database as written: opened
    // again, the database named read-only, before anything runs on it.
    if (options.readOnly && m_dialect == SqlDialect::Sqlite && !options.sqlite
        && !options.sqliteReadOnlyConnectionString.isEmpty()) {
        Disconnect();
        Open(options.sqliteReadOnlyConnectionString, true, options.loginTimeoutSeconds);
        namedReadOnly = true;
    }
    qCInfo(lcOdbc).noquote() << "Connected to" << m_engineName << m_engineVersion;
    if (!options.readOnly)
        return;
    switch (m_dialect) {
    case SqlDialect::Db2ForI:
        if (options.readOnlyInConnectionString) {
            m_enforcement = ReadOnlyEnforcement::Driver;
            return;
        }
        break;
    case SqlDialect::Sqlite:
        if (m_sqliteGuard && m_sqliteGuard->IsEngaged()) {
            // mode=ro lets VACUUM INTO write a copy elsewhere; query_only refuses it too.
            const bool queryOnly = ExecuteOwn(QStringLiteral("PRAGMA query_only = 1"));
            m_sqliteGuard->Lock();
            if (queryOnly && m_sqliteGuard->IsDatabaseReadOnly()) {
                m_enforcement = ReadOnlyEnforcement::Driver;
                return;
            }
            qCWarning(lcOdbc) << "The SQLite database did not open read-only; its statements are rolled back.";
        } else {
            // A driver with a SQLite of its own: no guard sees its functions, and a rollback does
            // not undo what they do outside the database.
            ExecuteOwn(QStringLiteral("PRAGMA query_only = 1"));
            if (namedReadOnly)
                qCWarning(lcOdbc) << "The SQLite driver runs a SQLite of its own, out of the guard's sight.";
            RollBackEveryStatement();
            m_enforcement = ReadOnlyEnforcement::CheckOnly;
            return;
        }
        break;
    case SqlDialect::Any:
        // An engine the program does not know: what its functions do outside the database no
        // rollback undoes, so only the check is promised (its statements are rolled back all
        // the same where the driver can).
        qCWarning(lcOdbc).noquote() << "The database engine" << m_engineName << "is not one the program knows.";
        RollBackEveryStatement();
        m_enforcement = ReadOnlyEnforcement::CheckOnly;
        return;
    }
    SQLULEN mode = SQL_MODE_READ_WRITE;
    if (SQL_SUCCEEDED(SQLGetConnectAttrW(m_dbc, SQL_ATTR_ACCESS_MODE, &mode, 0, nullptr))
        && mode == SQL_MODE_READ_ONLY) {
        m_enforcement = ReadOnlyEnforcement::Driver;
        return;
    }
    // The driver ignores the access mode: nothing is ever committed, and every statement's
    // transaction is rolled back when it ends.
    if (RollBackEveryStatement()) {
        m_enforcement = ReadOnlyEnforcement::Rollback;
        return;
    }
    qCWarning(lcOdbc) << "The driver keeps neither the read-only access mode nor transactions.";
    m_enforcement = ReadOnlyEnforcement::CheckOnly;
}

bool Session::RollBackEveryStatement()
{
    m_rollsBack = SQL_SUCCEEDED(
        SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    return m_rollsBack;
}

void Session::Open(const QString& connectionString, bool readOnly, int loginTimeoutSeconds)
{
    Check(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), SQL_HANDLE_ENV, m_env, QStringLiteral("Starting ODBC"));
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSeconds)), 0);
    // Asked of every driver; whether it keeps to it is read back after connecting.
    if (readOnly)
        SQLSetConnectAttrW(m_dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    // Whatever the driver: one that runs on this process's SQLite opens its database under the
    // guard, known by the engine and not by the driver's name.
    m_sqliteGuard = std::make_unique<SqliteGuard>(readOnly);
    std::optional<SqliteGuard::Arming> armed;
    armed.emplace(*m_sqliteGuard);
    const SQLRETURN code = SQLDriverConnectW(m_dbc, nullptr, const_cast<SQLWCHAR*>(ToWide(connectionString)), SQL_NTS,
        nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    armed.reset();
    if (!SQL_SUCCEEDED(code))
        m_sqliteGuard->Release();
    Check(code, SQL_HANDLE_DBC, m_dbc, QStringLiteral("Connecting"));
    m_connected = true;
    m_engineName = InfoText(SQL_DBMS_NAME);
    m_engineVersion = InfoText(SQL_DBMS_VER);
    m_dialect = SqlDialect::Any;
    if (m_engineName.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0
        || m_engineName.startsWith(QLatin1String("SQLite "), Qt::CaseInsensitive))
        m_dialect = SqlDialect::Sqlite;
    else if (m_engineName.startsWith(QLatin1String("DB2/400"), Qt::CaseInsensitive))
        m_dialect = SqlDialect::Db2ForI;
    ReadDriverAbilities();
}

void Session::Disconnect()
{
    if (m_connected)
        SQLDisconnect(m_dbc);
    m_connected = false;
    if (m_dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = SQL_NULL_HDBC;
    if (m_sqliteGuard)
        m_sqliteGuard->Release();
}

void Session::ReadDriverAbilities()
{
    // An escape clause with escape processing off: a driver that keeps to it hands the braces
    // on (and the engine refuses them); one that rewrites them answers.
    m_rewritesEscapes = QueryOwnNarrow(QStringLiteral("SELECT {x 'A'}")) == QByteArray("A");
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
        // And a narrow statement reaches SQLite as the UTF-8 it is.
        m_narrowStatementsAreUtf8
            = QueryOwnNarrow(QString::fromUtf16(u"SELECT hex('\u00E9\U0001F600')"), true) == QByteArray("C3A9F09F9880");
    }
}

std::optional<QByteArray> Session::QueryOwnNarrow(const QString& statement, bool narrowStatement)
{
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &handle)))
        return std::nullopt;
    SQLSetStmtAttrW(handle, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_NOSCAN_ON)), 0);
    std::optional<QByteArray> value;
    char text[64];
    SQLLEN length = 0;
    const QByteArray narrow = statement.toUtf8();
    const SQLRETURN executed = narrowStatement
        ? SQLExecDirect(
            handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(narrow.constData())), SQLINTEGER(narrow.size()))
        : SQLExecDirectW(handle, const_cast<SQLWCHAR*>(ToWide(statement)), SQL_NTS);
    if (SQL_SUCCEEDED(executed) && SQL_SUCCEEDED(SQLFetch(handle))
        && SQLGetData(handle, 1, SQL_C_CHAR, text, sizeof text, &length) == SQL_SUCCESS && length >= 0
        && length < SQLLEN(sizeof text))
        value = QByteArray(text, qsizetype(length));
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
    return value;
}

QString Session::InfoText(SQLUSMALLINT item) const
{
    SQLWCHAR text[128] = {};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_dbc, item, text, sizeof(text), &bytes)))
        return QString();
    return FromWide(text, std::min<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), 127));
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

SQLRETURN Session::ExecuteDirect(SQLHSTMT handle, const QString& given)
{
    // SQLite reads a byte-order mark where a token starts as a blank, but its driver looks at
    // the first word to tell a query: the blanks before it go, which changes nothing SQLite
    // reads.
    QString statement = given;
    if (m_dialect == SqlDialect::Sqlite) {
        qsizetype blanks = 0;
        while (blanks < statement.size()
            && (statement[blanks] == QChar(0xFEFF) || statement[blanks] == u' '
                || (statement[blanks].unicode() >= 0x09 && statement[blanks].unicode() <= 0x0D)))
            ++blanks;
        statement.remove(0, blanks);
    }
    // The driver gets the text the statement check read: no escape clause of ODBC's ({fn ...},
    // {oj ...}, {d ...}) is rewritten before the engine sees it.
    SQLSetStmtAttrW(handle, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_NOSCAN_ON)), 0);
    // A driver that rewrites them all the same (SQLite's does) gets no statement it would
    // rewrite: what the engine read would no longer be what the check read.
    if (m_rewritesEscapes && ReadOnlySqlCheck::HasEscapeBrace(statement))
        throw DataAccessException(QStringLiteral("The ODBC driver rewrites escape clauses in braces before the "
                                                 "database reads a statement, and cannot be told not to: a brace "
                                                 "outside quotes is refused."),
            QStringLiteral("42000"), 0, QString());
    if (m_sqliteGuard)
        m_sqliteGuard->TakeRefusal();
    SQLRETURN code = SQL_SUCCESS;
    const bool beyondBmp = std::any_of(statement.begin(), statement.end(), [](QChar c) { return c.isSurrogate(); });
    if (beyondBmp && m_narrowStatementsAreUtf8) {
        // The SQLite driver's conversion of wide text ends at the first character beyond
        // U+FFFF; its narrow text is SQLite's own UTF-8, which takes every character whole.
        const QByteArray text = statement.toUtf8();
        code = SQLExecDirect(
            handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())), SQLINTEGER(text.size()));
    } else if (beyondBmp && m_dialect == SqlDialect::Sqlite) {
        const qsizetype at = std::find_if(statement.begin(), statement.end(), [](QChar c) { return c.isSurrogate(); })
            - statement.begin();
        const char32_t character = QStringView(statement).mid(at, 2).toUcs4().value(0);
        throw DataAccessException(QStringLiteral("The SQLite driver would cut the statement short at U+%1, a "
                                                 "character beyond U+FFFF: write it as char(%2).")
                                      .arg(uint(character), 4, 16, QLatin1Char('0'))
                                      .toUpper()
                                      .arg(uint(character)),
            QStringLiteral("42000"), 0, QString());
    } else {
        code = SQLExecDirectW(handle, const_cast<SQLWCHAR*>(ToWide(statement)), SQL_NTS);
    }
    if (code == SQL_ERROR && m_sqliteGuard) {
        const QString refused = m_sqliteGuard->TakeRefusal();
        if (!refused.isEmpty())
            throw DataAccessException(QStringLiteral("SQLite's own guard on this read-only connection refused the "
                                                     "statement (%1): a read may not change the database, set a "
                                                     "pragma or call a function outside the list of those a read "
                                                     "needs.")
                                          .arg(refused),
                QStringLiteral("42000"), 0, QString());
    }
    if (code != SQL_NO_DATA)
        Check(code, SQL_HANDLE_STMT, handle, QStringLiteral("Running the statement"));
    return code;
}

void Session::BeginStatement()
{
    ++m_runningStatements;
}

void Session::Cancel(SQLHSTMT statement) const
{
    if (statement == SQL_NULL_HSTMT)
        return;
    if (m_dialect != SqlDialect::Sqlite) {
        SQLCancel(statement);
        return;
    }
    if (m_sqliteGuard)
        m_sqliteGuard->Interrupt();
}

void Session::EndStatement()
{
    if (m_runningStatements > 0)
        --m_runningStatements;
    if (m_runningStatements == 0 && m_rollsBack && m_connected
        && !SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK)))
        qCWarning(lcOdbc) << "Rolling a statement's transaction back failed.";
}

void Session::Close()
{
    if (m_connected && m_rollsBack)
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    Disconnect();
    if (m_env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_env = SQL_NULL_HENV;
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
