/*
 * Finds the columns of a fixed-width report and cuts its lines into cells. ColumnOccupancy::Add
 * tallies how many lines fill each position, and Detect turns the finished tallies into spans
 * through Spans, trying several thresholds when none is given. SplitRow then cuts a line at those
 * spans, and SheetCell::FromText decides whether a cell's text is a number. All lines should be
 * added before Detect is asked, since both the tallies and the number of text lines steer its
 * choice.
 */
#include "keel/ftp/report_columns.h"

#include "keel/ftp/xlsx_workbook_writer.h"
#include "platform/text.h"

#include <QLocale>

#include <algorithm>

namespace keel {
namespace {

QString TrimStart(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// The values decimalHint may take: no knowledge, or the character that the report uses as its
// decimal separator.
constexpr int DecimalHintNone = 0;
constexpr int DecimalHintPeriod = 1;
constexpr int DecimalHintComma = 2;

} // namespace

QString ColumnSpan::Slice(const QString& line) const
{
    if (m_start >= line.size())
        return QStringLiteral("");
    const qsizetype end = std::min<qsizetype>(qsizetype(m_start) + m_width, line.size());
    return line.mid(m_start, end - m_start).trimmed();
}

QString ColumnSpan::ToString() const
{
    return QStringLiteral("ColumnSpan { Start = %1, Width = %2 }").arg(m_start).arg(m_width);
}

namespace {

// A template because SpansAt brings int counts while ColumnOccupancy keeps qint64. With threshold
// 0, the counts 3 3 0 3 0 0 3 give two spans: start 0 with width 4, as the single empty position 2
// is bridged, and start 6 with width 1.
template <typename Count>
QList<ColumnSpan> Spans(const QList<Count>& counts, qint64 threshold)
{
    QList<ColumnSpan> spans;
    qsizetype start = -1;
    int gap = 0;
    for (qsizetype position = 0; position < counts.size(); ++position) {
        if (counts[position] > threshold) {
            if (start < 0)
                start = position;
            gap = 0;
        } else if (start >= 0) {
            // One empty position belongs to the column; the second ends it.
            if (++gap == 2) {
                // Here position is the second empty one, so position - 1 is the first, and the
                // width stops just before it.
                spans.append(ColumnSpan(qint32(start), qint32(position - 1 - start)));
                start = -1;
            }
        }
    }
    // The last column has no gap to end it and runs to the last position, including at most one
    // empty position there.
    if (start >= 0)
        spans.append(ColumnSpan(qint32(start), qint32(counts.size() - start)));
    return spans;
}

} // namespace

void ColumnOccupancy::Add(const QString& line)
{
    // Trailing padding is cut first, so that it cannot widen the counts.
    const QString text = platform::TrimEnd(line);
    if (text.trimmed().isEmpty())
        return;
    ++m_textLines;
    // The counts only grow. Positions added now start at zero, which is right for the shorter
    // lines before, as they held nothing there.
    if (text.size() > m_counts.size())
        m_counts.resize(text.size(), 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only the blank is empty: a tab takes its place.
        if (text.at(i) != u' ')
            ++m_counts[i];
    }
}

QList<ColumnSpan> ColumnOccupancy::Detect(int threshold) const
{
    const qsizetype width = m_counts.size();
    if (width == 0)
        return {};
    const QList<ColumnSpan> whole{ColumnSpan(0, qint32(width))};
    // One line shows no alignment. This test comes before the explicit threshold, so a single text
    // line gives one column even when the caller passes 0.
    if (m_textLines < 2)
        return whole;
    if (threshold >= 0)
        return Spans(m_counts, threshold);

    // The spans change only where the threshold reaches a count, so each stretch of
    // thresholds between two counts is taken at once: a report of millions of lines tries
    // no more thresholds than it has positions.
    const qint64 maxThreshold = std::max<qint64>(1, m_textLines / 4);
    // Each entry opens a stretch of thresholds with identical spans. With 40 text lines the
    // highest threshold is 10; counts of 0, 2, 7 and 40 give the starts 0, 2 and 7, whose
    // stretches are 2 (0 to 1), 5 (2 to 6) and 4 (7 to 10) thresholds long.
    QList<qint64> starts{0};
    for (const qint64 count : m_counts) {
        if (count >= 1 && count <= maxThreshold)
            starts.append(count);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    QList<ColumnSpan> best;
    qint64 bestLength = 0;
    QList<ColumnSpan> runFirst;
    qint64 runLength = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qint64 stretch = (i + 1 < starts.size() ? starts[i + 1] : maxThreshold + 1) - starts[i];
        QList<ColumnSpan> spans = Spans(m_counts, starts[i]);
        // Neighbouring stretches join when they agree on the number of columns, even if the
        // positions differ. runFirst keeps the spans of the run's smallest threshold, which are
        // the widest.
        if (runLength > 0 && spans.size() == runFirst.size()) {
            runLength += stretch;
        } else {
            runFirst = std::move(spans);
            runLength = stretch;
        }
        // The strict comparison lets the run with the lower thresholds win a tie. A run with one
        // column or none never competes.
        if (runFirst.size() > 1 && runLength > bestLength) {
            best = runFirst;
            bestLength = runLength;
        }
    }
    return best.size() > 1 ? best : whole;
}

QList<ColumnSpan> ReportColumns::Detect(const QStringList& lines, int threshold)
{
    ColumnOccupancy occupancy;
    for (const QString& line : lines)
        occupancy.Add(line);
    return occupancy.Detect(threshold);
}

QList<ColumnSpan> ReportColumns::SpansAt(const QList<int>& counts, int threshold)
{
    return Spans(counts, threshold);
}

QStringList ReportColumns::SplitRow(const QString& line, const QList<ColumnSpan>& columns)
{
    // Each cell's positions [from, to): its column's, widened by what the line holds outside
    // every column (a title over a gap, a page number past the last column), so nothing is
    // lost. A run of characters outside the columns joins the column it touches, else the
    // nearest one (the left one on a tie); runs in a gap thus never cross each other.
    const qsizetype count = columns.size();
    // The widened bounds are kept apart from the columns, so that the tests below still see the
    // original spans after an earlier run has widened one.
    QList<qsizetype> from(count), to(count);
    for (qsizetype c = 0; c < count; ++c) {
        from[c] = columns[c].Start();
        to[c] = qsizetype(columns[c].Start()) + columns[c].Width();
    }
    const auto inColumn = [&](qsizetype position) {
        for (const ColumnSpan& column : columns) {
            if (position >= column.Start() && position < qsizetype(column.Start()) + column.Width())
                return true;
        }
        return false;
    };
    const auto blank = [&line](qsizetype position) { return line.at(position).isSpace(); };
    for (qsizetype p = 0; p < line.size();) {
        if (inColumn(p) || blank(p)) {
            ++p;
            continue;
        }
        const qsizetype start = p;
        while (p < line.size() && !inColumn(p) && !blank(p))
            ++p;
        const qsizetype end = p; // the run is [start, end)
        // The columns on either side, by their own positions.
        qsizetype left = -1, right = -1;
        // This relies on the columns being in position order: left ends as the last column that
        // stops at or before the run, right as the first that starts at or after its end.
        for (qsizetype c = 0; c < count; ++c) {
            const qsizetype columnEnd = qsizetype(columns[c].Start()) + columns[c].Width();
            if (columnEnd <= start)
                left = c;
            else if (right < 0 && columns[c].Start() >= end)
                right = c;
        }
        qsizetype owner = left >= 0 ? left : right;
        if (left >= 0 && right >= 0) {
            const qsizetype leftEnd = qsizetype(columns[left].Start()) + columns[left].Width();
            // Touching needs a character in the column's adjoining position, not just a shared
            // border, so that a word cut by the border stays whole.
            const bool touchesLeft = start == leftEnd && !blank(start - 1);
            const bool touchesRight = end == columns[right].Start() && end < line.size() && !blank(end);
            // If the left column ends at 10 and the right one starts at 20, a run [14, 17) is 4
            // and 3 away and goes right; [13, 17) is 3 away from both and stays left.
            if (!touchesLeft && (touchesRight || columns[right].Start() - end < start - leftEnd))
                owner = right;
        }
        // Without any columns there is no owner, and the result is an empty list.
        if (owner < 0)
            continue;
        from[owner] = std::min(from[owner], start);
        to[owner] = std::max(to[owner], end);
    }
    QStringList texts;
    texts.reserve(count);
    for (qsizetype c = 0; c < count; ++c)
        texts.append(from[c] >= line.size() ? QString() : line.mid(from[c], to[c] - from[c]).trimmed());
    return texts;
}

// --- Numbers in cells -----------------------------------------------------------------------

SheetCell SheetCell::FromText(const QString& text, bool recogniseNumbers, int decimalHint)
{
    const QString trimmed = text.trimmed();
    double number = 0;
    if (recogniseNumbers && TryParseNumber(trimmed, decimalHint, number))
        return SheetCell(trimmed, number);
    return SheetCell(trimmed);
}

bool SheetCell::TryParseNumber(const QString& source, int decimalHint, double& number)
{
    number = 0;
    QString text = source;
    if (text.isEmpty())
        return false;
    bool negative = false;
    // Host reports put the sign of a negative amount after it: 1,234.56-.
    if (text.endsWith(u'-')) {
        negative = true;
        text = platform::TrimEnd(text.chopped(1));
    }
    // Either sign is enough and two do not cancel out: -5- and +5- both read as -5.
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = negative || text.front() == u'-';
        text = TrimStart(text.mid(1));
    }
    if (text.isEmpty())
        return false;

