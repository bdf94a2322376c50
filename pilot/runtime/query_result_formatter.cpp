/*
 * Turns a query result into the text the model reads, built top down by Format: column names and
 * types, row count, sample rows, then statistics. SensitiveColumns and the answer mode decide
 * first what may be shown; FormatValue then writes each visible cell and TryGetNumber feeds the
 * statistics. Private mode returns before a cell is read, so names, types and the row count still
 * go out. The functions keep no state between calls.
 */
#include "pilot/runtime/query_result_formatter.h"

#include "ledger/query_result_exporter.h"
#include "platform/errors.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMetaType>

namespace pilot {
namespace {

const QString Newline = QStringLiteral("\n");

// Both sides of the masking comparison pass through here, so a column marked as " Salary " still
// matches a result column named SALARY.
QString UpperName(const QString& name)
{
    return name.trimmed().toUpper();
}

// Covers vertical tab, form feed, NEL and the Unicode line and paragraph separators besides CR and
// LF, so a cell cannot start a line of its own in the row list.
bool IsLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

// The table name is dropped on purpose of matching: a result column carries only its own name, so
// a name marked in one table is masked even when the value came from another.
QSet<QString> QueryResultFormatter::SensitiveColumns(const AgentDefinition& definition)
{
    QSet<QString> names;
    for (const AgentTable& table : definition.TableList()) {
        for (const AgentColumn& column : table.IncludedColumns()) {
            if (column.Marked())
                names.insert(UpperName(column.Name()));
        }
    }
    return names;
}

QString QueryResultFormatter::FormatValue(const ledger::DataValue& value)
{
    // SQL null becomes empty text, which Format puts between quotes; null and an empty string
    // therefore look the same to the model.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    QString text;
    const QLocale invariant = QLocale::c();
    switch (value.metaType().id()) {
    case QMetaType::Double:
        // Shortest digits that read back as the same double: 0.1 stays 0.1 instead of showing its
        // binary tail.
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::QDateTime:
        // The time of day is dropped, so two moments of one day give the same text.
        text = value.toDateTime().date().toString(QString::fromLatin1(DateFormat));
        break;
    case QMetaType::QDate:
        text = value.toDate().toString(QString::fromLatin1(DateFormat));
        break;
    default:
        // Decimal is a custom meta type whose id is known only at run time, so it cannot be a case
        // label and is compared here.
        if (value.metaType() == QMetaType::fromType<platform::Decimal>())
            text = value.value<platform::Decimal>().ToString();
        else
            text = ledger::QueryResultExporter::FormatCell(value);
        break;
    }
    // One blank per character: a CR LF pair leaves two blanks inside the text.
    for (QChar& c : text) {
        if (IsLineBreak(c))
            c = u' ';
    }
    // Trimming follows the replacement, so breaks at either end vanish too and don't count towards
    // the length. A text of 75 characters then ends as 60 plus the ellipsis, 61 in all.
    text = text.trimmed();
    if (text.size() > MaxValueLength)
        text = text.left(MaxValueLength) + QChar(0x2026);
    return text;
}

// Gives no number instead of throwing for a value it cannot use, so one odd cell is left out of
// the statistics without ending them.
std::optional<platform::Decimal> QueryResultFormatter::TryGetNumber(const ledger::DataValue& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const int type = value.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        // Blanks, a sign before or after, a point and group separators.
        QString text = value.toString().trimmed();
        // Traced for "1,234.50-": the comma goes, the trailing minus is noted and cut, 1234.50 is
        // parsed and the result is -1234.50. A sign at both ends, as in "-5-", gives no number.
        text.remove(u',');
        bool negative = false;
        if (text.endsWith(u'-') || text.endsWith(u'+')) {
            negative = text.endsWith(u'-');
            text.chop(1);
            if (text.startsWith(u'-') || text.startsWith(u'+'))
                return std::nullopt;
        }
        // Text in exponent form such as 1E5 is not taken for a number; it may as well be a code.
        if (text.contains(u'e', Qt::CaseInsensitive))
            return std::nullopt;
        std::optional<platform::Decimal> number = platform::Decimal::TryParse(text.trimmed());
        if (number && negative)
            number = -*number;
        return number;
    }
    if (type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::Bool)
        return std::nullopt;
    try {
        return ledger::QueryResultExporter::TryGetNumber(value);
    } catch (const platform::Error&) {
        return std::nullopt; // a double beyond the decimal range
    }
}

// The order of the early returns matters: the private check stands before the empty check and
// before any row is read, so code that writes values belongs below it.
QString QueryResultFormatter::Format(const AgentDefinition* definition, const QueryResultTable* table)
{
    platform::ThrowIfNull(definition, "definition");
    platform::ThrowIfNull(table, "table");
    const QSet<QString> sensitive = SensitiveColumns(*definition);
    const AgentRunSettings& settings = definition->EffectiveSettings();
    const bool privacy = settings.AnswerMode() == AgentAnswerMode::Private;

    QString out;
    out += QStringLiteral("Columns: ");
    for (qsizetype i = 0; i < table->Columns().size(); ++i) {
        const QueryColumn& column = table->Columns()[i];
        if (i > 0)
            out += QStringLiteral(", ");
        out += column.Name() + QStringLiteral(" (") + column.TypeName() + u')';
    }
    out += Newline;
    out += QStringLiteral("Rows: ") + QString::number(table->RowCount());
    if (table->Truncated())
        out += QStringLiteral(" (more rows not fetched)");
    out += Newline;
    if (privacy) {
        out += Newline + QStringLiteral("Values are withheld: answer from counts and columns.") + Newline;
        return out;
    }
    if (table->RowCount() == 0) {
        out += Newline + QStringLiteral("The result is empty.") + Newline;
        return out;
    }
    // At least one row is shown even if the setting is zero or negative, and never more than
    // exist: with 12 rows, a setting of 0 shows 1 and a setting of 20 shows 12.
    const qint32 shown = std::min(table->RowCount(), std::max<qint32>(1, settings.RowsShown()));
    out += Newline + QStringLiteral("Showing ") + QString::number(shown) + QStringLiteral(" rows of the result:")
        + Newline;
    // Worked out once per column and indexed like Columns(); both the row list and the statistics
    // rely on it.
    QList<bool> masked;
    for (const QueryColumn& column : table->Columns())
        masked.append(sensitive.contains(UpperName(column.Name())));
    for (qint32 r = 0; r < shown; ++r) {
        const ledger::DataRow& row = table->Rows()[r];
        out += QStringLiteral("- ");
        for (qsizetype c = 0; c < table->Columns().size(); ++c) {
            if (c > 0)
                out += QStringLiteral(" | ");
            out += table->Columns()[c].Name() + u'=';
            // A masked cell is written without looking at its value, so the model cannot tell even
            // a null from a filled one. A row shorter than the column list is padded with nulls.
            if (masked[c])
                out += QString::fromLatin1(MaskText);
            else
                out += u'"' + FormatValue(c < row.size() ? row[c] : ledger::DataValue()) + u'"';
        }
        out += Newline;
    }

    // Statistics over every row read, not only those shown.
    QStringList lines;
    for (qsizetype c = 0; c < table->Columns().size(); ++c) {
        const QueryColumn& column = table->Columns()[c];
        // Masked columns are skipped here as well, since lowest and highest are themselves values
        // from the rows.
        if (!column.IsNumeric() || masked[c])
            continue;
        std::optional<platform::Decimal> low, high;
        platform::Decimal sum;
        bool overflow = false;
        for (const ledger::DataRow& row : table->Rows()) {
            if (c >= row.size())
                continue;
            // Nulls and unreadable cells are passed over: 5, null and "7-" give lowest -7, highest
            // 5, sum -2.
            const std::optional<platform::Decimal> number = TryGetNumber(row[c]);
            if (!number)
                continue;
            if (!low || *number < *low)
                low = number;
            if (!high || *number > *high)
                high = number;
            // A sum beyond the decimal range only sets the flag, which stays set; lowest and
            // highest go on over the remaining rows.
            try {
                sum += *number;
            } catch (const platform::Error&) {
                overflow = true;
            }
        }
        // No cell gave a number, so the column gets no line, and the heading below is left out
        // when no column has one.
        if (!low)
            continue;
        lines.append(QStringLiteral("- ") + column.Name() + QStringLiteral(": lowest ") + low->ToString()
            + QStringLiteral(", highest ") + high->ToString() + QStringLiteral(", sum ")
            + (overflow ? QStringLiteral("(too large)") : sum.ToString()));
    }
    if (!lines.isEmpty()) {
        out += Newline + QStringLiteral("Statistics over all rows:") + Newline;
        for (const QString& line : lines)
            out += line + Newline;
    }
    out += Newline
        + QStringLiteral("Use only these values; run another statement if you need different rows or columns.")
        + Newline;
    return out;
}

} // namespace pilot
