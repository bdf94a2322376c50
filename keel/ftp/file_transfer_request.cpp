/*
 * Builds the request and result values of a file transfer by moving the arguments into the
 * members, without checking them.
 */
#include "keel/ftp/file_transfer_request.h"

namespace keel {

FileTransferRequest::FileTransferRequest(QString host, qint32 port, QString user, QString password,
    HostFileLocation remote, QString localPath, TransferMode mode, bool overwrite)
    : m_host(std::move(host))
    , m_port(port)
    , m_user(std::move(user))
    , m_password(std::move(password))
    , m_remote(std::move(remote))
    , m_localPath(std::move(localPath))
    , m_mode(mode)
    , m_overwrite(overwrite)
{
}

// A null detail, such as the default of Failed(), is stored as an empty but non-null string, so a
// new result's Detail() is not null.
FileTransferResult::FileTransferResult(
    bool success, platform::LocalizedMessage message, QString detail, qint64 bytes, qint32 lines)
    : m_success(success)
    , m_message(std::move(message))
    , m_detail(detail.isNull() ? QStringLiteral("") : std::move(detail))
    , m_bytes(bytes)
    , m_lines(lines)
{
}

FileTransferResult FileTransferResult::Failed(platform::LocalizedMessage message, QString detail)
{
    return FileTransferResult(false, std::move(message), std::move(detail), 0, 0);
}

} // namespace keel
