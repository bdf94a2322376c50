#pragma once
// One file transfer between the device and the host, as the file transfer form asks for it,
// and its outcome. Values: compared whole, copied freely.

#include "keel/ftp/ftp_export.h"
#include "keel/ftp/host_file_location.h"
#include "keel/ftp/transfer_mode.h"
#include "platform/localized_message.h"

#include <QString>

namespace keel {

class KEEL_FTP_EXPORT FileTransferRequest {
public:
    FileTransferRequest(QString host, qint32 port, QString user, QString password, HostFileLocation remote,
        QString localPath, TransferMode mode, bool overwrite);

    const QString& Host() const noexcept { return m_host; }
    qint32 Port() const noexcept { return m_port; }
    const QString& User() const noexcept { return m_user; }
    const QString& Password() const noexcept { return m_password; }
    const HostFileLocation& Remote() const noexcept { return m_remote; }
    // The full path of the local file: the source of an upload, the target of a download.
    const QString& LocalPath() const noexcept { return m_localPath; }
    TransferMode Mode() const noexcept { return m_mode; }
    // Whether an existing target may be replaced: the host file on upload, the local file on download.
    bool Overwrite() const noexcept { return m_overwrite; }

    bool operator==(const FileTransferRequest&) const = default;

private:
    QString m_host;
    qint32 m_port;
    QString m_user;
    QString m_password;
    HostFileLocation m_remote;
    QString m_localPath;
    TransferMode m_mode;
    bool m_overwrite;
};

class KEEL_FTP_EXPORT FileTransferResult {
public:
    FileTransferResult(bool success, platform::LocalizedMessage message, QString detail, qint64 bytes, qint32 lines);
    // Not done: 0 bytes and 0 lines.
    static FileTransferResult Failed(platform::LocalizedMessage message, QString detail = {});

    bool Success() const noexcept { return m_success; }
    const platform::LocalizedMessage& Message() const noexcept { return m_message; }
    // Technical detail (a reply, an exchange, an error's text), never translated; may be empty.
    const QString& Detail() const noexcept { return m_detail; }
    qint64 Bytes() const noexcept { return m_bytes; }
    // Lines of a text transfer; 0 in binary mode.
    qint32 Lines() const noexcept { return m_lines; }

    bool operator==(const FileTransferResult&) const = default;

private:
    bool m_success;
    platform::LocalizedMessage m_message;
    QString m_detail;
    qint64 m_bytes;
    qint32 m_lines;
};

} // namespace keel
