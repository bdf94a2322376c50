#include "platform/atomic_file.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <QSaveFile>

namespace platform {

namespace {

QMutex g_seamMutex;
ScopedWriteSeam::WriteFunction g_seam;

ScopedWriteSeam::WriteFunction CurrentSeam()
{
    const QMutexLocker lock(&g_seamMutex);
    return g_seam;
}

// One write of the piece: the seam's when a test set one, else the file's own. Unbuffered, so
// the count is what reached the file, not what a buffer took.
qint64 WriteOnce(QFileDevice& file, QByteArrayView piece)
{
    if (const ScopedWriteSeam::WriteFunction seam = CurrentSeam())
        return seam(file, piece);
    return file.write(piece.data(), piece.size());
}

// Writes the whole piece: a write that comes short is tried again for the rest, so that the
// failing one says why (a full disk, a file too large); false when one took nothing.
bool WriteWhole(QFileDevice& file, QByteArrayView piece)
{
    while (!piece.isEmpty()) {
        const qint64 written = WriteOnce(file, piece);
        if (written <= 0 || written > piece.size())
            return false;
        piece = piece.sliced(written);
    }
    return true;
}

QString ReasonOf(const QFileDevice& file)
{
    return file.error() != QFileDevice::NoError ? file.errorString() : QString();
}

} // namespace

// A write-only device whose writes go to the writer, so that what a filling writer ignores
// still fails the commit. It seeks as the file does: a zip writer goes back to patch the sizes
// into a header it wrote before.
class WriterDevice final : public QIODevice {
public:
    WriterDevice(AtomicFileWriter& writer, QFileDevice& file)
        : m_writer(writer)
        , m_file(file)
    {
    }

    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 position) override { return QIODevice::seek(position) && m_file.seek(position); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // At the file's position: where the last seek put it, else after the last write, the
    // writer's own included.
    qint64 writeData(const char* data, qint64 size) override
    {
        if (!m_writer.Write(QByteArrayView(data, size))) {
            setErrorString(m_writer.Reason());
            return -1;
        }
        return size;
    }

private:
    AtomicFileWriter& m_writer;
    QFileDevice& m_file;
};

struct AtomicFileWriter::State {
    explicit State(const QString& path, AtomicFileWriter& writer)
        : file(path)
        , device(writer, file)
    {
    }
    QSaveFile file;
    WriterDevice device;
};

AtomicFileWriter::AtomicFileWriter(QString path, MissingFolder folder)
    : m_path(std::move(path))
    , m_folder(folder)
    , m_subject(m_path)
{
    m_state = std::make_unique<State>(m_path, *this);
}

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

bool AtomicFileWriter::Fail(QString reason)
{
    m_failed = true;
    m_error = std::move(reason);
    if (m_state->file.isOpen())
        m_state->file.cancelWriting();
    return false;
}

bool AtomicFileWriter::Open(std::optional<QFileDevice::Permissions> permissions)
{
    if (m_failed)
        return false;
    const QFileInfo info(m_path);
    m_step = QStringLiteral("Could not create the folder %1: %2");
    m_subject = info.absolutePath();
    if (m_folder == MissingFolder::Create && !QDir().mkpath(info.absolutePath()))
        return Fail(QStringLiteral("the folder cannot be created"));
    m_step = QStringLiteral("Could not open %1 for writing: %2");
    m_subject = m_path;
    // Unbuffered: a short write is seen at the write that came short, not lost in a flush.
    if (!m_state->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(m_state->file.errorString());
    m_step = QStringLiteral("Could not restrict the permissions of %1: %2");
    if (permissions && !m_state->file.setPermissions(*permissions))
        return Fail(m_state->file.errorString());
    m_state->device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

bool AtomicFileWriter::Write(QByteArrayView piece)
{
    if (m_failed)
        return false;
    if (!m_state->file.isOpen()) {
        m_step = QStringLiteral("Could not write %1: %2");
        return Fail(QStringLiteral("the file is not open"));
    }
    if (WriteWhole(m_state->file, piece))
        return true;
    m_step = QStringLiteral("Could not write %1: %2");
    return Fail(ReasonOf(m_state->file));
}

bool AtomicFileWriter::Commit()
{
    if (m_failed)
        return false;
    if (!m_state->file.isOpen()) {
        m_step = QStringLiteral("Could not save %1: %2");
        return Fail(QStringLiteral("the file is not open"));
    }
    m_state->device.close();
    // commit() flushes to the disk before the rename; nothing is held back to flush here.
    if (!m_state->file.commit()) {
        m_step = QStringLiteral("Could not save %1: %2");
        m_failed = true;
        m_error = m_state->file.errorString();
        return false;
    }
    m_committed = true;
    return true;
}

void AtomicFileWriter::Discard()
{
    m_state->device.close();
    if (!m_committed && m_state->file.isOpen())
        m_state->file.cancelWriting();
}

QIODevice& AtomicFileWriter::Device()
{
    return m_state->device;
}

bool AtomicFileWriter::IsOpen() const
{
    return m_state->file.isOpen();
}

QString AtomicFileWriter::Reason() const
{
    if (!m_failed)
        return QString();
    return m_error.isEmpty() ? QStringLiteral("not all the data could be written") : m_error;
}

QString AtomicFileWriter::Describe() const
{
    return m_failed ? m_step.arg(m_subject, Reason()) : QString();
}

namespace {

void Save(const QString& path, QByteArrayView contents, std::optional<QFileDevice::Permissions> permissions)
{
    AtomicFileWriter file(path, MissingFolder::Create);
    if (!file.Open(permissions) || !file.Write(contents) || !file.Commit())
        throw IoError(file.Describe());
}

} // namespace

void SaveFileAtomically(const QString& path, const QByteArray& contents)
{
    Save(path, contents, std::nullopt);
}

void SaveFileAtomically(const QString& path, const QByteArray& contents, QFileDevice::Permissions permissions)
{
    Save(path, contents, permissions);
}

std::optional<QString> TrySaveFileAtomically(const QString& path, QByteArrayView contents, MissingFolder folder)
{
    AtomicFileWriter file(path, folder);
    if (!file.Open() || !file.Write(contents) || !file.Commit())
        return file.ErrorString();
    return std::nullopt;
}

QString QuarantineDamagedFile(const QString& path)
{
    const QString badPath = path + QStringLiteral(".bad");
    if (QFile::exists(badPath) && !QFile::remove(badPath))
        return {};
    if (!QFile::rename(path, badPath))
        return {};
    return badPath;
}

bool AppendToFile(const QString& path, QByteArrayView record, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    if (WriteWhole(file, record))
        return true;
    if (reason)
        *reason = ReasonOf(file);
    // Rather no record than half of one; what a failed resize leaves, the reader drops.
    file.resize(before);
    return false;
}

QByteArray DropCutLastLine(const QByteArray& text)
{
    if (text.isEmpty() || text.endsWith('\n'))
        return text;
    return text.left(text.lastIndexOf('\n') + 1);
}

ScopedWriteSeam::ScopedWriteSeam(WriteFunction write)
{
    const QMutexLocker lock(&g_seamMutex);
    m_previous = std::exchange(g_seam, std::move(write));
}

ScopedWriteSeam::~ScopedWriteSeam()
{
    const QMutexLocker lock(&g_seamMutex);
    g_seam = std::move(m_previous);
}

} // namespace platform
