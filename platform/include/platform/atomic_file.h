#pragma once
// The one way the program replaces a file: written beside the target, unbuffered with every
// write checked, and renamed over the target only after the last byte. A buffered writer hides
// a short write (a full disk, a file size limit) in a flush nobody checks and then replaces a
// good file with a cut one; this one fails instead and leaves the target as it was.
//
//   platform::SaveFileAtomically(path, bytes);            // whole bytes; throws IoError
//
//   platform::AtomicFileWriter file(path);                // streamed, in the caller's words
//   if (!file.Open() || !file.Write(head) || !file.Write(rows) || !file.Commit())
//       report(file.ErrorString());                       // empty: a short write without a reason
//
// Writers that fill a QIODevice write into Device(); a short write there fails the commit
// even when the caller did not look at the count.

#include "platform/platform_export.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace platform {

// Whether a writer makes the target's folder when it is missing (the stores do; a file the
// user picked is refused, as the folder the user saw is not there).
enum class MissingFolder { Refuse, Create };

class PLATFORM_EXPORT AtomicFileWriter {
public:
    explicit AtomicFileWriter(QString path, MissingFolder folder = MissingFolder::Refuse);
    // Discards the file beside the target unless it was committed.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Opens the file beside the target, making the folder first if asked to. With permissions,
    // they are set before the first byte, so the contents are never readable with wider ones.
    bool Open(std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    // The whole piece, or false; after a failure every later step fails too.
    bool Write(QByteArrayView piece);
    // Flushes to the disk and renames over the target; false leaves the target as it was.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Discard();

    // A device over Write, for writers that fill a QIODevice (valid while this lives).
    QIODevice& Device();

    const QString& Path() const { return m_path; }
    bool IsOpen() const;
    bool Failed() const { return m_failed; }
    // Why the step failed in the system's words; empty for a write that came short without
    // any (the caller then says it in its own, "not all the data could be written").
    const QString& ErrorString() const { return m_error; }
    // The reason for a message: ErrorString, or "not all the data could be written".
    QString Reason() const;
    // The failure as a sentence that names the file, for IoError and logs.
    QString Describe() const;

private:
    bool Fail(QString reason);

    QString m_path;
    MissingFolder m_folder;
    struct State;
    std::unique_ptr<State> m_state;
    bool m_failed = false;
    bool m_committed = false;
    QString m_error;
    // What failed, "Could not write %1: %2", and the path it names.
    QString m_step;
    QString m_subject;
};

// Writes the bytes beside the target and renames over it; creates the folder when missing.
// Throws IoError (the target is left as it was) when anything fails, a full disk included.
PLATFORM_EXPORT void SaveFileAtomically(const QString& path, const QByteArray& contents);
// The same with the saved file's permissions set before it takes the target's place, so the
// contents are never readable with wider ones (secrets: owner read and write only).
PLATFORM_EXPORT void SaveFileAtomically(
    const QString& path, const QByteArray& contents, QFileDevice::Permissions permissions);
// The whole bytes without an exception: none when saved, else the reason (empty as above).
PLATFORM_EXPORT std::optional<QString> TrySaveFileAtomically(
    const QString& path, QByteArrayView contents, MissingFolder folder = MissingFolder::Refuse);

// Renames a damaged file to NAME.bad (replacing an older one) so that it is kept for the
// user while the caller starts from defaults. Returns the new path, or an empty text when
// the file could not be moved.
PLATFORM_EXPORT QString QuarantineDamagedFile(const QString& path);

// Appends one record to a log that only grows (the crash log, the run history), unbuffered
// and checked: false with the reason when not all of it reached the file. A cut record left
// by a failed append is dropped by DropCutLastLine when the log is next read.
PLATFORM_EXPORT bool AppendToFile(const QString& path, QByteArrayView record, QString* reason = nullptr);
// The text up to and including its last line end: a last line without one was cut.
PLATFORM_EXPORT QByteArray DropCutLastLine(const QByteArray& text);

// Tests only: while one lives, every write of the writers above goes through its function,
// which returns the count it wrote (or -1), so a test can cut a write where it likes. The
// previous seam comes back when it ends.
class PLATFORM_EXPORT ScopedWriteSeam {
public:
    using WriteFunction = std::function<qint64(QIODevice& file, QByteArrayView piece)>;
    explicit ScopedWriteSeam(WriteFunction write);
    ~ScopedWriteSeam();
    ScopedWriteSeam(const ScopedWriteSeam&) = delete;
    ScopedWriteSeam& operator=(const ScopedWriteSeam&) = delete;

private:
    WriteFunction m_previous;
};

} // namespace platform
