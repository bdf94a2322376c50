#pragma once
// A download held in memory up to a limit: a write beyond it fails, which ends the transfer
// with an IoError (FtpClient), so a server that sends without end cannot fill the memory.
// The callers name their limit beside its reason (rows times the widest line, say).

#include "keel/ftp/ftp_export.h"

#include <QByteArray>
#include <QIODevice>

namespace keel {

class KEEL_FTP_EXPORT BoundedBuffer : public QIODevice {
public:
    explicit BoundedBuffer(qint64 limit);

    const QByteArray& Data() const { return m_data; }
    qint64 Limit() const { return m_limit; }
    // A write was refused for the limit.
    bool Exceeded() const { return m_exceeded; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    qint64 m_limit;
    QByteArray m_data;
    bool m_exceeded = false;
};

} // namespace keel
