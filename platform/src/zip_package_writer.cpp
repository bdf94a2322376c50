#include "platform/zip_package_writer.h"

#include "platform/errors.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

namespace platform {

struct ZipPackageWriter::State {
    State(QIODevice* device, Options o)
        : options(std::move(o))
        , archive(device)
    {
    }
    Options options;
    QBuffer memory;
    QuaZip archive;
    std::unique_ptr<QuaZipFile> part;
    QString partName;
    bool finished = false;
};

namespace {

[[noreturn]] void Fail(const QString& noun, const QString& what, int zipError)
{
    throw IoError(QStringLiteral("The %1 %2 (zip error %3).").arg(noun, what).arg(zipError));
}

} // namespace

ZipPackageWriter::ZipPackageWriter(QIODevice& output, Options options)
    : m_state(std::make_unique<State>(&output, std::move(options)))
{
    m_state->archive.setAutoClose(false);
    m_state->archive.setUtf8Enabled(m_state->options.utf8Names);
    if (!m_state->archive.open(QuaZip::mdCreate))
        Fail(m_state->options.packageNoun, QStringLiteral("could not be started"), m_state->archive.getZipError());
}

ZipPackageWriter::ZipPackageWriter(Options options)
    : m_state(std::make_unique<State>(nullptr, std::move(options)))
{
    // In memory, where zip can go back to fill in each part's sizes.
    m_state->memory.open(QIODevice::ReadWrite);
    m_state->archive.setIoDevice(&m_state->memory);
    m_state->archive.setAutoClose(false);
    m_state->archive.setUtf8Enabled(m_state->options.utf8Names);
    if (!m_state->archive.open(QuaZip::mdCreate))
        Fail(m_state->options.packageNoun, QStringLiteral("could not be started"), m_state->archive.getZipError());
}

ZipPackageWriter::~ZipPackageWriter() = default;

void ZipPackageWriter::AddPart(const QString& name, const QByteArray& bytes)
{
    BeginPart(name);
    Write(bytes);
    EndPart();
}

void ZipPackageWriter::BeginPart(const QString& name)
{
    State& s = *m_state;
    if (s.finished || s.part)
        throw InvalidOperationError(QStringLiteral("A part is open or the package is finished."));
    QuaZipNewInfo info(name);
    if (s.options.partTime)
        info.dateTime = *s.options.partTime;
    s.part = std::make_unique<QuaZipFile>(&s.archive);
    s.partName = name;
    if (!s.part->open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION))
        Fail(s.options.packageNoun, QStringLiteral("part %1 could not be started").arg(name), s.part->getZipError());
}

void ZipPackageWriter::Write(const char* bytes, qsizetype size)
{
    State& s = *m_state;
    if (!s.part)
        throw InvalidOperationError(QStringLiteral("No part is open."));
    qint64 done = 0;
    while (done < size) {
        const qint64 written = s.part->write(bytes + done, size - done);
        if (written <= 0)
            Fail(s.options.packageNoun, QStringLiteral("part %1 could not be written").arg(s.partName),
                s.part->getZipError());
        done += written;
    }
}

void ZipPackageWriter::EndPart()
{
    State& s = *m_state;
    if (!s.part)
        throw InvalidOperationError(QStringLiteral("No part is open."));
    s.part->close();
    const int error = s.part->getZipError();
    s.part.reset();
    if (error != ZIP_OK)
        Fail(s.options.packageNoun, QStringLiteral("part %1 could not be written").arg(s.partName), error);
}

void ZipPackageWriter::Finish()
{
    State& s = *m_state;
    if (s.part)
        throw InvalidOperationError(QStringLiteral("A part is still open."));
    if (s.finished)
        return;
    s.finished = true;
    s.archive.close();
    if (s.archive.getZipError() != ZIP_OK)
        Fail(s.options.packageNoun, QStringLiteral("could not be finished"), s.archive.getZipError());
}

QByteArray ZipPackageWriter::Bytes() const
{
    return m_state->memory.data();
}

} // namespace platform
