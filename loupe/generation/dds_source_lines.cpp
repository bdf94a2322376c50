/*
 * Formats single DDS statements into 80-column source lines. The methods that return a list check
 * their required text, fill a Line buffer with such parts as name, type, length and position, and
 * hand it with the keywords to SplitKeywords, which returns one line or, when the keywords do not
 * fit, several. Comment does not split; its text is cut at the end of the line. Line does its own
 * clipping, so the methods work in 1-based columns without bounds checks.
 */
#include "loupe/generation/dds_source_lines.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace loupe {
namespace {

const QChar FormType = u'A';
const QChar CommentMark = u'*';
const QChar FixedContinuation = u'-';
const QChar WordContinuation = u'+';
const QChar Apostrophe = u'\'';
const QChar KeywordSeparator = u' ';
const QChar QualifierSeparator = u'/';
const QString ReferenceOpening = QStringLiteral("REFFLD(");
const QChar ReferenceClosing = u')';

// Columns of the statement area.
constexpr int CommentColumn = 8;
constexpr int TypeColumn = 17;
constexpr int ReferenceColumn = 29;
constexpr int LengthColumn = 30;
constexpr int LengthWidth = 5;
constexpr int DataTypeColumn = 35;
constexpr int DecimalsColumn = 36;
constexpr int DecimalsWidth = 2;
constexpr int UsageColumn = 38;
constexpr int RowColumn = 39;
constexpr int PositionColumn = 42;
constexpr int PositionWidth = 3;
constexpr int ContinuationColumn = 80;
// Characters before a continuation character: columns 45-79.
constexpr int CutWidth = DdsSourceLines::KeywordRoom - 1;

// An empty text passes; only a null one is refused. The name is that of the parameter and goes
// into the error.
void RequireText(const QString& text, const char* name)
{
    if (text.isNull())
        throw platform::ArgumentNullError(QString::fromLatin1(name));
}

// One line under construction: 80 blanks with the form type in column 6.
class Line {
public:
    Line()
        : m_buffer(DdsSourceLines::LineWidth, u' ')
    {
        m_buffer[5] = FormType;
    }

    void Put(int column, QStringView text)
    {
        // Each character is checked on its own, so a text that crosses column 80 keeps its first
        // part. Columns filled earlier are overwritten.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype index = column - 1 + i;
            if (index >= 0 && index < m_buffer.size())
                m_buffer[index] = text[i];
        }
    }

    void Put(int column, QChar c)
    {
        // QChar() means no letter was given. It must not reach the buffer, where it would stand as
        // a null character instead of a blank.
        if (c != QChar() && column >= 1 && column <= DdsSourceLines::LineWidth)
            m_buffer[column - 1] = c;
    }

    // The number's rightmost digits when it has more than the width.
    void PutRight(int column, int width, int number)
    {
        // With column 42 and width 3, 7 goes to column 44 and 1234 is cut to 234.
        QString digits = QString::number(number);
        if (digits.size() > width)
            digits = digits.right(width);
        Put(column + width - int(digits.size()), digits);
    }

    // Up to three indicators, each an optional N and two characters, blanks skipped between.
    void PutIndicators(const QString& indicators)
    {
        const QString text = indicators.trimmed();
        qsizetype at = 0;
        // Each pass fills three columns: N or a blank in 8, 11 or 14, then the two characters. For
        // "N55 61" the first pass puts N in 8 and 55 in 9-10, the second a blank in 11 and 61 in
        // 12-13. A fourth indicator is ignored.
        for (int k = 0; k < 3; ++k) {
            while (at < text.size() && text[at].isSpace())
                ++at;
            bool negated = false;
            if (at < text.size() && (text[at] == u'N' || text[at] == u'n')) {
                negated = true;
                ++at;
            }
            // Fewer than two characters left ends the scan, so a null or empty text leaves all the
            // columns blank.
            if (text.size() - at < 2)
                return;
            Put(8 + 3 * k, negated ? QChar(u'N') : QChar(u' '));
            Put(9 + 3 * k, QStringView(text).mid(at, 2));
            at += 2;
        }
    }

    QString Finish() const { return platform::TrimEnd(m_buffer); }

private:
    QString m_buffer;
};

