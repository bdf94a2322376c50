#pragma once
// A zip package written part by part, as the Office Open XML writers need it (the spooled-file
// and the data-access workbooks, the Word document): every part deflated at the default level,
// text parts as UTF-8 without a byte-order mark. The archive goes to a device the caller
// keeps open, or to memory. Its interface is QtCore's; the zip library stays inside.
//
//   ZipPackageWriter package(ZipPackageWriter::Options{.packageNoun = QStringLiteral("workbook")});
//   package.AddText(QStringLiteral("_rels/.rels"), relationships);
//   package.Finish();
//   QByteArray bytes = package.Bytes();
//
// Failures are IoErrors naming the package noun and the part.

#include "platform/platform_zip_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

class PLATFORM_ZIP_EXPORT ZipPackageWriter {
public:
    struct Options {
        // The package in messages: "workbook", "document".
        QString packageNoun = QStringLiteral("package");
        // The time stamp of every part; none: the time each part is written.
        std::optional<QDateTime> partTime;
        // Marks the part names as UTF-8 in the archive.
        bool utf8Names = false;
    };

    // Writes into the device, which is open for writing and stays open; it need not be
    // seekable.
    ZipPackageWriter(QIODevice& output, Options options);
    // Writes into memory; Bytes() holds the archive once finished.
    explicit ZipPackageWriter(Options options);
    ~ZipPackageWriter();
    ZipPackageWriter(const ZipPackageWriter&) = delete;
    ZipPackageWriter& operator=(const ZipPackageWriter&) = delete;

    void AddPart(const QString& name, const QByteArray& bytes);
    void AddText(const QString& name, const QString& text) { AddPart(name, text.toUtf8()); }

    // A part written in pieces, so that a long one never needs to be held whole.
    void BeginPart(const QString& name);
    void Write(const char* bytes, qsizetype size);
    void Write(const QByteArray& bytes) { Write(bytes.constData(), bytes.size()); }
    void WriteText(const QString& text) { Write(text.toUtf8()); }
    void EndPart();

    // Writes the zip directory; nothing can be added afterwards.
    void Finish();
    // The archive written into memory (empty for a device of the caller's).
    QByteArray Bytes() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