    // With both characters present, the last one is the decimal separator and the other groups:
    // 1.234,56 splits into 1.234 and 56 and reads as 1234.56.
    const qsizetype lastPeriod = text.lastIndexOf(u'.');
    const qsizetype lastComma = text.lastIndexOf(u',');
    qsizetype separator = std::max(lastPeriod, lastComma);
    qsizetype grouping = lastPeriod >= 0 && lastComma >= 0 ? std::min(lastPeriod, lastComma) : -1;
    if (separator >= 0 && grouping < 0) {
        const int kind = separator == lastPeriod ? DecimalHintPeriod : DecimalHintComma;
        // 1,234 is a thousand and more, or one and a fraction: only a hint tells.
        if (text.size() - separator - 1 == 3 && decimalHint != kind) {
            // Without a hint 1,234 stays a text. A comma hint never gets here and reads 1.234; a
            // period hint goes on below, where the comma becomes grouping and the number is 1234.
            if (decimalHint == DecimalHintNone)
                return false;
            grouping = separator;
            separator = -1;
        }
    }
    const QString integerPart = separator >= 0 ? text.left(separator) : text;
    const QString fraction = separator >= 0 ? text.mid(separator + 1) : QString();
    const std::optional<QChar> groupingCharacter
        = grouping >= 0 ? std::optional<QChar>(text.at(grouping)) : std::nullopt;
    // Codes such as 007 stay texts.
    if (integerPart.size() > 1 && integerPart.front() == u'0')
        return false;
    QString integerDigits;
    QString fractionDigits;
    if (!KeepDigits(integerPart, groupingCharacter, integerDigits)
        || !KeepDigits(fraction, std::nullopt, fractionDigits))
        return false;
    // A lone separator has no digits and is no number, while .5 passes and becomes 0.5 below.
    if (integerDigits.isEmpty() && fractionDigits.isEmpty())
        return false;
    QString plain = integerDigits.isEmpty() ? QStringLiteral("0") : integerDigits;
    if (!fractionDigits.isEmpty())
        plain += u'.' + fractionDigits;
    bool ok = false;
    // The text was rebuilt with a period and no grouping, so the C locale reads it the same way
    // whatever the system's locale is.
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return false;
    number = negative ? -value : value;
    return true;
}

bool SheetCell::KeepDigits(const QString& text, std::optional<QChar> grouping, QString& digits)
{
    digits.clear();
    for (const QChar c : text) {
        // Compared by range because QChar::isDigit would also accept the digits of other scripts.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        else if (!grouping || c != *grouping)
            return false;
    }
    return true;
}

} // namespace keel
