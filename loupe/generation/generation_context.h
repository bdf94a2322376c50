#pragma once
// The 80-column screen of one generation, laid out once and read by the display-file generator
// and every program generator, so that the display file and the program agree on it: the list
// line from column 11 under a heading line, the detail panel on rows 8-20 with its prompts, an
// input field per key field on the control record, and the problems found while laying out.

#include "loupe/generation/generation_records.h"
#include "loupe/generation/generation_request.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QList>
#include <QString>

namespace loupe {

class LOUPE_EXPORT ListColumn {
public:
    ListColumn() = default;
    ListColumn(GenerationField field, qint32 column);
    const GenerationField& Field() const { return m_field; }
    qint32 Column() const { return m_column; }
    qint32 EndColumn() const { return m_column + m_field.DisplayWidth() - 1; }
    bool operator==(const ListColumn&) const = default;

private:
    GenerationField m_field;
    qint32 m_column = 0;
};

class LOUPE_EXPORT DetailLine {
public:
    DetailLine() = default;
    DetailLine(GenerationField field, qint32 row);
    const GenerationField& Field() const { return m_field; }
    qint32 Row() const { return m_row; }
    bool operator==(const DetailLine&) const = default;

private:
    GenerationField m_field;
    qint32 m_row = 0;
};

// One key field's position-to input field on the control record: the key field, the list
// column it stands in, and the input field's own name (a prefix and the key's ordinal).
class LOUPE_EXPORT GenerationEntryIndex {
public:
    GenerationEntryIndex() = default;
    GenerationEntryIndex(GenerationField field, qint32 column, QString name);
    const GenerationField& Field() const { return m_field; }
    qint32 Column() const { return m_column; }
    const QString& Name() const { return m_name; }
    bool operator==(const GenerationEntryIndex&) const = default;

private:
    GenerationField m_field;
    qint32 m_column = 0;
    QString m_name;
};

// One word group of the heading line and its 1-based start column.
struct LOUPE_EXPORT HeadingSegment {
    qint32 Column = 0;
    QString Text;
    bool operator==(const HeadingSegment&) const = default;
};

class LOUPE_EXPORT GenerationContext {
public:
    static constexpr int ScreenWidth = 80;
    static constexpr int ListStartColumn = 11;
    static constexpr int FirstDetailRow = 8;
    static constexpr int LastDetailRow = 20;
    static constexpr int DetailCapacityRows = LastDetailRow - FirstDetailRow + 1;
    static constexpr int MinimumInputColumn = 7;
    static constexpr int CaptionLimit = 30;
    static constexpr int PromptGap = 6;

    GenerationContext(GenerationRequest request, QList<ListColumn> listColumns, QList<DetailLine> detailLines,
        QList<GenerationEntryIndex> keyEntries, QString headingText, QList<HeadingSegment> headingSegments,
        qint32 detailInputColumn, qint32 detailLabelWidth, QList<platform::LocalizedMessage> issues);

    // The 3-character text at column 2 of the heading line, and the prefix of key entry names.
    static QString HeadingLabel();
    static QString KeyEntryPrefix();

    static GenerationContext Build(const GenerationRequest& request);
    // Where a text starts to end in column 80 (at least 2), and to stand centred (at least 2).
    static qint32 RightAlignColumn(const QString& text);
    static qint32 CenterColumn(const QString& text);
    // Detail input column and label width of the detail fields.
    static std::pair<qint32, qint32> DetailColumns(const QList<GenerationField>& detailFields);
    // Pieces of a heading line: a blank between two words stays inside a piece.
    static QList<HeadingSegment> SplitHeading(const QString& heading);

    const GenerationRequest& Request() const { return m_request; }
    const QList<ListColumn>& ListColumns() const { return m_listColumns; }
    const QList<DetailLine>& DetailLines() const { return m_detailLines; }
    const QList<GenerationEntryIndex>& KeyEntries() const { return m_keyEntries; }
    bool HasKeyFields() const { return !m_keyEntries.isEmpty(); }
    const QString& HeadingText() const { return m_headingText; }
    const QList<HeadingSegment>& HeadingSegments() const { return m_headingSegments; }
    qint32 DetailInputColumn() const { return m_detailInputColumn; }
    qint32 DetailLabelWidth() const { return m_detailLabelWidth; }
    const QList<platform::LocalizedMessage>& Issues() const { return m_issues; }
    bool IsValid() const { return m_issues.isEmpty(); }
    qint32 DetailCapacity() const { return DetailCapacityRows; }
    // The first issue, or the empty message.
    platform::LocalizedMessage FirstIssue() const;
    // Throws MessageException with the first issue when the context is not valid.
    void RequireValid() const;

private:
    GenerationRequest m_request;
    QList<ListColumn> m_listColumns;
    QList<DetailLine> m_detailLines;
    QList<GenerationEntryIndex> m_keyEntries;
    QString m_headingText;
    QList<HeadingSegment> m_headingSegments;
    qint32 m_detailInputColumn = 0;
    qint32 m_detailLabelWidth = 0;
    QList<platform::LocalizedMessage> m_issues;
};

} // namespace loupe
