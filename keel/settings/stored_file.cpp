/*
 * Reads a store's whole file within a fixed size bound and moves files that cannot be used out of
 * the way. ReadStoredFile opens first, examines the open descriptor, then reads until end of file,
 * and reports problems as a state with a reason instead of throwing. A caller passes that reason
 * on to SetUnusableFileAside, which builds on SetDamagedFileAside and picks the message for the
 * user.
 */
#include "keel/settings/stored_file.h"

#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keel {
Q_LOGGING_CATEGORY(lcSettings, "keel.settings", QtInfoMsg)
}

namespace keel::detail {
namespace {

StoredFileRead Unusable(QString reason)
{
    StoredFileRead read;
    read.state = StoredFileRead::State::Unusable;
    read.reason = std::move(reason);
    return read;
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor on every return path of ReadStoredFile. Copying is disabled because two
// owners would close the same number twice, and by then it could belong to another file.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

StoredFileRead ReadStoredFile(const QString& path)
{
    // Not blocking: a pipe put in the file's place would otherwise hold the start until
    // someone writes to it.
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        // Saved at once, since later calls may change errno. ENOTDIR means that a parent in the
        // path is not a folder, so the file cannot exist and counts as missing too.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {};
        return Unusable(QStringLiteral("%1 cannot be opened: %2").arg(path, ErrorText(error)));
    }
    struct stat status { };
    // Asks about the open descriptor, not the path, so the file examined is the one read below
    // even if the path is replaced meanwhile.
    if (::fstat(fd.Get(), &status) != 0)
        return Unusable(QStringLiteral("%1 cannot be examined: %2").arg(path, ErrorText(errno)));
    if (S_ISDIR(status.st_mode))
        return Unusable(QStringLiteral("%1 is a folder, not a file.").arg(path));
    if (!S_ISREG(status.st_mode))
        return Unusable(QStringLiteral("%1 is not a regular file.").arg(path));
    const QString tooLarge = QStringLiteral("%1 is larger than %2 bytes.").arg(path).arg(MaxStoredFileSize);
    if (status.st_size > MaxStoredFileSize)
        return Unusable(tooLarge);
    StoredFileRead read;
    read.state = StoredFileRead::State::Read;
    // One byte beyond the bound tells a file that grew since it was looked at.
    read.bytes.resize(qsizetype(status.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        // A full buffer means the file has grown. With 100 bytes at fstat the buffer holds 101;
        // once all are filled it doubles to 202, capped at one byte over the bound. Without more
        // room the next read would ask for 0 bytes, return 0 and look like the end of the file.
        if (filled == read.bytes.size()) {
            if (filled > MaxStoredFileSize)
                return Unusable(tooLarge);
            read.bytes.resize(std::min<qsizetype>(read.bytes.size() * 2, MaxStoredFileSize + 1));
        }
        const ssize_t count = ::read(fd.Get(), read.bytes.data() + filled, size_t(read.bytes.size() - filled));
        if (count < 0) {
            // A signal interrupted the call before any byte arrived, so the same read is repeated.
            if (errno == EINTR)
                continue;
            return Unusable(QStringLiteral("%1 cannot be read: %2").arg(path, ErrorText(errno)));
        }
        if (count == 0)
            break;
        filled += count;
    }
    if (filled > MaxStoredFileSize)
        return Unusable(tooLarge);
    read.bytes.truncate(filled);
    return read;
}

QString SetDamagedFileAside(const QString& path, const QString& reason)
{
    const QString kept = platform::QuarantineDamagedFile(path);
    if (kept.isEmpty()) {
        qCWarning(lcSettings).noquote() << "Damaged file" << path << "could not be moved aside:" << reason;
        return path;
    }
    qCWarning(lcSettings).noquote() << "Damaged file" << path << "kept as" << kept << ":" << reason;
    return kept;
}

platform::LocalizedMessage SetUnusableFileAside(
    const QString& path, const QString& reason, const QString& damagedKey, const QString& unreadableKey)
{
    const QString kept = SetDamagedFileAside(path, reason);
    // A failed move is reported by returning the original path, so this comparison is the test for
    // success.
    if (kept != path)
        return platform::LocalizedMessage::Create(damagedKey, {kept});
    return platform::LocalizedMessage::Create(unreadableKey, {path, reason});
}

} // namespace keel::detail
