/*
 * Builds fixed-column RPG source one line at a time: a builder takes a blank 80-column buffer,
 * marks the form letter in column 6, writes its fields at 1-based columns and strips the trailing
 * blanks. The wider layout differs in its columns and limits but works on the same buffer through
 * the same Put. Fit holds a field to its own columns, while Put guards only the ends of the
 * buffer, so a field that must not reach its neighbour goes through Fit first. Nothing is kept
 * between calls; what was cut is known only through the caller's list, and without one the text is
 * shortened silently.
 */
#include "loupe/generation/rpg/fixed_rpg_source_lines.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace loupe {
namespace {

const QChar QuoteCharacter = u'\'';
const QString IndicatorPrefix = QStringLiteral("*IN");
const QString ContinuationKeyword = QStringLiteral("KSFILE");

// Null and empty are told apart: a default-constructed QString throws, while "" passes and leaves
// its columns blank.
void Require(const QString& text, const char* name)
{
    if (text.isNull())
        throw platform::ArgumentNullError(QString::fromLatin1(name));
}

// The text cut to its columns, noting the whole text when it was longer.
QString Fit(const QString& text, int width, QStringList* cuts)
{
    // The list receives the uncut text, not the lost tail. Callers then hand the shortened text to
    // Put without the list, so one cut is not reported twice.
    if (text.size() > width && cuts)
        cuts->append(text);
    return FixedRpgSourceLines::Cut(text, width);
}

// A null character leaves the column as it is, which lets a caller omit a designation or a data
// type. A column outside the buffer is ignored without a note, unlike in Put.
void PutChar(QString& buffer, int column, QChar c)
{
    if (c != QChar() && column >= 1 && column <= buffer.size())
        buffer[column - 1] = c;
}

} // namespace

QString FixedRpgSourceLines::NewLine()
{
    return QString(LineWidth, u' ');
}

void FixedRpgSourceLines::Put(QString& buffer, int column, const QString& text, QStringList* cuts)
{
    bool dropped = false;
    // Blanks in the text are written too and replace what stood there: "    73" put at 54 clears
    // 54-57 and sets 73 in 58-59. Blanks that fall outside the buffer lose nothing, so they do not
    // count as dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype index = column - 1 + i;
        if (index >= 0 && index < buffer.size())
            buffer[index] = text[i];
        else if (text[i] != u' ')
            dropped = true;
    }
    if (dropped && cuts)
        cuts->append(text);
}

void FixedRpgSourceLines::PutRight(QString& buffer, int column, int width, int number)
{
    QString digits = QString::number(number);
    if (digits.size() > width)
        digits = digits.right(width);
    // With column 49 and width 3, the number 10 starts at 49 + 3 - 2 = 50 and ends in 51; 12345
    // was reduced to 345 above and fills 49-51.
    Put(buffer, column + width - int(digits.size()), digits);
}

QString FixedRpgSourceLines::Cut(const QString& text, int maximum)
{
    if (text.isNull())
        return QStringLiteral("");
    return text.size() > maximum ? text.left(maximum) : text;
}

QString FixedRpgSourceLines::ToText(const QString& buffer)
{
    return platform::TrimEnd(buffer);
}

QString FixedRpgSourceLines::Comment(QChar form, const QString& text)
{
    QString line = NewLine();
    PutChar(line, 6, form);
    PutChar(line, 7, u'*');
    Put(line, 8, text);
    return ToText(line);
}

QString FixedRpgSourceLines::FileLine(const QString& name, QChar fileType, QChar designation, const QString& device,
    bool keyed, bool addition, QStringList* cuts)
{
    Require(name, "name");
    Require(device, "device");
    QString line = NewLine();
    PutChar(line, 6, u'F');
    Put(line, 7, Fit(name, FileNameWidth, cuts));
    PutChar(line, 15, fileType);
    PutChar(line, 16, designation);
    PutChar(line, 19, u'E');
    if (keyed)
        PutChar(line, 31, u'K');
    Put(line, 40, device, cuts);
    if (addition)
        PutChar(line, 66, u'A');
    return ToText(line);
}

QString FixedRpgSourceLines::FileContinuation(
    const QString& recordNumberField, const QString& recordName, QStringList* cuts)
{
    Require(recordNumberField, "recordNumberField");
    Require(recordName, "recordName");
    QString line = NewLine();
    PutChar(line, 6, u'F');
    // The field takes at most 47-52 and so ends right before the keyword; column 59 stays blank
    // between the keyword and the record name.
    Put(line, 47, Fit(recordNumberField, ResultWidth, cuts));
    Put(line, 53, ContinuationKeyword);
    Put(line, 60, Fit(recordName, FileNameWidth, cuts));
    return ToText(line);
}

