/*
 * Builds the SQL of one host query in two forms and cuts downloaded lines back into values.
 * SelectText names the columns plainly, while BuildCommandText casts each to its fixed width
 * through ColumnExpression and joins them into one. SplitLine walks the same column list with the
 * same widths, so the order and widths in that list decide both how a line is written and how it
 * is read.
 */
#include "loupe/model/host_query_template.h"

namespace loupe {

TemplateColumn::TemplateColumn(QString columnName, int width)
    : m_columnName(std::move(columnName))
    , m_width(width)
{
}

HostQueryTemplate::HostQueryTemplate(QString table, QString from, QList<TemplateColumn> columns, QString where)
    : m_table(std::move(table))
    , m_from(std::move(from))
    , m_columns(std::move(columns))
    , m_where(std::move(where))
{
}

int HostQueryTemplate::TotalWidth() const
{
    int total = 0;
    for (const TemplateColumn& column : m_columns)
        total += column.Width();
    return total;
}

// The work table plays no part here; only the columns, the source and the condition do.
QString HostQueryTemplate::SelectText() const
{
    QStringList names;
    names.reserve(m_columns.size());
    for (const TemplateColumn& column : m_columns)
        names.append(column.ColumnName());
    QString text = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_from;
    if (!m_where.isEmpty())
        text += QStringLiteral(" WHERE ") + m_where;
    return text;
}

// The width goes in twice: the inner cast turns the value into characters so that a blank text can
// replace null, and the outer one brings that replacement to full width. Without it a null would
// shift the columns after it.
QString HostQueryTemplate::ColumnExpression(const TemplateColumn& column)
{
    const QString width = QString::number(column.Width());
    return QLatin1String(ColumnHead) + column.ColumnName() + QLatin1String(ColumnCast) + width
        + QLatin1String(ColumnNullToBlank) + width + QLatin1String(ColumnTail);
}

QString HostQueryTemplate::BuildCommandText() const
{
    QStringList expressions;
    expressions.reserve(m_columns.size());
    for (const TemplateColumn& column : m_columns)
        expressions.append(ColumnExpression(column));
    QString text = QLatin1String(CreateHead) + m_table + QLatin1String(RowQueryHead)
        + expressions.join(QLatin1String(Concatenation)) + QLatin1String(ResultAs) + QLatin1String(ResultColumn)
        + QStringLiteral(" FROM ") + m_from;
    if (!m_where.isEmpty())
        text += QStringLiteral(" WHERE ") + m_where;
    return text + QLatin1String(RowQueryTail);
}

// With widths 10 and 5 and a line of 12 characters, the first value is characters 0 to 9 and the
// second the 2 that are left; a third column would start at 15, past the end, and be empty.
// Trimming also removes leading blanks, so a value that must keep them needs something in front.
QStringList HostQueryTemplate::SplitLine(const QString& line) const
{
    QStringList values;
    values.reserve(m_columns.size());
    qsizetype position = 0;
    for (const TemplateColumn& column : m_columns) {
        if (position >= line.size())
            values.append(QStringLiteral(""));
        else
            values.append(line.mid(position, std::min<qsizetype>(column.Width(), line.size() - position)).trimmed());
        // A negative width counts as zero, so the position never moves backwards.
        position += std::max(column.Width(), 0);
    }
    return values;
}

} // namespace loupe
