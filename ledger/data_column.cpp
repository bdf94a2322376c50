/*
 * Renders a column description as one line of text.
 */
#include "ledger/data_column.h"

namespace ledger {

QString DataColumn::ToString() const
{
    // One arg call fills every place together, so a name holding "%2" is not expanded again.
    return QStringLiteral("DataColumn { Name = %1, Label = %2, TypeName = %3, Size = %4, IsNullable = %5 }")
        .arg(m_name, m_label, m_typeName, QString::number(m_size),
            m_isNullable ? QStringLiteral("True") : QStringLiteral("False"));
}

} // namespace ledger
