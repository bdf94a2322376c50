/*
 * Gives tests a SQLite connection of their own and lets the ODBC driver manager find a SQLite
 * driver without any system set-up. SqliteDatabase holds one connection from constructor to
 * destructor and reports SQLite's errors as std::runtime_error, except in IsReadOnlyStatement,
 * which answers with an empty optional. SqliteOdbcDriver registers the driver in a folder of its
 * own and points the process environment there while it lives.
 */
#include "testsupport/sqlite_database.h"
#include "testsupport/sqlite_dialect.h"

#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <stdexcept>

namespace testsupport {

SqliteDatabase::SqliteDatabase(QString path)
    : m_path(std::move(path))
{
    // A path with no file is no error: sqlite3_open opens for reading and writing and creates what
    // is missing.
    if (sqlite3_open(m_path.toUtf8().constData(), &m_db) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite3_open: ") + sqlite3_errmsg(m_db));
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close(m_db);
}

void SqliteDatabase::Execute(const QString& sql)
{
    char* error = nullptr;
    // Runs all statements of the text in turn and stops at the first that fails; what earlier ones
    // committed stays.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied because SQLite's message has to be freed before the throw.
        const std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("sqlite3_exec: " + message);
    }
}

std::optional<qint64> SqliteDatabase::QueryNumber(const QString& sql) const
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite3_prepare_v2: ") + sqlite3_errmsg(m_db));
    std::optional<qint64> value;
    // Reads just the first column of the first row. No row gives an empty optional, whereas an SQL
    // NULL reads as 0.
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

std::optional<bool> SqliteDatabase::IsReadOnlyStatement(const QString& sql, QString* error) const
{
    const QString text = FetchFirstAsLimit(sql);
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = text.toUtf8();
    // Blank text or a mere comment compiles without error but yields no statement, so it is caught
    // by the null check.
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK
        || statement == nullptr) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    // The statement is compiled but never stepped, so asking changes no data.
    const bool readOnly = sqlite3_stmt_readonly(statement) != 0;
    sqlite3_finalize(statement);
    return readOnly;
}

// The flags are kept beside the values because qgetenv gives the same empty result for a variable
// that is unset and one that is set to nothing.
SqliteOdbcDriver::SqliteOdbcDriver()
    : m_previousSysIni(qgetenv("ODBCSYSINI"))
    , m_previousInstIni(qgetenv("ODBCINSTINI"))
    , m_hadSysIni(qEnvironmentVariableIsSet("ODBCSYSINI"))
    , m_hadInstIni(qEnvironmentVariableIsSet("ODBCINSTINI"))
{
    QFile ini(m_folder.filePath(QStringLiteral("odbcinst.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("odbcinst.ini could not be written");
    ini.write(QStringLiteral("[%1]\nDriver=%2\n").arg(QString::fromLatin1(DriverName), DriverLibrary()).toUtf8());
    ini.close();
    // An empty odbc.ini beside it, so no system DSN is read either.
    QFile dsns(m_folder.filePath(QStringLiteral("odbc.ini")));
    if (dsns.open(QIODevice::WriteOnly))
        dsns.close();
    // The environment belongs to the whole process, so objects that overlap must go in reverse
    // order of their making, or the wrong values come back.
    qputenv("ODBCSYSINI", m_folder.path().toUtf8());
    qputenv("ODBCINSTINI", "odbcinst.ini");
}

SqliteOdbcDriver::~SqliteOdbcDriver()
{
    if (m_hadSysIni)
        qputenv("ODBCSYSINI", m_previousSysIni);
    else
        qunsetenv("ODBCSYSINI");
    if (m_hadInstIni)
        qputenv("ODBCINSTINI", m_previousInstIni);
    else
        qunsetenv("ODBCINSTINI");
}

QString SqliteOdbcDriver::DriverLibrary()
{
    // CMake's find commands leave a value ending in -NOTFOUND when they find nothing; callers get
    // an empty string for it.
    const QString found = QString::fromUtf8(BRIDGE_SQLITE_ODBC_DRIVER);
    return found.endsWith(QLatin1String("-NOTFOUND")) ? QString() : found;
}

QString SqliteOdbcDriver::DisguisedDriverLibrary()
{
    // One for the whole process, named by its path: the driver manager keeps what it first
    // read of odbcinst.ini, and would not see a driver registered there by a later test.
    static QTemporaryDir folder;
    // Made on the first call only. The folder is declared before it, so it exists when the link is
    // put there.
    static const QString link = [] {
        const QString path = folder.filePath(QStringLiteral("libbridgeunknown.so"));
        QFile::link(DriverLibrary(), path);
        return path;
    }();
    return link;
}

QString SqliteOdbcDriver::ConnectionString(const QString& databasePath, const QString& driver)
{
    // Without a driver given, this uses the name registered in odbcinst.ini, which needs a living
    // SqliteOdbcDriver; a library path works in the same braces.
    return QStringLiteral("DRIVER={%1};Database=%2;StepAPI=1;NoCreat=1")
        .arg(driver.isEmpty() ? QString::fromLatin1(DriverName) : driver, databasePath);
}

QString SqliteOdbcDriver::TestExtension()
{
    return QString::fromUtf8(BRIDGE_SQLITE_TEST_EXTENSION);
}

} // namespace testsupport
