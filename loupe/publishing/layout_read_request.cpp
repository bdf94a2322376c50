/*
 * Carries the values of one layout request unchanged, without checking them, and renders them for
 * diagnostics.
 */
#include "loupe/publishing/layout_read_request.h"

namespace loupe {

LayoutReadRequest::LayoutReadRequest(
    QString host, QString user, QString password, QString library, QString file, qint32 port)
    : m_host(std::move(host))
    , m_user(std::move(user))
    , m_password(std::move(password))
    , m_library(std::move(library))
    , m_file(std::move(file))
    , m_port(port)
{
}

QString LayoutReadRequest::ToString() const
{
    // An empty password shows as empty, so a missing one can be told from a masked one; the mask's
    // fixed length hides the real length.
    const QString password = m_password.isEmpty() ? QString() : QString::fromLatin1(PasswordMask);
    return QStringLiteral(
        "LayoutReadRequest { Host = %1, User = %2, Password = %3, Library = %4, File = %5, Port = %6 }")
        .arg(m_host, m_user, password, m_library, m_file)
        .arg(m_port);
}

} // namespace loupe
