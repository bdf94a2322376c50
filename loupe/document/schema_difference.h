#pragma once
// One way in which the host's catalogue no longer matches a table definition saved in a
// document: a table or field gone, a field's type changed, or keys gone.

#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QString>
#include <QtGlobal>

namespace loupe {

enum class SchemaDifferenceKind : qint32 {
    TableMissing = 0, // a saved table is not in the catalogue
    FieldMissing = 1, // a saved field is not in the catalogue's table
    TypeDiffers = 2,  // a saved field's type code, length or scale differ
    KeysMissing = 3,  // the saved table has keys and the catalogue's table has none
};

class LOUPE_EXPORT SchemaDifference {
public:
    // {0} table.
    static constexpr const char* TableMissingKey = "Model.Difference.TableMissing";
    // {0} table, {1} field.
    static constexpr const char* FieldMissingKey = "Model.Difference.FieldMissing";
    // {0} table, {1} field, {2} saved type, {3} current type.
    static constexpr const char* TypeDiffersKey = "Model.Difference.TypeDiffers";
    // {0} table.
    static constexpr const char* KeysMissingKey = "Model.Difference.KeysMissing";

    SchemaDifference() = default;
    SchemaDifference(
        SchemaDifferenceKind kind, QString tableName, QString fieldName, QString savedType, QString currentType);

    SchemaDifferenceKind Kind() const { return m_kind; }
    // The saved table's name, as saved.
    const QString& TableName() const { return m_tableName; }
    // The saved field for FieldMissing and TypeDiffers, else empty.
    const QString& FieldName() const { return m_fieldName; }
    // Type texts ("7,2 P") for TypeDiffers, else empty.
    const QString& SavedType() const { return m_savedType; }
    const QString& CurrentType() const { return m_currentType; }

    // One message per kind; a value outside the four reads as TypeDiffers.
    platform::LocalizedMessage Description() const;

    bool operator==(const SchemaDifference&) const = default;

    // The five members, then Description.
    QString ToString() const;

private:
    SchemaDifferenceKind m_kind = SchemaDifferenceKind::TableMissing;
    QString m_tableName;
    QString m_fieldName;
    QString m_savedType;
    QString m_currentType;
};

} // namespace loupe
