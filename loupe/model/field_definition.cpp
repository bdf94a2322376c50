/*
 * Describes one host field and derives its type text, numeric test and type comparison from the
 * stored values; whether a type is numeric is decided by SqlTypeCodes alone.
 */
#include "loupe/model/field_definition.h"

#include "loupe/model/record_text.h"
#include "loupe/model/sql_type_codes.h"
#include "platform/text.h"

namespace loupe {

FieldDefinition::FieldDefinition(QString name, QString type, int length, int scale, QString text, int position)
    : m_name(std::move(name))
    , m_type(std::move(type))
    , m_length(length)
    , m_scale(scale)
    , m_text(std::move(text))
    , m_position(position)
{
}

QString FieldDefinition::TypeText() const
{
    QString text = QString::number(m_length);
    // Length 7 and scale 2 give 7,2; a non-numeric field shows its length only, even with a scale
    // stored.
    if (IsNumeric())
        text += QChar(ScaleSeparator) + QString::number(m_scale);
    return text + u' ' + m_type;
}

bool FieldDefinition::IsNumeric() const
{
    return SqlTypeCodes::IsNumericCode(m_type);
}

bool FieldDefinition::HasSameType(const FieldDefinition& other) const
{
    // Scale counts for character types too, so type A, length 10 with scale 0 differs from the
    // same with scale 2.
    return platform::EqualsOrdinalIgnoreCase(m_type, other.m_type) && m_length == other.m_length
        && m_scale == other.m_scale;
}

QString FieldDefinition::ToString() const
{
    using namespace detail;
    return RecordText("FieldDefinition",
        {{"Name", m_name}, {"Type", m_type}, {"Length", QString::number(m_length)}, {"Scale", QString::number(m_scale)},
            {"Text", m_text}, {"Position", QString::number(m_position)}, {"TypeText", TypeText()},
            {"IsNumeric", BoolText(IsNumeric())}});
}

} // namespace loupe
