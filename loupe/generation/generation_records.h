#pragma once
// The values source generation passes around: the data file a generation is made for and its
// fields, and one generated source member. The derived values of a field carry the layout
// rules every generator shares (screen width, print width, edit code, caption, prompt).

#include "loupe/analysis/qualified_object_name.h"
#include "loupe/loupe_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace loupe {

class LOUPE_EXPORT GenerationField {
public:
    GenerationField() = default;
    GenerationField(QString name, qint32 length, qint32 decimals, bool isNumeric, bool isKey, QString primaryText,
        QString secondaryText);

    const QString& Name() const { return m_name; }
    qint32 Length() const { return m_length; }
    qint32 Decimals() const { return m_decimals; }
    bool IsNumeric() const { return m_isNumeric; }
    bool IsKey() const { return m_isKey; }
    const QString& PrimaryText() const { return m_primaryText; }
    const QString& SecondaryText() const { return m_secondaryText; }

    // The two edit codes of printed numbers: with group separators, decimal point and sign,
    // and without any of them.
    static QString DecimalEditText();
    static QString WholeNumberEditText();
    // What ends every prompt.
    static QChar PromptCharacter();

    // Length, one more for the decimal point of a numeric field with decimals.
    qint32 DisplayWidth() const;
    // Empty for character and key fields; else the decimal or the whole-number edit code.
    QString EditText() const;
    qint32 SeparatorCount() const;
    // Width on a printed line: only numbers with the decimal edit code grow.
    qint32 EditedWidth() const;
    QString Caption() const;
    // A caption on one line, single blanks between its words; empty for a blank text.
    static QString CleanText(const QString& text);
    // The caption padded to the width with " . . ." and ended by the prompt character.
    QString PromptText(qint32 width) const;

    // clang-format off
    GenerationField WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    GenerationField WithIsKey(bool v) const { auto c = *this; c.m_isKey = v; return c; }
    // clang-format on

    bool operator==(const GenerationField&) const = default;
    QString ToString() const;

private:
    QString m_name;
    qint32 m_length = 0;
    qint32 m_decimals = 0;
    bool m_isNumeric = false;
    bool m_isKey = false;
    QString m_primaryText;
    QString m_secondaryText;
};

class LOUPE_EXPORT GenerationTable {
public:
    GenerationTable() = default;
    GenerationTable(QString library, QString file, QString recordFormat, QList<GenerationField> fields);

    const QString& Library() const { return m_library; }
    const QString& File() const { return m_file; }
    const QString& RecordFormat() const { return m_recordFormat; }
    const QList<GenerationField>& Fields() const { return m_fields; }

    QList<GenerationField> KeyFields() const;
    // LIBRARY/FILE.
    QString QualifiedName() const;
    // The character between a library and an object in every qualified name generated.
    static QChar QualifierSeparator();
    // The first field whose normalised name is the normalised argument.
    std::optional<GenerationField> FindField(const QString& name) const;

    // clang-format off
    GenerationTable WithFields(QList<GenerationField> v) const { auto c = *this; c.m_fields = std::move(v); return c; }
    GenerationTable WithRecordFormat(QString v) const { auto c = *this; c.m_recordFormat = std::move(v); return c; }
    // clang-format on

    bool operator==(const GenerationTable&) const = default;
    QString ToString() const;

private:
    QString m_library;
    QString m_file;
    QString m_recordFormat;
    QList<GenerationField> m_fields;
};

// Which of the up to three members of a generation a member is.
enum class GeneratedMemberKind : qint32 {
    DisplayFile = 0,
    Program = 1,
    Companion = 2,
};

class LOUPE_EXPORT GeneratedMember {
public:
    GeneratedMember() = default;
    GeneratedMember(QString library, QString sourceFile, QString member, QString sourceType, QStringList lines,
        GeneratedMemberKind kind, QString description);

    const QString& Library() const { return m_library; }
    const QString& SourceFile() const { return m_sourceFile; }
    const QString& Member() const { return m_member; }
    const QString& SourceType() const { return m_sourceType; }
    const QStringList& Lines() const { return m_lines; }
    GeneratedMemberKind Kind() const { return m_kind; }
    const QString& Description() const { return m_description; }

    QualifiedObjectName QualifiedName() const;
    // The lines joined with LF, no break after the last.
    QString Text() const;

    bool operator==(const GeneratedMember&) const = default;
    QString ToString() const;

private:
    QString m_library;
    QString m_sourceFile;
    QString m_member;
    QString m_sourceType;
    QStringList m_lines;
    GeneratedMemberKind m_kind = GeneratedMemberKind::DisplayFile;
    QString m_description;
};

} // namespace loupe
