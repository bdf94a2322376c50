/*
 * Checks lists of source lines and reports each finding as a localized message, a key with its
 * arguments, or as the empty message when there is nothing to tell. Lengths and comparisons leave
 * out trailing white space, and the line and column numbers in the messages count from 1.
 * CompareLines passes the first unequal pair to DescribeDifference, which finds the column and
 * makes blanks visible through ShowBlanks.
 */
#include "loupe/analysis/source_selection_checks.h"

#include "loupe/analysis/source_text.h"

#include "platform/text.h"

namespace loupe {

using platform::LocalizedMessage;
using source_text::TrimEnd;

LocalizedMessage SourceSelectionChecks::CheckLineLengths(const QStringList& lines, qint32 maximum)
{
    QList<qint32> tooLong;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (TrimEnd(lines[i]).size() > maximum)
            tooLong.append(qint32(i + 1));
    }
    if (tooLong.isEmpty())
        return LocalizedMessage::Empty();
    QStringList sample;
    // With seven long lines the first five are named and the last argument is 7 - 5 = 2.
    for (qsizetype i = 0; i < tooLong.size() && i < 5; ++i)
        sample.append(QString::number(tooLong[i]));
    const qint32 count = qint32(tooLong.size());
    const QString joined = sample.join(QStringLiteral(", "));
    if (count <= 5)
        return LocalizedMessage::Create(QStringLiteral("Source.LinesTooLong"), {count, maximum, joined});
    return LocalizedMessage::Create(QStringLiteral("Source.LinesTooLongMore"), {count, maximum, joined, count - 5});
}

QStringList SourceSelectionChecks::SplitLines(const QString& text)
{
    QStringList lines = platform::ReplaceLineEndings(text).split(u'\n');
    // Splitting an empty text gives one empty piece, which is dropped here, so the result is an
    // empty list.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

LocalizedMessage SourceSelectionChecks::CompareLines(const QStringList& first, const QStringList& second)
{
    if (first.size() != second.size())
        return LocalizedMessage::Create(
            QStringLiteral("Source.LineCountDiffers"), {qint32(first.size()), qint32(second.size())});
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (TrimEnd(first[i]) != TrimEnd(second[i]))
            return DescribeDifference(int(i) + 1, first[i], second[i]);
    }
    return LocalizedMessage::Empty();
}

LocalizedMessage SourceSelectionChecks::DescribeDifference(int lineNumber, const QString& first, const QString& second)
{
    const QString a = TrimEnd(first);
    const QString b = TrimEnd(second);
    // For ABC and ABCD the loop stops at index 3, so the column is 4, one past the end of the
    // shorter line.
    qsizetype column = 0;
    while (column < a.size() && column < b.size() && a[column] == b[column])
        ++column;
    return LocalizedMessage::Create(QStringLiteral("Source.LineDiffers"),
        {qint32(lineNumber), qint32(column + 1), qint32(a.size()), ShowBlanks(a), qint32(b.size()), ShowBlanks(b)});
}

QString SourceSelectionChecks::ShowBlanks(const QString& text)
{
    QString shown = text;
    shown.replace(u' ', QChar(0x00B7));
    return shown;
}

} // namespace loupe
