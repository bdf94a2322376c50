#pragma once
// The description of one result column, as the data source reports it.

#include "ledger/ledger_export.h"
#include <QString>

namespace ledger {

class LEDGER_EXPORT DataColumn {
public:
    DataColumn() = default;
    DataColumn(QString name, QString label, QString typeName, qint32 size, bool isNullable)
        : m_name(std::move(name))
        , m_label(std::move(label))
        , m_typeName(std::move(typeName))
        , m_size(size)
        , m_isNullable(isNullable)
    {
    }

    const QString& Name() const { return m_name; }
    // Empty when the column has none; never null.
    const QString& Label() const { return m_label; }
    const QString& TypeName() const { return m_typeName; }
    qint32 Size() const { return m_size; }
    bool IsNullable() const { return m_isNullable; }

    // The label when there is one, else the name: what every export calls the column.
    const QString& DisplayName() const { return m_label.isEmpty() ? m_name : m_label; }

    bool operator==(const DataColumn&) const = default;
    QString ToString() const;

private:
    QString m_name;
    QString m_label = QStringLiteral("");
    QString m_typeName;
    qint32 m_size = 0;
    bool m_isNullable = false;
};

} // namespace ledger
