/*
 * Finds fields, key fields and tables by scanning in list order without regard to case, and prints
 * a table as a record. Absent keys and an empty key list stay distinct in storage and in the
 * printed text, while the lookups treat both as no keys.
 */
#include "loupe/model/table_definition.h"

#include "loupe/model/record_text.h"
#include "platform/text.h"

namespace loupe {

TableDefinition::TableDefinition(QString name, QString text, QList<FieldDefinition> fields,
    std::optional<QStringList> keyFields, std::optional<QList<KeySet>> keySets)
    : m_name(std::move(name))
    , m_text(std::move(text))
    , m_fields(std::move(fields))
    , m_keyFields(std::move(keyFields))
    , m_keySets(std::move(keySets))
{
}

const QStringList& TableDefinition::KeyFieldsOrEmpty() const
{
    // The empty list is static because the method returns a reference, which must outlive the
    // call.
    static const QStringList empty;
    return m_keyFields ? *m_keyFields : empty;
}

const QList<TableDefinition::KeySet>& TableDefinition::KeySetsOrEmpty() const
{
    static const QList<KeySet> empty;
    return m_keySets ? *m_keySets : empty;
}

// Returns a copy of the field, so the result stays valid after the table is gone.
std::optional<FieldDefinition> TableDefinition::FindField(const QString& name) const
{
    for (const FieldDefinition& field : m_fields) {
        if (platform::EqualsOrdinalIgnoreCase(field.Name(), name))
            return field;
    }
    return std::nullopt;
}

// Consults the key fields only; a name that appears just in a key set is not a key field here.
bool TableDefinition::IsKeyField(const QString& name) const
{
    for (const QString& key : KeyFieldsOrEmpty()) {
        if (platform::EqualsOrdinalIgnoreCase(key, name))
            return true;
    }
    return false;
}

QString TableDefinition::ToString() const
{
    using namespace detail;
    QStringList fields;
    for (const FieldDefinition& field : m_fields)
        fields.append(field.ToString());
    // One list serves both printed members. Absent key sets print KeySets = null but
    // KeySetsOrEmpty = []; a single key of ORDER and LINE prints [[ORDER, LINE]] in both.
    QStringList keySets;
    for (const KeySet& key : KeySetsOrEmpty())
        keySets.append(ListText(key));
    return RecordText("TableDefinition",
        {{"Name", m_name}, {"Text", m_text}, {"Fields", ListText(fields)},
            {"KeyFields", m_keyFields ? ListText(*m_keyFields) : QStringLiteral("null")},
            {"KeySets", m_keySets ? ListText(keySets) : QStringLiteral("null")},
            {"KeyFieldsOrEmpty", ListText(KeyFieldsOrEmpty())}, {"KeySetsOrEmpty", ListText(keySets)}});
}

TableCatalog::TableCatalog(QString library, QList<TableDefinition> tables)
    : m_library(std::move(library))
    , m_tables(std::move(tables))
{
}

// If two tables differ only in the case of their names, the earlier one is returned.
std::optional<TableDefinition> TableCatalog::FindTable(const QString& name) const
{
    for (const TableDefinition& table : m_tables) {
        if (platform::EqualsOrdinalIgnoreCase(table.Name(), name))
            return table;
    }
    return std::nullopt;
}

} // namespace loupe
