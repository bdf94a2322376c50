#pragma once
// The logical file a workspace describes and creates on the host: its name, record format,
// library, source file, description and kind.

#include "loupe/loupe_export.h"
#include <QString>
#include <QtGlobal>

namespace loupe {

// Only Join and SqlView are told apart from the rest; the workspace offers 1, 2, 0, 3.
enum class DocumentSourceKind : qint32 {
    Join = 0,                // a join logical file over the model's tables
    SingleFile = 1,          // a logical file over one physical file
    SingleFileAlternate = 2, // the same, in the second form the workspace offers
    SqlView = 3,             // created as an SQL view instead of from DDS source
};

class LOUPE_EXPORT DocumentSource {
public:
    // Replaces the last character of the file name in the derived record-format name.
    static constexpr char16_t FormatSuffix = u'R';

    DocumentSource() = default;
    DocumentSource(
        QString name, QString format, QString library, QString sourceFile, QString text, DocumentSourceKind kind);

    // The logical file to create.
    const QString& Name() const { return m_name; }
    // Record-format name; may be empty.
    const QString& Format() const { return m_format; }
    // Library of the file and of its source.
    const QString& Library() const { return m_library; }
    // The source file that receives the DDS member.
    const QString& SourceFile() const { return m_sourceFile; }
    // Description of the file.
    const QString& Text() const { return m_text; }
    DocumentSourceKind Kind() const { return m_kind; }

    bool IsJoin() const { return m_kind == DocumentSourceKind::Join; }
    bool IsSqlView() const { return m_kind == DocumentSourceKind::SqlView; }
    bool IsNotSqlView() const { return !IsSqlView(); }
    // The record-format name: Format upper-cased, or else the name upper-cased with its last
    // character replaced by the suffix (CUSTP gives CUSTR); empty without a name.
    QString DisplayText() const;
    // LIBRARY/NAME, upper-cased.
    QString ShortText() const;

    // clang-format off
    DocumentSource WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    DocumentSource WithFormat(QString v) const { auto c = *this; c.m_format = std::move(v); return c; }
    DocumentSource WithLibrary(QString v) const { auto c = *this; c.m_library = std::move(v); return c; }
    DocumentSource WithSourceFile(QString v) const { auto c = *this; c.m_sourceFile = std::move(v); return c; }
    DocumentSource WithText(QString v) const { auto c = *this; c.m_text = std::move(v); return c; }
    DocumentSource WithKind(DocumentSourceKind v) const { auto c = *this; c.m_kind = v; return c; }
    // clang-format on

    bool operator==(const DocumentSource&) const = default;

private:
    QString m_name;
    QString m_format;
    QString m_library;
    QString m_sourceFile;
    QString m_text;
    DocumentSourceKind m_kind = DocumentSourceKind::Join;
};

} // namespace loupe