QString FixedRpgSourceLines::CalcLine(const QString& operation, const QString& factor1, const QString& factor2,
    const QString& result, int length, int decimals, const QString& resultingIndicators, const QString& conditioning,
    const QString& level, const QString& comment, QStringList* cuts)
{
    Require(operation, "operation");
    QString line = NewLine();
    PutChar(line, 6, u'C');
    Put(line, 7, level, cuts);
    PutConditioning(line, conditioning);
    Put(line, 18, Fit(factor1, FactorWidth, cuts));
    Put(line, 28, operation, cuts);
    Put(line, 33, Fit(factor2, FactorWidth, cuts));
    Put(line, 43, Fit(result, ResultWidth, cuts));
    // A length of 0 means none here, but 0 decimals is a real value and is written; only a
    // negative count leaves column 52 blank. Length 4 with 0 decimals gives 4 in 51 and 0 in 52.
    if (length > 0)
        PutRight(line, 49, 3, length);
    if (decimals >= 0)
        Put(line, 52, QString::number(decimals));
    Put(line, 54, resultingIndicators, cuts);
    Put(line, 60, Cut(comment, CommentWidth));
    return ToText(line);
}

void FixedRpgSourceLines::PutConditioning(QString& buffer, const QString& indicators)
{
    const QString text = indicators.trimmed();
    qsizetype at = 0;
    // Each pass fills one group of three columns starting at 9, 12 and 15: the N or a blank, then
    // the two characters. "N60 73" puts N60 in 9-11 and a blank with 73 in 12-14; blanks between
    // indicators are optional.
    for (int k = 0; k < 3; ++k) {
        while (at < text.size() && text[at].isSpace())
            ++at;
        bool negated = false;
        if (at < text.size() && (text[at] == u'N' || text[at] == u'n')) {
            negated = true;
            ++at;
        }
        // Fewer than two characters left cannot form an indicator, so the remaining groups keep
        // their blanks. An empty text ends here on the first pass.
        if (text.size() - at < 2)
            return;
        PutChar(buffer, 9 + 3 * k, negated ? QChar(u'N') : QChar(u' '));
        Put(buffer, 10 + 3 * k, text.mid(at, 2));
        at += 2;
    }
}

QString FixedRpgSourceLines::Quote(const QString& text)
{
    Require(text, "text");
    // Refused rather than cut, since a shortened literal would lose its closing apostrophe or
    // change its value. Eight characters and two apostrophes exactly fill the ten columns of a
    // factor.
    if (text.size() > QuoteLimit)
        throw platform::ArgumentError(QStringLiteral("The literal %1 takes %2 columns; a factor has %3.")
                                          .arg(text)
                                          .arg(text.size() + 2)
                                          .arg(FactorWidth));
    return QuoteCharacter + text + QuoteCharacter;
}

QString FixedRpgSourceLines::IndicatorName(int number)
{
    // Padded with a zero on the left: 3 gives *IN03 and 73 gives *IN73.
    return IndicatorPrefix + QStringLiteral("%1").arg(number, 2, 10, QChar(u'0'));
}

void FixedRpgIvSourceLines::PutRight(QString& buffer, int column, int width, const QString& text)
{
    const QString shown = text.size() > width ? text.right(width) : text;
    Put(buffer, column + width - int(shown.size()), shown);
}

QString FixedRpgIvSourceLines::ControlLine(const QString& keywords, QStringList* cuts)
{
    Require(keywords, "keywords");
    QString line = NewLine();
    PutChar(line, 6, u'H');
    Put(line, 7, keywords, cuts);
    return ToText(line);
}

QString FixedRpgIvSourceLines::FileLine(const QString& name, QChar fileType, QChar designation, const QString& device,
    bool keyed, bool addition, const QString& keywords, QStringList* cuts)
{
    Require(name, "name");
    Require(device, "device");
    QString line = NewLine();
    PutChar(line, 6, u'F');
    Put(line, 7, Fit(name, FileNameWidth, cuts));
    PutChar(line, 17, fileType);
    PutChar(line, 18, designation);
    if (addition)
        PutChar(line, 20, u'A');
    PutChar(line, 22, u'E');
    if (keyed)
        PutChar(line, 34, u'K');
    Put(line, 36, device, cuts);
    if (!keywords.isEmpty())
        Put(line, 44, keywords, cuts);
    return ToText(line);
}

