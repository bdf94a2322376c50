/*
 * Lays out a generation request on an 80-column screen. Build places the list fields left to right
 * and the detail fields top to bottom, gathering issues instead of stopping at a problem. From the
 * columns that fit it derives the key entries, from both the heading line, and from that line its
 * segments, so these steps depend on their order. A context with issues is still returned, and
 * callers learn of them through IsValid, FirstIssue or RequireValid.
 */
#include "loupe/generation/generation_context.h"

#include "loupe/ai/message_exception.h"
#include "loupe/generation/fixed_text.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace loupe {
namespace {

using platform::LocalizedMessage;

constexpr FixedText Heading{"Opt", 3};
constexpr FixedText EntryPrefix{"KY", 2};
constexpr int HeadingColumn = 2;

// Writes the text from a 1-based column; what falls outside columns 1-80 is left out.
void PutText(QString& line, qint32 column, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype index = column - 1 + i;
        if (index >= 0 && index < line.size())
            line[index] = text[i];
    }
}

// All or nothing: the result has an entry for every key field, in key order, or is empty. The
// columns passed in are those that fitted, so a key field that is not listed, or was too wide for
// the line, leaves the whole file without entries.
QList<GenerationEntryIndex> BuildKeyEntries(const GenerationRequest& request, const QList<ListColumn>& columns)
{
    QList<GenerationEntryIndex> entries;
    const QList<GenerationField> keys = request.Table().KeyFields();
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const ListColumn* found = nullptr;
        for (const ListColumn& column : columns) {
            if (platform::EqualsOrdinalIgnoreCase(column.Field().Name(), keys[k].Name())) {
                found = &column;
                break;
            }
        }
        if (!found)
            return {};
        // Ordinals start at 1, giving KY1, KY2 and so on.
        const QString name = EntryPrefix + QString::number(k + 1);
        // A field of the file with the same name would clash with the entry, so the entries are
        // given up altogether.
        if (request.Table().FindField(name))
            return {};
        entries.append(GenerationEntryIndex(keys[k], found->Column(), name));
    }
    return entries;
}

// The start column is enough to identify a list column, since no two share one.
bool IsKeyColumn(const QList<GenerationEntryIndex>& entries, qint32 column)
{
    for (const GenerationEntryIndex& entry : entries) {
        if (entry.Column() == column)
            return true;
    }
    return false;
}

QString BuildHeading(const QList<ListColumn>& columns, const QList<GenerationEntryIndex>& entries)
{
    QString line(GenerationContext::ScreenWidth, u' ');
    PutText(line, HeadingColumn, Heading);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const ListColumn& column = columns[i];
        // The caption is left out because the entry field stands in its place.
        if (IsKeyColumn(entries, column.Column()))
            continue;
        qint32 last = GenerationContext::ScreenWidth;
        if (i + 1 < columns.size()) {
            const qint32 next = columns[i + 1].Column();
            // A key column carries an input field on this row, whose attribute byte takes the
            // column before it.
            last = IsKeyColumn(entries, next) ? next - 2 : next - 1;
        }
        // A field of width 5 at column 11 ends at 15 and the next starts at 18: its caption has
        // columns 11 to 17, 7 characters, or 6 when the next one is a key column.
        const qint32 room = last - column.Column() + 1;
        if (room < 1)
            continue;
        PutText(line, column.Column(), column.Field().Caption().left(room));
    }
    return platform::TrimEnd(line);
}

} // namespace

ListColumn::ListColumn(GenerationField field, qint32 column)
    : m_field(std::move(field))
    , m_column(column)
{
}

DetailLine::DetailLine(GenerationField field, qint32 row)
    : m_field(std::move(field))
    , m_row(row)
{
}

GenerationEntryIndex::GenerationEntryIndex(GenerationField field, qint32 column, QString name)
    : m_field(std::move(field))
    , m_column(column)
    , m_name(std::move(name))
{
}

// Stores the parts without checking that they agree; Build is what makes them consistent.
GenerationContext::GenerationContext(GenerationRequest request, QList<ListColumn> listColumns,
    QList<DetailLine> detailLines, QList<GenerationEntryIndex> keyEntries, QString headingText,
    QList<HeadingSegment> headingSegments, qint32 detailInputColumn, qint32 detailLabelWidth,
    QList<LocalizedMessage> issues)
    : m_request(std::move(request))
    , m_listColumns(std::move(listColumns))
    , m_detailLines(std::move(detailLines))
    , m_keyEntries(std::move(keyEntries))
    , m_headingText(std::move(headingText))
    , m_headingSegments(std::move(headingSegments))
    , m_detailInputColumn(detailInputColumn)
    , m_detailLabelWidth(detailLabelWidth)
    , m_issues(std::move(issues))
{
}

QString GenerationContext::HeadingLabel()
{
    return Heading;
}

QString GenerationContext::KeyEntryPrefix()
{
    return EntryPrefix;
}

