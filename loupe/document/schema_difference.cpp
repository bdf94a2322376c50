/*
 * Holds one mismatch as a kind and plain texts, and words it only when asked. The kind picks the
 * message key and which texts go with it. Their order in each list has to follow the placeholders
 * documented beside the key in the header.
 */
#include "loupe/document/schema_difference.h"

#include "loupe/model/record_text.h"

namespace loupe {

using platform::LocalizedMessage;

SchemaDifference::SchemaDifference(
    SchemaDifferenceKind kind, QString tableName, QString fieldName, QString savedType, QString currentType)
    : m_kind(kind)
    , m_tableName(std::move(tableName))
    , m_fieldName(std::move(fieldName))
    , m_savedType(std::move(savedType))
    , m_currentType(std::move(currentType))
{
}

LocalizedMessage SchemaDifference::Description() const
{
    switch (m_kind) {
    case SchemaDifferenceKind::TableMissing:
        return LocalizedMessage::Create(QString::fromLatin1(TableMissingKey), {m_tableName});
    case SchemaDifferenceKind::FieldMissing:
        return LocalizedMessage::Create(QString::fromLatin1(FieldMissingKey), {m_tableName, m_fieldName});
    case SchemaDifferenceKind::KeysMissing:
        return LocalizedMessage::Create(QString::fromLatin1(KeysMissingKey), {m_tableName});
    // Leaves the switch instead of returning, so that a value cast from outside the enum reaches
    // the same final return.
    case SchemaDifferenceKind::TypeDiffers:
        break;
    }
    return LocalizedMessage::Create(
        QString::fromLatin1(TypeDiffersKey), {m_tableName, m_fieldName, m_savedType, m_currentType});
}

QString SchemaDifference::ToString() const
{
    // The kind is written as its number, so FieldMissing appears as 1.
    return detail::RecordText("SchemaDifference",
        {{"Kind", QString::number(qint32(m_kind))}, {"TableName", m_tableName}, {"FieldName", m_fieldName},
            {"SavedType", m_savedType}, {"CurrentType", m_currentType}, {"Description", Description().ToString()}});
}

} // namespace loupe
