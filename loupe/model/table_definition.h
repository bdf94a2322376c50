#pragma once
// One host file (a table) with its fields and keys, and the tables of one library as one
// catalogue read produced them. Values: nothing changes them after construction.

#include "loupe/loupe_export.h"
#include "loupe/model/field_definition.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace loupe {

class LOUPE_EXPORT TableDefinition {
    Q_GADGET
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString text READ Text CONSTANT)
    Q_PROPERTY(QList<loupe::FieldDefinition> fields READ Fields CONSTANT)

public:
    using KeySet = QStringList;

    TableDefinition() = default;
    // Stored as given; key fields and key sets may be absent (a document or reader that
    // knows nothing of keys), which reads as empty through the OrEmpty members.
    TableDefinition(QString name, QString text, QList<FieldDefinition> fields,
        std::optional<QStringList> keyFields = std::nullopt, std::optional<QList<KeySet>> keySets = std::nullopt);

    const QString& Name() const { return m_name; }
    const QString& Text() const { return m_text; }
    // In table order.
    const QList<FieldDefinition>& Fields() const { return m_fields; }
    // Names of the key fields.
    const std::optional<QStringList>& KeyFields() const { return m_keyFields; }
    // The table's keys, each the list of its field names in key order.
    const std::optional<QList<KeySet>>& KeySets() const { return m_keySets; }
    const QStringList& KeyFieldsOrEmpty() const;
    const QList<KeySet>& KeySetsOrEmpty() const;

    // The first field of that name, ignoring case (ordinal).
    std::optional<FieldDefinition> FindField(const QString& name) const;
    bool IsKeyField(const QString& name) const;

    // clang-format off
    TableDefinition WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    TableDefinition WithText(QString v) const { auto c = *this; c.m_text = std::move(v); return c; }
    TableDefinition WithFields(QList<FieldDefinition> v) const { auto c = *this; c.m_fields = std::move(v); return c; }
    TableDefinition WithKeyFields(std::optional<QStringList> v) const { auto c = *this; c.m_keyFields = std::move(v); return c; }
    TableDefinition WithKeySets(std::optional<QList<KeySet>> v) const { auto c = *this; c.m_keySets = std::move(v); return c; }
    // clang-format on

    // Lists compare element by element, so two reads of one catalogue are equal.
    bool operator==(const TableDefinition&) const = default;

    QString ToString() const;

private:
    QString m_name;
    QString m_text;
    QList<FieldDefinition> m_fields;
    std::optional<QStringList> m_keyFields;
    std::optional<QList<KeySet>> m_keySets;
};

// The result of one catalogue read: the tables of one library, in the reader's order.
class LOUPE_EXPORT TableCatalog {
public:
    TableCatalog() = default;
    TableCatalog(QString library, QList<TableDefinition> tables);

    const QString& Library() const { return m_library; }
    const QList<TableDefinition>& Tables() const { return m_tables; }

    // False when the read could not learn the tables' keys (the host refused the keys
    // query): a table without keys may then have some.
    bool KeysKnown() const { return m_keysKnown; }
    TableCatalog WithKeysKnown(bool keysKnown) const
    {
        auto c = *this;
        c.m_keysKnown = keysKnown;
        return c;
    }

    // The first table of that name, ignoring case (ordinal).
    std::optional<TableDefinition> FindTable(const QString& name) const;

    bool operator==(const TableCatalog&) const = default;

private:
    QString m_library;
    QList<TableDefinition> m_tables;
    bool m_keysKnown = true;
};

} // namespace loupe

Q_DECLARE_METATYPE(loupe::TableDefinition)