GenerationContext GenerationContext::Build(const GenerationRequest& request)
{
    QList<LocalizedMessage> issues;

    QList<ListColumn> columns;
    qint32 column = ListStartColumn;
    for (const GenerationField& field : request.ListFields()) {
        const ListColumn candidate(field, column);
        if (candidate.EndColumn() > ScreenWidth)
            issues.append(LocalizedMessage::Create(QStringLiteral("Generation.ListFieldTooWide"),
                {field.Name(), field.DisplayWidth(), column, qint32(ScreenWidth)}));
        else
            columns.append(candidate);
        // Leaves two blank columns between fields: one ending at 15 is followed by one at 18. The
        // column also moves on past a refused field, so the fields after it are reported too.
        column = candidate.EndColumn() + 3;
    }

    const QList<GenerationField> detailFields = request.DetailFields();
    // Computed from all detail fields, including those refused below, so one very wide field can
    // move the input column for the others.
    const auto [inputColumn, labelWidth] = DetailColumns(detailFields);
    QList<DetailLine> lines;
    qint32 row = FirstDetailRow;
    for (const GenerationField& field : detailFields) {
        // The row advances only when a line is placed, so a field refused for its width uses none.
        // Once 13 lines fill rows 8 to 20, each further field is reported here, whatever its
        // width.
        if (row > LastDetailRow)
            issues.append(LocalizedMessage::Create(QStringLiteral("Generation.TooManyDetailFields"),
                {field.Name(), qint32(DetailCapacityRows), qint32(FirstDetailRow), qint32(LastDetailRow)}));
        else if (inputColumn + field.DisplayWidth() - 1 > ScreenWidth)
            issues.append(LocalizedMessage::Create(QStringLiteral("Generation.DetailFieldTooWide"),
                {field.Name(), field.DisplayWidth(), inputColumn, qint32(ScreenWidth + 1 - inputColumn)}));
        else
            lines.append(DetailLine(field, row++));
    }

    QList<GenerationEntryIndex> entries = BuildKeyEntries(request, columns);
    QString heading = BuildHeading(columns, entries);
    // Must come before the heading is moved into the context below.
    QList<HeadingSegment> segments = SplitHeading(heading);
    return GenerationContext(request, std::move(columns), std::move(lines), std::move(entries), std::move(heading),
        std::move(segments), inputColumn, labelWidth, std::move(issues));
}

qint32 GenerationContext::RightAlignColumn(const QString& text)
{
    // A text of 10 characters starts at 71 and ends at 80. One of 80 characters would start at 1
    // but is held at 2, and so runs past the edge.
    return qMax(2, qint32(ScreenWidth + 1 - text.size()));
}

qint32 GenerationContext::CenterColumn(const QString& text)
{
    // For 10 characters this gives 70 / 2 + 1 = 36, covering columns 36 to 45; an odd remainder
    // leaves the extra blank on the right.
    return qMax(2, qint32((ScreenWidth - text.size()) / 2 + 1));
}

std::pair<qint32, qint32> GenerationContext::DetailColumns(const QList<GenerationField>& detailFields)
{
    if (detailFields.isEmpty())
        return {MinimumInputColumn, MinimumInputColumn - PromptGap};
    qint32 widest = 0;
    qint32 longest = 0;
    for (const GenerationField& field : detailFields) {
        widest = qMax(widest, field.DisplayWidth());
        longest = qMax(longest, qMin(qint32(field.Caption().size()), qint32(CaptionLimit)));
    }
    // The input column follows the longest caption, counted up to 30, unless the widest field then
    // would not fit. With a caption of 20 and a width of 10 it is min(26, 71) = 26, labels 20
    // wide; with a width of 60 it is 21, labels 15 wide. The minimum of 7 wins over the fit, so a
    // field wider than 74 still overflows and is reported by Build.
    const qint32 input = qMax(qint32(MinimumInputColumn), qMin(longest + PromptGap, ScreenWidth + 1 - widest));
    return {input, input - PromptGap};
}

// With Opt at column 2, "Item No" at 11 and "Qty" at 20, the pieces are exactly these three with
// those columns.
QList<HeadingSegment> GenerationContext::SplitHeading(const QString& heading)
{
    QList<HeadingSegment> segments;
    qsizetype i = 0;
    while (i < heading.size()) {
        if (heading[i] == u' ') {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < heading.size()) {
            // A blank ends the piece only when another blank or the end of the line follows.
            if (heading[i] == u' ' && (i + 1 >= heading.size() || heading[i + 1] == u' '))
                break;
            ++i;
        }
        segments.append({qint32(start + 1), heading.mid(start, i - start)});
    }
    return segments;
}

LocalizedMessage GenerationContext::FirstIssue() const
{
    return m_issues.isEmpty() ? LocalizedMessage::Empty() : m_issues.first();
}

void GenerationContext::RequireValid() const
{
    // List issues are gathered before detail issues, so a list field is named first when both have
    // problems.
    if (!IsValid())
        throw MessageException(m_issues.first());
}

} // namespace loupe
