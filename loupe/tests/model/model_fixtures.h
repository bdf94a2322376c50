#pragma once
// Small tables, nodes and models for the data-model tests, and a recorder of the
// property-changed notifications an observable raises.

#include "loupe/model/model_entry.h"
#include "loupe/model/relation_link.h"
#include "loupe/model/table_node.h"
#include "loupe/model/workspace_model.h"
#include "platform/errors.h"
#include "platform/localized_message.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace platform {
inline void PrintTo(const LocalizedMessage& message, std::ostream* os)
{
    *os << message.Key().toStdString() << '(';
    const QVariantList arguments = message.Arguments();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            *os << ", ";
        if (arguments[i].metaType() == QMetaType::fromType<LocalizedMessage>())
            PrintTo(arguments[i].value<LocalizedMessage>(), os);
        else
            *os << arguments[i].toString().toStdString();
    }
    *os << ')';
}
} // namespace platform

namespace fixtures {

// Every propertyChanged name of one object, in order.
class PropertyLog {
public:
    template <typename T>
    explicit PropertyLog(T* object)
    {
        QObject::connect(
            object, &T::propertyChanged, &m_context, [this](const QString& name) { m_names.append(name); });
    }
    // The names so far, and a fresh start.
    QStringList Take()
    {
        QStringList names = m_names;
        m_names.clear();
        return names;
    }

private:
    QObject m_context;
    QStringList m_names;
};

// A character field of length 10 unless said otherwise.
inline loupe::FieldDefinition Field(const char* name, const char* type = "A", int length = 10, int scale = 0)
{
    return loupe::FieldDefinition(QString::fromLatin1(name), QString::fromLatin1(type), length, scale, QString(), 0);
}

// A table with one key made of the given key fields (none: no keys at all).
inline loupe::TableDefinition Table(
    const char* name, QList<loupe::FieldDefinition> fields, const QStringList& keyFields = {})
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        fields[i] = fields[i].WithPosition(int(i + 1));
    if (keyFields.isEmpty())
        return loupe::TableDefinition(QString::fromLatin1(name), QString(), fields);
    return loupe::TableDefinition(
        QString::fromLatin1(name), QString(), fields, keyFields, QList<QStringList>{keyFields});
}

inline std::shared_ptr<loupe::TableNode> Node(const loupe::TableDefinition& table, double x = 0, double y = 0)
{
    return std::make_shared<loupe::TableNode>(table, x, y);
}

// A node over a table with the given character fields.
inline std::shared_ptr<loupe::TableNode> Node(const char* name, const QStringList& fieldNames = {})
{
    QList<loupe::FieldDefinition> fields;
    for (const QString& field : fieldNames)
        fields.append(Field(field.toLatin1().constData()));
    return Node(Table(name, fields));
}

inline std::shared_ptr<loupe::RelationLink> Relation(const std::shared_ptr<loupe::TableNode>& from,
    const std::shared_ptr<loupe::TableNode>& to, const char* left = "ID", const char* right = "ID")
{
    return std::make_shared<loupe::RelationLink>(
        from, to, loupe::FieldPair(QString::fromLatin1(left), QString::fromLatin1(right)));
}

// One entry per field of every node, in node order.
inline QList<std::shared_ptr<loupe::ModelEntry>> EntriesOf(const QList<std::shared_ptr<loupe::TableNode>>& nodes)
{
    QList<std::shared_ptr<loupe::ModelEntry>> entries;
    for (const auto& node : nodes) {
        for (const loupe::FieldDefinition& field : node->Fields())
            entries.append(std::make_shared<loupe::ModelEntry>(node, field));
    }
    return entries;
}

// The entry of that field of that node.
inline std::shared_ptr<loupe::ModelEntry> EntryOf(
    const loupe::WorkspaceModel& model, const loupe::TableNode* node, const QString& field)
{
    for (const auto& entry : model.Entries()) {
        if (entry->Node().get() == node && entry->FieldName() == field)
            return entry;
    }
    return nullptr;
}

inline loupe::DocumentSource Source(loupe::DocumentSourceKind kind = loupe::DocumentSourceKind::Join)
{
    return loupe::DocumentSource(QStringLiteral("CUSTLF"), QString(), QStringLiteral("MYLIB"),
        QStringLiteral("QDDSSRC"), QStringLiteral("Customers and orders"), kind);
}

} // namespace fixtures
