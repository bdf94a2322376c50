#pragma once
// Everything needed to open one connection to the host database. A value record; the
// constructor checks nothing, Validate tells what keeps the request from being used.

#include "ledger/data_provider_kind.h"
#include "ledger/ledger_export.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ledger {

class LEDGER_EXPORT DataAccessRequest {
public:
    DataAccessRequest() = default;
    DataAccessRequest(QString host, qint32 port, QString user, QString password, DataProviderKind provider,
        QString libraries, SqlNaming naming, QString extraProperties, bool isReadOnly);

    const QString& Host() const { return m_host; }
    qint32 Port() const { return m_port; }
    const QString& User() const { return m_user; }
    const QString& Password() const { return m_password; }
    DataProviderKind Provider() const { return m_provider; }
    // The library list as the user typed it.
    const QString& Libraries() const { return m_libraries; }
    SqlNaming Naming() const { return m_naming; }
    // Further connection settings, handed to the connector unchanged.
    const QString& ExtraProperties() const { return m_extraProperties; }
    // The connection is to refuse every change.
    bool IsReadOnly() const { return m_isReadOnly; }

    DataAccessRequest WithIsReadOnly(bool value) const
    {
        auto c = *this;
        c.m_isReadOnly = value;
        return c;
    }

    // The libraries split at commas, semicolons and blanks, each trimmed, empty pieces
    // dropped; duplicates stay, in their order.
    QStringList LibraryList() const;

    // The first problem of the request (host, then port, then user), or none.
    std::optional<QString> Validate() const;

    bool operator==(const DataAccessRequest&) const = default;
    // Every field and the library list; the password only as a mark that one is set.
    QString ToString() const;

private:
    QString m_host;
    qint32 m_port = 0;
    QString m_user;
    QString m_password;
    DataProviderKind m_provider = DataProviderKind::Odbc;
    QString m_libraries;
    SqlNaming m_naming = SqlNaming::Sql;
    QString m_extraProperties;
    bool m_isReadOnly = false;
};

} // namespace ledger
