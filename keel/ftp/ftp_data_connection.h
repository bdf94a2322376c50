#pragma once
// One passive data connection of FtpClient, on a descriptor of its own rather than a
// QTcpSocket: Qt reads a reset (ECONNRESET) as the peer's orderly end of the stream, and a
// download must tell the two apart. Internal to the FTP client.
//
// Every wait on the connection has the idle limit given to it: a peer that neither sends nor
// takes a byte for that long ends the transfer with DataConnectionStalledError.

#include "keel/ftp/ftp_client.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QIODevice>
#include <QSocketNotifier>

#include <chrono>
#include <memory>

namespace keel::detail {

class FtpDataConnection {
public:
    // Takes the connected, non-blocking descriptor.
    explicit FtpDataConnection(int fd);
    ~FtpDataConnection();
    FtpDataConnection(const FtpDataConnection&) = delete;
    FtpDataConnection& operator=(const FtpDataConnection&) = delete;

    int Descriptor() const noexcept { return m_fd; }
    // Bytes moved so far, either way.
    qint64 Transferred() const noexcept { return m_transferred; }
    // Whether the last byte received ended a line (false before any byte).
    bool EndsLine() const noexcept { return m_endsLine; }

    // Copies what arrives into the destination until the peer ends the stream in order. A
    // reset or another failure of the connection is an IoError around a SocketError; a
    // destination that cannot be written an IoError of its own.
    QCoro::Task<void> ReceiveAsync(QIODevice& destination, FtpClient::ProgressReceiver progress,
        std::chrono::milliseconds idleLimit, platform::CancellationToken token);
    // Sends the source to its end.
    QCoro::Task<void> SendAsync(QIODevice& source, FtpClient::ProgressReceiver progress,
        std::chrono::milliseconds idleLimit, platform::CancellationToken token);
    // Closes the connection; what was sent still reaches the peer, then its end.
    void Close() noexcept;

private:
    QCoro::Task<void> WaitAsync(
        QSocketNotifier& notifier, std::chrono::milliseconds idleLimit, const platform::CancellationToken& token);

    int m_fd;
    qint64 m_transferred = 0;
    bool m_endsLine = false;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
};

} // namespace keel::detail
