/*
 * Derives how wide a field is on a screen and on a printed line, which edit code it prints with
 * and what caption stands beside it. EditText chooses the edit code and EditedWidth follows that
 * choice, so the two agree. Raw texts pass through CleanText before Caption and PromptText use
 * them. A table finds its fields by normalised name, and a generated member joins its lines into
 * one text. Derived values are computed anew on each call.
 */
#include "loupe/generation/generation_records.h"

#include "loupe/analysis/object_name_rules.h"

namespace loupe {
namespace {

const QChar Separator = u'/';
const QString LineBreak = QStringLiteral("\n");
// A caption is cut into words at these.
const QString CaptionSeparators = QStringLiteral(" \t\r\n");

QString Flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

GenerationField::GenerationField(QString name, qint32 length, qint32 decimals, bool isNumeric, bool isKey,
    QString primaryText, QString secondaryText)
    : m_name(std::move(name))
    , m_length(length)
    , m_decimals(decimals)
    , m_isNumeric(isNumeric)
    , m_isKey(isKey)
    , m_primaryText(std::move(primaryText))
    , m_secondaryText(std::move(secondaryText))
{
}

QString GenerationField::DecimalEditText()
{
    return QStringLiteral("J");
}

QString GenerationField::WholeNumberEditText()
{
    return QStringLiteral("3");
}

QChar GenerationField::PromptCharacter()
{
    return u':';
}

qint32 GenerationField::DisplayWidth() const
{
    // A numeric key counts its decimal point here, though EditedWidth leaves it out: length 7 with
    // 2 decimals gives 8 here, but 7 there for a key.
    return m_isNumeric && m_decimals > 0 ? m_length + 1 : m_length;
}

QString GenerationField::EditText() const
{
    // Keys are sorted out before the decimals are looked at, so a numeric key prints without an
    // edit code even when it has decimals.
    if (!m_isNumeric || m_isKey)
        return QStringLiteral("");
    return m_decimals > 0 ? DecimalEditText() : WholeNumberEditText();
}

qint32 GenerationField::SeparatorCount() const
{
    // One whole digit is taken off so that a full group at the front gets no separator: length 9
    // with 2 decimals leaves 7 whole digits and (7 - 1) / 3 = 2, while 6 whole digits give 5 / 3 =
    // 1. The lower bound covers a field of decimals only, where the difference is -1.
    return qMax(0, m_length - m_decimals - 1) / 3;
}

qint32 GenerationField::EditedWidth() const
{
    // The 2 is for the decimal point and the sign: length 9 with 2 decimals gives 9 + 2 + 2 = 13,
    // as in 1,234,567.89-. The test compares edit codes, so the decimal and the whole-number code
    // must stay different.
    return EditText() == DecimalEditText() ? m_length + SeparatorCount() + 2 : m_length;
}

QString GenerationField::Caption() const
{
    QString caption = CleanText(m_primaryText);
    // A text of blanks only counts as missing, since CleanText makes it empty.
    if (caption.isEmpty())
        caption = CleanText(m_secondaryText);
    return caption.isEmpty() ? m_name : caption;
}

QString GenerationField::CleanText(const QString& text)
{
    QStringList words;
    QString word;
    auto flush = [&] {
        // Trimming drops other white space at the edge of a word, such as a no-break space, which
        // is not a caption separator.
        const QString trimmed = word.trimmed();
        if (!trimmed.isEmpty())
            words.append(trimmed);
        word.clear();
    };
    for (QChar c : text) {
        if (CaptionSeparators.contains(c))
            flush();
        else
            word.append(c);
    }
    // The last word may have no separator after it, so it is added here.
    flush();
    return words.join(u' ');
}

QString GenerationField::PromptText(qint32 width) const
{
    if (width <= 0)
        return QString(PromptCharacter());
    const QString caption = Caption();
    if (caption.size() >= width)
        return caption.left(width) + PromptCharacter();
    // Blanks and dots alternate from the end of the caption: "Name" at width 8 becomes "Name .
    // .:", one character more than the width because of the prompt character.
    QString prompt = caption;
    for (qsizetype i = 0; i < width - caption.size(); ++i)
        prompt.append(i % 2 == 0 ? u' ' : u'.');
    return prompt + PromptCharacter();
}

QString GenerationField::ToString() const
{
    return QStringLiteral("GenerationField { Name = %1, Length = %2, Decimals = %3, IsNumeric = %4, IsKey = %5, "
                          "PrimaryText = %6, SecondaryText = %7, DisplayWidth = %8, EditText = %9, "
                          "SeparatorCount = %10, EditedWidth = %11, Caption = %12 }")
        .arg(m_name)
        .arg(m_length)
        .arg(m_decimals)
        .arg(Flag(m_isNumeric), Flag(m_isKey), m_primaryText, m_secondaryText)
        .arg(DisplayWidth())
        .arg(EditText())
        .arg(SeparatorCount())
        .arg(EditedWidth())
        .arg(Caption());
}

GenerationTable::GenerationTable(QString library, QString file, QString recordFormat, QList<GenerationField> fields)
    : m_library(std::move(library))
    , m_file(std::move(file))
    , m_recordFormat(std::move(recordFormat))
    , m_fields(std::move(fields))
{
}

QList<GenerationField> GenerationTable::KeyFields() const
{
    QList<GenerationField> keys;
    for (const GenerationField& field : m_fields) {
        if (field.IsKey())
            keys.append(field);
    }
    return keys;
}

QChar GenerationTable::QualifierSeparator()
{
    return Separator;
}

QString GenerationTable::QualifiedName() const
{
    return m_library + Separator + m_file;
}

std::optional<GenerationField> GenerationTable::FindField(const QString& name) const
{
    // The argument is normalised once, ahead of the loop. The result is a copy, so changing it
    // does not reach the table.
    const QString wanted = ObjectNameRules::Normalize(name);
    for (const GenerationField& field : m_fields) {
        if (ObjectNameRules::Normalize(field.Name()) == wanted)
            return field;
    }
    return std::nullopt;
}

QString GenerationTable::ToString() const
{
    QStringList fields;
    for (const GenerationField& field : m_fields)
        fields.append(field.Name());
    return QStringLiteral("GenerationTable { Library = %1, File = %2, RecordFormat = %3, Fields = [%4], "
                          "QualifiedName = %5 }")
        .arg(m_library, m_file, m_recordFormat, fields.join(QStringLiteral(", ")), QualifiedName());
}

GeneratedMember::GeneratedMember(QString library, QString sourceFile, QString member, QString sourceType,
    QStringList lines, GeneratedMemberKind kind, QString description)
    : m_library(std::move(library))
    , m_sourceFile(std::move(sourceFile))
    , m_member(std::move(member))
    , m_sourceType(std::move(sourceType))
    , m_lines(std::move(lines))
    , m_kind(kind)
    , m_description(std::move(description))
{
}

QualifiedObjectName GeneratedMember::QualifiedName() const
{
    return QualifiedObjectName(m_library, m_sourceFile, m_member, m_sourceType);
}

QString GeneratedMember::Text() const
{
    return m_lines.join(LineBreak);
}

QString GeneratedMember::ToString() const
{
    return QStringLiteral("GeneratedMember { Library = %1, SourceFile = %2, Member = %3, SourceType = %4, "
                          "Lines = %5 lines, Kind = %6, Description = %7, QualifiedName = %8 }")
        .arg(m_library, m_sourceFile, m_member, m_sourceType)
        .arg(m_lines.size())
        .arg(qint32(m_kind))
        .arg(m_description, QualifiedName().Format());
}

} // namespace loupe
