#pragma once
// The columns of a fixed-width host report, found from the way its characters line up across
// all lines: a position is part of a column when more lines than a threshold hold a character
// there, and two empty positions in a row end a column. The spooled-file export cuts every
// line at these columns into the cells of its workbooks (SheetCell::FromText reads the numbers).

#include "keel/ftp/ftp_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace keel {

class KEEL_FTP_EXPORT ColumnSpan {
public:
    constexpr ColumnSpan() = default;
    constexpr ColumnSpan(qint32 start, qint32 width)
        : m_start(start)
        , m_width(width)
    {
    }

    // Zero-based first position, and the number of positions.
    constexpr qint32 Start() const { return m_start; }
    constexpr qint32 Width() const { return m_width; }

    // The column's text in the line, trimmed; empty when the line ends before the column.
    QString Slice(const QString& line) const;

    bool operator==(const ColumnSpan&) const = default;
    QString ToString() const;

private:
    qint32 m_start = 0;
    qint32 m_width = 0;
};

// Counts, line by line, how many text lines hold a character at each position: what Detect
// reads, gathered without holding the lines.
class KEEL_FTP_EXPORT ColumnOccupancy {
public:
    // Blank lines are not counted.
    void Add(const QString& line);
    // ReportColumns::Detect of the lines added.
    QList<ColumnSpan> Detect(int threshold) const;

    qint64 TextLineCount() const { return m_textLines; }
    qsizetype Width() const { return m_counts.size(); }

private:
    QList<qint64> m_counts;
    qint64 m_textLines = 0;
};

class KEEL_FTP_EXPORT ReportColumns {
public:
    static constexpr int AutomaticThreshold = -1;

    // The columns in position order. A threshold of 0 or more is used as it is; a negative one
    // is chosen: of the thresholds 0 to a quarter of the text lines, the longest stretch of
    // consecutive ones that agree on the number of columns (more than one) wins, at its
    // smallest threshold. Fewer than two text lines, or no agreement, give one column over
    // the whole width; only blank lines give none.
    static QList<ColumnSpan> Detect(const QStringList& lines, int threshold = AutomaticThreshold);
    // The columns where more than `threshold` lines hold a character.
    static QList<ColumnSpan> SpansAt(const QList<int>& counts, int threshold);
    // One trimmed text per column; a character outside every column joins the nearest
    // column's text (the one it touches first), so every character of the line is in a cell.
    static QStringList SplitRow(const QString& line, const QList<ColumnSpan>& columns);
};

} // namespace keel