// The last blank outside apostrophes among positions 2-35 of the text, as a 1-based position;
// 0 when there is none.
qsizetype BreakPosition(QStringView text)
{
    // A doubled apostrophe inside a quoted text flips the flag twice, so the scan is still inside
    // the quotes after it.
    bool quoted = false;
    qsizetype found = 0;
    // Position 1 does not count as a break, since nothing would be left to put on the line.
    for (qsizetype i = 0; i < CutWidth && i < text.size(); ++i) {
        if (text[i] == Apostrophe)
            quoted = !quoted;
        else if (i > 0 && !quoted && text[i] == u' ')
            found = i + 1;
    }
    return found;
}

// Writes the keywords into the line from column 45, continuing on lines of their own.
QStringList SplitKeywords(Line line, const QString& keywords, DdsKeywordSplit split)
{
    // The line is a copy, and its first piece of keywords stands beside the name and position
    // already placed there. Later pieces start from a fresh Line. Empty keywords still give one
    // line.
    QStringList lines;
    QStringView rest(keywords);
    // Exactly 36 characters fit without a continuation, because column 80 then holds text. A text
    // of 81 characters gives pieces of 35, 35 and 11.
    while (rest.size() > DdsSourceLines::KeywordRoom) {
        const qsizetype p = split == DdsKeywordSplit::WordAware ? BreakPosition(rest) : 0;
        if (p > 0) {
            // p is the 1-based position of the blank, so p - 1 characters stay and the next piece
            // starts just after it. With p at most 35 the text ends by column 78, so at least one
            // blank remains before the plus sign and the two words stay apart.
            line.Put(DdsSourceLines::KeywordColumn, rest.left(p - 1));
            line.Put(ContinuationColumn, WordContinuation);
            rest = rest.mid(p);
        } else {
            // This cut may fall inside a quoted text. Blanks at the end of the piece survive,
            // because the minus sign in column 80 keeps them from being trimmed.
            line.Put(DdsSourceLines::KeywordColumn, rest.left(CutWidth));
            line.Put(ContinuationColumn, FixedContinuation);
            rest = rest.mid(CutWidth);
        }
        lines.append(line.Finish());
        line = Line();
    }
    line.Put(DdsSourceLines::KeywordColumn, rest);
    lines.append(line.Finish());
    return lines;
}

QStringList FixedWidth(const Line& line, const QString& keywords)
{
    return SplitKeywords(line, keywords, DdsKeywordSplit::FixedWidth);
}

// A name of more than 10 characters runs on into column 29 and beyond, where later parts of the
// line overwrite it, so the generators measure names against NameWidth first.
Line Named(const QString& name)
{
    Line line;
    line.Put(DdsSourceLines::NameColumn, name);
    return line;
}

} // namespace

// There is room for 73 characters, columns 8-80. A null or empty text gives a bare comment line,
// which serves as a spacer.
QString DdsSourceLines::Comment(const QString& text)
{
    Line line;
    line.Put(7, CommentMark);
    line.Put(CommentColumn, text);
    return line.Finish();
}

// The line has no name or position, so its keywords apply to the field, record or file that the
// lines before it describe.
QStringList DdsSourceLines::KeywordLine(const QString& keywords, const QString& indicators)
{
    RequireText(keywords, "keywords");
    Line line;
    line.PutIndicators(indicators);
    return FixedWidth(line, keywords);
}

QStringList DdsSourceLines::RecordLine(const QString& name, const QString& keywords)
{
    return NameLine(u'R', name, keywords, DdsKeywordSplit::FixedWidth);
}

QStringList DdsSourceLines::NameLine(QChar type, const QString& name, const QString& keywords, DdsKeywordSplit split)
{
    RequireText(name, "name");
    Line line = Named(name);
    line.Put(TypeColumn, type);
    return SplitKeywords(line, keywords, split);
}

QStringList DdsSourceLines::ConstantLine(int row, int column, const QString& text, const QString& indicators)
{
    RequireText(text, "text");
    Line line;
    line.PutIndicators(indicators);
    // Row and column are written even when 0, unlike in ReferenceFieldLine and FieldLine, where a
    // row of 0 leaves both blank.
    line.PutRight(RowColumn, PositionWidth, row);
    line.PutRight(PositionColumn, PositionWidth, column);
    return FixedWidth(line, Quote(text));
}

