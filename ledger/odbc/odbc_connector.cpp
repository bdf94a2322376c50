#include "ledger/odbc/odbc_connector.h"

#include "ledger/data_access_exception.h"
#include "ledger/odbc/odbc_data_source.h"
#include "ledger/odbc/odbc_session.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <QCoroFuture>
#include <QRegularExpression>

#include <odbcinst.h>

#include <utility>

namespace ledger {
namespace {

using Property = std::pair<QString, QString>;

// A value that holds a semicolon, an equals sign, a brace or outer blanks goes in braces, so
// that all of it stays the value and none of it can start a key of its own.
QString Braced(const QString& value)
{
    static const QRegularExpression special(QStringLiteral("[;{}=]|^\\s|\\s$"));
    if (!special.match(value).hasMatch())
        return value;
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

// "KEY=VALUE;KEY={VALUE;WITH;SEMICOLONS}" into its pairs; keys trimmed, empty pieces dropped.
QList<Property> ParseProperties(const QString& text)
{
    QList<Property> properties;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype equals = text.indexOf(u'=', i);
        const qsizetype semicolon = text.indexOf(u';', i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // A piece without a value: skipped.
            i = semicolon < 0 ? n : semicolon + 1;
            continue;
        }
        const QString key = text.mid(i, equals - i).trimmed();
        i = equals + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        if (i < n && text[i] == u'{') {
            ++i;
            while (i < n) {
                if (text[i] == u'}') {
                    if (i + 1 < n && text[i + 1] == u'}') {
                        value += u'}';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            const qsizetype end = text.indexOf(u';', i);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = text.indexOf(u';', i);
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty())
            properties.append({key, value});
    }
    return properties;
}

bool HasKey(const QList<Property>& properties, const char* key)
{
    return std::any_of(properties.begin(), properties.end(),
        [key](const Property& p) { return platform::EqualsOrdinalIgnoreCase(p.first, QLatin1String(key)); });
}

QString ValueOf(const QList<Property>& properties, const char* key)
{
    for (const auto& [name, value] : properties) {
        if (platform::EqualsOrdinalIgnoreCase(name, QLatin1String(key)))
            return value;
    }
    return QString();
}

QString Join(const QList<Property>& properties)
{
    QStringList pieces;
    for (const auto& [key, value] : properties)
        pieces.append(key + u'=' + Braced(value));
    return pieces.join(u';');
}

bool IsOneOf(const QString& key, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
        [&key](const char* name) { return platform::EqualsOrdinalIgnoreCase(key, QLatin1String(name)); });
}

// The keys this connector sets itself, which the extra properties cannot replace, in the IBM i
// driver's short and long forms: the driver and data source, the host and the credentials,
// naming and libraries, and the driver manager's file-DSN keys that would load settings from
// elsewhere. A read-only request also keeps the connection type, and the switch that lets a
// read-only connection call procedures.
bool IsReservedHostKey(const QString& key, bool readOnly)
{
    if (IsOneOf(key,
            {"DRIVER", "DSN", "FILEDSN", "SAVEFILE", "SYSTEM", "UID", "USERID", "PWD", "PASSWORD", "NAM", "NAMING",
                "DBQ", "DEFAULTLIBRARIES", "DATABASE"}))
        return true;
    return readOnly && IsOneOf(key, {"CONNTYPE", "CONNECTIONTYPE", "ALLOWPROCCALLS"});
}

// A key of letters, digits, blanks, "_", "-" and "."; a driver may read anything else (a
// brace, a bracket) in a way of its own.
bool IsPlainKey(const QString& key)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_ .-]*$"));
    return plain.match(key).hasMatch();
}

QString HostConnectionString(const DataAccessRequest& request)
{
    QList<Property> properties{
        {QStringLiteral("DRIVER"), QString::fromLatin1(OdbcConnector::HostDriverName)},
        {QStringLiteral("SYSTEM"), request.Host().trimmed()},
        {QStringLiteral("UID"), request.User().trimmed()},
        {QStringLiteral("PWD"), request.Password()},
        {QStringLiteral("NAM"), request.Naming() == SqlNaming::System ? QStringLiteral("1") : QStringLiteral("0")},
    };
    const QStringList libraries = request.LibraryList();
    if (!libraries.isEmpty())
        properties.append({QStringLiteral("DBQ"), libraries.join(u',')});
    for (const Property& extra : ParseProperties(request.ExtraProperties())) {
        if (IsPlainKey(extra.first) && !IsReservedHostKey(extra.first, request.IsReadOnly()))
            properties.append(extra);
    }
    // Last, and the only connection type: no synonym of it is left to win over it.
    if (request.IsReadOnly())
        properties.append({QStringLiteral("CONNTYPE"), QString::fromLatin1(OdbcConnector::HostReadOnlyConnectionType)});
    return Join(properties);
}

QString IniValue(const QString& section, const char* key, const char* file)
{
    char value[1024] = {};
    const int length
        = SQLGetPrivateProfileString(section.toUtf8().constData(), key, "", value, int(sizeof(value)), file);
    return length > 0 ? QString::fromUtf8(value, std::min<int>(length, int(sizeof(value)) - 1)).trimmed() : QString();
}

// What the driver manager would load for the connection string: the library of the DRIVER it
// names or of the DSN's driver (from odbcinst.ini and odbc.ini), or the driver's own name when
// no library is registered for it.
QString DriverOf(const QList<Property>& given, const QString& dsn)
{
    QString driver = ValueOf(given, "DRIVER");
    if (driver.isEmpty() && !dsn.isEmpty())
        driver = IniValue(dsn, "Driver", "ODBC.INI");
    if (driver.isEmpty() || driver.contains(u'/'))
        return driver;
    const QString library = IniValue(driver, "Driver", "ODBCINST.INI");
    return library.isEmpty() ? driver : library;
}

bool IsSqliteDriver(const QString& driver)
{
    return driver.section(u'/', -1).contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
}

// The database as a SQLite URI that opens it read-only: a path percent-encoded (so nothing of
// it needs braces, which the SQLite driver does not read), a URI with its mode replaced.
QString ReadOnlyDatabaseUri(const QString& database)
{
    if (!database.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QStringLiteral("file:") + QString::fromLatin1(database.toUtf8().toPercentEncoding("/"))
            + QStringLiteral("?mode=ro");
    QString uri = database.section(u'#', 0, 0);
    const QString path = uri.section(u'?', 0, 0);
    QStringList parameters;
    for (const QString& parameter : uri.section(u'?', 1).split(u'&', Qt::SkipEmptyParts)) {
        if (!platform::EqualsOrdinalIgnoreCase(parameter.section(u'=', 0, 0), QLatin1String("mode")))
            parameters.append(parameter);
    }
    parameters.append(QStringLiteral("mode=ro"));
    uri = path + u'?' + parameters.join(u'&');
    for (const char special : {';', '{', '}'})
        uri.replace(QChar::fromLatin1(special), QStringLiteral("%") + QString::number(special, 16).toUpper());
    return uri;
}

struct DataSourceConnection {
    QString text;
    // The driver's file name suggests SQLite's driver (only a hint: the engine is known from
    // what the driver reports once connected).
    bool sqlite = false;
    // The connection string that opens the database read-only if the engine is SQLite; empty
    // when no database is named.
    QString sqliteReadOnlyText;
};

DataSourceConnection DataSourceConnectionString(const DataAccessRequest& request)
{
    // A whole connection string goes to the driver as written; a bare name is a DSN.
    QString named = request.ExtraProperties().trimmed();
    while (named.endsWith(u';'))
        named.chop(1);
    const QList<Property> given = named.contains(u'=') ? ParseProperties(named) : QList<Property>();
    const QString dsn = given.isEmpty() ? named : ValueOf(given, "DSN");
    QList<Property> added;
    if (given.isEmpty())
        added.append({QStringLiteral("DSN"), named});
    if (!HasKey(given, "UID") && !request.User().trimmed().isEmpty())
        added.append({QStringLiteral("UID"), request.User().trimmed()});
    if (!HasKey(given, "PWD") && !request.Password().isEmpty())
        added.append({QStringLiteral("PWD"), request.Password()});
    DataSourceConnection connection;
    connection.text = given.isEmpty() ? Join(added) : added.isEmpty() ? named : named + u';' + Join(added);
    connection.sqlite = IsSqliteDriver(DriverOf(given, dsn));
    if (!request.IsReadOnly())
        return connection;
    // SQLite's driver takes the first of a key that is given twice, another might take the
    // last: the read-only database stands at both ends.
    QString database = ValueOf(given, "DATABASE");
    if (database.isEmpty() && !dsn.isEmpty())
        database = IniValue(dsn, "Database", "ODBC.INI");
    if (database.isEmpty())
        return connection;
    const QString readOnly = QStringLiteral("Database=") + ReadOnlyDatabaseUri(database);
    connection.sqliteReadOnlyText = readOnly + u';' + connection.text + u';' + readOnly;
    if (connection.sqlite)
        connection.text = connection.sqliteReadOnlyText;
    return connection;
}

odbc::ConnectOptions OptionsFor(const DataAccessRequest& request)
{
    odbc::ConnectOptions options;
    options.readOnly = request.IsReadOnly();
    options.loginTimeoutSeconds = OdbcConnector::LoginTimeoutSeconds;
    if (request.Provider() == DataProviderKind::OdbcDsn) {
        const DataSourceConnection connection = DataSourceConnectionString(request);
        options.connectionString = connection.text;
        options.sqlite = connection.sqlite;
        options.sqliteNamedReadOnly = connection.sqlite && !connection.sqliteReadOnlyText.isEmpty();
        options.sqliteReadOnlyConnectionString = connection.sqliteReadOnlyText;
    } else {
        options.connectionString = HostConnectionString(request);
        options.readOnlyInConnectionString = request.IsReadOnly();
    }
    return options;
}

QCoro::Task<std::shared_ptr<IDataSource>> Connect(DataAccessRequest request, platform::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    auto session = std::make_shared<odbc::Session>();
    odbc::Session* raw = session.get();
    const bool readOnly = request.IsReadOnly();
    // On the worker, with the driver manager's files read there too.
    // A named future: g++ 12 destroys the temporaries of a co_await expression twice.
    QFuture<bool> connected = session->Run<bool>([raw, request] {
        raw->Connect(OptionsFor(request));
        return true;
    });
    co_await std::move(connected);
    // A connect cannot be interrupted; a cancel that came meanwhile drops the new connection.
    token.ThrowIfCancellationRequested();
    co_return std::make_shared<odbc::OdbcDataSource>(std::move(session), readOnly);
}

} // namespace

OdbcConnector::OdbcConnector(DataProviderKind kind)
    : m_kind(kind)
{
}

QString OdbcConnector::ConnectionString(const DataAccessRequest& request)
{
    return OptionsFor(request).connectionString;
}

QCoro::Task<std::shared_ptr<IDataSource>> OdbcConnector::ConnectAsync(
    DataAccessRequest request, platform::CancellationToken token)
{
    if (request.Provider() != m_kind)
        throw platform::ArgumentError(QStringLiteral("The request is for another kind of connector."));
    if (m_kind == DataProviderKind::OdbcDsn && request.ExtraProperties().trimmed().isEmpty())
        throw DataAccessException(
            QStringLiteral(
                "Name the ODBC data source (a DSN or a connection string) in the profile's further settings."),
            QString(), 0, QString());
    return Connect(std::move(request), std::move(token));
}

void RegisterOdbcConnectors(DataAccessGuard& guard)
{
    guard.RegisterConnector(DataProviderKind::Odbc, std::make_shared<OdbcConnector>(DataProviderKind::Odbc));
    guard.RegisterConnector(DataProviderKind::OdbcDsn, std::make_shared<OdbcConnector>(DataProviderKind::OdbcDsn));
}

} // namespace ledger

void bridge_register_odbc_connectors(ledger::DataAccessGuard& guard)
{
    ledger::RegisterOdbcConnectors(guard);
}