QString FixedRpgIvSourceLines::DefinitionLine(
    const QString& name, int length, QChar dataType, int decimals, QStringList* cuts)
{
    Require(name, "name");
    QString line = NewLine();
    PutChar(line, 6, u'D');
    Put(line, 7, Fit(name, NameWidth, cuts));
    PutChar(line, 24, u'S');
    // The length is written even when 0: 10 lands in 38-39, the end of its seven columns.
    PutRight(line, 33, 7, QString::number(length));
    PutChar(line, 40, dataType);
    if (decimals >= 0)
        PutRight(line, 41, 2, QString::number(decimals));
    return ToText(line);
}

QString FixedRpgIvSourceLines::CalcLine(const QString& operation, const QString& factor1, const QString& factor2,
    const QString& result, int length, int decimals, const QString& resultingIndicators, const QString& conditioning,
    const QString& comment, QStringList* cuts)
{
    Require(operation, "operation");
    QString line = NewLine();
    PutChar(line, 6, u'C');
    if (!conditioning.isEmpty())
        Put(line, 9, conditioning, cuts);
    Put(line, 12, Fit(factor1, NameWidth, cuts));
    Put(line, 26, operation, cuts);
    Put(line, 36, Fit(factor2, NameWidth, cuts));
    Put(line, 50, Fit(result, NameWidth, cuts));
    // Unlike in the older layout, a length of 0 is written here, so "no length" has to be passed
    // as a negative number.
    if (length >= 0)
        PutRight(line, 64, 5, QString::number(length));
    if (decimals >= 0)
        PutRight(line, 69, 2, QString::number(decimals));
    if (!resultingIndicators.isEmpty())
        Put(line, 71, resultingIndicators, cuts);
    const QString text = ToText(line);
    return comment.isEmpty() ? text : AppendComment(text, comment);
}

QString FixedRpgIvSourceLines::AppendComment(const QString& line, const QString& comment)
{
    // Padding never shortens the line, so one already reaching past column 78 pushes the comment
    // further right. Beyond 80 the comment is left out whole, not cut: "=" fits in 79, while a
    // comment of three or more characters never does.
    const QString padded = line.leftJustified(CommentColumn - 1, u' ') + comment;
    if (padded.size() > LineWidth)
        return line;
    return platform::TrimEnd(padded);
}

QStringList FixedRpgIvSourceLines::ExpressionLines(
    const QString& operation, const QString& expression, const QString& comment)
{
    Require(operation, "operation");
    Require(expression, "expression");
    QStringList lines;
    QString rest = expression.trimmed();
    bool first = true;
    // The loop runs at least once, so an empty expression still gives a line with its operation.
    do {
        QString piece = rest;
        if (rest.size() > ExpressionWidth) {
            qsizetype k = ExpressionWidth;
            // The search starts at index 45, one past the last column, so a piece of exactly 45
            // characters followed by a blank stays whole. With blanks at 38 and 50, the first 38
            // characters go to columns 36-73. Without any blank the piece is cut at 45.
            const qsizetype blank = rest.lastIndexOf(u' ', ExpressionWidth);
            if (blank > 0)
                k = blank;
            piece = rest.left(k);
            rest = rest.mid(k);
            // The blanks at the break are removed so that the continuation starts in column 36.
            // This also keeps a blank from standing at index 0, so each pass takes at least one
            // character and the loop ends.
            while (rest.startsWith(u' '))
                rest.remove(0, 1);
        } else {
            rest.clear();
        }
        QString line = NewLine();
        PutChar(line, 6, u'C');
        if (first)
            Put(line, 26, operation);
        Put(line, 36, piece);
        QString text = ToText(line);
        // Only the first line can carry the comment, and only when its piece leaves columns 79-80
        // free, that is, with at most 43 characters.
        if (first && !comment.isEmpty())
            text = AppendComment(text, comment);
        lines.append(text);
        first = false;
    } while (!rest.isEmpty());
    return lines;
}

QString FixedRpgIvSourceLines::Quote(const QString& text)
{
    Require(text, "text");
    QString inner = text;
    // Doubling comes before the outer apostrophes are added, which must stay single: O'K becomes
    // 'O''K'. No length limit applies here, so the result can be wider than a factor.
    inner.replace(QuoteCharacter, QStringLiteral("''"));
    return QuoteCharacter + inner + QuoteCharacter;
}

} // namespace loupe