QStringList DdsSourceLines::ReferenceFieldLine(
    const QString& name, QChar usage, int row, int column, const QString& keywords)
{
    RequireText(name, "name");
    Line line = Named(name);
    line.Put(ReferenceColumn, u'R');
    line.Put(UsageColumn, usage);
    if (row > 0) {
        line.PutRight(RowColumn, PositionWidth, row);
        line.PutRight(PositionColumn, PositionWidth, column);
    }
    return FixedWidth(line, keywords);
}

QStringList DdsSourceLines::FieldLine(const QString& name, int length, QChar dataType, QChar usage, int row, int column,
    int decimals, const QString& keywords)
{
    RequireText(name, "name");
    Line line = Named(name);
    line.PutRight(LengthColumn, LengthWidth, length);
    line.Put(DataTypeColumn, dataType);
    // 0 is written in column 37 and makes a numeric field without decimals; a negative value
    // leaves both columns blank, as character fields need.
    if (decimals >= 0)
        line.PutRight(DecimalsColumn, DecimalsWidth, decimals);
    line.Put(UsageColumn, usage);
    if (row > 0) {
        line.PutRight(RowColumn, PositionWidth, row);
        line.PutRight(PositionColumn, PositionWidth, column);
    }
    return FixedWidth(line, keywords);
}

QStringList DdsSourceLines::DatabaseFieldLine(
    const QString& name, QChar usage, int length, QChar dataType, int decimals, const QString& keywords)
{
    RequireText(name, "name");
    Line line = Named(name);
    if (length > 0)
        line.PutRight(LengthColumn, LengthWidth, length);
    line.Put(DataTypeColumn, dataType);
    if (decimals >= 0)
        line.PutRight(DecimalsColumn, DecimalsWidth, decimals);
    line.Put(UsageColumn, usage);
    return FixedWidth(line, keywords);
}

QStringList DdsSourceLines::ConstantAtColumn(int column, const QString& text, const QString& keywords)
{
    RequireText(text, "text");
    Line line;
    line.PutRight(PositionColumn, PositionWidth, column);
    // The constant and its keywords are joined before the split, so they count as one text against
    // the 36 characters and a cut can fall in either.
    return FixedWidth(line, JoinKeywords(Quote(text), keywords));
}

QStringList DdsSourceLines::KeywordsAtColumn(int column, const QString& keywords)
{
    RequireText(keywords, "keywords");
    Line line;
    line.PutRight(PositionColumn, PositionWidth, column);
    return FixedWidth(line, keywords);
}

QStringList DdsSourceLines::FieldAtColumn(
    const QString& name, int length, QChar dataType, int column, int decimals, const QString& keywords)
{
    RequireText(name, "name");
    Line line = Named(name);
    line.PutRight(LengthColumn, LengthWidth, length);
    line.Put(DataTypeColumn, dataType);
    if (decimals >= 0)
        line.PutRight(DecimalsColumn, DecimalsWidth, decimals);
    line.PutRight(PositionColumn, PositionWidth, column);
    return FixedWidth(line, keywords);
}

QStringList DdsSourceLines::ReferenceFieldAtColumn(const QString& name, int column, const QString& keywords)
{
    RequireText(name, "name");
    Line line = Named(name);
    line.Put(ReferenceColumn, u'R');
    line.PutRight(PositionColumn, PositionWidth, column);
    return FixedWidth(line, keywords);
}

QString DdsSourceLines::JoinKeywords(const QString& first, const QString& second)
{
    // A null first text becomes an empty one, so the result is never null and passes RequireText.
    if (second.isEmpty())
        return first.isNull() ? QStringLiteral("") : first;
    if (first.isEmpty())
        return second;
    return first + KeywordSeparator + second;
}

QString DdsSourceLines::ReferenceKeyword(
    const QString& recordFormat, const QString& field, const QString& library, const QString& file)
{
    return ReferenceOpening + recordFormat + QualifierSeparator + field + KeywordSeparator + library
        + QualifierSeparator + file + ReferenceClosing;
}

QString DdsSourceLines::Quote(const QString& text)
{
    RequireText(text, "text");
    QString inner = text;
    // O'Neil becomes 'O''Neil'. A fixed cut may fall between the two apostrophes; the minus sign
    // joins them again, as the next line goes on at column 45.
    inner.replace(Apostrophe, QStringLiteral("''"));
    return Apostrophe + inner + Apostrophe;
}

} // namespace loupe
