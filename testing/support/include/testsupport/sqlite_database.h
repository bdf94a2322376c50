#pragma once
// A SQLite database file that a test makes, and two ways the tests reach it that no one here
// wrote: SQLite's own judgement of a statement (is it read-only?), and unixODBC with the
// SQLite ODBC driver, registered for the test process in an odbcinst.ini of its own so that
// nothing of the machine's ODBC set-up is read or changed.

#include <QString>
#include <QTemporaryDir>

#include <optional>

struct sqlite3;

namespace testsupport {

class SqliteDatabase {
public:
    // Creates (or opens) the database file.
    explicit SqliteDatabase(QString path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const QString& Path() const { return m_path; }
    // Runs the statements; a failure is a std::runtime_error with SQLite's message.
    void Execute(const QString& sql);
    // The first column of the first row of the query, as a number; none when it has no row.
    std::optional<qint64> QueryNumber(const QString& sql) const;
    // SQLite's sqlite3_stmt_readonly for the statement; none, with the reason in *error, when
    // SQLite cannot prepare it. "FETCH FIRST n ROWS ONLY" is read as "LIMIT n".
    std::optional<bool> IsReadOnlyStatement(const QString& sql, QString* error = nullptr) const;

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

// While it lives, the SQLite ODBC driver is registered as DriverName for this process
// (ODBCSYSINI and ODBCINSTINI point at a folder of its own); the variables are restored after.
class SqliteOdbcDriver {
public:
    static constexpr const char* DriverName = "BridgeSQLite";

    SqliteOdbcDriver();
    ~SqliteOdbcDriver();
    SqliteOdbcDriver(const SqliteOdbcDriver&) = delete;
    SqliteOdbcDriver& operator=(const SqliteOdbcDriver&) = delete;

    // The driver library found at build time; empty when there is none.
    static QString DriverLibrary();
    // A DSN-less connection string for the database file, rows read one step at a time,
    // through the driver of that name or library (DriverName when empty).
    static QString ConnectionString(const QString& databasePath, const QString& driver = QString());
    // The SQLite driver through a link whose name says nothing of SQLite: a driver the
    // connector cannot know before it connects.
    static QString DisguisedDriverLibrary();
    // A SQLite extension (entry point ExtensionEntryPoint) that adds the function
    // bridge_extension_loaded().
    static QString TestExtension();
    static constexpr const char* ExtensionEntryPoint = "sqlite3_bridgeextension_init";

private:
    QTemporaryDir m_folder;
    QByteArray m_previousSysIni;
    QByteArray m_previousInstIni;
    bool m_hadSysIni = false;
    bool m_hadInstIni = false;
};

} // namespace testsupport
