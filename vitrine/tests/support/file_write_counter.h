#pragma once
// Counts how often a file is written, whole saves (a temporary file renamed over it) and
// direct writes alike, by watching its folder with inotify. The folder must exist.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace shelltest {

class FileWriteCounter {
public:
    explicit FileWriteCounter(const QString& path)
        : m_name(QFileInfo(path).fileName().toLocal8Bit())
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const QByteArray folder = QFileInfo(path).absolutePath().toLocal8Bit();
        if (m_fd < 0 || ::inotify_add_watch(m_fd, folder.constData(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
            ADD_FAILURE() << "cannot watch " << folder.constData() << ": errno " << errno;
    }
    ~FileWriteCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileWriteCounter(const FileWriteCounter&) = delete;
    FileWriteCounter& operator=(const FileWriteCounter&) = delete;

    // The writes since the last call.
    int Take()
    {
        int writes = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event->len > 0 && m_name == event->name)
                    ++writes;
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return writes;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
};

} // namespace shelltest
