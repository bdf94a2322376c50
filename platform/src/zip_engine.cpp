// The zip library behind ZipPackageWriter, in a module of its own that the writer loads on its
// first package, so that programs start without QuaZip and the libraries it brings.

#include "zip_engine.h"

#include "platform/errors.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

namespace platform {

namespace {

[[noreturn]] void Fail(const QString& noun, const QString& what, int zipError)
{
    throw IoError(QStringLiteral("The %1 %2 (zip error %3).").arg(noun, what).arg(zipError));
}

// The package written through QuaZip, into the caller's device or into memory.
class QuaZipEngine final : public ZipEngine {
public:
    // A null output selects memory: the archive is first built without a device and then pointed
    // at m_memory, which has to happen before it is opened.
    QuaZipEngine(QIODevice* output, ZipPackageWriter::Options options)
        : m_options(std::move(options))
        , m_archive(output)
    {
        if (output == nullptr) {
            // In memory, where zip can go back to fill in each part's sizes.
            m_memory.open(QIODevice::ReadWrite);
            m_archive.setIoDevice(&m_memory);
        }
        // QuaZip would otherwise close the device along with the archive, and an output passed in
        // belongs to the caller.
        m_archive.setAutoClose(false);
        m_archive.setUtf8Enabled(m_options.utf8Names);
        if (!m_archive.open(QuaZip::mdCreate))
            Fail(m_options.packageNoun, QStringLiteral("could not be started"), m_archive.getZipError());
    }

    void BeginPart(const QString& name) override
    {
        // Parts are written one after another: the previous one needs its EndPart first, and after
        // Finish nothing can be added.
        if (m_finished || m_part)
            throw InvalidOperationError(QStringLiteral("A part is open or the package is finished."));
        QuaZipNewInfo info(name);
        // Without a given time, the entry keeps the current time that QuaZipNewInfo sets.
        if (m_options.partTime)
            info.dateTime = *m_options.partTime;
        m_part = std::make_unique<QuaZipFile>(&m_archive);
        m_partName = name;
        if (!m_part->open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION))
            Fail(
                m_options.packageNoun, QStringLiteral("part %1 could not be started").arg(name), m_part->getZipError());
    }

    void Write(const char* bytes, qsizetype size) override
    {
        if (!m_part)
            throw InvalidOperationError(QStringLiteral("No part is open."));
        qint64 done = 0;
        // The device may take less than offered: if 4 of 10 bytes go through, the next round
        // offers the remaining 6. A result of zero counts as failure, since the loop would
        // otherwise not end.
        while (done < size) {
            const qint64 written = m_part->write(bytes + done, size - done);
            if (written <= 0)
                Fail(m_options.packageNoun, QStringLiteral("part %1 could not be written").arg(m_partName),
                    m_part->getZipError());
            done += written;
        }
    }

    void EndPart() override
    {
        if (!m_part)
            throw InvalidOperationError(QStringLiteral("No part is open."));
        // Closing flushes the compressed remainder, so a write error may first show here. The code
        // is read before reset destroys the file, and the reset comes before the throw so that a
        // failed part doesn't stay open.
        m_part->close();
        const int error = m_part->getZipError();
        m_part.reset();
        if (error != ZIP_OK)
            Fail(m_options.packageNoun, QStringLiteral("part %1 could not be written").arg(m_partName), error);
    }

    void Finish() override
    {
        if (m_part)
            throw InvalidOperationError(QStringLiteral("A part is still open."));
        if (m_finished)
            return;
        // Set before the close, so a repeated call returns without closing again, even if the
        // first one threw.
        m_finished = true;
        m_archive.close();
        if (m_archive.getZipError() != ZIP_OK)
            Fail(m_options.packageNoun, QStringLiteral("could not be finished"), m_archive.getZipError());
    }

    // Empty when the package goes to a caller's device, because m_memory is then unused. In
    // memory, the archive is complete after Finish.
    QByteArray Bytes() const override { return m_memory.data(); }

private:
    ZipPackageWriter::Options m_options;
    QBuffer m_memory;
    // Declared after m_memory and before m_part, since members are destroyed in reverse: the part
    // goes before its archive, and the archive before its buffer.
    QuaZip m_archive;
    std::unique_ptr<QuaZipFile> m_part;
    QString m_partName;
    bool m_finished = false;
};

} // namespace

} // namespace platform

// Its C name must match ZipEngineEntryName, by which the symbol is looked up, and default
// visibility keeps it exported. The options are copied, and the caller owns the new engine.
extern "C" __attribute__((visibility("default"))) platform::ZipEngine* bridge_zip_engine_new(
    QIODevice* output, const platform::ZipPackageWriter::Options* options)
{
    return new platform::QuaZipEngine(output, *options);
}
