/*
 * Sorts the rows of a query result by one column, reading the cells as numbers where the column
 * allows it. A header click enters at sortBy, which records the column and direction and starts
 * the proxy's sort; the proxy then calls lessThan for pairs of rows, and that asks a comparer
 * built for the column. A new source, or a reset of the current one, goes through ResetSort, which
 * drops the recorded sort.
 */
#include "vitrine/data_access/result_column_comparer.h"

namespace vitrine {

ResultColumnComparer::ResultColumnComparer(int columnIndex, bool isNumeric, QLocale culture)
    : m_columnIndex(columnIndex)
    , m_isNumeric(isNumeric)
    , m_culture(std::move(culture))
{
}

// Strips the text from the outside in (blanks, brackets, currency, sign), then rewrites the rest
// with a plain point and no group separators. Where the point is "." and the group ",",
// "(1,234.50)" becomes "1234.50" and then -1234.50.
std::optional<platform::Decimal> ResultColumnComparer::ParseAnyNumber(const QString& text, const QLocale& culture)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    // The currency sign, in front or behind.
    for (const QString& currency : {QStringLiteral("\u00A4"), culture.currencySymbol()}) {
        if (currency.isEmpty())
            continue;
        if (t.startsWith(currency))
            t = t.mid(currency.size()).trimmed();
        else if (t.endsWith(currency))
            t.chop(currency.size());
        t = t.trimmed();
    }
    const QString minus = culture.negativeSign();
    const QString plus = culture.positiveSign();
    // Takes one sign off the chosen end of t and gives 1 for a minus, 0 for a plus, -1 when there
    // is none.
    const auto takeSign = [&](bool front) {
        for (const auto& [sign, isMinus] :
            {std::pair{minus, true}, {QStringLiteral("-"), true}, {plus, false}, {QStringLiteral("+"), false}}) {
            // Text starts and ends with the empty string, so an empty sign would count as found.
            if (sign.isEmpty())
                continue;
            if (front ? t.startsWith(sign) : t.endsWith(sign)) {
                t = front ? t.mid(sign.size()) : t.left(t.size() - sign.size());
                return isMinus ? 1 : 0;
            }
        }
        return -1;
    };
    int sign = takeSign(true);
    // The back is tried when the front had no sign. In "-5-" the second sign therefore stays in t,
    // and the loop below rejects it.
    if (sign < 0)
        sign = takeSign(false);
    if (sign >= 0 && negative)
        return std::nullopt; // brackets and a sign together
    negative = negative || sign == 1;
    t = t.trimmed();

    const QString point = culture.decimalPoint();
    const QString group = culture.groupSeparator();
    QString invariant;
    bool seenPoint = false;
    bool seenExponent = false;
    bool digits = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // isDigit also accepts digits of other scripts, hence the ASCII limit.
        if (c.isDigit() && c.unicode() < 128) {
            invariant += c;
            digits = true;
        } else if (!seenPoint && !seenExponent && t.mid(i, point.size()) == point) {
            invariant += u'.';
            seenPoint = true;
            // One less than the separator's length, since the loop adds one itself.
            i += point.size() - 1;
        } else if (!seenPoint && !seenExponent && !group.isEmpty() && t.mid(i, group.size()) == group && digits) {
            i += group.size() - 1; // group separators only in the integer part
        } else if (!seenExponent && digits && (c == u'e' || c == u'E')) {
            invariant += u'e';
            seenExponent = true;
            if (i + 1 < t.size() && (t[i + 1] == u'+' || t[i + 1] == u'-'))
                invariant += t[++i];
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    std::optional<platform::Decimal> value = platform::Decimal::TryParse(invariant);
    if (value && negative)
        value = value->Negated();
    return value;
}

int ResultColumnComparer::Compare(const QueryResultRow* first, const QueryResultRow* second) const
{
    const QString a = first ? first->GetCell(m_columnIndex) : QString();
    const QString b = second ? second->GetCell(m_columnIndex) : QString();
    if (m_isNumeric) {
        const std::optional<platform::Decimal> x = ParseAnyNumber(a, m_culture);
        const std::optional<platform::Decimal> y = ParseAnyNumber(b, m_culture);
        // If either cell is no number, the pair is compared as text.
        if (x && y)
            return platform::Decimal::Compare(*x, *y);
    }
    return QString::localeAwareCompare(a, b);
}

ResultSortModel::ResultSortModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

void ResultSortModel::SetSource(QueryResultTableModel* source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    setSourceModel(source);
    // A reset can bring other columns under the same model, so the old column index no longer
    // means anything.
    if (source)
        connect(source, &QAbstractItemModel::modelReset, this, &ResultSortModel::ResetSort);
    ResetSort();
    Q_EMIT sourceChanged();
}

void ResultSortModel::ResetSort()
{
    // Each result brings its own columns: it shows in its own order until a header is clicked.
    m_sortedColumn = -1;
    m_descending = false;
    // Column -1 puts the proxy back into the source's row order.
    sort(-1);
    Q_EMIT sortChanged();
}

void ResultSortModel::sortBy(int column)
{
    if (!m_source || column < 0 || column >= m_source->ColumnCount())
        return;
    // From unsorted, clicks on column 2 give up, down, up; a click on column 3 then starts at up
    // again.
    m_descending = column == m_sortedColumn ? !m_descending : false;
    m_sortedColumn = column;
    sort(column, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    Q_EMIT sortChanged();
}

bool ResultSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!m_source)
        return false;
    const int column = left.column();
    const ResultColumnComparer comparer(
        column, m_source->Columns().value(column, QueryResultColumn(QString(), false)).IsNumeric());
    // Gives the ascending order even when m_descending is set, because the proxy turns the result
    // round itself.
    return comparer.Compare(m_source->RowAt(left.row()), m_source->RowAt(right.row())) < 0;
}

} // namespace vitrine
