#pragma once
// Saves an analysis as a Word document: a minimal WordprocessingML package (a zip of the
// content types, the package relationships and the document, plus the diagram picture and its
// relationship when there is one), its XML written by hand.

#include "loupe/ai/analysis_answer.h"
#include "loupe/analysis/qualified_object_name.h"
#include "loupe/loupe_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace loupe {

// The analysis diagram as PNG bytes and its size in pixels.
class LOUPE_EXPORT DocumentImage {
public:
    DocumentImage(QByteArray bytes, qint32 width, qint32 height);

    const QByteArray& Bytes() const { return m_bytes; }
    qint32 Width() const { return m_width; }
    qint32 Height() const { return m_height; }

    bool operator==(const DocumentImage&) const = default;

private:
    QByteArray m_bytes;
    qint32 m_width;
    qint32 m_height;
};

class LOUPE_EXPORT DocumentExportRequest {
public:
    DocumentExportRequest(QualifiedObjectName member, QualifiedObjectName relatedObject, QString instructions,
        QString background, AnalysisAnswer answer, QStringList relatedMembers, QString language, QDateTime createdAt,
        std::optional<DocumentImage> image = std::nullopt, QString imageCaption = {});

    // The analysed member, with its member type.
    const QualifiedObjectName& Member() const { return m_member; }
    // The second name of the analysis request: where changes belong.
    const QualifiedObjectName& RelatedObject() const { return m_relatedObject; }
    const QString& Instructions() const { return m_instructions; }
    const QString& Background() const { return m_background; }
    const AnalysisAnswer& Answer() const { return m_answer; }
    // Names of the members sent with the request.
    const QStringList& RelatedMembers() const { return m_relatedMembers; }
    // The display label of the member's dialect, or empty.
    const QString& Language() const { return m_language; }
    // With its offset; written in that offset.
    const QDateTime& CreatedAt() const { return m_createdAt; }
    const std::optional<DocumentImage>& Image() const { return m_image; }
    const QString& ImageCaption() const { return m_imageCaption; }

    bool operator==(const DocumentExportRequest&) const = default;

private:
    QualifiedObjectName m_member;
    QualifiedObjectName m_relatedObject;
    QString m_instructions;
    QString m_background;
    AnalysisAnswer m_answer;
    QStringList m_relatedMembers;
    QString m_language;
    QDateTime m_createdAt;
    std::optional<DocumentImage> m_image;
    QString m_imageCaption;
};

class LOUPE_EXPORT DocxExporter {
public:
    // The picture's part and the identifier the document refers to it by.
    static const QString& PicturePartName();
    static const QString& PictureRelationshipId();
    // The text width of the page in EMU; a wider picture is scaled down to it.
    static constexpr qint64 TextWidthEmu = 5900000;

    // Writes the package to path (replacing the file, through a temporary file); a file-system
    // failure is an IoError.
    static void Export(const QString& path, const DocumentExportRequest& request);
    static QByteArray BuildPackage(const DocumentExportRequest& request);
    static QString BuildDocumentXml(const DocumentExportRequest& request);
    // The four XML characters as entities, apostrophes as they stand, and the characters XML
    // 1.0 forbids (controls other than tab and line breaks, U+FFFE, U+FFFF, unpaired
    // surrogates) as blanks.
    static QString Escape(const QString& text);
};

} // namespace loupe
