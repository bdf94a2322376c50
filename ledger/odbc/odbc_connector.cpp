#include "ledger/odbc/odbc_connector.h"

#include "ledger/data_access_exception.h"
#include "ledger/odbc/odbc_data_source.h"
#include "ledger/odbc/odbc_session.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <QCoroFuture>
#include <QRegularExpression>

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

QString Join(const QList<Property>& properties)
{
    QStringList pieces;
    for (const auto& [key, value] : properties)
        pieces.append(key + u'=' + Braced(value));
    return pieces.join(u';');
}

// The keys this connector sets itself, which the extra properties cannot replace: the driver
// and data source, the host and the credentials, naming and libraries, the connection type,
// and the driver manager's file-DSN keys that would load settings from elsewhere.
bool IsReservedHostKey(const QString& key, bool readOnly)
{
    static const char* const reserved[]
        = {"DRIVER", "DSN", "FILEDSN", "SAVEFILE", "SYSTEM", "UID", "PWD", "NAM", "DBQ", "DATABASE"};
    for (const char* name : reserved) {
        if (platform::EqualsOrdinalIgnoreCase(key, QLatin1String(name)))
            return true;
    }
    return readOnly && platform::EqualsOrdinalIgnoreCase(key, QLatin1String("CONNTYPE"));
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
        if (!IsReservedHostKey(extra.first, request.IsReadOnly()))
            properties.append(extra);
    }
    // Last, and the only connection type: the first occurrence of a key would win.
    if (request.IsReadOnly())
        properties.append({QStringLiteral("CONNTYPE"), QString::fromLatin1(OdbcConnector::HostReadOnlyConnectionType)});
    return Join(properties);
}

QString DataSourceConnectionString(const DataAccessRequest& request)
{
    // A whole connection string goes to the driver as written; a bare name is a DSN.
    QString named = request.ExtraProperties().trimmed();
    while (named.endsWith(u';'))
        named.chop(1);
    const QList<Property> given = named.contains(u'=') ? ParseProperties(named) : QList<Property>();
    QList<Property> added;
    if (given.isEmpty())
        added.append({QStringLiteral("DSN"), named});
    if (!HasKey(given, "UID") && !request.User().trimmed().isEmpty())
        added.append({QStringLiteral("UID"), request.User().trimmed()});
    if (!HasKey(given, "PWD") && !request.Password().isEmpty())
        added.append({QStringLiteral("PWD"), request.Password()});
    if (given.isEmpty())
        return Join(added);
    return added.isEmpty() ? named : named + u';' + Join(added);
}

QCoro::Task<std::shared_ptr<IDataSource>> Connect(
    QString connectionString, bool readOnly, platform::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    auto session = std::make_shared<odbc::Session>();
    odbc::Session* raw = session.get();
    // A named future: g++ 12 destroys the temporaries of a co_await expression twice.
    QFuture<bool> connected = session->Run<bool>([raw, connectionString, readOnly] {
        raw->Connect(connectionString, readOnly, OdbcConnector::LoginTimeoutSeconds);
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
    return request.Provider() == DataProviderKind::OdbcDsn ? DataSourceConnectionString(request)
                                                           : HostConnectionString(request);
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
    return Connect(ConnectionString(request), request.IsReadOnly(), std::move(token));
}

void RegisterOdbcConnectors(DataAccessGuard& guard)
{
    guard.RegisterConnector(DataProviderKind::Odbc, std::make_shared<OdbcConnector>(DataProviderKind::Odbc));
    guard.RegisterConnector(DataProviderKind::OdbcDsn, std::make_shared<OdbcConnector>(DataProviderKind::OdbcDsn));
}

} // namespace ledger
