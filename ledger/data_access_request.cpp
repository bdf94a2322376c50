/*
 * Holds the fields of a connection request, checks them on demand and renders them as text.
 * Construction accepts anything, so a caller runs Validate before using the request, as the guard
 * does. LibraryList derives the names from the raw library text at each call, and ToString reuses
 * it.
 */
#include "ledger/data_access_request.h"

#include "platform/text.h"

#include <QRegularExpression>

namespace ledger {

// Values are stored untrimmed, so a host with blanks around it passes Validate and keeps them.
DataAccessRequest::DataAccessRequest(QString host, qint32 port, QString user, QString password,
    DataProviderKind provider, QString libraries, SqlNaming naming, QString extraProperties, bool isReadOnly)
    : m_host(std::move(host))
    , m_port(port)
    , m_user(std::move(user))
    , m_password(std::move(password))
    , m_provider(provider)
    , m_libraries(std::move(libraries))
    , m_naming(naming)
    , m_extraProperties(std::move(extraProperties))
    , m_isReadOnly(isReadOnly)
{
}

QStringList DataAccessRequest::LibraryList() const
{
    QStringList names;
    // "A, B;;A" splits into "A", "", "B", "", "A" and yields A, B, A. A tab is no separator:
    // trimming removes it at the ends of a piece, but inside one it stays part of the name.
    for (const QString& piece : m_libraries.split(QRegularExpression(QStringLiteral("[,; ]")))) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

std::optional<QString> DataAccessRequest::Validate() const
{
    if (platform::IsNullOrWhiteSpace(m_host))
        return QStringLiteral("A host name or address is needed.");
    // Ports 1 to 65535 pass. The default port of 0 fails, so a request must be given one
    // explicitly.
    if (m_port <= 0 || m_port > 65535)
        return QStringLiteral("The port '") + QString::number(m_port) + QStringLiteral("' is not valid");
    if (platform::IsNullOrWhiteSpace(m_user))
        return QStringLiteral("A user profile is required.");
    return std::nullopt;
}

QString DataAccessRequest::ToString() const
{
    // Built by concatenation: a field holding "%1" must not be taken for a placeholder.
    const auto flag = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    // Only whether the password is empty reaches the text, never its characters or length.
    return QStringLiteral("DataAccessRequest { Host = ") + m_host + QStringLiteral(", Port = ")
        + QString::number(m_port) + QStringLiteral(", User = ") + m_user + QStringLiteral(", Password = ")
        + (m_password.isEmpty() ? QStringLiteral("(none)") : QStringLiteral("(set)")) + QStringLiteral(", Provider = ")
        + DataProviderKindName(m_provider) + QStringLiteral(", Libraries = ") + m_libraries
        + QStringLiteral(", LibraryList = [") + LibraryList().join(QStringLiteral(", "))
        + QStringLiteral("], Naming = ") + SqlNamingName(m_naming) + QStringLiteral(", ExtraProperties = ")
        + m_extraProperties + QStringLiteral(", IsReadOnly = ") + flag(m_isReadOnly) + QStringLiteral(" }");
}

} // namespace ledger
